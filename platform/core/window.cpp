/*
 * Windows, messages and the focus: the calls of the user interface library
 * that work on any window.
 */

#include "internal.h"

#include <algorithm>
#include <cstring>

#include "text/codepage.h"

HWND__::~HWND__()
{
    core::UnregisterWindow(this);
}

namespace core
{

void RegisterWindow(const Window *window)
{
    S().live.insert(window);
}

void UnregisterWindow(const Window *window)
{
    State &s = S();
    s.live.erase(window);
    if (s.lastLive == window)
    {
        s.lastLive = nullptr;
    }
    if (s.capture == window)
    {
        s.capture = nullptr;
    }
    if (s.lastClickWindow == window)
    {
        s.lastClickWindow = nullptr;
    }
}

/* The lookup behind IsLiveWindow, for a window other than the last one;
 * kept out of line, so that the check of the last one is a compare. */
[[gnu::noinline]] static bool LookUpLiveWindow(HWND h)
{
    State &s = S();
    if (s.live.count(h) == 0)
    {
        return false;
    }
    s.lastLive = h;
    return true;
}

bool IsLiveWindow(HWND h)
{
    return h && (h == S().lastLive || LookUpLiveWindow(h));
}

/* Hands a message to a window known to be live. */
static LRESULT Deliver(Window *window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    window->received.Count(msg);
    return window->WindowProc(msg, wParam, lParam);
}

LRESULT Send(Window *window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (!IsLiveWindow(window))
    {
        return 0;
    }
    return Deliver(window, msg, wParam, lParam);
}

void Notify(Window *control, int code)
{
    if (control->parent)
    {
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
    return top->kind == Kind::Dialog ? static_cast<Dialog *>(top) : nullptr;
}

/* The text messages that every window answers alike. */
LRESULT DefaultWindowProc(Window *window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg)
    {
    case WM_SETTEXT:
        window->text = lParam ? (const char *)lParam : "";
        Invalidate(window);
        return TRUE;
    case WM_GETTEXT: {
        if (wParam == 0 || !lParam)
        {
            return 0;
        }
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
        bool look = focusIsPush ? (b == focus) : (b->id == dialog->defaultId && dialog->defaultId);
        if (b->isDefault != look)
        {
            b->isDefault = look;
            b->style =
                (b->style & ~(uint32_t)BS_TYPEMASK) | (look ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
            Invalidate(b);
        }
    }
}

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
    if (old == window)
    {
        return old;
    }
    dialog->focus = nullptr;
    if (old)
    {
        Send(old, WM_KILLFOCUS, (WPARAM)window, 0);
    }
    if (window && IsLiveWindow(window))
    {
        dialog->focus = window;
        Send(window, WM_SETFOCUS, (WPARAM)old, 0);
    }
    UpdateDefaultLook(dialog);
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
    if (control->kind == Kind::Edit && dialog->focus == control)
    {
        Send(control, EM_SETSEL, 0, -1);
    }
}

void SetCapture(Window *window)
{
    S().capture = window;
}

void ReleaseCapture(Window *window)
{
    if (S().capture == window)
    {
        S().capture = nullptr;
    }
}

int TextWidth(const std::string &ansi)
{
    FrontEnd *fe = S().frontEnd;
    return fe ? fe->TextWidth(ansi) : 6 * (int)ansi.size();
}

int TextHeight()
{
    FrontEnd *fe = S().frontEnd;
    return fe ? fe->TextHeight() : 13;
}

int SystemPixels(int pixelsAt96)
{
    FrontEnd *fe = S().frontEnd;
    int dpi = fe ? fe->Dpi() : 96;
    return std::max(1, (pixelsAt96 * dpi + 48) / 96);
}

int BorderWidth()
{
    return 2 * SystemPixels(1);
}

int IconSize()
{
    FrontEnd *fe = S().frontEnd;
    return fe ? fe->IconSize() : 32;
}

std::string ClipboardAnsi()
{
    FrontEnd *fe = S().frontEnd;
    std::string ansi = text::Utf8ToAnsi(fe ? fe->GetClipboard() : std::string());
    /* A C string ends at its first zero byte. */
    size_t zero = ansi.find('\0');
    if (zero != std::string::npos)
    {
        ansi.resize(zero);
    }
    return ansi;
}

void SetClipboardAnsi(const std::string &ansi)
{
    if (FrontEnd *fe = S().frontEnd)
    {
        fe->SetClipboard(text::AnsiToUtf8(ansi));
    }
}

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
        return 0xFF;
    }
    return c;
}

std::string StripMnemonic(const std::string &text, char *mnemonic)
{
    std::string out;
    char found = 0;
    for (size_t i = 0; i < text.size(); i++)
    {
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
        const_cast<Window *>(w)->received.clear();
    }
}

} // namespace core

using namespace core;

/* The user interface library */

LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    return Send(hWnd, Msg, wParam, lParam);
}

HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem)
{
    if (!IsLiveWindow(hDlg) || hDlg->kind != Kind::Dialog)
    {
        return nullptr;
    }
    Dialog *dialog = static_cast<Dialog *>(hDlg);
    int id = nIDDlgItem & 0xFFFF;
    /* Only a search puts a control here, so it is the first with its id. */
    if (dialog->lastItem && dialog->lastItem->id == id)
    {
        return dialog->lastItem;
    }
    for (auto &c : dialog->controls)
    {
        if (c->id == id)
        {
            dialog->lastItem = c.get();
            return c.get();
        }
    }
    return nullptr;
}

LRESULT WINAPI SendDlgItemMessageA(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam,
                                   LPARAM lParam)
{
    /* A control of a live dialog is live as long as the dialog holds it. */
    HWND item = GetDlgItem(hDlg, nIDDlgItem);
    return item ? Deliver(item, Msg, wParam, lParam) : 0;
}

BOOL WINAPI EnableWindow(HWND hWnd, BOOL bEnable)
{
    if (!IsLiveWindow(hWnd))
    {
        return FALSE;
    }
    BOOL wasDisabled = !hWnd->Enabled();
    if (bEnable && wasDisabled)
    {
        hWnd->style &= ~(uint32_t)WS_DISABLED;
        Send(hWnd, WM_ENABLE, TRUE, 0);
    }
    else if (!bEnable && !wasDisabled)
    {
        hWnd->style |= WS_DISABLED;
        if (hWnd->parent)
        {
            /* A disabled control lets go of the mouse and loses the focus. */
            ReleaseCapture(hWnd);
            Dialog *dialog = DialogOf(hWnd);
            if (dialog && dialog->focus == hWnd)
            {
                SetFocusTo(dialog);
            }
        }
        Send(hWnd, WM_ENABLE, FALSE, 0);
    }
    Invalidate(hWnd);
    return wasDisabled;
}

BOOL WINAPI IsWindowEnabled(HWND hWnd)
{
    return IsLiveWindow(hWnd) && hWnd->Enabled();
}

BOOL WINAPI IsWindow(HWND hWnd)
{
    return IsLiveWindow(hWnd);
}

HWND WINAPI SetFocus(HWND hWnd)
{
    if (hWnd && !IsLiveWindow(hWnd))
    {
        return nullptr;
    }
    if (!hWnd)
    {
        Dialog *active = ActiveWindow();
        return active ? SetFocusTo(active) : nullptr;
    }
    return SetFocusTo(hWnd);
}

HWND WINAPI GetFocus(void)
{
    Dialog *active = ActiveWindow();
    return active ? active->focus : nullptr;
}

int WINAPI GetDlgCtrlID(HWND hWnd)
{
    return IsLiveWindow(hWnd) && hWnd->parent ? hWnd->id : 0;
}

HWND WINAPI GetParent(HWND hWnd)
{
    if (!IsLiveWindow(hWnd))
    {
        return nullptr;
    }
    if (hWnd->parent)
    {
        return hWnd->parent;
    }
    return static_cast<Dialog *>(hWnd)->owner;
}

BOOL WINAPI SetWindowTextA(HWND hWnd, LPCSTR lpString)
{
    return (BOOL)Send(hWnd, WM_SETTEXT, 0, (LPARAM)lpString);
}

int WINAPI GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount)
{
    if (nMaxCount <= 0)
    {
        return 0;
    }
    return (int)Send(hWnd, WM_GETTEXT, (WPARAM)nMaxCount, (LPARAM)lpString);
}

UINT WINAPI GetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPSTR lpString, int cchMax)
{
    if (!lpString || cchMax <= 0)
    {
        return 0;
    }
    HWND item = GetDlgItem(hDlg, nIDDlgItem);
    if (!item)
    {
        lpString[0] = '\0';
        return 0;
    }
    return (UINT)GetWindowTextA(item, lpString, cchMax);
}

BOOL WINAPI SetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPCSTR lpString)
{
    return SetWindowTextA(GetDlgItem(hDlg, nIDDlgItem), lpString);
}

BOOL WINAPI CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck)
{
    HWND item = GetDlgItem(hDlg, nIDButton);
    if (!item)
    {
        return FALSE;
    }
    Send(item, BM_SETCHECK, uCheck, 0);
    return TRUE;
}

UINT WINAPI IsDlgButtonChecked(HWND hDlg, int nIDButton)
{
    return (UINT)Send(GetDlgItem(hDlg, nIDButton), BM_GETCHECK, 0, 0);
}

BOOL WINAPI CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton)
{
    if (!IsLiveWindow(hDlg) || hDlg->kind != Kind::Dialog)
    {
        return FALSE;
    }
    for (auto &c : static_cast<Dialog *>(hDlg)->controls)
    {
        if (c->id >= nIDFirstButton && c->id <= nIDLastButton)
        {
            Send(c.get(), BM_SETCHECK, c->id == nIDCheckButton ? BST_CHECKED : BST_UNCHECKED, 0);
        }
    }
    return TRUE;
}
