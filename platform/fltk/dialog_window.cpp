#include "dialog_window.h"

#include "fltk_frontend.h"
#include "fltk_surface.h"
#include "x_desktop.h"

#include <FL/Fl.H>

#include <algorithm>

namespace fltkfe
{

namespace
{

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

} // namespace

DialogWindow::DialogWindow(FltkFrontEnd &frontEnd, core::Dialog *dialog, int x, int y, int w, int h)
    : Fl_Double_Window(x, y, w, h), frontEnd_(frontEnd), dialog_(dialog),
      painter_(frontEnd.LookSizes())
{
    end();
}

int MenuOffset(const core::Dialog *dialog)
{
    return look::MenuBarHeight(*dialog);
}

void DialogWindow::draw()
{
    FltkSurface surface(frontEnd_.Font());
    painter_.PaintWindow(surface, *dialog_, 0, 0);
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
    /* The size is the template's; the window manager may only move it. A
     * client that resized the X window all the same (there may be no window
     * manager to refuse it) has it put back. */
    bool resizedByOthers = shown() && (w != this->w() || h != this->h());
    Fl_Double_Window::resize(x, y, this->w(), this->h());
    if (resizedByOthers)
    {
        SetWindowSize(this, this->w(), this->h());
        redraw();
    }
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
