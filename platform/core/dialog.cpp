/*
 * The dialog manager: a dialog built from its template, its default window
 * procedure, the modal loop, and the way input reaches the controls.
 */

#include "internal.h"
#include "module.h"

#include <algorithm>
#include <cmath>

#include "text/codepage.h"

namespace core
{

static int MulDivRound(int a, int b, int c)
{
    long long p = (long long)a * b;
    long long q = p >= 0 ? (p + c / 2) / c : -((-p + c / 2) / c);
    return (int)q;
}

int DialogUnitsToPixelsX(const Dialog *dialog, int units)
{
    return MulDivRound(units, dialog->baseUnitX, 4);
}

int DialogUnitsToPixelsY(const Dialog *dialog, int units)
{
    return MulDivRound(units, dialog->baseUnitY, 8);
}

static std::unique_ptr<Window> MakeControl(const res::DialogItemTemplate &item, HINSTANCE module)
{
    uint16_t atom = item.windowClass.IsId() ? item.windowClass.id : 0;
    if (!item.windowClass.IsId())
    {
        std::string name = text::Utf16ToAnsi(item.windowClass.name);
        for (char &c : name)
        {
            c = (char)FoldCase((unsigned char)c);
        }
        atom = name == "button"    ? res::ATOM_BUTTON
               : name == "edit"    ? res::ATOM_EDIT
               : name == "static"  ? res::ATOM_STATIC
               : name == "listbox" ? res::ATOM_LISTBOX
                                   : 0;
    }
    std::unique_ptr<Window> w;
    switch (atom)
    {
    case res::ATOM_BUTTON: {
        auto b = std::make_unique<Button>();
        switch (item.style & BS_TYPEMASK)
        {
        case BS_PUSHBUTTON:
        case BS_DEFPUSHBUTTON:
            b->type = Button::Type::Push;
            b->isDefault = (item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
            break;
        case BS_CHECKBOX:
        case BS_3STATE:
            b->type = Button::Type::CheckBox;
            break;
        case BS_AUTOCHECKBOX:
        case BS_AUTO3STATE:
            b->type = Button::Type::CheckBox;
            b->automatic = true;
            break;
        case BS_RADIOBUTTON:
            b->type = Button::Type::RadioButton;
            break;
        case BS_AUTORADIOBUTTON:
            b->type = Button::Type::RadioButton;
            b->automatic = true;
            break;
        case BS_GROUPBOX:
            b->type = Button::Type::GroupBox;
            break;
        default:
            b->type = Button::Type::Push;
            break;
        }
        w = std::move(b);
        break;
    }
    case res::ATOM_EDIT:
        w = std::make_unique<Edit>();
        break;
    case res::ATOM_LISTBOX:
        w = std::make_unique<ListBox>();
        break;
    case res::ATOM_STATIC: {
        auto s = std::make_unique<Static>();
        if ((item.style & SS_TYPEMASK) == SS_ICON)
        {
            s->type = Static::Type::Icon;
            if (item.title.IsId() && module)
            {
                s->icon = module->LoadIcon(item.title.id, IconSize());
                s->iconId = item.title.id;
            }
        }
        w = std::move(s);
        break;
    }
    default:
        return nullptr; /* a class the layer does not have */
    }
    w->id = item.id & 0xFFFF; /* the word that WM_COMMAND carries, whatever the template */
    w->style = item.style;
    if (!item.title.IsId() || w->kind != Kind::Static)
    {
        w->text = text::Utf16ToAnsi(item.title.name);
    }
    return w;
}

static void ConvertMenu(const std::vector<res::MenuItemTemplate> &in, std::vector<MenuItem> &out)
{
    for (const res::MenuItemTemplate &t : in)
    {
        MenuItem m;
        bool popup = (t.flags & res::MF_POPUP) != 0;
        m.text = text::Utf16ToAnsi(t.text);
        m.id = popup ? 0 : (int)(t.id & 0xFFFF); /* the word that WM_COMMAND carries */
        m.grayed = (t.flags & (res::MF_GRAYED | res::MF_DISABLED)) != 0;
        m.separator = t.IsSeparator();
        ConvertMenu(t.popup, m.popup);
        out.push_back(std::move(m));
    }
}

/* Lays out a control's pixels from its template units. */
static void PlaceControl(Dialog *dialog, Window *w)
{
    const Rect &u = w->units;
    w->rect = Rect{DialogUnitsToPixelsX(dialog, u.x), DialogUnitsToPixelsY(dialog, u.y),
                   DialogUnitsToPixelsX(dialog, u.width), DialogUnitsToPixelsY(dialog, u.height)};
    switch (w->kind)
    {
    case Kind::Edit:
        LayoutEdit(static_cast<Edit *>(w));
        break;
    case Kind::ListBox: {
        ListBox *list = static_cast<ListBox *>(w);
        list->itemHeight = std::max(1, TextHeight());
        if (!(list->style & LBS_NOINTEGRALHEIGHT))
        {
            /* trimmed to whole items */
            int border = (list->style & WS_BORDER) ? BorderWidth() : 0;
            int inner = std::max(0, list->rect.height - 2 * border);
            list->rect.height = inner / list->itemHeight * list->itemHeight + 2 * border;
        }
        LayoutListBox(list);
        break;
    }
    case Kind::Static: {
        Static *s = static_cast<Static *>(w);
        if (s->type == Static::Type::Icon && s->icon)
        {
            /* an icon control takes the size of its icon */
            s->rect.width = s->icon->width;
            s->rect.height = s->icon->height;
        }
        break;
    }
    default:
        break;
    }
}

static Window *FirstTabStop(Dialog *dialog)
{
    for (auto &c : dialog->controls)
    {
        if ((c->style & WS_TABSTOP) && c->Visible() && c->Enabled() && CanTakeFocus(c.get()))
        {
            return c.get();
        }
    }
    return nullptr;
}

static Dialog *BuildDialog(HINSTANCE module, int templateId, HWND owner, DLGPROC procedure)
{
    if (!module || templateId <= 0 || templateId > 0xFFFF)
    {
        return nullptr;
    }
    const res::ResourceEntry *entry = module->Find(res::RT_DIALOG, (uint16_t)templateId);
    res::DialogTemplate t;
    if (!entry || !res::ParseDialogTemplate(entry->data, entry->size, t))
    {
        return nullptr;
    }
    auto dialog = std::make_unique<Dialog>();
    Dialog *d = dialog.get();
    d->style = t.style;
    d->text = text::Utf16ToAnsi(t.title);
    d->procedure = procedure;
    d->templateId = templateId;
    d->module = module;
    d->fontName = text::Utf16ToAnsi(t.typeface);
    d->fontPointSize = t.pointSize;
    if (FrontEnd *fe = S().frontEnd)
    {
        d->baseUnitX = fe->BaseUnitX();
        d->baseUnitY = fe->BaseUnitY();
    }
    d->hasCloseBox = (t.style & WS_SYSMENU) != 0;
    d->hasMinimizeBox = (t.style & WS_MINIMIZEBOX) != 0;
    d->hasMaximizeBox = (t.style & WS_MAXIMIZEBOX) != 0;
    Dialog *ownerDialog = DialogOf(IsLiveWindow(owner) ? owner : nullptr);
    d->owner = ownerDialog;

    if (t.menu.IsId() && t.menu.id != 0)
    {
        const res::ResourceEntry *menu = module->Find(res::RT_MENU, t.menu.id);
        std::vector<res::MenuItemTemplate> items;
        if (menu && res::ParseMenuTemplate(menu->data, menu->size, items))
        {
            ConvertMenu(items, d->menu.items);
        }
    }

    /* The template places the client area: on the screen with DS_ABSALIGN or
     * without an owner, else from the owner's client area. */
    int x = DialogUnitsToPixelsX(d, t.x), y = DialogUnitsToPixelsY(d, t.y);
    if (ownerDialog && !(t.style & DS_ABSALIGN))
    {
        x += ownerDialog->rect.x;
        y += ownerDialog->rect.y;
    }
    d->rect = Rect{x, y, DialogUnitsToPixelsX(d, t.cx), DialogUnitsToPixelsY(d, t.cy)};
    LayoutMenuBar(d);

    RegisterWindow(d);
    if (listening.trace)
    {
        TraceWindowMade(d, templateId);
    }
    for (const res::DialogItemTemplate &item : t.items)
    {
        std::unique_ptr<Window> w = MakeControl(item, module);
        if (!w)
        {
            continue;
        }
        w->parent = d;
        w->units = Rect{item.x, item.y, item.cx, item.cy};
        PlaceControl(d, w.get());
        if (IsPushButton(w.get()) && static_cast<Button *>(w.get())->isDefault && !d->defaultId)
        {
            d->defaultId = w->id;
        }
        RegisterWindow(w.get());
        d->controls.push_back(std::move(w));
    }
    return dialog.release();
}

void RelayoutWindows(double ratio)
{
    FrontEnd *fe = S().frontEnd;
    if (!fe || !(ratio > 0))
    {
        return;
    }
    for (Dialog *d : S().topLevels)
    {
        MenuClose(d);
        d->baseUnitX = fe->BaseUnitX();
        d->baseUnitY = fe->BaseUnitY();
        Rect was = d->rect;
        if (d->isMessageBox)
        {
            LayoutMessageBox(d);
        }
        else
        {
            const res::ResourceEntry *entry =
                d->module ? d->module->Find(res::RT_DIALOG, (uint16_t)d->templateId) : nullptr;
            res::DialogTemplate t;
            if (entry && res::ParseDialogTemplate(entry->data, entry->size, t))
            {
                d->rect.width = DialogUnitsToPixelsX(d, t.cx);
                d->rect.height = DialogUnitsToPixelsY(d, t.cy);
            }
            for (auto &c : d->controls)
            {
                if (c->kind == Kind::Static && static_cast<Static *>(c.get())->iconId && d->module)
                {
                    Static *s = static_cast<Static *>(c.get());
                    s->icon = d->module->LoadIcon(s->iconId, IconSize());
                }
                PlaceControl(d, c.get());
            }
        }
        /* The same place on the screen, in its new pixels. */
        d->rect.x = (int)std::lround(was.x * ratio);
        d->rect.y = (int)std::lround(was.y * ratio);
        LayoutMenuBar(d);
        Invalidate(d);
    }
}

/* Opens a built dialog: WM_INITDIALOG, the first focus, the front end told. */
void OpenDialog(Dialog *d, LPARAM param)
{
    /* the window below keeps its focus control but loses the focus itself */
    if (!S().topLevels.empty())
    {
        Dialog *below = S().topLevels.back();
        if (below->focus)
        {
            Send(below->focus, WM_KILLFOCUS, 0, 0);
        }
    }
    S().topLevels.push_back(d);
    Window *first = FirstTabStop(d);
    LRESULT r = Send(d, WM_INITDIALOG, (WPARAM)first, param);
    if (r && IsLiveWindow(d))
    {
        /* a message box starts on its default button */
        MoveDialogFocus(d, d->isMessageBox ? GetDlgItem(d, d->defaultId) : FirstTabStop(d));
    }
    if (!IsLiveWindow(d))
    {
        return;
    }
    Invalidate(d);
    if (FrontEnd *fe = S().frontEnd)
    {
        fe->WindowOpened(d);
        fe->WindowActivated(d);
    }
}

Dialog *CreateDialogFromResource(HINSTANCE module, int templateId, HWND owner, DLGPROC procedure,
                                 LPARAM param)
{
    Dialog *d = BuildDialog(module, templateId, owner, procedure);
    if (d)
    {
        OpenDialog(d, param);
    }
    return d;
}

void DestroyTopLevel(Dialog *d)
{
    if (!IsLiveWindow(d))
    {
        return;
    }
    State &s = S();
    if (s.capture && s.capture->TopLevel() == d)
    {
        s.capture = nullptr;
    }
    Send(d, WM_DESTROY, 0, 0);
    if (s.frontEnd)
    {
        s.frontEnd->WindowClosed(d);
    }
    s.topLevels.erase(std::remove(s.topLevels.begin(), s.topLevels.end(), d), s.topLevels.end());
    ForgetRepaintCount(d);
    d->lastItem = nullptr;
    d->controls.clear();
    delete d;
    if (Dialog *active = ActiveWindow())
    {
        if (active->focus)
        {
            Send(active->focus, WM_SETFOCUS, 0, 0);
        }
        Invalidate(active);
        if (s.frontEnd)
        {
            s.frontEnd->WindowActivated(active);
        }
    }
}

void DestroyDialog(Dialog *dialog)
{
    DestroyTopLevel(dialog);
}

/* The double-click count of a press, when the front end leaves it to us. */
static int CountClicks(const InputEvent &e)
{
    State &s = S();
    if (e.clicks > 0)
    {
        return e.clicks;
    }
    unsigned limit = s.frontEnd ? s.frontEnd->DoubleClickTime() : 500;
    bool second = s.lastClickWindow == e.window && !s.lastClickCounted &&
                  e.timeMs - s.lastClickTime <= limit &&
                  std::abs(e.x - s.lastClickX) <= SystemPixels(2) &&
                  std::abs(e.y - s.lastClickY) <= SystemPixels(2);
    s.lastClickWindow = e.window;
    s.lastClickTime = e.timeMs;
    s.lastClickX = e.x;
    s.lastClickY = e.y;
    s.lastClickCounted = second;
    return second ? 2 : 1;
}

/* The control under a point of the client area: group boxes and statics
 * let the mouse through, as they do on the platform. */
static Window *ControlAt(Dialog *d, int x, int y)
{
    for (auto &c : d->controls)
    {
        if (c->Visible() && CanTakeFocus(c.get()) && c->rect.Contains(x, y))
        {
            return c.get();
        }
    }
    return nullptr;
}

/* The control that the mouse acts on: the one that holds the mouse, else the
 * one under the point; null if that one is disabled. */
static Window *MouseTarget(Dialog *d, int x, int y)
{
    State &s = S();
    Window *target = s.capture && s.capture->TopLevel() == d ? s.capture : ControlAt(d, x, y);
    return target && target->Enabled() ? target : nullptr;
}

/* The modifier keys of a mouse message (MK_SHIFT, MK_CONTROL). */
static WPARAM MouseKeys()
{
    unsigned mods = S().mods;
    return ((mods & ModShift) ? 0x0004 : 0) | ((mods & ModCtrl) ? 0x0008 : 0);
}

/* Presses and releases of the left button, and every move of the pointer,
 * with the button held or not: a move goes to the control that holds the
 * mouse, else to the one under the pointer, and says whether the button is
 * down (MK_LBUTTON), as it does on the platform. */
void HandleMouse(Dialog *d, const InputEvent &e)
{
    State &s = S();
    if (e.type != InputEvent::Type::MouseMove && e.button != 1)
    {
        return;
    }
    /* A control that holds the mouse has it over the menu bar too. */
    bool held = s.capture && s.capture->TopLevel() == d;
    if (!held && MenuHandleMouse(d, e))
    {
        return;
    }
    Window *target = MouseTarget(d, e.x, e.y);
    if (!target)
    {
        return;
    }
    WPARAM keys =
        MouseKeys() | (e.type == InputEvent::Type::MouseMove && s.leftButtonDown ? 0x0001 : 0);
    LPARAM at = MAKELONG((WORD)(short)(e.x - target->rect.x), (WORD)(short)(e.y - target->rect.y));
    switch (e.type)
    {
    case InputEvent::Type::MouseDown:
        Send(target, CountClicks(e) >= 2 ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN, keys | 0x0001, at);
        break;
    case InputEvent::Type::MouseUp:
        Send(target, WM_LBUTTONUP, keys, at);
        break;
    case InputEvent::Type::MouseMove:
        Send(target, WM_MOUSEMOVE, keys, at);
        break;
    default:
        break;
    }
}

/* The wheel turns what is under the pointer (or the control that holds the
 * mouse), not the focused control: in a dialog the list box seldom has the
 * focus, and the user points at what is to scroll. An open menu takes no
 * wheel. The message carries the pointer's place on the screen. */
static void HandleWheel(Dialog *d, const InputEvent &e)
{
    if (e.wheel == 0 || d->menu.open >= 0)
    {
        return;
    }
    Window *target = MouseTarget(d, e.x, e.y);
    if (!target)
    {
        return;
    }
    WPARAM keys = MouseKeys();
    int delta = std::max(-32768, std::min(e.wheel, 32767));
    LPARAM at = MAKELONG((WORD)(short)(d->rect.x + e.x), (WORD)(short)(d->rect.y + e.y));
    Send(target, WM_MOUSEWHEEL, MAKELONG(keys, (WORD)(short)delta), at);
}

/* The next (or previous) visible, enabled tab stop after from, wrapping. */
static Window *NextTabStop(Dialog *d, Window *from, bool previous)
{
    auto &cs = d->controls;
    int n = (int)cs.size();
    if (n == 0)
    {
        return nullptr;
    }
    int at = -1;
    for (int i = 0; i < n; i++)
    {
        if (cs[i].get() == from)
        {
            at = i;
        }
    }
    if (at < 0)
    {
        at = previous ? 0 : n - 1;
    }
    for (int k = 1; k <= n; k++)
    {
        Window *c = cs[(at + (previous ? n - k : k)) % n].get();
        if ((c->style & WS_TABSTOP) && c->Visible() && c->Enabled() && CanTakeFocus(c))
        {
            return c;
        }
    }
    return nullptr;
}

/* The next (or previous) visible, enabled control of from's group. A group
 * runs from a control with WS_GROUP (or the first) to the next one. As on the
 * real platform, group boxes and labels are not skipped: the arrows walk every
 * control of the group. */
static Window *NextGroupItem(Dialog *d, Window *from, bool previous)
{
    auto &cs = d->controls;
    int n = (int)cs.size();
    int at = -1;
    for (int i = 0; i < n; i++)
    {
        if (cs[i].get() == from)
        {
            at = i;
        }
    }
    if (at < 0)
    {
        return nullptr;
    }
    int first = at;
    while (first > 0 && !(cs[first]->style & WS_GROUP))
    {
        first--;
    }
    int last = at + 1;
    while (last < n && !(cs[last]->style & WS_GROUP))
    {
        last++;
    }
    int size = last - first;
    for (int k = 1; k < size; k++)
    {
        int i = first + (at - first + (previous ? size - k : k)) % size;
        Window *c = cs[i].get();
        if (c->Visible() && c->Enabled())
        {
            return c;
        }
    }
    return nullptr;
}

/*
 * A mnemonic: the first control, from the focused one on in template order,
 * whose text marks this letter. As on the real platform the search starts at
 * the focus itself, and a button is clicked even when another control shares
 * its letter; the button takes the focus first. A group box
 * or static passes the focus to the first control after it that can take it.
 */
static bool Mnemonic(Dialog *d, unsigned char ch)
{
    auto &cs = d->controls;
    int n = (int)cs.size();
    if (n == 0 || ch <= ' ')
    {
        return false;
    }
    int at = 0;
    for (int i = 0; i < n; i++)
    {
        if (cs[i].get() == d->focus)
        {
            at = i;
        }
    }
    int hit = -1;
    for (int k = 0; k < n && hit < 0; k++)
    {
        int i = (at + k) % n;
        Window *c = cs[i].get();
        if (!c->Visible() || !c->Enabled() || c->kind == Kind::Edit || c->kind == Kind::ListBox)
        {
            continue;
        }
        if (c->kind == Kind::Static &&
            ((c->style & SS_NOPREFIX) || static_cast<Static *>(c)->type == Static::Type::Icon))
        {
            continue;
        }
        char m = 0;
        StripMnemonic(c->text, &m);
        if (m && FoldCase((unsigned char)m) == FoldCase(ch))
        {
            hit = i;
        }
    }
    if (hit < 0)
    {
        return false;
    }
    Window *control = cs[hit].get();
    if (!CanTakeFocus(control))
    {
        for (int k = 1; k < n; k++)
        {
            Window *c = cs[(hit + k) % n].get();
            if (c->Visible() && c->Enabled() && CanTakeFocus(c))
            {
                DialogSetFocus(d, c);
                break;
            }
        }
        return true;
    }
    Button *button = static_cast<Button *>(control);
    DialogSetFocus(d, button);
    ClickButton(button);
    return true;
}

static void PressEnter(Dialog *d)
{
    Window *focus = d->focus;
    if (IsPushButton(focus) && focus->Enabled() && static_cast<Button *>(focus)->isDefault)
    {
        Send(d, WM_COMMAND, MAKELONG(focus->id, BN_CLICKED), (LPARAM)focus);
        return;
    }
    LRESULT def = Send(d, DM_GETDEFID, 0, 0);
    if (HIWORD(def) == DC_HASDEFID)
    {
        Window *button = GetDlgItem(d, LOWORD(def));
        if (button && button->Enabled())
        {
            Send(d, WM_COMMAND, MAKELONG(LOWORD(def), BN_CLICKED), (LPARAM)button);
        }
        return;
    }
    Send(d, WM_COMMAND, IDOK, (LPARAM)GetDlgItem(d, IDOK));
}

static void MoveByArrow(Dialog *d, bool previous)
{
    Window *next = NextGroupItem(d, d->focus, previous);
    if (!next)
    {
        return;
    }
    MoveDialogFocus(d, next);
    if (next->kind == Kind::Button)
    {
        Button *b = static_cast<Button *>(next);
        if (b->type == Button::Type::RadioButton && b->automatic && !b->checked)
        {
            /* an auto radio button reached by the keyboard is chosen */
            ClickButton(b);
        }
    }
}

void HandleKey(Dialog *d, const InputEvent &e)
{
    State &s = S();
    /* Alt pressed and let go with no key in between works the menu bar. */
    if (e.type == InputEvent::Type::KeyDown)
    {
        s.altAlone = e.key == VK_MENU && (s.altAlone || !(e.mods & ~(unsigned)ModAlt));
    }
    else if (e.type == InputEvent::Type::KeyUp && e.key == VK_MENU)
    {
        bool alone = s.altAlone;
        s.altAlone = false;
        if (alone)
        {
            MenuToggleKeyboardMode(d);
        }
        return;
    }
    if (MenuHandleKey(d, e))
    {
        return;
    }
    Window *focus = d->focus;
    LRESULT code = focus ? Send(focus, WM_GETDLGCODE, 0, 0) : 0;
    if (!IsLiveWindow(d))
    {
        return;
    }
    switch (e.type)
    {
    case InputEvent::Type::KeyDown: {
        bool alt = (e.mods & ModAlt) != 0;
        bool ctrl = (e.mods & ModCtrl) != 0;
        bool shift = (e.mods & ModShift) != 0;
        if (alt && e.key == VK_F4)
        {
            Send(d, WM_SYSCOMMAND, SC_CLOSE, 0);
            return;
        }
        if (alt && !ctrl && ((e.key >= 'A' && e.key <= 'Z') || (e.key >= '0' && e.key <= '9')))
        {
            unsigned char ch = (unsigned char)e.key;
            if (!Mnemonic(d, ch))
            {
                MenuOpenByMnemonic(d, ch);
            }
            return;
        }
        if (alt || e.key == VK_MENU)
        {
            return;
        }
        switch (e.key)
        {
        case VK_F10:
            if (!ctrl && !shift)
            {
                MenuToggleKeyboardMode(d);
                return;
            }
            break;
        case VK_TAB:
            if (!(code & DLGC_WANTTAB) && !ctrl)
            {
                MoveDialogFocus(d, NextTabStop(d, focus, shift));
                return;
            }
            break;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
            if (!(code & DLGC_WANTARROWS))
            {
                MoveByArrow(d, e.key == VK_LEFT || e.key == VK_UP);
                return;
            }
            break;
        case VK_RETURN:
            if (!(code & DLGC_WANTALLKEYS))
            {
                PressEnter(d);
                return;
            }
            break;
        case VK_ESCAPE:
            if (!(code & DLGC_WANTALLKEYS))
            {
                Send(d, WM_COMMAND, IDCANCEL, (LPARAM)GetDlgItem(d, IDCANCEL));
                return;
            }
            break;
        }
        if (focus)
        {
            Send(focus, WM_KEYDOWN, (WPARAM)e.key, 0);
        }
        return;
    }
    case InputEvent::Type::KeyUp:
        if (focus)
        {
            Send(focus, WM_KEYUP, (WPARAM)e.key, 0);
        }
        return;
    case InputEvent::Type::Text: {
        std::string ansi = text::Utf8ToAnsi(e.text);
        for (char c : ansi)
        {
            if (!IsLiveWindow(d) || d->ended || !d->Enabled())
            {
                return; /* a box opened or the dialog ended: the rest is not for it */
            }
            focus = d->focus;
            code = focus ? Send(focus, WM_GETDLGCODE, 0, 0) : 0;
            if (focus && (code & DLGC_WANTCHARS))
            {
                Send(focus, WM_CHAR, (WPARAM)(unsigned char)c, 0);
            }
            else
            {
                Mnemonic(d, (unsigned char)c);
            }
        }
        return;
    }
    default:
        return;
    }
}

/* Hands one event to the window it is for. */
static void Dispatch(const InputEvent &e)
{
    State &s = S();
    s.mods = e.mods;
    Dialog *active = ActiveWindow();
    switch (e.type)
    {
    case InputEvent::Type::KeyDown:
    case InputEvent::Type::KeyUp:
    case InputEvent::Type::Text:
        if (active)
        {
            HandleKey(active, e);
        }
        break;
    case InputEvent::Type::MouseDown:
    case InputEvent::Type::MouseUp:
    case InputEvent::Type::MouseMove: {
        if (e.type != InputEvent::Type::MouseMove && e.button == 1)
        {
            s.leftButtonDown = e.type == InputEvent::Type::MouseDown;
        }
        /* a disabled window (the owner of a modal box) takes no input */
        if (IsLiveWindow(e.window) && e.window->kind == Kind::Dialog && e.window->Enabled())
        {
            HandleMouse(static_cast<Dialog *>(e.window), e);
        }
        break;
    }
    case InputEvent::Type::Wheel:
        if (IsLiveWindow(e.window) && e.window->kind == Kind::Dialog && e.window->Enabled())
        {
            HandleWheel(static_cast<Dialog *>(e.window), e);
        }
        break;
    case InputEvent::Type::Moved:
        /* The window manager moved it, enabled or not; boxes it opens from
         * now on are placed from its new client area. */
        if (IsLiveWindow(e.window) && e.window->kind == Kind::Dialog)
        {
            e.window->rect.x = e.x;
            e.window->rect.y = e.y;
        }
        break;
    case InputEvent::Type::Restore:
        if (IsLiveWindow(e.window) && e.window->kind == Kind::Dialog)
        {
            Send(e.window, WM_SYSCOMMAND, SC_RESTORE, 0);
        }
        break;
    case InputEvent::Type::Minimize:
    case InputEvent::Type::Close:
        if (IsLiveWindow(e.window) && e.window->kind == Kind::Dialog && e.window->Enabled())
        {
            MenuClose(static_cast<Dialog *>(e.window));
            Send(e.window, WM_SYSCOMMAND,
                 e.type == InputEvent::Type::Close ? SC_CLOSE : SC_MINIMIZE, 0);
        }
        break;
    case InputEvent::Type::Focus:
        if (active && IsLiveWindow(e.window) && e.window->parent == active && e.window->Visible() &&
            e.window->Enabled() && CanTakeFocus(e.window))
        {
            MenuClose(active);
            DialogSetFocus(active, e.window);
        }
        break;
    case InputEvent::Type::Activate:
        if (active)
        {
            Invalidate(active);
            if (s.frontEnd)
            {
                s.frontEnd->WindowActivated(active);
            }
        }
        break;
    }
    s.mods = 0;
}

void RunModal(Dialog *d)
{
    State &s = S();
    while (IsLiveWindow(d) && !d->ended && !s.quitting)
    {
        if (s.queue.empty())
        {
            RepaintDirtyWindows();
            if (listening.trace)
            {
                TraceIdle();
            }
            if (!s.frontEnd || !s.frontEnd->WaitForInput())
            {
                s.quitting = true;
                break;
            }
            continue;
        }
        InputEvent e = s.queue.front();
        s.queue.pop_front();
        Dispatch(e);
    }
}

} // namespace core

using namespace core;

LRESULT Dialog::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    INT_PTR answer = 0;
    if (procedure)
    {
        answer = TraceListens() ? TraceProcedure(this, msg, wParam, lParam)
                                : procedure(this, msg, wParam, lParam);
    }
    if (!IsLiveWindow(this))
    {
        return answer;
    }
    if (msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC)
    {
        return answer; /* a brush, or 0 for the system's colours */
    }
    if (msg == WM_INITDIALOG)
    {
        return answer;
    }
    if (answer)
    {
        return answer;
    }
    switch (msg)
    {
    case WM_CLOSE:
        /* the close request arrives as IDCANCEL */
        Send(this, WM_COMMAND, IDCANCEL, (LPARAM)GetDlgItem(this, IDCANCEL));
        return 0;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_CLOSE && hasCloseBox && closeEnabled)
        {
            Send(this, WM_CLOSE, 0, 0);
        }
        /* Minimized, the window keeps its place and its state; only its frame is put away. */
        else if ((wParam & 0xFFF0) == SC_MINIMIZE && hasMinimizeBox && !(style & WS_MINIMIZE))
        {
            style |= WS_MINIMIZE;
            Invalidate(this);
        }
        else if ((wParam & 0xFFF0) == SC_RESTORE && (style & WS_MINIMIZE))
        {
            style &= ~WS_MINIMIZE;
            Invalidate(this);
        }
        return 0;
    case DM_GETDEFID:
        return defaultId ? MAKELONG(defaultId, DC_HASDEFID) : 0;
    case DM_SETDEFID:
        defaultId = (int)wParam;
        UpdateDefaultLook(this);
        return TRUE;
    case WM_NEXTDLGCTL:
        if (lParam)
        {
            if (IsLiveWindow((HWND)wParam))
            {
                MoveDialogFocus(this, (HWND)wParam);
            }
        }
        else
        {
            MoveDialogFocus(this, NextTabStop(this, focus, wParam != 0));
        }
        return 0;
    }
    return DefaultWindowProc(this, msg, wParam, lParam);
}

static INT_PTR DialogBoxNow(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent,
                            DLGPROC lpDialogFunc, LPARAM dwInitParam)
{
    if (!IS_INTRESOURCE(lpTemplateName))
    {
        return -1; /* templates are found by number only */
    }
    int id = (int)(ULONG_PTR)lpTemplateName;
    Dialog *owner = DialogOf(IsLiveWindow(hWndParent) ? hWndParent : nullptr);
    Dialog *d = BuildDialog(hInstance, id, owner, lpDialogFunc);
    if (!d)
    {
        return -1;
    }
    /* the owner takes no input while its box is open */
    bool ownerWasEnabled = owner && owner->Enabled();
    if (ownerWasEnabled)
    {
        EnableWindow(owner, FALSE);
    }
    OpenDialog(d, dwInitParam);
    RunModal(d);
    INT_PTR result = IsLiveWindow(d) && d->ended ? d->result : -1;
    if (ownerWasEnabled && IsLiveWindow(owner))
    {
        EnableWindow(owner, TRUE);
    }
    DestroyTopLevel(d);
    return result;
}

static BOOL EndDialogNow(HWND hDlg, INT_PTR nResult)
{
    if (!IsLiveWindow(hDlg) || hDlg->kind != Kind::Dialog)
    {
        return FALSE;
    }
    Dialog *d = static_cast<Dialog *>(hDlg);
    d->ended = true;
    d->result = nResult;
    return TRUE;
}

INT_PTR WINAPI DialogBoxParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent,
                               DLGPROC lpDialogFunc, LPARAM dwInitParam, const char *callFile,
                               int callLine)
{
    if (TraceListens())
    {
        return Traced(
            "DialogBoxParamA", -1, {callFile, callLine},
            [&] {
                return std::string(hInstance ? "HINSTANCE" : "NULL") + ", " +
                       tr::TemplateName(lpTemplateName) + ", " + tr::Window(hWndParent) + ", " +
                       tr::ProcedureName(lpDialogFunc) + ", " + tr::Int(dwInitParam);
            },
            [&] {
                return DialogBoxNow(hInstance, lpTemplateName, hWndParent, lpDialogFunc,
                                    dwInitParam);
            },
            [](INT_PTR r) { return tr::Int(r); });
    }
    return DialogBoxNow(hInstance, lpTemplateName, hWndParent, lpDialogFunc, dwInitParam);
}

BOOL WINAPI EndDialog(HWND hDlg, INT_PTR nResult, const char *callFile, int callLine)
{
    if (TraceListens())
    {
        return Traced(
            "EndDialog", -1, {callFile, callLine},
            [&] { return tr::Window(hDlg) + ", " + tr::Int(nResult); },
            [&] { return EndDialogNow(hDlg, nResult); }, [](BOOL r) { return tr::Boolean(r); });
    }
    return EndDialogNow(hDlg, nResult);
}
