/*
 * The classic look's drawing interface on the toolkit: fills, clips, text in
 * the dialog font and images, drawn into the window being drawn (inside the
 * toolkit's draw()).
 */

#ifndef FLTK_FLTK_SURFACE_H
#define FLTK_FLTK_SURFACE_H

#include "dialog_font.h"
#include "draw.h"

#include <cstdint>
#include <vector>

namespace fltkfe
{

class FltkSurface : public look::Surface
{
  public:
    /* Draws text in this font; it selects it for the toolkit's drawing. */
    explicit FltkSurface(const ToolkitFont &font);

    void Fill(const look::Rect &r, COLORREF colour) override;
    void PushClip(const look::Rect &r) override;
    void PopClip() override;
    look::FontMetrics Metrics() const override;
    int Measure(std::string_view utf8) const override;
    void DrawText(int x, int baseline, std::string_view utf8, COLORREF colour) override;
    void DrawImage(int x, int y, int width, int height, const uint32_t *pixels) override;

  private:
    const ToolkitFont &font_;
};

/* Pixels 0xAARRGGBB as bytes R, G, B, A, as the toolkit's images take them. */
std::vector<unsigned char> ToRgbaBytes(const uint32_t *pixels, size_t count);

} // namespace fltkfe

#endif
