/*
 * The drawing interface of the classic look: the few things that the
 * painter asks of a surface. Each front end implements it once (the desktop
 * window, the page's canvas, an image in memory for the tests); everything
 * else, lines and frames and pictures included, the painter builds from it.
 *
 * All coordinates are device pixels. A colour travels with every call; a
 * surface keeps no current colour and no current position.
 */

#ifndef RANQUIL_LOOK_DRAW_H
#define RANQUIL_LOOK_DRAW_H

#include <windows.h>

#include <cstdint>
#include <string_view>

#include "core/model.h"

namespace look
{

/* A rectangle, half-open: [x, x + width) by [y, y + height). */
using Rect = core::Rect;

inline int Right(const Rect &r)
{
    return r.x + r.width;
}
inline int Bottom(const Rect &r)
{
    return r.y + r.height;
}
inline bool IsEmpty(const Rect &r)
{
    return r.width <= 0 || r.height <= 0;
}
/* The rectangle d pixels inside r on every side. */
inline Rect Inset(const Rect &r, int d)
{
    return Rect{r.x + d, r.y + d, r.width - 2 * d, r.height - 2 * d};
}
/* Where a and b overlap; empty (width or height 0) when they do not. */
Rect Intersect(const Rect &a, const Rect &b);

/* The dialog font's metrics, whole pixels. A run drawn at baseline b covers
 * b - ascent to b + descent; lines of text stand lineHeight apart. */
struct FontMetrics
{
    int ascent = 0;
    int descent = 0;
    int lineHeight = 0;
};

class Surface
{
  public:
    virtual ~Surface() = default;

    /* Paints r with a colour (0x00BBGGRR, as RGB() makes it). An empty
     * rectangle paints nothing. */
    virtual void Fill(const Rect &r, COLORREF colour) = 0;

    /* Narrows drawing to r within the clip already in force; PopClip brings
     * back the one before. The painter balances them (ClipScope). */
    virtual void PushClip(const Rect &r) = 0;
    virtual void PopClip() = 0;

    /* The dialog font: its metrics, the advance of a UTF-8 run in whole
     * pixels (the same measure that the front end gives the core), and a run
     * drawn from x at a baseline. */
    virtual FontMetrics Metrics() const = 0;
    virtual int Measure(std::string_view utf8) const = 0;
    virtual void DrawText(int x, int baseline, std::string_view utf8, COLORREF colour) = 0;

    /* An image of width x height pixels 0xAARRGGBB, row by row from the top,
     * with its top-left corner at x, y, laid over what is there by each
     * pixel's alpha: 0 leaves the background, 255 covers it. */
    virtual void DrawImage(int x, int y, int width, int height, const uint32_t *pixels) = 0;
};

/* A clip for the lifetime of the scope. */
class ClipScope
{
  public:
    ClipScope(Surface &surface, const Rect &r) : surface_(surface)
    {
        surface_.PushClip(r);
    }
    ~ClipScope()
    {
        surface_.PopClip();
    }
    ClipScope(const ClipScope &) = delete;
    ClipScope &operator=(const ClipScope &) = delete;

  private:
    Surface &surface_;
};

} // namespace look

#endif
