/*
 * The drawing interface over an image in memory, with no display and no
 * font library: the tests paint into it and read its pixels back.
 *
 * Its text is the headless front end's: every character a cell 6 pixels
 * wide, lines 13 pixels high. A character shows as one solid block inside its
 * cell (a space shows nothing), so that where text stands, how long it is
 * and in which colour can be checked exactly.
 */

#ifndef RANQUIL_LOOK_RASTER_H
#define RANQUIL_LOOK_RASTER_H

#include "draw.h"

#include <cstdint>
#include <vector>

namespace look
{

class RasterSurface : public Surface
{
  public:
    static constexpr int kCellWidth = 6;
    static constexpr int kAscent = 10;
    static constexpr int kDescent = 3;
    /* The block of a character: from the cell's left, and above the baseline. */
    static constexpr int kGlyphLeft = 1;
    static constexpr int kGlyphWidth = 4;
    static constexpr int kGlyphHeight = 7;

    /* An image of width x height pixels, all of one colour to begin with. */
    RasterSurface(int width, int height, COLORREF background);

    void Fill(const Rect &r, COLORREF colour) override;
    void PushClip(const Rect &r) override;
    void PopClip() override;
    FontMetrics Metrics() const override;
    int Measure(std::string_view utf8) const override;
    void DrawText(int x, int baseline, std::string_view utf8, COLORREF colour) override;
    void DrawImage(int x, int y, int width, int height, const uint32_t *pixels) override;

    int Width() const
    {
        return width_;
    }
    int Height() const
    {
        return height_;
    }
    /* The colour at a pixel, as RGB() makes it; 0xFFFFFFFF outside the image. */
    COLORREF At(int x, int y) const;
    /* How many clips are pushed and not yet popped (below 0: popped too often). */
    int ClipDepth() const
    {
        return depth_;
    }
    /* The pixels as bytes R, G, B, row by row from the top. */
    std::vector<uint8_t> Rgb() const;

  private:
    int width_;
    int height_;
    std::vector<COLORREF> pixels_;
    std::vector<Rect> clips_; /* the whole image first */
    int depth_ = 0;
};

} // namespace look

#endif
