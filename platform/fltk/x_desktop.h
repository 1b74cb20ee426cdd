/*
 * What the front end asks of the X desktop directly, beside the toolkit:
 * the connection itself (with a clear message when there is none), the
 * desktop's double-click time, the window manager's hints, reading the
 * clipboard while the program waits for the answer, and windows that other
 * programs destroy.
 *
 * The X headers stay inside x_desktop.cpp: their macros (None, Status, ...)
 * would clash with ordinary names elsewhere.
 */

#ifndef FLTK_X_DESKTOP_H
#define FLTK_X_DESKTOP_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class Fl_Window;

namespace fltkfe
{

/*
 * Connects to the X display named by $DISPLAY and hands the connection to
 * the toolkit; from then on an X protocol error does not end the program.
 * On failure, returns false and sets message to one line that says which
 * display was tried.
 */
bool OpenDesktop(std::string &message);

/* From now on, ends the program with one line on standard error when the
 * display goes away under it, instead of the toolkit's own report. */
void ExitWhenDisplayLost();

/*
 * The desktop's double-click time in milliseconds, as its settings manager
 * publishes it (XSETTINGS "Net/DoubleClickTime"); fallback when there is
 * none or it says nothing usable.
 */
unsigned DesktopDoubleClickTime(unsigned fallback);

/* The double-click time from the bytes of an XSETTINGS property; fallback
 * when they do not hold a sound "Net/DoubleClickTime" entry. */
unsigned ParseDoubleClickTime(const std::vector<uint8_t> &settings, unsigned fallback);

/* The bytes of the settings manager's XSETTINGS property; empty when no
 * manager runs or it has none. */
std::vector<uint8_t> DesktopSettings();

/* An integer entry of the bytes of an XSETTINGS property; false when they
 * hold none of that name, or are not sound up to it. */
bool FindIntegerSetting(const std::vector<uint8_t> &settings, const std::string &name,
                        int32_t &value);

/* The X server's time of the event being handled, in milliseconds. */
unsigned EventTimeMs();

/* Puts UTF-8 text on the clipboard; the toolkit holds it for others. */
void CopyToClipboard(const std::string &utf8);

/* Whether the clipboard still holds our last copy (the toolkit answers for
 * it only from its event loop, so we must not ask ourselves). */
bool ClipboardIsOurs();

/*
 * The clipboard's text as UTF-8, asked of its owner. Each answer (the first,
 * and each piece of an incremental transfer) is awaited at most timeoutMs;
 * no other event is handled meanwhile: those stay queued for the toolkit. A
 * transfer is read to its end, so that its owner is never left waiting, and
 * at most maxBytes of it kept (cut at a whole character). Only an answer of
 * the kind of text asked for is taken. False when the clipboard has no
 * owner, holds no text, answers with something else, or its owner does not
 * answer; an owner that did not answer is not asked again (each such paste
 * would wait anew) until ForgetUnansweredClipboard.
 */
bool ReadClipboard(std::string &utf8, unsigned timeoutMs, size_t maxBytes);

/* The program has waited for the user's next input: a paste from now on
 * asks an owner that did not answer once more. */
void ForgetUnansweredClipboard();

/*
 * From the event loop, calls lost(window, data) when another program has
 * destroyed the X window of a shown toolkit window (its X errors end
 * nothing): the window is to be shown again.
 */
void WatchForDestroyedWindows(void (*lost)(Fl_Window *window, void *data), void *data);

/* The name of the display in use, for another connection to it. */
std::string DisplayName();

/* A shown window's X window, and the back buffer it is drawn into (0 when
 * it has none yet). */
unsigned long XWindowOf(Fl_Window *window);
unsigned long BackBufferOf(Fl_Window *window);

/* What the window manager is told of a window, before it can first read it. */
struct WindowHints
{
    /* The functions the window offers: moving and closing always,
     * minimizing when asked; never resizing or maximizing. */
    bool minimize = false;
    /* A modal dialog of another window (the About box, a question). */
    bool modalDialog = false;
    /* The desktop's launch that this window ends (DESKTOP_STARTUP_ID), or empty. */
    std::string startupId;
};

/*
 * Shows a window (or shows it again) with its hints in place: the functions
 * it offers, its type and modal state, its startup identifier, and the ping
 * by which the window manager tells whether the program still answers (the
 * event loop answers it, FilterEvent). The server is held meanwhile, so that
 * the window manager reads the hints when it takes the window on.
 */
void ShowWithHints(Fl_Window *window, const WindowHints &hints);

/* The desktop's launch identifier given to the program, taken out of the
 * environment (so that nothing started from here claims it); empty if none. */
std::string TakeStartupId();

/* Tells the desktop that the launch of this identifier is complete, its
 * window shown: the launch feedback (a busy pointer, a pending task) ends. */
void EndStartup(const std::string &startupId);

/* Gives a shown window's X window this size again, which another client
 * changed under the toolkit. */
void SetWindowSize(Fl_Window *window, int width, int height);

/*
 * Gives a shown window the keyboard focus: through the window manager when
 * one runs (it may refuse), else directly.
 */
void FocusWindow(Fl_Window *window);

} // namespace fltkfe

#endif
