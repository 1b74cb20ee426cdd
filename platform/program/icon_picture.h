/*
 * The application icon's picture: a sheet of paper with five bars that grow
 * from top to bottom, a list put in order, and a green arrow pointing down
 * beside it. It is drawn for each size from its description in whole pixels
 * (outlines at least one pixel wide, the bars' pitch a whole number of
 * rows), so that every size is as crisp as the 32-pixel one and none is a
 * scaled copy. make_icon (tools/) writes it into the icon file of the
 * resources and into the desktop's icon theme; the desktop program gives it
 * to its windows at every size.
 */

#ifndef RANQUIL_ICON_PICTURE_H
#define RANQUIL_ICON_PICTURE_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace icon
{

/* The side of the icon file's image, and of the design that the other sizes follow. */
constexpr int SIDE = 32;

/* The sizes drawn for the desktop: its icon theme's, and the windows'. */
constexpr int kDesktopSides[] = {16, 24, 32, 48, 64, 128, 256};

/* The picture at one size: a letter a pixel, a colour of the table below; '.' is transparent. */
class Picture
{
  public:
    explicit Picture(int side);
    int Side() const
    {
        return side_;
    }
    char At(int x, int y) const
    {
        return cells_[static_cast<size_t>(y) * side_ + x];
    }
    /* Fills the pixels x0 <= x < x1, y0 <= y < y1 that lie inside the picture. */
    void Fill(int x0, int y0, int x1, int y1, char letter);

  private:
    int side_;
    std::vector<char> cells_;
};

Picture DrawPicture(int side);

struct Colour
{
    char letter;
    uint8_t r, g, b;
};

/* The colour table; its first entry is what the transparent pixels hold. */
extern const Colour COLOURS[];
extern const size_t COLOUR_COUNT;

/* A letter's place in the colour table, -1 for none. */
int ColourIndex(char letter);

/* The picture as R, G, B, A bytes, row by row from the top, the transparent
 * pixels clear and the others solid; empty if a letter has no colour. */
std::vector<uint8_t> PictureRgba(const Picture &picture);

} // namespace icon

#endif
