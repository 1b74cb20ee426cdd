/*
 * Windows, messages and the focus: the calls of the user interface library
 * that work on any window.
 */

#include "internal.h"

#include <algorithm>
#include <cstring>

#include "text/codepage.h"

// Keeps the register of live windows and carries messages, focus, capture, text and item lookups
// between dialogs and their controls. Windows enter and leave the register through RegisterWindow
// and UnregisterWindow, and Send tests a handle against it before delivering. Shared state sits in
// S() and in liveIndex, a slot table over the full set of live windows. The WINAPI functions at
// the end do the same work with or without a trace: a running trace only wraps the call in Traced.
// SendDlgItemMessageA has a shorter path of its own for repeated sends to one control.
HWND__::~HWND__()
{
    core::UnregisterWindow(this);
}

namespace core
{

// The set holds every live window, the slot table at most one window per slot. A window whose slot
// is taken lives in the set alone and is counted in displaced.
void RegisterWindow(const Window *window)
{
    State &s = S();
    s.live.insert(window);
    // A reference into the table, so that the assignment below fills the slot itself.
    const Window *&slot = liveIndex.slots[LiveIndex::SlotOf(window)];
    if (!slot)
    {
        slot = window;
    }
    else
    {
        liveIndex.displaced++;
    }
    if (listening.trace)
    {
        TraceWindowMade(window, 0);
    }
}

// Undoes RegisterWindow and clears the capture and last click if they point at this window, so
// that S() keeps no such pointer to freed memory.
void UnregisterWindow(const Window *window)
{
    State &s = S();
    // The index is touched only if the window was in the set; otherwise a second call would count
    // displaced down once too often.
    if (s.live.erase(window))
    {
        const Window *&slot = liveIndex.slots[LiveIndex::SlotOf(window)];
        if (slot == window)
        {
            // A displaced window of the same slot is not moved up. Say A holds the slot and B is
            // displaced (count 1): when A goes, the slot is empty and the count stays 1; when B
            // goes, the slot does not hold B, so the count falls to 0.
            slot = nullptr;
        }
        else
        {
            liveIndex.displaced--;
        }
    }
    if (s.capture == window)
    {
        s.capture = nullptr;
    }
    if (s.lastClickWindow == window)
    {
        s.lastClickWindow = nullptr;
    }
    if (listening.trace)
    {
        TraceWindowGone(window);
    }
}

// Searches the full set, so it finds a window whether or not it holds its slot.
bool IsDisplacedLive(HWND h)
{
    return S().live.count(h) != 0;
}

bool IsLiveWindow(HWND h)
{
    return LiveWindow(h);
}

// A handle that is not live gets 0 and no delivery, so callers may send after a handler that could
// have destroyed the window.
LRESULT Send(Window *window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (!LiveWindow(window))
    {
        return 0;
    }
    return Deliver(window, msg, wParam, lParam);
}

void Notify(Window *control, int code)
{
    if (control->parent)
    {
        // The identifier goes in the low word and the code in the high word: identifier 5 with
        // code 2 makes 0x00020005. The control itself travels in lParam.
        Send(control->parent, WM_COMMAND, MAKELONG(control->id, code), (LPARAM)control);
    }
}

Dialog *DialogOf(Window *window)
{
    if (!window)
    {
        return nullptr;
    }
    Window *top = window->TopLevel();
    // The kind is tested before the cast, so a top-level window of another kind gives null.
    return top->kind == Kind::Dialog ? static_cast<Dialog *>(top) : nullptr;
}

/* The text messages that every window answers alike. */
LRESULT DefaultWindowProc(Window *window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg)
    {
    case WM_SETTEXT:
        // A null pointer sets an empty text.
        window->text = lParam ? (const char *)lParam : "";
        Invalidate(window);
        return TRUE;
    case WM_GETTEXT: {
        // wParam is the buffer's size with its closing zero. A size of 0 must stop here, since
        // wParam - 1 would wrap round to a huge count.
        if (wParam == 0 || !lParam)
        {
            return 0;
        }
        // One byte is kept for the closing zero: a text of 10 bytes and a buffer of 4 copy 3
        // bytes, write the zero and return 3.
        size_t n = std::min(window->text.size(), (size_t)wParam - 1);
        std::memcpy((char *)lParam, window->text.data(), n);
        ((char *)lParam)[n] = '\0';
        return (LRESULT)n;
    }
    case WM_GETTEXTLENGTH:
        return (LRESULT)window->text.size();
    case WM_ENABLE:
        Invalidate(window);
        return 0;
    case WM_MOUSEWHEEL:
        /* A control with no use for the wheel hands it on to its dialog. */
        return window->parent ? Send(window->parent, msg, wParam, lParam) : 0;
    }
    return 0;
}

// Judges by the kind of control alone. A disabled control passes too, so a caller that cares must
// test Enabled itself.
bool CanTakeFocus(const Window *control)
{
    if (control->kind == Kind::Static)
    {
        return false;
    }
    if (control->kind == Kind::Button &&
        static_cast<const Button *>(control)->type == Button::Type::GroupBox)
    {
        return false;
    }
    return true;
}

// Takes null, since a dialog's focus may be null when UpdateDefaultLook asks.
bool IsPushButton(const Window *control)
{
    return control && control->kind == Kind::Button &&
           static_cast<const Button *>(control)->type == Button::Type::Push;
}

/* A focused push button looks like the default one; otherwise the dialog's
 * default button does. */
void UpdateDefaultLook(Dialog *dialog)
{
    Window *focus = dialog->focus;
    bool focusIsPush = IsPushButton(focus);
    for (auto &c : dialog->controls)
    {
        if (!IsPushButton(c.get()))
        {
            continue;
        }
        Button *b = static_cast<Button *>(c.get());
        // With a push button focused, that one alone gets the look, even if defaultId names
        // another. A defaultId of 0 means no default, so a button whose identifier is 0 does not
        // match it.
        bool look = focusIsPush ? (b == focus) : (b->id == dialog->defaultId && dialog->defaultId);
        if (b->isDefault != look)
        {
            b->isDefault = look;
            // Only the type bits are replaced; the other style bits of the button stay. isDefault
            // and the style must change together.
            b->style =
                (b->style & ~(uint32_t)BS_TYPEMASK) | (look ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
            Invalidate(b);
        }
    }
}

// Moves the focus within the window's own dialog and returns the control that had it, or null if
// none did or no dialog was found. Passing the dialog itself leaves no control focused.
Window *SetFocusTo(Window *window)
{
    Dialog *dialog = DialogOf(window);
    if (!dialog)
    {
        return nullptr;
    }
    if (window == dialog)
    {
        window = nullptr; /* the dialog itself holds no focus of its own */
    }
    Window *old = dialog->focus;
    // Setting the focus where it already is sends no messages and redraws nothing.
    if (old == window)
    {
        return old;
    }
    // Cleared before WM_KILLFOCUS goes out, so that the handler of the old control does not find
    // itself still focused.
    dialog->focus = nullptr;
    if (old)
    {
        Send(old, WM_KILLFOCUS, (WPARAM)window, 0);
    }
    // The handler of WM_KILLFOCUS may have destroyed the new control, so it is looked up again
    // before the dialog points to it.
    if (window && IsLiveWindow(window))
    {
        dialog->focus = window;
        Send(window, WM_SETFOCUS, (WPARAM)old, 0);
    }
    /* The default look stays where it was (see MoveDialogFocus). */
    Invalidate(dialog);
    return old;
}

void DialogSetFocus(Dialog *dialog, Window *control)
{
    if (!control)
    {
        return;
    }
    SetFocusTo(control);
    // The focus messages may have moved the focus elsewhere; the text is selected only if the edit
    // control really kept it. The range 0 to -1 selects all of it.
    if (control->kind == Kind::Edit && dialog->focus == control)
    {
        Send(control, EM_SETSEL, 0, -1);
    }
}

void MoveDialogFocus(Dialog *dialog, Window *control)
{
    // The focus must move first, because UpdateDefaultLook reads dialog->focus to choose the
    // button.
    DialogSetFocus(dialog, control);
    UpdateDefaultLook(dialog);
}

void SetCapture(Window *window)
{
    S().capture = window;
}

void ReleaseCapture(Window *window)
{
    // A window can give up only its own capture; if another window holds the mouse, nothing
    // changes.
    if (S().capture == window)
    {
        S().capture = nullptr;
    }
}

int TextWidth(const std::string &ansi)
{
    FrontEnd *fe = S().frontEnd;
    // Without a front end each byte counts as 6 pixels, so "abc" is 18 wide and layouts can still
    // be computed.
    return fe ? fe->TextWidth(ansi) : 6 * (int)ansi.size();
}

int TextHeight()
{
    FrontEnd *fe = S().frontEnd;
    return fe ? fe->TextHeight() : 13;
}

// Returns spans, offset and length into text, which must outlive their use. With one unit per
// character and width 7, "aaa bbb ccc" gives {0, 4} and {4, 7}: "aaa bbb " with its space measures
// 8 and is too wide, while the rest, "bbb ccc", measures 7 and fits.
std::vector<LineSpan> BreakIntoLines(std::string_view text, int width,
                                     const std::function<int(std::string_view)> &measure)
{
    std::vector<LineSpan> lines;
    size_t start = 0;
    while (true)
    {
        size_t end = text.find_first_of("\r\n", start);
        size_t paragraph = end == std::string_view::npos ? text.size() : end;
        /* the words of one paragraph, as many on a line as fit, each with
         * the space after it */
        size_t line = start;
        // A width of 0 or less turns wrapping off and leaves one span per paragraph. Each turn
        // moves line past at least one character, so the loop ends.
        while (width > 0 && measure(text.substr(line, paragraph - line)) > width)
        {
            size_t cut = std::string_view::npos;
            // The test against paragraph also ends the search when find returns npos, which is
            // larger than any offset.
            for (size_t space = text.find(' ', line); space < paragraph;
                 space = text.find(' ', space + 1))
            {
                if (measure(text.substr(line, space + 1 - line)) > width)
                    break;
                // The furthest break that still fits so far; the space belongs to the line it
                // ends.
                cut = space + 1;
            }
            if (cut == std::string_view::npos)
            {
                /* the first word is too wide: it stands alone, unbroken */
                size_t space = text.find(' ', line);
                // No space is left in this paragraph, so the rest goes out below as one line wider
                // than width.
                if (space >= paragraph)
                    break;
                // Here the space is left out of the span, unlike in a line that fits; the next
                // line still starts behind it.
                lines.push_back(LineSpan{line, space - line});
                line = space + 1;
                continue;
            }
            lines.push_back(LineSpan{line, cut - line});
            line = cut;
        }
        // Also pushed when nothing is left: a blank line gives a span of length 0, and an empty
        // text gives exactly one such span.
        lines.push_back(LineSpan{line, paragraph - line});
        if (end == std::string_view::npos)
            break;
        // A carriage return with its line feed is one break; either of them alone is one too.
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
        // A break at the very end adds no empty line: "a\n" gives one span.
        if (start >= text.size())
            break;
    }
    return lines;
}

// Goes strictly beyond x, so a tab has some width even on a stop: with stops every 32, both 32 and
// 40 go to 64. Without a positive tabStop x comes back as it is.
int NextTabStop(int x, int tabStop)
{
    return tabStop > 0 ? (x / tabStop + 1) * tabStop : x;
}

int ExpandedWidth(std::string_view line, int tabStop,
                  const std::function<int(std::string_view)> &measure)
{
    if (tabStop <= 0)
        return measure(line);
    int x = 0;
    size_t from = 0;
    for (size_t tab = line.find('\t'); tab != std::string_view::npos; tab = line.find('\t', from))
    {
        // Each piece between tabs is measured by itself and then pushed to the next stop. At 6
        // pixels a character and stops every 32, "ab\tc" goes from 12 to 32 and ends at 38.
        x = NextTabStop(x + measure(line.substr(from, tab - from)), tabStop);
        from = tab + 1;
    }
    return x + measure(line.substr(from));
}

int TabStopOf(const Window *control)
{
    // Takes a control or the dialog itself. The result is 0 for null or outside a dialog, which
    // makes ExpandedWidth measure the line without expanding tabs.
    const Window *dialog = control && control->parent ? control->parent : control;
    return dialog && dialog->kind == Kind::Dialog
               ? 8 * static_cast<const Dialog *>(dialog)->baseUnitX
               : 0;
}

int SystemPixels(int pixelsAt96)
{
    FrontEnd *fe = S().frontEnd;
    int dpi = fe ? fe->Dpi() : 96;
    // Adding 48 rounds to the nearest pixel: 1 pixel becomes 1 at 120 dpi (168 / 96) and 2 at 144
    // dpi (192 / 96). The lower bound of 1 keeps a thin line from vanishing at a low dpi.
    return std::max(1, (pixelsAt96 * dpi + 48) / 96);
}

int BorderWidth()
{
    // One pixel is scaled first and then doubled, so both halves are equally thick: 4 at 144 dpi,
    // where scaling 2 at once would give 3.
    return 2 * SystemPixels(1);
}

int IconSize()
{
    FrontEnd *fe = S().frontEnd;
    return fe ? fe->IconSize() : 32;
}

// On false the caller's string is left as it was.
bool ClipboardAnsi(std::string &ansi)
{
    FrontEnd *fe = S().frontEnd;
    std::string utf8;
    if (!fe || !fe->GetClipboard(utf8))
    {
        return false;
    }
    ansi = text::Utf8ToAnsi(utf8);
    /* A C string ends at its first zero byte. */
    size_t zero = ansi.find('\0');
    if (zero != std::string::npos)
    {
        ansi.resize(zero);
    }
    return true;
}

void SetClipboardAnsi(const std::string &ansi)
{
    if (FrontEnd *fe = S().frontEnd)
    {
        fe->SetClipboard(text::AnsiToUtf8(ansi));
    }
}

// Works on code page 1252 bytes whatever the locale is. Folding a byte twice gives the same as
// folding it once.
unsigned char FoldCase(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
    {
        return (unsigned char)(c + 32);
    }
    /* 1252's capitals with accents, but the multiplication sign */
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
    {
        return (unsigned char)(c + 32);
    }
    if (c == 0x8A || c == 0x8C || c == 0x8E) /* S, OE, Z with caron */
    {
        return (unsigned char)(c + 16);
    }
    if (c == 0x9F) /* Y with diaeresis */
    {
        // This small letter lies at no such fixed distance from its capital, so it is named
        // outright.
        return 0xFF;
    }
    return c;
}

// Takes "&Save && E&xit" to "Save & Exit" with the mnemonic S: the first marked letter wins, later
// marks are only removed, and a doubled ampersand stands for one.
std::string StripMnemonic(const std::string &text, char *mnemonic)
{
    std::string out;
    char found = 0;
    for (size_t i = 0; i < text.size(); i++)
    {
        // An ampersand at the very end marks nothing and stays in the text.
        if (text[i] == '&' && i + 1 < text.size())
        {
            i++;
            if (text[i] != '&' && !found)
            {
                found = text[i];
            }
        }
        out += text[i];
    }
    // The caller may pass null if only the text is wanted; without a marked letter the mnemonic is
    // 0.
    if (mnemonic)
    {
        *mnemonic = found;
    }
    return out;
}

const std::vector<Dialog *> &TopLevelWindows()
{
    return S().topLevels;
}

Dialog *ActiveWindow()
{
    const auto &tops = S().topLevels;
    // Searched from the end of the list, so the last enabled window wins; disabled ones, such as
    // an owner locked by its dialog, are passed over.
    for (auto it = tops.rbegin(); it != tops.rend(); ++it)
    {
        if ((*it)->Enabled())
        {
            return *it;
        }
    }
    return nullptr;
}

void SetFrontEnd(FrontEnd *frontEnd)
{
    S().frontEnd = frontEnd;
}

FrontEnd *GetFrontEnd()
{
    return S().frontEnd;
}

void Post(const InputEvent &event)
{
    S().queue.push_back(event);
}

void RequestQuit()
{
    S().quitting = true;
}

// Clears the input state only: the live windows, the top-level list and the front end stay as they
// are.
void Reset()
{
    State &s = S();
    s.queue.clear();
    s.quitting = false;
    s.capture = nullptr;
    s.mods = 0;
    s.altAlone = false;
    s.lastClickWindow = nullptr;
}

void ClearMessageCounts()
{
    for (const Window *w : S().live)
    {
        // The set holds const pointers, though the counts belong to the windows and may change.
        const_cast<Window *>(w)->received.clear();
    }
}

} // namespace core

using namespace core;

/* A control of a dialog, by identifier: the one found last first (the
 * program sends to one control many times in a row), else a search. */
[[gnu::noinline]] static HWND SearchItem(Dialog *dialog, int id)
{
    for (auto &c : dialog->controls)
    {
        if (c->id == id)
        {
            // Remembered for FindItem and SendDlgItemMessageA. A search that finds nothing leaves
            // the former control in place.
            dialog->lastItem = c.get();
            return c.get();
        }
    }
    return nullptr;
}

static inline HWND FindItem(HWND hDlg, int nIDDlgItem)
{
    if (!LiveWindow(hDlg) || hDlg->kind != Kind::Dialog)
    {
        return nullptr;
    }
    Dialog *dialog = static_cast<Dialog *>(hDlg);
    // Identifiers are compared by their low 16 bits, so -1 looks for 65535.
    int id = nIDDlgItem & 0xFFFF;
    /* Only a search puts a control here, so it is the first with its id. */
    Window *last = dialog->lastItem;
    if (last && last->id == id)
    {
        return last;
    }
    return SearchItem(dialog, id);
}

static BOOL EnableWindowNow(HWND hWnd, BOOL bEnable)
{
    if (!LiveWindow(hWnd))
    {
        return FALSE;
    }
    // The return value tells the state before the call, not whether the call succeeded.
    BOOL wasDisabled = !hWnd->Enabled();
    // WM_ENABLE is sent only on a real change; enabling an enabled window just redraws it.
    if (bEnable && wasDisabled)
    {
        hWnd->style &= ~(uint32_t)WS_DISABLED;
        Send(hWnd, WM_ENABLE, TRUE, 0);
    }
    else if (!bEnable && !wasDisabled)
    {
        // Set before the focus moves, so that a handler of WM_KILLFOCUS already sees the control
        // disabled.
        hWnd->style |= WS_DISABLED;
        if (hWnd->parent)
        {
            /* A disabled control lets go of the mouse and loses the focus. */
            ReleaseCapture(hWnd);
            Dialog *dialog = DialogOf(hWnd);
            if (dialog && dialog->focus == hWnd)
            {
                // Passing the dialog clears its focus without choosing another control.
                SetFocusTo(dialog);
            }
        }
        Send(hWnd, WM_ENABLE, FALSE, 0);
    }
    Invalidate(hWnd);
    return wasDisabled;
}

static HWND SetFocusNow(HWND hWnd)
{
    if (hWnd && !LiveWindow(hWnd))
    {
        return nullptr;
    }
    if (!hWnd)
    {
        Dialog *active = ActiveWindow();
        // A null handle takes the focus away from the active dialog's control and returns that
        // control.
        return active ? SetFocusTo(active) : nullptr;
    }
    return SetFocusTo(hWnd);
}

static HWND GetParentNow(HWND hWnd)
{
    if (!LiveWindow(hWnd))
    {
        return nullptr;
    }
    if (hWnd->parent)
    {
        return hWnd->parent;
    }
    // The cast relies on a rule: a live window without a parent is a dialog. A new kind of
    // top-level window would break it.
    return static_cast<Dialog *>(hWnd)->owner;
}

static int GetWindowTextNow(HWND hWnd, LPSTR lpString, int nMaxCount)
{
    // Must come before the cast to WPARAM, which would turn a negative count into a huge buffer
    // size.
    if (nMaxCount <= 0)
    {
        return 0;
    }
    return (int)Send(hWnd, WM_GETTEXT, (WPARAM)nMaxCount, (LPARAM)lpString);
}

static UINT GetDlgItemTextNow(HWND hDlg, int nIDDlgItem, LPSTR lpString, int cchMax)
{
    if (!lpString || cchMax <= 0)
    {
        return 0;
    }
    HWND item = FindItem(hDlg, nIDDlgItem);
    if (!item)
    {
        // A missing control still leaves the caller a terminated, empty string.
        lpString[0] = '\0';
        return 0;
    }
    return (UINT)GetWindowTextNow(item, lpString, cchMax);
}

static BOOL CheckDlgButtonNow(HWND hDlg, int nIDButton, UINT uCheck)
{
    HWND item = FindItem(hDlg, nIDButton);
    if (!item)
    {
        return FALSE;
    }
    Send(item, BM_SETCHECK, uCheck, 0);
    return TRUE;
}

static BOOL CheckRadioButtonNow(HWND hDlg, int nIDFirstButton, int nIDLastButton,
                                int nIDCheckButton)
{
    if (!LiveWindow(hDlg) || hDlg->kind != Kind::Dialog)
    {
        return FALSE;
    }
    for (auto &c : static_cast<Dialog *>(hDlg)->controls)
    {
        // Both ends belong to the range, and any control in it gets the message, whatever its
        // kind. If nIDCheckButton lies outside the range, all of them are unchecked.
        if (c->id >= nIDFirstButton && c->id <= nIDLastButton)
        {
            Send(c.get(), BM_SETCHECK, c->id == nIDCheckButton ? BST_CHECKED : BST_UNCHECKED, 0);
        }
    }
    return TRUE;
}

/* A message sent by the program while someone listens. */
[[gnu::noinline]] static LRESULT SendDlgItemMessageObserved(HWND hDlg, int nIDDlgItem, UINT Msg,
                                                            WPARAM wParam, LPARAM lParam,
                                                            const char *callFile, int callLine)
{
    HWND item = FindItem(hDlg, nIDDlgItem);
    if (listening.trace)
    {
        return TraceSendDlgItemMessage(hDlg, nIDDlgItem, item, Msg, wParam, lParam,
                                       {callFile, callLine});
    }
    // Without a trace, something else listens, so the message must still take the observed way.
    return item ? DeliverObserved(item, Msg, wParam, lParam) : 0;
}

/* The user interface library. Each call made while a trace runs is shown
 * by its arguments and result; else it is the plain call. */

LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, const char *callFile,
                            int callLine)
{
    // As in the functions below, the traced and the plain branch must make the same call, or a
    // trace would change what the program does.
    if (TraceListens())
    {
        return Traced(
            "SendMessageA", TraceIdOf(hWnd), {callFile, callLine},
            [&] { return tr::Window(hWnd) + ", " + tr::Message(hWnd, Msg, wParam, lParam); },
            [&] { return Send(hWnd, Msg, wParam, lParam); },
            [&](LRESULT r) { return tr::MessageReturn(Msg, lParam, r); }, hWnd, Msg);
    }
    return Send(hWnd, Msg, wParam, lParam);
}

HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem, const char *callFile, int callLine)
{
    if (TraceListens())
    {
        return Traced(
            "GetDlgItem", nIDDlgItem & 0xFFFF, {callFile, callLine},
            [&] { return tr::Window(hDlg) + ", " + tr::Control(nIDDlgItem); },
            [&] { return FindItem(hDlg, nIDDlgItem); }, [](HWND r) { return tr::Window(r); });
    }
    return FindItem(hDlg, nIDDlgItem);
}

/* SendDlgItemMessageA but for its quick way: another control than the last,
 * a displaced dialog, a handle that is no dialog. */
[[gnu::noinline]] static LRESULT SendDlgItemMessageSlowly(HWND hDlg, int nIDDlgItem, UINT Msg,
                                                          WPARAM wParam, LPARAM lParam)
{
    /* A control of a live dialog is live as long as the dialog holds it. */
    HWND item = FindItem(hDlg, nIDDlgItem);
    // Goes straight to the control, past Send and its observers; this is right only because
    // SendDlgItemMessageA comes here when nobody listens.
    return item ? item->WindowProc(Msg, wParam, lParam) : 0;
}

/* The program's most frequent call: to the control it sent to last, of a
 * dialog in its slot, nobody listening. Every other way is a tail call, so
 * that this one saves no registers. */
LRESULT WINAPI SendDlgItemMessageA(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam,
                                   LPARAM lParam, const char *callFile, int callLine)
{
    if (__builtin_expect(listening.any, false))
    {
        return SendDlgItemMessageObserved(hDlg, nIDDlgItem, Msg, wParam, lParam, callFile,
                                          callLine);
    }
    // The null test comes first because an empty slot is null too and would match a null handle.
    // The slot must match before kind is read, so that a stale handle is not followed. A displaced
    // dialog fails here and takes the slow way.
    if (hDlg && liveIndex.slots[LiveIndex::SlotOf(hDlg)] == hDlg && hDlg->kind == Kind::Dialog)
    {
        Window *last = static_cast<Dialog *>(hDlg)->lastItem;
        if (last && last->id == (nIDDlgItem & 0xFFFF))
        {
            return last->WindowProc(Msg, wParam, lParam);
        }
    }
    return SendDlgItemMessageSlowly(hDlg, nIDDlgItem, Msg, wParam, lParam);
}

BOOL WINAPI EnableWindow(HWND hWnd, BOOL bEnable, const char *callFile, int callLine)
{
    if (TraceListens())
    {
        return Traced(
            "EnableWindow", TraceIdOf(hWnd), {callFile, callLine},
            [&] { return tr::Window(hWnd) + ", " + tr::Boolean(bEnable); },
            [&] { return EnableWindowNow(hWnd, bEnable); }, [](BOOL r) { return tr::Boolean(r); });
    }
    return EnableWindowNow(hWnd, bEnable);
}

BOOL WINAPI IsWindowEnabled(HWND hWnd, const char *callFile, int callLine)
{
    // Liveness is tested before the handle is followed; the return type is spelled out because the
    // expression itself is a bool.
    auto body = [&]() -> BOOL { return LiveWindow(hWnd) && hWnd->Enabled(); };
    if (TraceListens())
    {
        return Traced(
            "IsWindowEnabled", TraceIdOf(hWnd), {callFile, callLine},
            [&] { return tr::Window(hWnd); }, body, [](BOOL r) { return tr::Boolean(r); });
    }
    return body();
}

BOOL WINAPI IsWindow(HWND hWnd, const char *callFile, int callLine)
{
    if (TraceListens())
    {
        return Traced(
            "IsWindow", TraceIdOf(hWnd), {callFile, callLine}, [&] { return tr::Window(hWnd); },
            [&]() -> BOOL { return LiveWindow(hWnd); }, [](BOOL r) { return tr::Boolean(r); });
    }
    return LiveWindow(hWnd);
}

HWND WINAPI SetFocus(HWND hWnd, const char *callFile, int callLine)
{
    if (TraceListens())
    {
        return Traced(
            "SetFocus", TraceIdOf(hWnd), {callFile, callLine}, [&] { return tr::Window(hWnd); },
            [&] { return SetFocusNow(hWnd); }, [](HWND r) { return tr::Window(r); });
    }
    return SetFocusNow(hWnd);
}

HWND WINAPI GetFocus(const char *callFile, int callLine)
{
    auto body = [] {
        Dialog *active = ActiveWindow();
        return active ? active->focus : nullptr;
    };
    if (TraceListens())
    {
        return Traced(
            "GetFocus", -1, {callFile, callLine}, [] { return std::string(); }, body,
            [](HWND r) { return tr::Window(r); });
    }
    return body();
}

int WINAPI GetDlgCtrlID(HWND hWnd, const char *callFile, int callLine)
{
    // A top-level window has no control identifier and gives 0, like a dead handle.
    auto body = [&] { return LiveWindow(hWnd) && hWnd->parent ? hWnd->id : 0; };
    if (TraceListens())
    {
        return Traced(
            "GetDlgCtrlID", TraceIdOf(hWnd), {callFile, callLine}, [&] { return tr::Window(hWnd); },
            body, [](int r) { return tr::Control(r); });
    }
    return body();
}

HWND WINAPI GetParent(HWND hWnd, const char *callFile, int callLine)
{
    if (TraceListens())
    {
        return Traced(
            "GetParent", TraceIdOf(hWnd), {callFile, callLine}, [&] { return tr::Window(hWnd); },
            [&] { return GetParentNow(hWnd); }, [](HWND r) { return tr::Window(r); });
    }
    return GetParentNow(hWnd);
}

BOOL WINAPI SetWindowTextA(HWND hWnd, LPCSTR lpString, const char *callFile, int callLine)
{
    auto body = [&] { return (BOOL)Send(hWnd, WM_SETTEXT, 0, (LPARAM)lpString); };
    if (TraceListens())
    {
        return Traced(
            "SetWindowTextA", TraceIdOf(hWnd), {callFile, callLine},
            [&] { return tr::Window(hWnd) + ", " + tr::Text(lpString); }, body,
            [](BOOL r) { return tr::Boolean(r); }, hWnd, WM_SETTEXT);
    }
    return body();
}

int WINAPI GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount, const char *callFile,
                          int callLine)
{
    if (TraceListens())
    {
        return Traced(
            "GetWindowTextA", TraceIdOf(hWnd), {callFile, callLine},
            [&] { return tr::Window(hWnd) + ", buffer, " + tr::Int(nMaxCount); },
            [&] { return GetWindowTextNow(hWnd, lpString, nMaxCount); },
            [&](int r) {
                // The text is read from the buffer only if the call had a buffer with room to
                // fill; otherwise the count stands alone.
                return tr::Int(r) + (nMaxCount > 0 && lpString ? ", " + tr::Text(lpString) : "");
            },
            hWnd, WM_GETTEXT);
    }
    return GetWindowTextNow(hWnd, lpString, nMaxCount);
}

UINT WINAPI GetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPSTR lpString, int cchMax,
                            const char *callFile, int callLine)
{
    if (TraceListens())
    {
        return Traced(
            "GetDlgItemTextA", nIDDlgItem & 0xFFFF, {callFile, callLine},
            [&] {
                return tr::Window(hDlg) + ", " + tr::Control(nIDDlgItem) + ", buffer, " +
                       tr::Int(cchMax);
            },
            [&] { return GetDlgItemTextNow(hDlg, nIDDlgItem, lpString, cchMax); },
            [&](UINT r) {
                return tr::Int(r) + (cchMax > 0 && lpString ? ", " + tr::Text(lpString) : "");
            });
    }
    return GetDlgItemTextNow(hDlg, nIDDlgItem, lpString, cchMax);
}

BOOL WINAPI SetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPCSTR lpString, const char *callFile,
                            int callLine)
{
    auto body = [&] {
        // Looked up inside the body, so the plain path searches once; a trace needs the control as
        // well and looks it up for itself.
        HWND item = FindItem(hDlg, nIDDlgItem);
        return (BOOL)Send(item, WM_SETTEXT, 0, (LPARAM)lpString);
    };
    if (TraceListens())
    {
        return Traced(
            "SetDlgItemTextA", nIDDlgItem & 0xFFFF, {callFile, callLine},
            [&] {
                return tr::Window(hDlg) + ", " + tr::Control(nIDDlgItem) + ", " +
                       tr::Text(lpString);
            },
            body, [](BOOL r) { return tr::Boolean(r); }, FindItem(hDlg, nIDDlgItem), WM_SETTEXT);
    }
    return body();
}

BOOL WINAPI CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck, const char *callFile,
                           int callLine)
{
    if (TraceListens())
    {
        return Traced(
            "CheckDlgButton", nIDButton & 0xFFFF, {callFile, callLine},
            [&] {
                // Only the two plain states are written by name; another value appears as its
                // number.
                return tr::Window(hDlg) + ", " + tr::Control(nIDButton) + ", " +
                       (uCheck == BST_CHECKED     ? std::string("BST_CHECKED")
                        : uCheck == BST_UNCHECKED ? std::string("BST_UNCHECKED")
                                                  : tr::Int(uCheck));
            },
            [&] { return CheckDlgButtonNow(hDlg, nIDButton, uCheck); },
            [](BOOL r) { return tr::Boolean(r); }, FindItem(hDlg, nIDButton), BM_SETCHECK);
    }
    return CheckDlgButtonNow(hDlg, nIDButton, uCheck);
}

UINT WINAPI IsDlgButtonChecked(HWND hDlg, int nIDButton, const char *callFile, int callLine)
{
    auto body = [&] { return (UINT)Send(FindItem(hDlg, nIDButton), BM_GETCHECK, 0, 0); };
    if (TraceListens())
    {
        return Traced(
            "IsDlgButtonChecked", nIDButton & 0xFFFF, {callFile, callLine},
            [&] { return tr::Window(hDlg) + ", " + tr::Control(nIDButton); }, body,
            [](UINT r) { return tr::MessageReturn(BM_GETCHECK, 0, (LRESULT)r); },
            FindItem(hDlg, nIDButton), BM_GETCHECK);
    }
    return body();
}

BOOL WINAPI CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton,
                             const char *callFile, int callLine)
{
    if (TraceListens())
    {
        // The trace files the call under the button to be checked, though the message goes to the
        // whole range.
        return Traced(
            "CheckRadioButton", nIDCheckButton & 0xFFFF, {callFile, callLine},
            [&] {
                return tr::Window(hDlg) + ", " + tr::Control(nIDFirstButton) + ", " +
                       tr::Control(nIDLastButton) + ", " + tr::Control(nIDCheckButton);
            },
            [&] {
                return CheckRadioButtonNow(hDlg, nIDFirstButton, nIDLastButton, nIDCheckButton);
            },
            [](BOOL r) { return tr::Boolean(r); });
    }
    return CheckRadioButtonNow(hDlg, nIDFirstButton, nIDLastButton, nIDCheckButton);
}
