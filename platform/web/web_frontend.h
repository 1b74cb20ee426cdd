/*
 * The page's front end: the program's top-level windows on a desktop-
 * coloured area of the page, one canvas each, painted by the classic look
 * with their frames and captions (the page is the window manager here).
 *
 * One thread: the program runs until its modal loop waits for input, and
 * WaitForInput then suspends it (ASYNCIFY) until the page has input; the
 * page's events are queued by page.js and taken here, turned into the
 * core's input events. Presses on a caption drag the window (each step of
 * the drag is a move the core is told of), a press and release on the
 * close box close it, the rest goes to the core in client coordinates.
 * No window is ever out of reach: a drag keeps a grip of the caption on
 * the visible desktop, and a window that opens, or that the desktop's new
 * size (the browser resized or turned, a pane opened) would cut off, is
 * moved wholly into view, or to the desktop's top left corner if it is
 * larger than the desktop (which then grows, and the page scrolls).
 *
 * All sizes are device pixels: the dialog font is sized for the page's
 * devicePixelRatio, so the core lays the dialogs out in device pixels and
 * the page shows each canvas at its size divided by that ratio. When the
 * ratio changes (the browser zoomed, the window taken to another screen)
 * the core lays every window out again for the new one, and the look
 * paints it at its new size.
 *
 * For screen readers the page mirrors the accessible description of the
 * windows (access/) in elements with ARIA roles; an assistive technology's
 * click on one of them comes back as a request to the description, which
 * plays it as the user's own input.
 */

#ifndef RANQUIL_WEB_FRONTEND_H
#define RANQUIL_WEB_FRONTEND_H

#include "access/description.h"
#include "canvas_surface.h"
#include "core/frontend.h"
#include "look/painter.h"

#include <cmath>
#include <map>
#include <string>

namespace web
{

class WebFrontEnd : public core::FrontEnd
{
  public:
    /* scale: device pixels to the platform's logical 96 dots per inch. */
    explicit WebFrontEnd(double scale);

    bool WaitForInput() override;
    int BaseUnitX() const override
    {
        return baseX_;
    }
    int BaseUnitY() const override
    {
        return baseY_;
    }
    int TextWidth(const std::string &ansi) const override;
    int TextHeight() const override
    {
        return font_.metrics.lineHeight;
    }
    /* The page's resolution: the platform's 96 dots per inch times the scale. */
    int Dpi() const override
    {
        return (int)std::lround(96.0 * painter_.GetSizes().scale);
    }
    int IconSize() const override
    {
        return painter_.GetSizes().iconSize;
    }
    /* The browser's paste event carries no text when its clipboard holds
     * none, and a copy never puts an empty text there. */
    bool GetClipboard(std::string &utf8) override
    {
        utf8 = clipboard_;
        return !clipboard_.empty();
    }
    void SetClipboard(const std::string &utf8) override;
    void WindowOpened(core::Dialog *window) override;
    void WindowClosed(core::Dialog *window) override;
    void Repaint(core::Dialog *window) override;
    void WindowActivated(core::Dialog *window) override;

  private:
    /* The painter's sizes, the font and the base units for a scale. */
    void SetScale(double scale);
    /* Takes the page's queued events; true if any reached the core. */
    bool TakeEvents();
    void Mouse(int type, unsigned handle, int x, int y, int button, unsigned mods, unsigned time);
    /* Moves window's client area to x, y, with a grip of its caption left on the desktop. */
    void PostMove(core::Dialog *window, int x, int y);
    /* Moves window wholly onto the desktop, or to its top left if it is larger. */
    void KeepInView(core::Dialog *window);
    void PostMoved(core::Dialog *window, int x, int y);
    /* The page's view of every window: places, order, the active one. */
    void SendLayout();
    /* A live top-level window of the core, or null. */
    static core::Dialog *Live(unsigned handle);

    /* The windows as assistive technologies see them: the page's mirror. */
    void SendMirror();

    double scale_ = 1;
    look::Painter painter_;
    a11y::Description description_;
    bool mirrorSent_ = false;
    PageFont font_;
    int baseX_ = 7, baseY_ = 13;
    std::string clipboard_; /* the last text pasted into the page or copied */
    bool posted_ = false;
    std::map<const core::Dialog *, bool> paintedActive_; /* its caption drawn active */

    /* The window manager's part: a caption held down, or a box of it. */
    core::Dialog *dragging_ = nullptr;
    int grabX_ = 0, grabY_ = 0;                /* the pointer from the client area's origin */
    int desktopWidth_ = 0, desktopHeight_ = 0; /* the visible desktop; 0 before the page says */
    core::Dialog *closing_ = nullptr;          /* a caption's box held down, of this window */
    look::FramePart closingBox_ = look::FramePart::CloseBox;
};

} // namespace web

#endif
