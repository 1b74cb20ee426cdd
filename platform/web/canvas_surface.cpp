/*
 * Forwards the drawing calls of the classic look to the JavaScript object Module.page, which must
 * exist before the first call. A surface's constructor begins a paint and its destructor ends it;
 * the calls between them carry no window handle. Empty rectangles, texts and images are dropped
 * before they reach the page.
 */
#include "canvas_surface.h"

#include <emscripten.h>

/* The page's side: page.js, as Module.page. */
EM_JS(void, page_select_font, (int pixelSize, int *metrics), {
    var m = Module.page.selectFont(pixelSize);
    HEAP32[(metrics >> 2) + 0] = m.ascent;
    HEAP32[(metrics >> 2) + 1] = m.descent;
    HEAP32[(metrics >> 2) + 2] = m.lineHeight;
    HEAP32[(metrics >> 2) + 3] = Math.round(m.sampleWidth * 64);
});
// UTF8ToString reads at most length bytes and stops early at a zero byte, so the run needs no
// terminator.
EM_JS(int, page_measure, (const char *utf8, int length),
      { return Module.page.measure(UTF8ToString(utf8, length)); });
EM_JS(void, page_begin_paint, (unsigned handle, int width, int height),
      { Module.page.beginPaint(handle, width, height); });
EM_JS(void, page_end_paint, (), { Module.page.endPaint(); });
EM_JS(void, page_fill, (int x, int y, int width, int height, unsigned colour),
      { Module.page.fill(x, y, width, height, colour); });
EM_JS(void, page_push_clip, (int x, int y, int width, int height),
      { Module.page.pushClip(x, y, width, height); });
EM_JS(void, page_pop_clip, (), { Module.page.popClip(); });
EM_JS(void, page_text, (int x, int baseline, const char *utf8, int length, unsigned colour),
      { Module.page.text(x, baseline, UTF8ToString(utf8, length), colour); });
// The page gets a view of the module's memory, not a copy. The shift turns a byte address into an
// index of 32-bit words: a 4 x 2 image at 4096 is words 1024 to 1031.
EM_JS(void, page_image, (int x, int y, int width, int height, const uint32_t *pixels), {
    Module.page.image(x, y, width, height,
                      HEAPU32.subarray(pixels >> 2, (pixels >> 2) + width * height));
});

namespace web
{

PageFont SelectPageFont(int pixelSize)
{
    PageFont font;
    font.pixelSize = pixelSize;
    int metrics[4] = {0, 0, 0, 0};
    page_select_font(pixelSize, metrics);
    font.metrics.ascent = metrics[0];
    font.metrics.descent = metrics[1];
    font.metrics.lineHeight = metrics[2];
    // The width crosses as an integer in 64ths of a pixel: 152.3 arrives as 9747 and becomes
    // 152.296875.
    font.sampleWidth = metrics[3] / 64.0;
    return font;
}

int MeasureRun(std::string_view utf8)
{
    if (utf8.empty())
    {
        return 0;
    }
    return page_measure(utf8.data(), (int)utf8.size());
}

// The font is only stored for Metrics(), not selected: measuring and drawing use the page's
// current font, so pass the one selected last.
CanvasSurface::CanvasSurface(unsigned handle, int width, int height, const PageFont &font)
    : font_(font)
{
    page_begin_paint(handle, width, height);
}

CanvasSurface::~CanvasSurface()
{
    // Clips still pushed are undone before the paint ends.
    while (depth_ > 0)
    {
        PopClip();
    }
    page_end_paint();
}

void CanvasSurface::Fill(const look::Rect &r, COLORREF colour)
{
    if (!look::IsEmpty(r))
    {
        page_fill(r.x, r.y, r.width, r.height, colour);
    }
}

// An empty clip is pushed too, with negative sizes raised to 0, because a PopClip will follow for
// it.
void CanvasSurface::PushClip(const look::Rect &r)
{
    page_push_clip(r.x, r.y, r.width < 0 ? 0 : r.width, r.height < 0 ? 0 : r.height);
    depth_++;
}

void CanvasSurface::PopClip()
{
    if (depth_ > 0)
    {
        page_pop_clip();
        depth_--;
    }
}

void CanvasSurface::DrawText(int x, int baseline, std::string_view utf8, COLORREF colour)
{
    if (!utf8.empty())
    {
        page_text(x, baseline, utf8.data(), (int)utf8.size(), colour);
    }
}

void CanvasSurface::DrawImage(int x, int y, int width, int height, const uint32_t *pixels)
{
    if (width > 0 && height > 0 && pixels)
    {
        page_image(x, y, width, height, pixels);
    }
}

} // namespace web
