/*
 * What a front end gives the core, and what it feeds in.
 *
 * The core runs the program on one thread. The modal loops (DialogBoxParamA,
 * MessageBoxA) take input events from the core's queue and dispatch them;
 * when the queue is empty they first have the dirty windows repainted
 * (FrontEnd::Repaint) and then call FrontEnd::WaitForInput, which blocks
 * until the front end has posted at least one event with core::Post (or
 * returns false when the program is to end).
 *
 * A front end therefore:
 *   - implements FrontEnd below and installs it with core::SetFrontEnd
 *     before it calls WinMain(core::ProgramModule(), NULL, "", SW_SHOWDEFAULT);
 *   - inside WaitForInput, turns real input into InputEvents and posts them,
 *     the window manager's moves of a window included (Moved);
 *   - inside Repaint, draws a top-level window from its state in model.h
 *     (the colours are already resolved there, through the colour messages).
 * It keeps no state of its own about the windows: everything it draws is
 * read from the model.
 */

#ifndef RANQUIL_CORE_FRONTEND_H
#define RANQUIL_CORE_FRONTEND_H

#include <windows.h>

#include <string>

#include "model.h"

namespace core
{

/* Modifier keys held during an event; they combine. */
enum Modifier : unsigned
{
    ModNone = 0,
    ModShift = 1,
    ModCtrl = 2,
    ModAlt = 4,
};

struct InputEvent
{
    enum class Type
    {
        KeyDown,   /* key: a virtual key (VK_...), mods; repeats arrive as more KeyDowns */
        KeyUp,     /* key, mods */
        Text,      /* text: the characters a key press produced, UTF-8; not for
                      Ctrl or Alt combinations, and not for Enter, Tab, Escape
                      or Backspace (those are keys only) */
        MouseDown, /* x, y, button, clicks */
        MouseUp,   /* x, y, button */
        MouseMove, /* x, y: the pointer moved, a button held or not (button
                      is not read: the core knows which are down) */
        Wheel,     /* x, y, wheel: the wheel turned with the pointer at x, y */
        Close,     /* the close box or the window manager's close of window */
        Minimize,  /* the minimize box of window */
        Restore,   /* window, minimized, brought back */
        Activate,  /* the user brought window to the front */
        Moved,     /* x, y: window was moved; its client area's new place on the
                      screen (not client coordinates) */
        Focus,     /* window: a control of the active window to take the keyboard
                      focus, as the dialog manager gives it (an assistive
                      technology's request; refused for a control that cannot
                      take it) */
    };
    Type type = Type::KeyDown;
    HWND window = nullptr; /* the top-level window the event is for (mouse, close,
                              activate); keys and text go to the active window */
    int key = 0;           /* VK_... */
    unsigned mods = ModNone;
    std::string text;    /* UTF-8 */
    int x = 0, y = 0;    /* client coordinates of window; the menu bar is at y < 0 */
    int button = 1;      /* 1 left, 2 middle, 3 right */
    int clicks = 0;      /* 1 a single press, 2 the second press of a double-click;
                            0: the core counts, by time and place, with
                            FrontEnd::DoubleClickTime */
    unsigned timeMs = 0; /* when, in milliseconds, for the core's own count */
    int wheel = 0;       /* the wheel's turn, 120 a notch (the platform's unit);
                            positive away from the user, which scrolls up */
};

class FrontEnd
{
  public:
    virtual ~FrontEnd() = default;

    /*
     * Blocks until input has arrived and has been posted with core::Post;
     * returns true then. Returns false when the program is to end (the
     * display went away, the scenario ended): the modal loops then unwind
     * and WinMain returns.
     */
    virtual bool WaitForInput() = 0;

    /* Font metrics of a dialog font ("MS Sans Serif", 8 point): the base units
     * (average character width and height, pixels), and the size of a 1252
     * string in that font (without '&' processing: the core strips them). */
    virtual int BaseUnitX() const = 0;
    virtual int BaseUnitY() const = 0;
    virtual int TextWidth(const std::string &ansi) const = 0;
    virtual int TextHeight() const = 0;

    /* The clipboard, as UTF-8 text; the core converts at its side. False
     * when it holds no text (nothing is on it, or something else), which a
     * paste leaves as it is. */
    virtual bool GetClipboard(std::string &utf8) = 0;
    virtual void SetClipboard(const std::string &utf8) = 0;

    /* The desktop's resolution in dots per inch. At the platform's logical
     * 96 the system's own sizes (scroll bars, edges, menus, message boxes)
     * are their classic pixels; at another each grows with it, rounded to
     * whole pixels. The dialogs follow the font's base units. */
    virtual int Dpi() const
    {
        return 96;
    }

    /* The size of an icon as the system shows it: 32 pixels at 96 dpi. */
    virtual int IconSize() const
    {
        return 32;
    }

    /* The desktop's double-click time, in milliseconds. */
    virtual unsigned DoubleClickTime() const
    {
        return 500;
    }

    /* A top-level window opened (its rect, caption, menu and controls are
     * set), or closes (the object is still valid during the call). */
    virtual void WindowOpened(Dialog *window) = 0;
    virtual void WindowClosed(Dialog *window) = 0;

    /* The window's state changed: draw it again. Called only when the loop is
     * idle, once for each window that changed; the colours are fresh. */
    virtual void Repaint(Dialog *window) = 0;

    /* The active window changed (a modal box opened or closed). */
    virtual void WindowActivated(Dialog *window)
    {
        (void)window;
    }
};

/* The front end in use; the core does not own it. */
void SetFrontEnd(FrontEnd *frontEnd);
FrontEnd *GetFrontEnd();

/* Queues one input event for the modal loop. Call it from WaitForInput (or
 * before the loop runs); the event is handled once WaitForInput returns. */
void Post(const InputEvent &event);

/* The module handle of the program, built from its embedded resources. */
HINSTANCE ProgramModule();

/* The application icon (IDI_APPICON of the program's module), for the
 * desktop's window icon; null if it cannot be decoded. */
HICON ApplicationIcon();

} // namespace core

#endif
