/*
 * Painting: the device context and stock brushes of the graphics library,
 * and the colour messages by which a dialog procedure chooses the colours
 * of its dialog and controls. Colours are resolved when the loop is idle,
 * just before a window is handed to the front end for drawing.
 */

#include "internal.h"

namespace core
{

// Repaints the windows marked as dirty: RepaintDirtyWindows settles their list boxes, asks the
// dialog procedure for the colours of the dialog and its controls, and hands the dialog to the
// front end. For each question Resolve lends out a device context from its own stack, listed in
// the shared state only while the message runs, and the colour setters refuse a context that is
// not listed. A brush handle is the address of an entry in this table, which GetStockObjectNow
// indexes directly, so its order must stay that of the stock object numbers.
static HBRUSH__ stockBrushes[] = {
    {RGB(255, 255, 255), false}, /* WHITE_BRUSH */
    {RGB(192, 192, 192), false}, /* LTGRAY_BRUSH */
    {RGB(128, 128, 128), false}, /* GRAY_BRUSH */
    {RGB(64, 64, 64), false},    /* DKGRAY_BRUSH */
    {RGB(0, 0, 0), false},       /* BLACK_BRUSH */
    {RGB(0, 0, 0), true},        /* NULL_BRUSH */
};

// Compares addresses rather than casting the handle, so a procedure's answer that is no brush,
// such as TRUE, is never read as one.
HBRUSH__ *BrushFromHandle(LRESULT handle)
{
    for (HBRUSH__ &b : stockBrushes)
    {
        if ((LRESULT)&b == handle)
        {
            return &b;
        }
    }
    return nullptr;
}

int StockIndex(LRESULT handle)
{
    HBRUSH__ *brush = BrushFromHandle(handle);
    // The distance from the start of the table is the stock number; -1 stands for no stock brush.
    return brush ? (int)(brush - stockBrushes) : -1;
}

bool IsLiveDc(HDC dc)
{
    // Only the pointer's value is looked up, so a stale handle can be tested without reading
    // through it.
    return dc && S().liveDcs.count(dc) != 0;
}

/* The colour message that a control sends its dialog before it is drawn. */
static UINT ColorMessage(const Window *w)
{
    switch (w->kind)
    {
    case Kind::Dialog:
        return static_cast<const Dialog *>(w)->isMessageBox ? WM_CTLCOLORMSGBOX : WM_CTLCOLORDLG;
    case Kind::Button:
        return static_cast<const Button *>(w)->type == Button::Type::Push ? WM_CTLCOLORBTN
                                                                          : WM_CTLCOLORSTATIC;
    case Kind::Edit:
        /* a disabled edit box is drawn like static text */
        return w->Enabled() ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC;
    case Kind::ListBox:
        return WM_CTLCOLORLISTBOX;
    case Kind::Static:
        return WM_CTLCOLORSTATIC;
    }
    return WM_CTLCOLORSTATIC;
}

/* The system's colours for a message that the dialog procedure leaves alone. */
static Colors DefaultColors(UINT msg)
{
    Colors c;
    if (msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX)
    {
        c.brush = c.textBack = kColorWindow;
        c.text = kColorWindowText;
    }
    else
    {
        c.brush = c.textBack = kColorButtonFace;
        c.text = kColorButtonText;
    }
    return c;
}

static Colors Resolve(Dialog *dialog, Window *w)
{
    UINT msg = ColorMessage(w);
    Colors colors = DefaultColors(msg);
    // The context starts with the default colours, so a procedure that returns a brush but sets no
    // text colour keeps the system's one.
    HDC__ dc;
    dc.back = colors.textBack;
    dc.text = colors.text;
    dc.mode = OPAQUE;
    S().liveDcs.insert(&dc);
    LRESULT answer = Send(dialog, msg, (WPARAM)&dc, (LPARAM)w);
    // Must come before dc goes out of scope, or a handle kept by the procedure would still pass
    // IsLiveDc.
    S().liveDcs.erase(&dc);
    /* No brush: the default handling sets the system's colours again. */
    if (HBRUSH__ *brush = BrushFromHandle(answer))
    {
        // A hollow brush has no colour of its own, so the system's background stays, while the
        // text colours and mode set on the context still count.
        colors.brush = brush->hollow ? DefaultColors(msg).brush : brush->color;
        colors.textBack = dc.back;
        colors.text = dc.text;
        colors.transparent = dc.mode == TRANSPARENT;
    }
    return colors;
}

void ResolveColors(Dialog *dialog)
{
    dialog->colors = Resolve(dialog, dialog);
    for (auto &c : dialog->controls)
    {
        // Each colour message runs a dialog procedure, so both windows are checked again before
        // the next one is sent.
        if (IsLiveWindow(dialog) && IsLiveWindow(c.get()))
        {
            c->colors = Resolve(dialog, c.get());
        }
    }
}

static std::map<const Dialog *, int> &RepaintCounts()
{
    static std::map<const Dialog *, int> counts;
    return counts;
}

int RepaintCount(Dialog *window)
{
    auto it = RepaintCounts().find(window);
    // Uses find rather than operator[], so asking about a window that was not painted adds no
    // entry.
    return it == RepaintCounts().end() ? 0 : it->second;
}

void ForgetRepaintCount(const Dialog *window)
{
    // The counts are keyed by address: a later dialog allocated at the same place would otherwise
    // go on from the old count.
    RepaintCounts().erase(window);
}

void RepaintDirtyWindows()
{
    State &s = S();
    /* in the order the windows were opened, owner below its boxes */
    std::vector<Dialog *> dirty;
    for (Dialog *d : s.topLevels)
    {
        if (d->repaintPending)
        {
            // The flags are cleared and the windows collected before any message goes out, because
            // the procedures called below may change the list of top level windows.
            d->repaintPending = false;
            dirty.push_back(d);
        }
    }
    for (Dialog *d : dirty)
    {
        // The messages sent for an earlier window may have closed this one.
        if (!IsLiveWindow(d))
        {
            continue;
        }
        for (auto &c : d->controls)
        {
            if (c->kind == Kind::ListBox)
            {
                UpdateListBoxLayout(static_cast<ListBox *>(c.get()));
            }
        }
        ResolveColors(d);
        RepaintCounts()[d]++;
        if (s.frontEnd)
        {
            s.frontEnd->Repaint(d);
        }
    }
    /* Painting itself changes nothing that needs painting again. */
    for (Dialog *d : s.topLevels)
    {
        // Without this, a procedure that marks a window while answering a colour message would
        // cause another repaint on every pass.
        d->repaintPending = false;
    }
}

} // namespace core

using namespace core;

static std::string ModeName(int mode)
{
    // The 0 that SetBkModeNow returns for a refused call shows as a plain number.
    return mode == TRANSPARENT ? "TRANSPARENT" : mode == OPAQUE ? "OPAQUE" : tr::Int(mode);
}

static COLORREF SetBkColorNow(HDC hdc, COLORREF color)
{
    if (!IsLiveDc(hdc))
    {
        return 0xFFFFFFFF; /* CLR_INVALID */
    }
    COLORREF old = hdc->back;
    hdc->back = color;
    return old;
}

static COLORREF SetTextColorNow(HDC hdc, COLORREF color)
{
    if (!IsLiveDc(hdc))
    {
        return 0xFFFFFFFF;
    }
    COLORREF old = hdc->text;
    hdc->text = color;
    return old;
}

static int SetBkModeNow(HDC hdc, int mode)
{
    // An unknown mode is refused like an unlisted context, so the stored mode is one of the two.
    if (!IsLiveDc(hdc) || (mode != TRANSPARENT && mode != OPAQUE))
    {
        return 0;
    }
    int old = hdc->mode;
    hdc->mode = mode;
    return old;
}

static HGDIOBJ GetStockObjectNow(int i)
{
    if (i < 0 || i >= (int)(sizeof(stockBrushes) / sizeof(stockBrushes[0])))
    {
        return nullptr;
    }
    return &stockBrushes[i];
}

COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color, const char *callFile, int callLine)
{
    // Without a listener the call goes straight to SetBkColorNow, and none of the text is built.
    if (TraceListens())
    {
        return Traced(
            "SetBkColor", -1, {callFile, callLine},
            [&] { return tr::DeviceContext(hdc) + ", " + tr::ColorValue(color); },
            [&] { return SetBkColorNow(hdc, color); },
            [](COLORREF r) { return tr::ColorValue(r); });
    }
    return SetBkColorNow(hdc, color);
}

COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color, const char *callFile, int callLine)
{
    if (TraceListens())
    {
        return Traced(
            "SetTextColor", -1, {callFile, callLine},
            [&] { return tr::DeviceContext(hdc) + ", " + tr::ColorValue(color); },
            [&] { return SetTextColorNow(hdc, color); },
            [](COLORREF r) { return tr::ColorValue(r); });
    }
    return SetTextColorNow(hdc, color);
}

int WINAPI SetBkMode(HDC hdc, int mode, const char *callFile, int callLine)
{
    if (TraceListens())
    {
        return Traced(
            "SetBkMode", -1, {callFile, callLine},
            [&] { return tr::DeviceContext(hdc) + ", " + ModeName(mode); },
            [&] { return SetBkModeNow(hdc, mode); }, [](int r) { return ModeName(r); });
    }
    return SetBkModeNow(hdc, mode);
}

HGDIOBJ WINAPI GetStockObject(int i, const char *callFile, int callLine)
{
    if (TraceListens())
    {
        return Traced(
            "GetStockObject", -1, {callFile, callLine}, [&] { return tr::StockName(i); },
            [&] { return GetStockObjectNow(i); },
            [](HGDIOBJ r) { return tr::BrushValue((LRESULT)r); });
    }
    return GetStockObjectNow(i);
}
