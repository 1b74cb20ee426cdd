#include "dialog_window.h"

#include "classic_paint.h"
#include "fltk_frontend.h"
#include "text/codepage.h"
#include "x_desktop.h"

#include <FL/Fl.H>

#include <algorithm>

namespace fltkfe
{

namespace
{

Palette SystemPalette()
{
    Palette p;
    p.face = core::kColorButtonFace;
    p.light = core::kColorButtonFace;
    p.highlight = core::kColorButtonHighlight;
    p.shadow = core::kColorButtonShadow;
    p.darkShadow = RGB(0, 0, 0);
    p.buttonText = core::kColorButtonText;
    p.grayText = core::kColorGrayText;
    p.window = core::kColorWindow;
    p.windowText = core::kColorWindowText;
    p.selection = core::kColorHighlight;
    p.selectionText = core::kColorHighlightText;
    p.menu = core::kColorMenu;
    p.menuText = core::kColorMenuText;
    return p;
}

std::string Utf8(const std::string &ansi)
{
    return text::AnsiToUtf8(ansi);
}

/* The UTF-8 offset of a byte offset into 1252 text. */
int Utf8Offset(const std::string &ansi, size_t offset)
{
    offset = std::min(offset, ansi.size());
    return static_cast<int>(text::AnsiToUtf8(std::string_view(ansi).substr(0, offset)).size());
}

/* The virtual key of a toolkit key, 0 for one the dialogs have no use for. */
int VirtualKey(int key)
{
    if (key >= 'a' && key <= 'z')
        return key - 'a' + 'A';
    if (key >= '0' && key <= '9')
        return key;
    if (key >= FL_F + 1 && key <= FL_F + 12)
        return VK_F1 + (key - FL_F - 1);
    switch (key)
    {
    case FL_BackSpace:
        return VK_BACK;
    case FL_Tab:
        return VK_TAB;
    case FL_Enter:
    case FL_KP_Enter:
        return VK_RETURN;
    case FL_Escape:
        return VK_ESCAPE;
    case ' ':
        return VK_SPACE;
    case FL_Page_Up:
        return VK_PRIOR;
    case FL_Page_Down:
        return VK_NEXT;
    case FL_End:
        return VK_END;
    case FL_Home:
        return VK_HOME;
    case FL_Left:
        return VK_LEFT;
    case FL_Up:
        return VK_UP;
    case FL_Right:
        return VK_RIGHT;
    case FL_Down:
        return VK_DOWN;
    case FL_Insert:
        return VK_INSERT;
    case FL_Delete:
        return VK_DELETE;
    case FL_Shift_L:
    case FL_Shift_R:
        return VK_SHIFT;
    case FL_Control_L:
    case FL_Control_R:
        return VK_CONTROL;
    case FL_Alt_L:
    case FL_Alt_R:
        return VK_MENU;
    default:
        return 0;
    }
}

unsigned Modifiers()
{
    unsigned mods = core::ModNone;
    int state = Fl::event_state();
    if (state & FL_SHIFT)
        mods |= core::ModShift;
    if (state & FL_CTRL)
        mods |= core::ModCtrl;
    if (state & FL_ALT)
        mods |= core::ModAlt;
    return mods;
}

/* Whether a key press's text is characters to type (not a control code). */
bool IsTypedText(const char *text, int length)
{
    if (length <= 0)
        return false;
    for (int i = 0; i < length; ++i)
    {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F)
            return false;
    }
    return true;
}

ScrollPart PartOf(core::ScrollBar::Part part)
{
    switch (part)
    {
    case core::ScrollBar::Part::UpArrow:
        return ScrollPart::UpArrow;
    case core::ScrollBar::Part::DownArrow:
        return ScrollPart::DownArrow;
    case core::ScrollBar::Part::PageUp:
        return ScrollPart::PageUp;
    case core::ScrollBar::Part::PageDown:
        return ScrollPart::PageDown;
    case core::ScrollBar::Part::Thumb:
        return ScrollPart::Thumb;
    default:
        return ScrollPart::NoPart;
    }
}

} // namespace

int MenuOffset(const core::Dialog *dialog)
{
    if (dialog->menu.items.empty())
        return 0;
    return -dialog->menu.rect.y;
}

void DialogWindow::DrawMenu(const Palette &p)
{
    const core::MenuBar &menu = dialog_->menu;
    FillRect(At(menu.rect), p.menu);
    for (size_t i = 0; i < menu.items.size(); ++i)
    {
        const core::MenuItem &item = menu.items[i];
        bool highlighted =
            static_cast<int>(i) == menu.open || (menu.active && static_cast<int>(i) == menu.hot);
        DrawMenuBarItem(At(item.rect), Utf8(item.text), highlighted, !item.grayed, p);
    }
}

void DialogWindow::DrawControl(core::Window *control, const Palette &p)
{
    Rect r = At(control->rect);
    const core::Colors &c = control->colors;
    COLORREF textBack = c.transparent ? c.brush : c.textBack;
    switch (control->kind)
    {
    case core::Kind::Button: {
        auto *button = static_cast<core::Button *>(control);
        std::string label = Utf8(button->text);
        CheckState check;
        check.checked = button->checked;
        check.pressed = button->pushed;
        check.focused = button->focused;
        check.enabled = button->Enabled();
        switch (button->type)
        {
        case core::Button::Type::Push: {
            PushButtonState s;
            s.pressed = button->pushed;
            s.isDefault = button->isDefault;
            s.focused = button->focused;
            s.enabled = button->Enabled();
            DrawPushButton(r, label, s, p);
            break;
        }
        case core::Button::Type::CheckBox:
            DrawCheckBox(r, label, check, c.brush, textBack, c.text, p);
            break;
        case core::Button::Type::RadioButton:
            DrawRadioButton(r, label, check, c.brush, textBack, c.text, p);
            break;
        case core::Button::Type::GroupBox:
            DrawGroupBox(r, label, button->Enabled(), textBack, c.text, p);
            break;
        }
        break;
    }
    case core::Kind::Edit: {
        auto *edit = static_cast<core::Edit *>(control);
        if (edit->style & WS_BORDER)
            DrawSunkenEdge(r, p);
        FillRect((edit->style & WS_BORDER) ? r.Inset(2) : r, c.brush);
        EditState s;
        s.text = Utf8(edit->text);
        s.selMin = Utf8Offset(edit->text, edit->SelMin());
        s.selMax = Utf8Offset(edit->text, edit->SelMax());
        s.caret = Utf8Offset(edit->text, edit->caret);
        s.scrollX = edit->scrollX;
        s.focused = edit->focused;
        s.enabled = edit->Enabled();
        DrawEditText(At(edit->textRect), s, c.brush, c.text, p);
        break;
    }
    case core::Kind::ListBox: {
        auto *list = static_cast<core::ListBox *>(control);
        if (list->style & WS_BORDER)
            DrawSunkenEdge(r, p);
        FillRect((list->style & WS_BORDER) ? r.Inset(2) : r, c.brush);
        Rect items = At(list->itemsRect);
        PushClip(items);
        int count = static_cast<int>(list->items.size());
        int height = std::max(1, list->itemHeight);
        for (int i = list->topIndex, row = 0; i < count && row * height < items.h; ++i, ++row)
        {
            Rect line{items.x, items.y + row * height, items.w, height};
            DrawListItem(line, Utf8(list->items[static_cast<size_t>(i)]), i == list->selection,
                         list->focused && i == list->caretIndex, c.brush, c.text, p);
        }
        if (count == 0 && list->focused)
            DrawFocusRect(Rect{items.x, items.y, items.w, height}, c.text);
        PopClip();
        const core::ScrollBar &bar = list->scrollBar;
        if (bar.visible)
        {
            ScrollBarParts parts;
            parts.bar = At(bar.rect);
            parts.up = At(bar.upArrow);
            parts.down = At(bar.downArrow);
            parts.thumb = At(bar.thumb);
            parts.pressed = PartOf(bar.pressed);
            parts.enabled = list->Enabled();
            DrawVerticalScrollBar(parts, p);
        }
        break;
    }
    case core::Kind::Static: {
        auto *item = static_cast<core::Static *>(control);
        if (item->type == core::Static::Type::Icon)
        {
            if (item->questionIcon)
                DrawQuestionIcon(r.x, r.y);
            else if (item->icon)
                DrawPixels(r.x, r.y, item->icon->width, item->icon->height, item->icon->pixels);
            break;
        }
        uint32_t align = item->style & SS_TYPEMASK;
        int side = align == SS_CENTER ? 0 : align == SS_RIGHT ? 1 : -1;
        std::string label = Utf8(item->text);
        if (item->style & SS_NOPREFIX)
        {
            /* Shown as written: double each '&' so that none marks a mnemonic. */
            std::string doubled;
            for (char ch : label)
                doubled += ch == '&' ? std::string("&&") : std::string(1, ch);
            label = doubled;
        }
        DrawStaticText(r, label, side, item->Enabled(), c.textBack, c.text, c.transparent, p);
        break;
    }
    case core::Kind::Dialog:
        break;
    }
}

void DialogWindow::draw()
{
    frontEnd_.UseDialogFont();
    Palette p = SystemPalette();
    FillRect(Rect{0, 0, w(), h()}, dialog_->colors.brush);
    if (!dialog_->menu.items.empty())
        DrawMenu(p);
    for (const auto &control : dialog_->controls)
        if (control->Visible())
            DrawControl(control.get(), p);

    const core::MenuBar &menu = dialog_->menu;
    if (menu.open >= 0 && menu.open < static_cast<int>(menu.items.size()))
    {
        const core::MenuItem &bar = menu.items[static_cast<size_t>(menu.open)];
        DrawPopupFrame(At(menu.popupRect), p);
        for (size_t i = 0; i < bar.popup.size(); ++i)
        {
            const core::MenuItem &item = bar.popup[i];
            DrawPopupItem(At(item.rect), Utf8(item.text), item.separator,
                          static_cast<int>(i) == menu.highlight, !item.grayed, p);
        }
    }
}

void DialogWindow::PostActivate()
{
    core::InputEvent e;
    e.type = core::InputEvent::Type::Activate;
    e.window = dialog_;
    frontEnd_.Post(e);
}

/* Whether the mouse is over an edit box that takes input: it shows the text cursor there. */
bool DialogWindow::OverTextField() const
{
    int x = Fl::event_x();
    int y = Fl::event_y() - MenuOffset(dialog_);
    if (!dialog_->Enabled() || (dialog_->menu.open >= 0 && dialog_->menu.popupRect.Contains(x, y)))
        return false;
    for (const auto &control : dialog_->controls)
        if (control->kind == core::Kind::Edit && control->Visible() && control->Enabled() &&
            control->rect.Contains(x, y))
            return true;
    return false;
}

void DialogWindow::PostMouse(core::InputEvent::Type type)
{
    core::InputEvent e;
    e.type = type;
    e.window = dialog_;
    e.x = Fl::event_x();
    e.y = Fl::event_y() - MenuOffset(dialog_);
    e.button = Fl::event_button();
    e.clicks = 0; /* the core counts, by the desktop's double-click time */
    e.timeMs = EventTimeMs();
    e.mods = Modifiers();
    frontEnd_.Post(e);
}

int DialogWindow::handle(int event)
{
    switch (event)
    {
    case FL_FOCUS:
        /* A window that waits for its modal box hands the activation on to it. */
        if (frontEnd_.ActiveWindow() && frontEnd_.ActiveWindow() != this)
            PostActivate();
        return 1;
    case FL_UNFOCUS:
    case FL_ENTER:
    case FL_LEAVE:
        return 1;
    case FL_PUSH:
        if (frontEnd_.ActiveWindow() && frontEnd_.ActiveWindow() != this)
            PostActivate();
        PostMouse(core::InputEvent::Type::MouseDown);
        return 1;
    case FL_RELEASE:
        PostMouse(core::InputEvent::Type::MouseUp);
        return 1;
    case FL_MOVE:
        cursor(OverTextField() ? FL_CURSOR_INSERT : FL_CURSOR_DEFAULT);
        PostMouse(core::InputEvent::Type::MouseMove);
        return 1;
    case FL_DRAG:
        PostMouse(core::InputEvent::Type::MouseMove);
        return 1;
    case FL_MOUSEWHEEL:
        /* Notches, positive towards the user; the core counts the other way. */
        if (Fl::event_dy() != 0)
        {
            core::InputEvent e;
            e.type = core::InputEvent::Type::Wheel;
            e.window = dialog_;
            e.x = Fl::event_x();
            e.y = Fl::event_y() - MenuOffset(dialog_);
            e.wheel = -Fl::event_dy() * WHEEL_DELTA;
            e.mods = Modifiers();
            e.timeMs = EventTimeMs();
            frontEnd_.Post(e);
        }
        return 1;
    case FL_KEYDOWN: {
        unsigned mods = Modifiers();
        int key = VirtualKey(Fl::event_key());
        if (key)
        {
            core::InputEvent e;
            e.type = core::InputEvent::Type::KeyDown;
            e.key = key;
            e.mods = mods;
            e.timeMs = EventTimeMs();
            frontEnd_.Post(e);
        }
        /* The characters of the key, composed by the toolkit and the input
         * method; Ctrl and Alt combinations are commands, not text. */
        bool command = (mods & (core::ModCtrl | core::ModAlt)) != 0;
        bool textless = key == VK_RETURN || key == VK_TAB || key == VK_ESCAPE || key == VK_BACK;
        if (!command && !textless && IsTypedText(Fl::event_text(), Fl::event_length()))
        {
            core::InputEvent e;
            e.type = core::InputEvent::Type::Text;
            e.text.assign(Fl::event_text(), static_cast<size_t>(Fl::event_length()));
            e.timeMs = EventTimeMs();
            frontEnd_.Post(e);
        }
        return 1;
    }
    case FL_KEYUP: {
        int key = VirtualKey(Fl::event_key());
        if (key)
        {
            core::InputEvent e;
            e.type = core::InputEvent::Type::KeyUp;
            e.key = key;
            e.mods = Modifiers();
            e.timeMs = EventTimeMs();
            frontEnd_.Post(e);
        }
        return 1;
    }
    case FL_SHORTCUT:
        return 1;
    default:
        return Fl_Double_Window::handle(event);
    }
}

void DialogWindow::resize(int x, int y, int w, int h)
{
    /* The size is the template's; the window manager may only move it. */
    (void)w;
    (void)h;
    Fl_Double_Window::resize(x, y, this->w(), this->h());
    /* The core places owned windows from the owner's client area, so it
     * must hear where the user has moved this one. Every move is told, in
     * order, so that the last one is where the core ends up. */
    if (shown())
    {
        core::InputEvent e;
        e.type = core::InputEvent::Type::Moved;
        e.window = dialog_;
        e.x = x;
        e.y = y + MenuOffset(dialog_);
        frontEnd_.Post(e);
    }
}

} // namespace fltkfe
