/*
 * What the parts of the core share among themselves.
 */

#ifndef RANQUIL_CORE_INTERNAL_H
#define RANQUIL_CORE_INTERNAL_H

#include <windows.h>

#include <deque>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "core.h"
#include "frontend.h"
#include "model.h"

struct HDC__
{
    COLORREF back = 0;
    COLORREF text = 0;
    int mode = OPAQUE;
};

struct HBRUSH__
{
    COLORREF color = 0;
    bool hollow = false;
};

namespace core
{

/* The state of the dialog services: one program, one thread. */
struct State
{
    FrontEnd *frontEnd = nullptr;
    std::deque<InputEvent> queue;
    std::vector<Dialog *> topLevels;
    std::unordered_set<const Window *> live;
    /* The window found live last: the program sends to one window many
     * times in a row. Null, or a member of live. */
    const Window *lastLive = nullptr;
    std::set<const HDC__ *> liveDcs;
    bool quitting = false;
    Window *capture = nullptr;
    unsigned mods = 0; /* the modifiers of the event being handled */
    bool altAlone = false;
    /* The last mouse press, for the core's own double-click count. */
    HWND lastClickWindow = nullptr;
    unsigned lastClickTime = 0;
    int lastClickX = 0, lastClickY = 0;
    bool lastClickCounted = false;
};
inline State &S()
{
    static State state;
    return state;
}

/* Messages: every one goes through the window procedure and is counted. */
LRESULT Send(Window *window, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
LRESULT DefaultWindowProc(Window *window, UINT msg, WPARAM wParam, LPARAM lParam);
void Notify(Window *control, int code);

/* Registration of windows (for handle checks). */
void RegisterWindow(const Window *window);
void UnregisterWindow(const Window *window);

/* The window changed: its top-level window repaints when the loop is idle. */
inline void Invalidate(Window *window)
{
    if (!window)
    {
        return;
    }
    Window *top = window->TopLevel();
    if (top->kind == Kind::Dialog)
    {
        static_cast<Dialog *>(top)->repaintPending = true;
    }
}

Dialog *DialogOf(Window *window);

/* Focus within a dialog. SetFocusTo is the one path by which the focus
 * moves; it also gives a focused push button the default look. */
Window *SetFocusTo(Window *window);
/* The dialog manager's way: like SetFocusTo, and an edit box selects all. */
void DialogSetFocus(Dialog *dialog, Window *control);
/* A focused push button looks like the default one; else the default does. */
void UpdateDefaultLook(Dialog *dialog);

/* Whether a control can take the focus at all (not a group box or static). */
bool CanTakeFocus(const Window *control);
bool IsPushButton(const Window *control);

/* The mouse is held by this window until it lets go. */
void SetCapture(Window *window);
void ReleaseCapture(Window *window);

/* Front-end metrics, with the headless values when no front end is set. */
int TextWidth(const std::string &ansi);
int TextHeight();
/* A system size of so many pixels at 96 dpi, at the front end's resolution:
 * MulDiv(pixels, dpi, 96), never under one pixel. */
int SystemPixels(int pixelsAt96);
/* The sunken edge of a control with WS_BORDER: two lines. */
int BorderWidth();
int IconSize();
std::string ClipboardAnsi();
void SetClipboardAnsi(const std::string &ansi);

/* A button click as the control does it: auto check/radio state, BN_CLICKED. */
void ClickButton(Button *button);

/* Layout of a control after its rect or content changed. */
void LayoutEdit(Edit *edit);
void LayoutListBox(ListBox *list);
/* Places a list box's thumb if items came or went since it was placed. */
inline void UpdateListBoxLayout(ListBox *list)
{
    if (list->thumbPending)
    {
        LayoutListBox(list);
    }
}

/* Keyboard and mouse of a top-level window, and its menu. */
void HandleKey(Dialog *dialog, const InputEvent &event);
void HandleMouse(Dialog *dialog, const InputEvent &event);
bool MenuHandleKey(Dialog *dialog, const InputEvent &event);
bool MenuHandleMouse(Dialog *dialog, const InputEvent &event);
void MenuClose(Dialog *dialog);
void MenuOpen(Dialog *dialog, int index, bool highlightFirst);
void LayoutMenuBar(Dialog *dialog);
bool MenuOpenByMnemonic(Dialog *dialog, unsigned char ch);
void MenuToggleKeyboardMode(Dialog *dialog);

/* Colour resolution for painting. */
void ResolveColors(Dialog *dialog);
bool IsLiveDc(HDC dc);
HBRUSH__ *BrushFromHandle(LRESULT handle);
void ForgetRepaintCount(const Dialog *window);

/* Case folding of a 1252 character, for mnemonics and list box search. */
unsigned char FoldCase(unsigned char c);

/* Shows a built top-level window: WM_INITDIALOG, the first focus, the front
 * end told; the window below it loses the focus. */
void OpenDialog(Dialog *dialog, LPARAM param);

/* The modal loop: runs until the dialog ends or the program is to quit. */
void RunModal(Dialog *dialog);

/* Destroys a top-level window: WM_DESTROY, then it and its controls. */
void DestroyTopLevel(Dialog *dialog);

} // namespace core

#endif
