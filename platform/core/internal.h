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
#include "trace.h"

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
    std::unordered_set<const Window *> live; /* every live window */
    std::set<const HDC__ *> liveDcs;
    bool quitting = false;
    Window *capture = nullptr;
    bool leftButtonDown = false; /* between a press of the left button and its release */
    unsigned mods = 0;           /* the modifiers of the event being handled */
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

/* The live windows, found by their address with one load: each stands in
 * the slot of its address's hash, unless another live window holds that
 * slot; the few displaced ones are found in State::live, which holds all. */
struct LiveIndex
{
    static constexpr size_t kSlots = 1024;
    /* Windows are kilobytes apart (their message counts alone take two): the
     * bits above 256 tell them apart. */
    static size_t SlotOf(const void *h)
    {
        return ((uintptr_t)h >> 8) & (kSlots - 1);
    }
    const Window *slots[kSlots] = {};
    size_t displaced = 0; /* live windows that are not in their slot */
};
inline LiveIndex liveIndex;

bool IsDisplacedLive(HWND h);

/* IsLiveWindow, inline: the program may pass any handle. */
inline bool LiveWindow(HWND h)
{
    return h && (liveIndex.slots[LiveIndex::SlotOf(h)] == h ||
                 (liveIndex.displaced != 0 && IsDisplacedLive(h)));
}

/* Who listens to the message path: a trace, the message counts. With
 * nobody, a message costs one test of any. */
struct Listening
{
    bool any = false;
    bool trace = false;
    bool count = false;
};
inline Listening listening;

/* Whether a trace listens: seldom, so the test is laid out for no. */
inline bool TraceListens()
{
    return __builtin_expect(listening.trace, false);
}

/* The message path with a listener: counts, traces, then delivers. */
LRESULT DeliverObserved(Window *window, UINT msg, WPARAM wParam, LPARAM lParam);

/* Hands a message to a window known to be live. */
inline LRESULT Deliver(Window *window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (__builtin_expect(listening.any, false))
    {
        return DeliverObserved(window, msg, wParam, lParam);
    }
    return window->WindowProc(msg, wParam, lParam);
}

/* SendDlgItemMessageA while a trace runs (item: the control found). */
LRESULT TraceSendDlgItemMessage(HWND hDlg, int id, Window *item, UINT msg, WPARAM wParam,
                                LPARAM lParam, SourcePlace place);

/* A dialog procedure's call, traced. */
INT_PTR TraceProcedure(Dialog *dialog, UINT msg, WPARAM wParam, LPARAM lParam);

/* The trace's side of windows coming and going, and of the program waiting. */
void TraceWindowMade(const Window *window, int templateId);
void TraceWindowGone(const Window *window);
void TraceIdle();

/* A call of the program into the dialog services, as the trace shows it:
 * made only while a trace runs; it shows nothing when the dialog services
 * call themselves. */
class TracedCall
{
  public:
    TracedCall(const char *function, int controlId, SourcePlace place);
    bool Active() const
    {
        return active_;
    }
    /* target and msg: the message that the call hands on (SendMessageA). */
    void Begin(const std::string &arguments, const Window *target = nullptr, UINT msg = 0);
    void End(const std::string &result);

  private:
    bool active_ = false;
    unsigned generation_ = 0;
    size_t index_ = 0;
    const char *function_ = nullptr;
    int controlId_ = -1;
    SourcePlace place_;
};

/* Runs body as one traced call; arguments and result make its text. */
template <class Arguments, class Body, class Result>
auto Traced(const char *function, int controlId, SourcePlace place, Arguments arguments, Body body,
            Result result, const Window *target = nullptr, UINT msg = 0) -> decltype(body())
{
    TracedCall call(function, controlId, place);
    if (!call.Active())
    {
        return body();
    }
    call.Begin(arguments(), target, msg);
    auto r = body();
    call.End(result(r));
    return r;
}

/* The texts of a traced call's arguments and results. */
namespace tr
{
std::string Window(HWND h);
std::string Control(int id);
std::string Text(const char *text);
std::string Boolean(long long value);
std::string Int(long long value);
std::string Message(HWND to, UINT msg, WPARAM w, LPARAM l);
std::string MessageReturn(UINT msg, LPARAM l, LRESULT r);
std::string ColorValue(COLORREF c);
std::string BrushValue(LRESULT handle);
std::string StockName(int i);
std::string DeviceContext(HDC dc);
std::string Answer(int id);
std::string TemplateName(LPCSTR name);
std::string ProcedureName(DLGPROC procedure);
std::string MessageBoxType(UINT type);
} // namespace tr

/* The control identifier of a window for the trace's control filter (-1: none). */
inline int TraceIdOf(HWND h)
{
    return LiveWindow(h) && h->parent ? h->id : -1;
}

/* Messages: every one goes through the window procedure, and the listeners
 * see it. */
LRESULT Send(Window *window, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
LRESULT DefaultWindowProc(Window *window, UINT msg, WPARAM wParam, LPARAM lParam);
void Notify(Window *control, int code);

/* Registration of windows (for handle checks). */
void RegisterWindow(const Window *window);
void UnregisterWindow(const Window *window);

/* The window changed: its top-level window repaints when the loop is idle.
 * A control's parent is its dialog, and every top-level window is one. */
inline void Invalidate(Window *window)
{
    if (!window)
    {
        return;
    }
    static_cast<Dialog *>(window->parent ? window->parent : window)->repaintPending = true;
}

Dialog *DialogOf(Window *window);

/* Focus within a dialog. SetFocusTo is the one path by which the focus
 * moves; it also gives a focused push button the default look. */
Window *SetFocusTo(Window *window);
/* The dialog manager's way: like SetFocusTo, and an edit box selects all. */
void DialogSetFocus(Dialog *dialog, Window *control);
/* The dialog manager's moves of the focus from control to control (Tab,
 * the arrow keys, WM_NEXTDLGCTL): like DialogSetFocus, and the default
 * look follows, as on the platform: a push button that takes the focus
 * looks the default, and otherwise the default button does. Other moves
 * (a click, a mnemonic, the program's SetFocus) leave it where it was, and
 * Enter presses the focused push button only while it looks the default. */
void MoveDialogFocus(Dialog *dialog, Window *control);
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
bool ClipboardAnsi(std::string &ansi); /* false: no text to paste */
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

/* A message box's size and its parts' places, from its text, icon and buttons. */
void LayoutMessageBox(Dialog *d);
void MenuOpen(Dialog *dialog, int index, bool highlightFirst);
void LayoutMenuBar(Dialog *dialog);
bool MenuOpenByMnemonic(Dialog *dialog, unsigned char ch);
void MenuToggleKeyboardMode(Dialog *dialog);

/* Colour resolution for painting. */
void ResolveColors(Dialog *dialog);
bool IsLiveDc(HDC dc);
HBRUSH__ *BrushFromHandle(LRESULT handle);
int StockIndex(LRESULT handle); /* which stock object, or -1 */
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
