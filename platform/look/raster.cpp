/*
 * Paints into a plain array of colours, one per pixel, row by row from the top. Fills and text
 * blocks go through Fill, while images blend in pixel by pixel; both cut their area to the last
 * entry of the clip stack first. Pushes and pops should pair up, since the depth count records any
 * imbalance. Measure and DrawText step by the same fixed cell, so a measured width matches what is
 * drawn.
 */
#include "raster.h"

#include <algorithm>

namespace look
{

// The pixel array and first clip use the clamped sizes, so a negative width or height gives an
// empty image.
RasterSurface::RasterSurface(int width, int height, COLORREF background)
    : width_(std::max(0, width)), height_(std::max(0, height)),
      pixels_(static_cast<size_t>(width_) * height_, background), clips_{
                                                                      Rect{0, 0, width_, height_}}
{
}

void RasterSurface::Fill(const Rect &r, COLORREF colour)
{
    Rect area = Intersect(r, clips_.back());
    for (int y = area.y; y < Bottom(area); ++y)
        std::fill_n(pixels_.begin() + static_cast<long>(y) * width_ + area.x, area.width, colour);
}

void RasterSurface::PushClip(const Rect &r)
{
    // Cutting by the clip before it means a nested clip can only narrow the area.
    clips_.push_back(Intersect(r, clips_.back()));
    ++depth_;
}

void RasterSurface::PopClip()
{
    /* The whole image stays; a pop too many shows in the depth. */
    if (clips_.size() > 1)
        clips_.pop_back();
    --depth_;
}

FontMetrics RasterSurface::Metrics() const
{
    return FontMetrics{kAscent, kDescent, kAscent + kDescent};
}

/* Whether a byte starts a character (is not a UTF-8 continuation byte). */
static bool StartsCharacter(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
}

int RasterSurface::Measure(std::string_view utf8) const
{
    return kCellWidth * static_cast<int>(std::count_if(utf8.begin(), utf8.end(), StartsCharacter));
}

void RasterSurface::DrawText(int x, int baseline, std::string_view utf8, COLORREF colour)
{
    for (char c : utf8)
    {
        // Skipped before x advances, so a two-byte character still takes one cell.
        if (!StartsCharacter(c))
            continue;
        if (c != ' ')
            Fill(Rect{x + kGlyphLeft, baseline - kGlyphHeight, kGlyphWidth, kGlyphHeight}, colour);
        x += kCellWidth;
    }
}

void RasterSurface::DrawImage(int x, int y, int width, int height, const uint32_t *pixels)
{
    Rect area = Intersect(Rect{x, y, width, height}, clips_.back());
    for (int py = area.y; py < Bottom(area); ++py)
        for (int px = area.x; px < Right(area); ++px)
        {
            // Counted from the image's own corner, not the clipped area's: with x = -3, pixel
            // column 0 reads image column 3.
            uint32_t argb = pixels[static_cast<size_t>(py - y) * width + (px - x)];
            unsigned alpha = argb >> 24;
            if (alpha == 0)
                continue;
            COLORREF &dst = pixels_[static_cast<size_t>(py) * width_ + px];
            auto mix = [alpha](unsigned src, unsigned under) {
                // The 127 rounds to nearest: 255 over 0 at alpha 128 gives 32767 / 255 = 128.
                return (src * alpha + under * (255 - alpha) + 127) / 255;
            };
            dst = RGB(mix((argb >> 16) & 0xFF, GetRValue(dst)),
                      mix((argb >> 8) & 0xFF, GetGValue(dst)), mix(argb & 0xFF, GetBValue(dst)));
        }
}

COLORREF RasterSurface::At(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return 0xFFFFFFFFu;
    return pixels_[static_cast<size_t>(y) * width_ + x];
}

std::vector<uint8_t> RasterSurface::Rgb() const
{
    std::vector<uint8_t> rgb;
    rgb.reserve(pixels_.size() * 3);
    for (COLORREF c : pixels_)
    {
        rgb.push_back(GetRValue(c));
        rgb.push_back(GetGValue(c));
        rgb.push_back(GetBValue(c));
    }
    return rgb;
}

} // namespace look
