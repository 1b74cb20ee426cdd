/*
 * Writes the application icon (icon_picture.h draws it).
 *
 * make_icon OUT.ico writes the icon file of the resources, res/ranquil.ico:
 * the picture at each of the sizes at which the system shows icons (32 x 32
 * pixels at 96 dots per inch, and 16 to 96 for smaller icons and other
 * resolutions), 8 bits per pixel, with a 256-entry colour table and a 1-bit
 * mask that makes the outside transparent.
 * make_icon --png SIDE OUT.png writes the picture at SIDE x SIDE pixels as a
 * PNG image, for the desktop's icon theme. The output is the same, byte for
 * byte, on every run.
 */

#include "icon_picture.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

using icon::Colour;
using icon::COLOUR_COUNT;
using icon::ColourIndex;
using icon::COLOURS;
using icon::DrawPicture;
using icon::Picture;
using icon::SIDE;

/* The colour table of the icon file. */
constexpr int COLORS = 256;
/* The sides of the icon file's images: the design's first, then the rest. */
constexpr int ICON_SIDES[] = {SIDE, 16, 24, 40, 48, 56, 64, 80, 96};

void PutU8(std::vector<uint8_t> &out, unsigned v)
{
    out.push_back(static_cast<uint8_t>(v));
}

void PutU16(std::vector<uint8_t> &out, unsigned v)
{
    PutU8(out, v & 0xFF);
    PutU8(out, (v >> 8) & 0xFF);
}

void PutU32(std::vector<uint8_t> &out, uint32_t v)
{
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}

/* The icon image: BITMAPINFOHEADER, colour table, colour bits, mask; rows
 * bottom-up, each padded to a whole number of 4-byte words. */
bool WriteImage(const Picture &picture, std::vector<uint8_t> &out)
{
    const int side = picture.Side();
    const uint32_t colourRow = (side + 3) / 4 * 4; /* one byte a pixel */
    const uint32_t maskRow = (side + 31) / 32 * 4; /* one bit a pixel */
    const uint32_t colourBytes = colourRow * side;
    const uint32_t maskBytes = maskRow * side;
    PutU32(out, 40);                      /* header size */
    PutU32(out, side);                    /* width */
    PutU32(out, 2 * side);                /* height of the colour bits and the mask */
    PutU16(out, 1);                       /* planes */
    PutU16(out, 8);                       /* bits per pixel */
    PutU32(out, 0);                       /* uncompressed */
    PutU32(out, colourBytes + maskBytes); /* image size */
    PutU32(out, 0);                       /* horizontal resolution */
    PutU32(out, 0);                       /* vertical resolution */
    PutU32(out, 0);                       /* colours used: the whole table */
    PutU32(out, 0);                       /* important colours: all */

    for (int i = 0; i < COLORS; ++i)
    {
        Colour c = static_cast<size_t>(i) < COLOUR_COUNT ? COLOURS[i] : Colour{' ', 0, 0, 0};
        PutU8(out, c.b);
        PutU8(out, c.g);
        PutU8(out, c.r);
        PutU8(out, 0);
    }

    for (int row = side - 1; row >= 0; --row)
    {
        for (int col = 0; col < side; ++col)
        {
            int index = ColourIndex(picture.At(col, row));
            if (index < 0)
            {
                std::fprintf(stderr, "make_icon: unknown colour '%c' at %d,%d\n",
                             picture.At(col, row), col, row);
                return false;
            }
            PutU8(out, static_cast<unsigned>(index));
        }
        for (uint32_t pad = side; pad < colourRow; ++pad)
            PutU8(out, 0);
    }

    for (int row = side - 1; row >= 0; --row)
    {
        for (uint32_t byte = 0; byte < maskRow; ++byte)
        {
            unsigned bits = 0;
            for (int bit = 0; bit < 8; ++bit)
            {
                int col = static_cast<int>(byte) * 8 + bit;
                bool transparent = col >= side || picture.At(col, row) == '.';
                bits |= (transparent ? 1u : 0u) << (7 - bit);
            }
            PutU8(out, bits);
        }
    }
    return true;
}

/* The picture as a PNG image: 8-bit RGBA, the transparent pixels clear. */
bool WritePng(const Picture &picture, const char *path)
{
    const int side = picture.Side();
    std::vector<uint8_t> rgba = icon::PictureRgba(picture);
    if (rgba.empty())
    {
        std::fprintf(stderr, "make_icon: a letter of the picture has no colour\n");
        return false;
    }

    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(side);
    image.height = static_cast<png_uint_32>(side);
    image.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&image, path, 0, rgba.data(), 0, nullptr))
    {
        std::fprintf(stderr, "make_icon: could not write %s: %s\n", path, image.message);
        return false;
    }
    return true;
}

/* The icon file: its directory with an entry for each image, then the images. */
bool WriteIco(const char *path)
{
    const size_t count = sizeof ICON_SIDES / sizeof ICON_SIDES[0];
    std::vector<std::vector<uint8_t>> images(count);
    for (size_t i = 0; i < count; ++i)
    {
        if (!WriteImage(DrawPicture(ICON_SIDES[i]), images[i]))
        {
            return false;
        }
    }

    std::vector<uint8_t> file;
    PutU16(file, 0); /* reserved */
    PutU16(file, 1); /* an icon */
    PutU16(file, static_cast<unsigned>(count));
    uint32_t offset = static_cast<uint32_t>(6 + 16 * count); /* after the directory */
    for (size_t i = 0; i < count; ++i)
    {
        PutU8(file, static_cast<unsigned>(ICON_SIDES[i])); /* width */
        PutU8(file, static_cast<unsigned>(ICON_SIDES[i])); /* height */
        PutU8(file, 0);                                    /* colour count: 0 for 256 colours */
        PutU8(file, 0);                                    /* reserved */
        PutU16(file, 1);                                   /* planes */
        PutU16(file, 8);                                   /* bits per pixel */
        PutU32(file, static_cast<uint32_t>(images[i].size()));
        PutU32(file, offset);
        offset += static_cast<uint32_t>(images[i].size());
    }
    for (const std::vector<uint8_t> &image : images)
    {
        file.insert(file.end(), image.begin(), image.end());
    }

    std::FILE *f = std::fopen(path, "wb");
    if (f == nullptr)
    {
        std::perror(path);
        return false;
    }
    bool written = std::fwrite(file.data(), 1, file.size(), f) == file.size();
    if (std::fclose(f) != 0 || !written)
    {
        std::fprintf(stderr, "make_icon: could not write %s\n", path);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && argv[1][0] != '-')
    {
        return WriteIco(argv[1]) ? 0 : 1;
    }
    if (argc == 4 && std::strcmp(argv[1], "--png") == 0)
    {
        char *end = nullptr;
        long side = std::strtol(argv[2], &end, 10);
        if (*argv[2] != '\0' && *end == '\0' && side >= 16 && side <= 1024)
        {
            return WritePng(DrawPicture(static_cast<int>(side)), argv[3]) ? 0 : 1;
        }
    }
    std::fprintf(
        stderr,
        "usage: make_icon OUT.ico\n       make_icon --png SIDE OUT.png  (SIDE 16 to 1024)\n");
    return 2;
}
