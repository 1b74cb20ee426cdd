/*
 * The module: the program's compiled resources, embedded in it, read with
 * the resource format readers. Its handle is what WinMain receives.
 */

#include "internal.h"
#include "module.h"

#include "embedded.h"
#include "resources.h"

#include <algorithm>
#include <cmath>

namespace core
{

// Gives the program one handle to its embedded compiled resources and turns icon groups into pixel
// images. The module is built on the first call and lives until exit; its constructor parses the
// bytes once, and lookups go through Find. LoadIcon chooses an image of a group, decodes it,
// resamples it where the size differs and keeps it in the module's map. The map owns the icons, so
// a returned handle is borrowed and must not be deleted.
HINSTANCE ProgramModule()
{
    static HINSTANCE__ module(ranquil_resource_data, ranquil_resource_size);
    return &module;
}

HICON ApplicationIcon()
{
    HINSTANCE module = ProgramModule();
    for (const res::ResourceEntry &e : module->entries)
    {
        if (e.type.IsId() && e.type.id == res::RT_GROUP_ICON && e.name.IsId())
        {
            // The first icon group with a numeric name decides: if it cannot be decoded the answer
            // is null, and later groups are not tried.
            return module->LoadIcon(e.name.id);
        }
    }
    return nullptr;
}

std::vector<uint32_t> ResampleImage(const std::vector<uint32_t> &pixels, int width, int height,
                                    int toWidth, int toHeight)
{
    std::vector<uint32_t> out(static_cast<size_t>(toWidth) * toHeight, 0);
    // A source with fewer pixels than its stated size gives a fully transparent image instead of a
    // read past its end.
    if (width <= 0 || height <= 0 || pixels.size() < static_cast<size_t>(width) * height)
    {
        return out;
    }
    /* How much of the source pixel i lies within [a, b) of the source's span. */
    auto overlap = [](double a, double b, int i) {
        return std::max(0.0, std::min(b, i + 1.0) - std::max(a, static_cast<double>(i)));
    };
    double sx = static_cast<double>(width) / toWidth, sy = static_cast<double>(height) / toHeight;
    for (int y = 0; y < toHeight; ++y)
    {
        for (int x = 0; x < toWidth; ++x)
        {
            double x0 = x * sx, x1 = (x + 1) * sx, y0 = y * sy, y1 = (y + 1) * sy;
            double a = 0, r = 0, g = 0, b = 0, area = 0;
            // From the floor of the start to the ceiling of the end: 48 rows shrunk to 32 give sy
            // = 1.5, so target row 1 spans 1.5 to 3 and takes half of source row 1 and all of row
            // 2.
            for (int j = static_cast<int>(y0);
                 j < std::min(height, static_cast<int>(std::ceil(y1))); ++j)
            {
                for (int i = static_cast<int>(x0);
                     i < std::min(width, static_cast<int>(std::ceil(x1))); ++i)
                {
                    double k = overlap(x0, x1, i) * overlap(y0, y1, j);
                    uint32_t p = pixels[static_cast<size_t>(j) * width + i];
                    double alpha = (p >> 24) / 255.0 * k; /* colours weighed by their cover */
                    a += alpha;
                    r += ((p >> 16) & 0xFF) * alpha;
                    g += ((p >> 8) & 0xFF) * alpha;
                    b += (p & 0xFF) * alpha;
                    area += k;
                }
            }
            // Nothing visible here: the pixel stays 0, and the divisions by a are skipped.
            if (a <= 0 || area <= 0)
            {
                continue;
            }
            auto byte = [](double v) {
                return static_cast<uint32_t>(std::lround(std::min(255.0, v)));
            };
            out[static_cast<size_t>(y) * toWidth + x] = (byte(255 * a / area) << 24) |
                                                        (byte(r / a) << 16) | (byte(g / a) << 8) |
                                                        byte(b / a);
        }
    }
    return out;
}

} // namespace core

HINSTANCE__::HINSTANCE__(const unsigned char *data, size_t size)
{
    // When parsing fails, valid is false and Find answers null whatever the list holds.
    valid = res::ParseResFile(data, size, entries);
}

const res::ResourceEntry *HINSTANCE__::Find(uint16_t type, uint16_t id) const
{
    return valid ? res::FindResource(entries, type, id) : nullptr;
}

HICON HINSTANCE__::LoadIcon(uint16_t groupId, int side)
{
    auto cached = icons.find({groupId, side});
    if (cached != icons.end())
    {
        return cached->second.get();
    }
    const res::ResourceEntry *group = Find(res::RT_GROUP_ICON, groupId);
    std::vector<res::IconGroupEntry> images;
    if (!group || !res::ParseIconGroup(group->data, group->size, images) || images.empty())
    {
        return nullptr;
    }
    /* The image nearest to the side (the larger of two as near), the most
     * colours first. */
    const res::IconGroupEntry *best = nullptr;
    for (const res::IconGroupEntry &e : images)
    {
        // An icon directory stores a width of 256 as 0.
        int w = e.width ? e.width : 256;
        int bw = best ? (best->width ? best->width : 256) : 0;
        // For a side of 32, widths 16 and 48 are equally near and 48 wins; between two images of
        // width 32 the higher bit count wins.
        if (!best || std::abs(w - side) < std::abs(bw - side) ||
            (std::abs(w - side) == std::abs(bw - side) && w > bw) ||
            (w == bw && e.bitCount > best->bitCount))
        {
            best = &e;
        }
    }
    const res::ResourceEntry *image = Find(res::RT_ICON, best->id);
    res::IconImage decoded;
    if (!image || !res::DecodeIconImage(image->data, image->size, decoded) ||
        decoded.pixels.size() < static_cast<size_t>(decoded.width) * decoded.height)
    {
        return nullptr;
    }
    auto icon = std::make_unique<HICON__>();
    if (decoded.width == side && decoded.height == side)
    {
        icon->width = decoded.width;
        icon->height = decoded.height;
        icon->pixels = decoded.pixels;
    }
    else
    {
        /* No image of this size: the nearest one resampled, each pixel the
         * average of the part of the image that it covers. */
        icon->width = icon->height = side;
        icon->pixels =
            core::ResampleImage(decoded.pixels, decoded.width, decoded.height, side, side);
    }
    HICON result = icon.get();
    // The raw pointer was taken before this move; moving the unique_ptr leaves the icon at its
    // address. Failures are not kept, so they are tried again.
    icons[{groupId, side}] = std::move(icon);
    return result;
}
