/*
 * Writes the application icon (icon_picture.h draws it).
 *
 * make_icon OUT.ico writes the icon file of the resources, res/ranquil.ico:
 * the picture at 32 x 32 pixels, 8 bits per pixel, with a 256-entry colour
 * table and a 1-bit mask that makes the outside transparent.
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

/* The icon image: BITMAPINFOHEADER, colour table, colour bits, mask; rows bottom-up. */
bool WriteImage(const Picture &picture, std::vector<uint8_t> &out)
{
    const uint32_t colourBytes = SIDE * SIDE;     /* one byte a pixel; rows of 32 need no padding */
    const uint32_t maskBytes = SIDE * (SIDE / 8); /* one bit a pixel, 4 bytes a row */
    PutU32(out, 40);                              /* header size */
    PutU32(out, SIDE);                            /* width */
    PutU32(out, 2 * SIDE);                        /* height of the colour bits and the mask */
    PutU16(out, 1);                               /* planes */
    PutU16(out, 8);                               /* bits per pixel */
    PutU32(out, 0);                               /* uncompressed */
    PutU32(out, colourBytes + maskBytes);         /* image size */
    PutU32(out, 0);                               /* horizontal resolution */
    PutU32(out, 0);                               /* vertical resolution */
    PutU32(out, 0);                               /* colours used: the whole table */
    PutU32(out, 0);                               /* important colours: all */

    for (int i = 0; i < COLORS; ++i)
    {
        Colour c = static_cast<size_t>(i) < COLOUR_COUNT ? COLOURS[i] : Colour{' ', 0, 0, 0};
        PutU8(out, c.b);
        PutU8(out, c.g);
        PutU8(out, c.r);
        PutU8(out, 0);
    }

    for (int row = SIDE - 1; row >= 0; --row)
    {
        for (int col = 0; col < SIDE; ++col)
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
    }

    for (int row = SIDE - 1; row >= 0; --row)
    {
        for (int byte = 0; byte < SIDE / 8; ++byte)
        {
            unsigned bits = 0;
            for (int bit = 0; bit < 8; ++bit)
            {
                bool transparent = picture.At(byte * 8 + bit, row) == '.';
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

/* The icon file: its directory with one entry, then the 32-pixel image. */
bool WriteIco(const char *path)
{
    std::vector<uint8_t> image;
    if (!WriteImage(DrawPicture(SIDE), image))
    {
        return false;
    }

    std::vector<uint8_t> file;
    PutU16(file, 0);   /* reserved */
    PutU16(file, 1);   /* an icon */
    PutU16(file, 1);   /* one image */
    PutU8(file, SIDE); /* width */
    PutU8(file, SIDE); /* height */
    PutU8(file, 0);    /* colour count: 0 for 256 colours */
    PutU8(file, 0);    /* reserved */
    PutU16(file, 1);   /* planes */
    PutU16(file, 8);   /* bits per pixel */
    PutU32(file, static_cast<uint32_t>(image.size()));
    PutU32(file, 6 + 16); /* offset of the image: after the directory and its entry */
    file.insert(file.end(), image.begin(), image.end());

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
