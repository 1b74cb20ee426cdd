/*
 * Passes the look's drawing calls on to the toolkit's global drawing state: colour and font are
 * set just before use, and clips go on its stack, so each push needs its pop.
 */
#include "fltk_surface.h"

#include <FL/Fl_RGB_Image.H>
#include <FL/fl_draw.H>

namespace fltkfe
{

FltkSurface::FltkSurface(const ToolkitFont &font) : font_(font)
{
    font_.Select();
}

static void UseColour(COLORREF colour)
{
    fl_color(GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

void FltkSurface::Fill(const look::Rect &r, COLORREF colour)
{
    if (look::IsEmpty(r))
        return;
    UseColour(colour);
    fl_rectf(r.x, r.y, r.width, r.height);
}

void FltkSurface::PushClip(const look::Rect &r)
{
    fl_push_clip(r.x, r.y, r.width, r.height); /* the toolkit intersects */
}

void FltkSurface::PopClip()
{
    fl_pop_clip();
}

look::FontMetrics FltkSurface::Metrics() const
{
    return font_.Metrics();
}

int FltkSurface::Measure(std::string_view utf8) const
{
    return font_.Measure(utf8);
}

void FltkSurface::DrawText(int x, int baseline, std::string_view utf8, COLORREF colour)
{
    // The toolkit has one current font, which other drawing may have changed since the constructor
    // selected ours.
    font_.Select();
    UseColour(colour);
    // The length is passed because a string_view need not end in a zero byte.
    fl_draw(utf8.data(), static_cast<int>(utf8.size()), x, baseline);
}

std::vector<unsigned char> ToRgbaBytes(const uint32_t *pixels, size_t count)
{
    std::vector<unsigned char> rgba(count * 4);
    for (size_t i = 0; i < count; ++i)
    {
        uint32_t px = pixels[i];
        // The casts keep the low byte: 0x80FF4020 gives FF, 40, 20, 80.
        rgba[i * 4 + 0] = static_cast<unsigned char>(px >> 16);
        rgba[i * 4 + 1] = static_cast<unsigned char>(px >> 8);
        rgba[i * 4 + 2] = static_cast<unsigned char>(px);
        rgba[i * 4 + 3] = static_cast<unsigned char>(px >> 24);
    }
    return rgba;
}

void FltkSurface::DrawImage(int x, int y, int width, int height, const uint32_t *pixels)
{
    if (width <= 0 || height <= 0 || !pixels)
        return;
    // Widened before multiplying, so the product cannot overflow int. The image only points at
    // these bytes, so they must outlive it.
    std::vector<unsigned char> rgba = ToRgbaBytes(pixels, static_cast<size_t>(width) * height);
    Fl_RGB_Image image(rgba.data(), width, height, 4);
    image.draw(x, y);
}

} // namespace fltkfe
