/*
 * Writes the application icon, res/ranquil.ico: a sheet of paper with five
 * bars that grow from top to bottom, a list put in order, and a green arrow
 * pointing down beside it.
 *
 * One image of 32 x 32 pixels at 8 bits per pixel, with a 256-entry colour
 * table and a 1-bit mask that makes the outside transparent. The output is
 * the same, byte for byte, on every run.
 *
 * Usage: make_icon OUT.ico
 */

#include <cstdint>
#include <cstdio>
#include <vector>

namespace
{

constexpr int SIDE = 32;
constexpr int COLORS = 256;

/* The picture, top row first. Each letter is a colour of the table below; '.' is transparent. */
// clang-format off
const char *const PICTURE[SIDE] = {
    "................................",
    ".kkkkkkkkkkkkkkk................",
    ".kwwwwwwwwwwwwwkk...............",
    ".kwwwwwwwwwwwwwkgk..............",
    ".kwwwwwwwwwwwwwkggk.............",
    ".kww000wwwwwwwwkgggk.....GGGGG..",
    ".kww000wwwwwwwwkggggk....GleeG..",
    ".kwwAAAwwwwwwwwkkkkkkk...GleeG..",
    ".kwwwwwwwwwwwwwwwwwwwk...GleeG..",
    ".kwwwwwwwwwwwwwwwwwwwk...GleeG..",
    ".kww111111wwwwwwwwwwwk...GleeG..",
    ".kww111111wwwwwwwwwwwk...GleeG..",
    ".kwwBBBBBBwwwwwwwwwwwk...GleeG..",
    ".kwwwwwwwwwwwwwwwwwwwk...GleeG..",
    ".kwwwwwwwwwwwwwwwwwwwk...GleeG..",
    ".kww222222222wwwwwwwwk...GleeG..",
    ".kww222222222wwwwwwwwk...GleeG..",
    ".kwwCCCCCCCCCwwwwwwwwk...GleeG..",
    ".kwwwwwwwwwwwwwwwwwwwk...GleeG..",
    ".kwwwwwwwwwwwwwwwwwwwk...GleeG..",
    ".kww333333333333wwwwwk...GleeG..",
    ".kww333333333333wwwwwk...GleeG..",
    ".kwwDDDDDDDDDDDDwwwwwk...GleeG..",
    ".kwwwwwwwwwwwwwwwwwwwk...GleeG..",
    ".kwwwwwwwwwwwwwwwwwwwk.GGGeeeGGG",
    ".kww444444444444444wwk..GeeeeeG.",
    ".kww444444444444444wwk...GeeeG..",
    ".kwwEEEEEEEEEEEEEEEwwk....GeG...",
    ".kwwwwwwwwwwwwwwwwwwwk.....G....",
    ".kwwwwwwwwwwwwwwwwwwwk..........",
    ".kkkkkkkkkkkkkkkkkkkkk..........",
    "................................"
};
// clang-format on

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

/* The icon image: BITMAPINFOHEADER, colour table, colour bits, mask; rows bottom-up. */
bool WriteImage(std::vector<uint8_t> &out)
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
        const size_t known = sizeof COLOURS / sizeof COLOURS[0];
        Colour c = static_cast<size_t>(i) < known ? COLOURS[i] : Colour{' ', 0, 0, 0};
        PutU8(out, c.b);
        PutU8(out, c.g);
        PutU8(out, c.r);
        PutU8(out, 0);
    }

    for (int row = SIDE - 1; row >= 0; --row)
    {
        for (int col = 0; col < SIDE; ++col)
        {
            int index = ColourIndex(PICTURE[row][col]);
            if (index < 0)
            {
                std::fprintf(stderr, "make_icon: unknown colour '%c' at %d,%d\n", PICTURE[row][col],
                             col, row);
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
                bool transparent = PICTURE[row][byte * 8 + bit] == '.';
                bits |= (transparent ? 1u : 0u) << (7 - bit);
            }
            PutU8(out, bits);
        }
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: make_icon OUT.ico\n");
        return 2;
    }

    std::vector<uint8_t> image;
    if (!WriteImage(image))
    {
        return 1;
    }

    /* The icon file: its directory with one entry, then the image. */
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

    std::FILE *f = std::fopen(argv[1], "wb");
    if (f == nullptr)
    {
        std::perror(argv[1]);
        return 1;
    }
    bool written = std::fwrite(file.data(), 1, file.size(), f) == file.size();
    if (std::fclose(f) != 0 || !written)
    {
        std::fprintf(stderr, "make_icon: could not write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
