/*
 * The drawing interface of the classic look on the page's canvases: one
 * canvas for each top-level window, its backing store in device pixels.
 * Everything is whole device pixels: rectangles are filled with fillRect,
 * the context is never scaled, and a text run's advance is measured once
 * (rounded to whole pixels) and kept by the page.
 */

#ifndef RANQUIL_WEB_CANVAS_SURFACE_H
#define RANQUIL_WEB_CANVAS_SURFACE_H

#include "look/draw.h"

#include <string>

namespace web
{

/* The dialog font on the page: the web font in a size in device pixels. */
struct PageFont
{
    int pixelSize = 11;
    look::FontMetrics metrics;
    double sampleWidth = 0; /* the base unit's sample, pixels, from the font's own advances */
};

/* Selects the font for measuring and drawing from now on (all canvases),
 * and reads its metrics: the font file's own, as the desktop's font
 * library rounds them, when the page could read the file. */
PageFont SelectPageFont(int pixelSize);

/* The advance of a UTF-8 run in the page's font, whole pixels, from the
 * page's cache of measured runs. */
int MeasureRun(std::string_view utf8);

class CanvasSurface : public look::Surface
{
  public:
    /* Draws into the canvas of window `handle`, sized to width x height
     * device pixels (a change of size clears it). */
    CanvasSurface(unsigned handle, int width, int height, const PageFont &font);
    ~CanvasSurface() override;

    void Fill(const look::Rect &r, COLORREF colour) override;
    void PushClip(const look::Rect &r) override;
    void PopClip() override;
    look::FontMetrics Metrics() const override
    {
        return font_.metrics;
    }
    int Measure(std::string_view utf8) const override
    {
        return MeasureRun(utf8);
    }
    void DrawText(int x, int baseline, std::string_view utf8, COLORREF colour) override;
    void DrawImage(int x, int y, int width, int height, const uint32_t *pixels) override;

  private:
    PageFont font_;
    int depth_ = 0; /* clips pushed and not yet popped */
};

} // namespace web

#endif
