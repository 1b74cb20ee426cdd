/*
 * Draws the application icon: a sheet of paper with five bars that grow
 * from top to bottom, a list put in order, and a green arrow pointing down
 * beside it. The picture is drawn for each size from its description in
 * whole pixels (outlines at least one pixel wide, the bars' pitch a whole
 * number of rows), so that every size is as crisp as the 32-pixel one and
 * none is a scaled copy.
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

/* The side of the design that the other sizes follow. */
constexpr int SIDE = 32;
/* The sides of the icon file's images: the design's first, then the rest. */
constexpr int ICON_SIDES[] = {32, 16, 24, 40, 48, 56, 64, 80, 96};
constexpr int COLORS = 256;

/* The picture at one size: a letter a pixel, a colour of the table below; '.' is transparent. */
class Picture
{
  public:
    explicit Picture(int side) : side_(side), cells_(static_cast<size_t>(side) * side, '.')
    {
    }

    int Side() const
    {
        return side_;
    }

    char At(int x, int y) const
    {
        return cells_[static_cast<size_t>(y) * side_ + x];
    }

    /* Fills the pixels x0 <= x < x1, y0 <= y < y1 that lie inside the picture. */
    void Fill(int x0, int y0, int x1, int y1, char letter)
    {
        for (int y = std::max(y0, 0); y < std::min(y1, side_); ++y)
        {
            for (int x = std::max(x0, 0); x < std::min(x1, side_); ++x)
            {
                cells_[static_cast<size_t>(y) * side_ + x] = letter;
            }
        }
    }

  private:
    int side_;
    std::vector<char> cells_;
};

/* A place of the 32-pixel design at another side, rounded to the nearest pixel. */
int Scaled(int design, int side)
{
    return (design * side + SIDE / 2) / SIDE;
}

Picture DrawPicture(int side)
{
    Picture p(side);
    const int line = std::max(1, Scaled(1, side));
    /* A 45-degree line as wide across a row as it must be to look as heavy as a straight one. */
    const int slant = std::max(1, static_cast<int>(std::lround(line * std::sqrt(2.0))));

    /* The arrow, from the right edge in: a shaft and a head that overhangs it on both sides. */
    const int headRight = std::min(side, Scaled(32, side));
    const int overhang = Scaled(2, side);
    const int shaftRight = headRight - overhang;
    const int shaftLeft = std::min(Scaled(25, side), shaftRight - (2 * line + 1));
    const int headLeft = shaftLeft - overhang;
    const int shaftTop = Scaled(5, side);
    const int headTop = Scaled(24, side);

    /* The sheet, a pixel clear of the arrow, with its top right corner folded down. */
    const int left = Scaled(1, side);
    const int top = Scaled(1, side);
    const int right = std::min(Scaled(22, side), headLeft - 1);
    const int bottom = Scaled(31, side);
    const int foldX = Scaled(15, side);
    const int foldY = top + (right - line - foldX);

    p.Fill(left, foldY, right, bottom, 'w');
    p.Fill(left, top, foldX, foldY, 'w');
    for (int y = top; y < foldY; ++y)
    {
        int edge = foldX + (y - top);
        p.Fill(foldX, y, edge, y + 1, 'g');
        p.Fill(edge, y, std::min(edge + slant, right), y + 1, 'k');
    }
    p.Fill(left, top, foldX, top + line, 'k');
    p.Fill(foldX, top, foldX + line, foldY, 'k');
    p.Fill(foldX, foldY, right, foldY + line, 'k');
    p.Fill(left, top, left + line, bottom, 'k');
    p.Fill(right - line, foldY, right, bottom, 'k');
    p.Fill(left, bottom - line, right, bottom, 'k');

    /* Five bars, light to deep blue, each with a darker lower edge; a bar of one row is all edge.
     */
    const char *const barColours = "01234";
    const char *const edgeColours = "ABCDE";
    const int barTop = Scaled(5, side);
    const int pitch = (bottom - line - barTop) / 5;
    const int gap = std::max(1, (2 * pitch + 2) / 5);
    const int barHeight = pitch - gap;
    const int edgeHeight = barHeight > 1 ? std::max(1, (barHeight + 1) / 3) : barHeight;
    const int barLeft = std::max(Scaled(4, side), left + line + 1);
    const int widest = std::min(Scaled(19, side) - Scaled(4, side), right - line - 1 - barLeft);
    for (int i = 0; i < 5; ++i)
    {
        int y = barTop + i * pitch;
        int barRight = barLeft + ((i + 1) * widest * 2 + 5) / 10;
        p.Fill(barLeft, y, barRight, y + barHeight - edgeHeight, barColours[i]);
        p.Fill(barLeft, y + barHeight - edgeHeight, barRight, y + barHeight, edgeColours[i]);
    }

    /* The shaft: outlined, with a lit strip down its left side when there is room for it. */
    p.Fill(shaftLeft, shaftTop, shaftRight, headTop, 'G');
    p.Fill(shaftLeft + line, shaftTop + line, shaftRight - line, headTop, 'e');
    if (shaftRight - shaftLeft - 2 * line > line)
    {
        p.Fill(shaftLeft + line, shaftTop + line, shaftLeft + 2 * line, headTop, 'l');
    }

    /* The head: a row a step narrower on each side than the one above, down to its tip. */
    for (int k = 0; headLeft + k < headRight - k; ++k)
    {
        int y = headTop + k;
        int x0 = headLeft + k;
        int x1 = headRight - k;
        if (k < line)
        {
            p.Fill(x0, y, x1, y + 1, 'G');
            p.Fill(shaftLeft + line, y, shaftRight - line, y + 1, 'e');
        }
        else
        {
            p.Fill(x0, y, x1, y + 1, 'e');
            p.Fill(x0, y, std::min(x0 + slant, x1), y + 1, 'G');
            p.Fill(std::max(x1 - slant, x0), y, x1, y + 1, 'G');
        }
    }
    return p;
}

struct Colour
{
    char letter;
    uint8_t r, g, b;
};

/* The colour table; its first entry is what the transparent pixels hold. */
// clang-format off
const Colour COLOURS[] = {
    {'.', 0x00, 0x00, 0x00}, /* transparent: black under a set mask bit */
    {'k', 0x4A, 0x52, 0x5C}, /* the sheet's outline */
    {'w', 0xFF, 0xFF, 0xFF}, /* paper */
    {'g', 0xD2, 0xD7, 0xE0}, /* the folded corner */
    {'0', 0xA8, 0xD0, 0xF4}, /* the bars, light to deep blue, */
    {'A', 0x78, 0xA8, 0xDC}, /* each with a darker lower edge */
    {'1', 0x80, 0xB8, 0xEE},
    {'B', 0x56, 0x90, 0xD0},
    {'2', 0x58, 0x9E, 0xE4},
    {'C', 0x38, 0x78, 0xC2},
    {'3', 0x34, 0x82, 0xD6},
    {'D', 0x20, 0x62, 0xB0},
    {'4', 0x1E, 0x66, 0xBE},
    {'E', 0x12, 0x4A, 0x94},
    {'G', 0x1C, 0x70, 0x30}, /* the arrow's outline */
    {'e', 0x3C, 0xB8, 0x56}, /* the arrow */
    {'l', 0x8C, 0xE0, 0x9C}, /* the arrow's lit edge */
};
// clang-format on

int ColourIndex(char letter)
{
    for (size_t i = 0; i < sizeof COLOURS / sizeof COLOURS[0]; ++i)
    {
        if (COLOURS[i].letter == letter)
        {
            return static_cast<int>(i);
        }
    }
    return -1;
}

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
        const size_t known = sizeof COLOURS / sizeof COLOURS[0];
        Colour c = static_cast<size_t>(i) < known ? COLOURS[i] : Colour{' ', 0, 0, 0};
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
    std::vector<png_byte> rgba(static_cast<size_t>(side) * side * 4);
    for (int y = 0; y < side; ++y)
    {
        for (int x = 0; x < side; ++x)
        {
            int index = ColourIndex(picture.At(x, y));
            if (index < 0)
            {
                std::fprintf(stderr, "make_icon: unknown colour '%c' at %d,%d\n", picture.At(x, y),
                             x, y);
                return false;
            }
            png_byte *pixel = &rgba[(static_cast<size_t>(y) * side + x) * 4];
            pixel[0] = COLOURS[index].r;
            pixel[1] = COLOURS[index].g;
            pixel[2] = COLOURS[index].b;
            pixel[3] = index == 0 ? 0 : 255;
        }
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
