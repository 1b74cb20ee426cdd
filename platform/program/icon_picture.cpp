#include "icon_picture.h"

#include <algorithm>
#include <cmath>

namespace icon
{

Picture::Picture(int side) : side_(side), cells_(static_cast<size_t>(side) * side, '.')
{
}

void Picture::Fill(int x0, int y0, int x1, int y1, char letter)
{
    for (int y = std::max(y0, 0); y < std::min(y1, side_); ++y)
    {
        for (int x = std::max(x0, 0); x < std::min(x1, side_); ++x)
        {
            cells_[static_cast<size_t>(y) * side_ + x] = letter;
        }
    }
}

/* A place of the 32-pixel design at another side, rounded to the nearest pixel. */
namespace
{

int Scaled(int design, int side)
{
    return (design * side + SIDE / 2) / SIDE;
}

} // namespace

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

/* The colour table; its first entry is what the transparent pixels hold. */
// clang-format off
extern const Colour COLOURS[] = {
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
extern const size_t COLOUR_COUNT = sizeof COLOURS / sizeof COLOURS[0];

int ColourIndex(char letter)
{
    for (size_t i = 0; i < COLOUR_COUNT; ++i)
    {
        if (COLOURS[i].letter == letter)
        {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::vector<uint8_t> PictureRgba(const Picture &picture)
{
    const int side = picture.Side();
    std::vector<uint8_t> rgba(static_cast<size_t>(side) * side * 4);
    for (int y = 0; y < side; ++y)
    {
        for (int x = 0; x < side; ++x)
        {
            int index = ColourIndex(picture.At(x, y));
            if (index < 0)
            {
                return std::vector<uint8_t>();
            }
            uint8_t *pixel = &rgba[(static_cast<size_t>(y) * side + x) * 4];
            pixel[0] = COLOURS[index].r;
            pixel[1] = COLOURS[index].g;
            pixel[2] = COLOURS[index].b;
            pixel[3] = index == 0 ? 0 : 255;
        }
    }
    return rgba;
}

} // namespace icon
