/*
 * The module: the program's compiled resources, embedded in it, read with
 * the resource format readers. Its handle is what WinMain receives.
 */

#include "internal.h"
#include "module.h"

#include "embedded.h"
#include "resources.h"

namespace core
{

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
            return module->LoadIcon(e.name.id);
        }
    }
    return nullptr;
}

} // namespace core

HINSTANCE__::HINSTANCE__(const unsigned char *data, size_t size)
{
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
    /* The image nearest to the side, the most colours first. */
    const res::IconGroupEntry *best = nullptr;
    for (const res::IconGroupEntry &e : images)
    {
        int w = e.width ? e.width : 256;
        int bw = best ? (best->width ? best->width : 256) : 0;
        if (!best || std::abs(w - side) < std::abs(bw - side) ||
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
    int factor = decoded.width > 0 && decoded.width < side && side % decoded.width == 0
                     ? side / decoded.width
                     : 1;
    icon->width = decoded.width * factor;
    icon->height = decoded.height * factor;
    icon->pixels.resize(static_cast<size_t>(icon->width) * icon->height);
    for (int y = 0; y < icon->height; ++y)
    {
        for (int x = 0; x < icon->width; ++x)
        {
            icon->pixels[static_cast<size_t>(y) * icon->width + x] =
                decoded.pixels[static_cast<size_t>(y / factor) * decoded.width + x / factor];
        }
    }
    HICON result = icon.get();
    icons[{groupId, side}] = std::move(icon);
    return result;
}
