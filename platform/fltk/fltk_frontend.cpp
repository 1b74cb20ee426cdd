#include "fltk_frontend.h"

#include "atk_bridge.h"
#include "core/core.h"
#include "desktop_dpi.h"
#include "dialog_window.h"
#include "fltk_surface.h"
#include "text/codepage.h"
#include "x_desktop.h"

#include <FL/Fl.H>
#include <FL/Fl_RGB_Image.H>

namespace fltkfe
{

namespace
{

/* The toolkit's slot for the dialog font. */
constexpr Fl_Font kDialogFontSlot = FL_FREE_FONT;

/* How long a paste waits for another program to hand over the clipboard
 * (for its first answer, and for each piece of a long text). */
constexpr unsigned kClipboardTimeoutMs = 1000;

/* How much of a pasted text is kept: the edit box takes one short line. */
constexpr size_t kClipboardMaxBytes = 64 * 1024;

/* How long the program may be busy before its windows show it. */
constexpr unsigned kBusyDelayMs = 250;

} // namespace

/* The close box and the window manager's close arrive here. */
static void CloseRequested(Fl_Widget *widget, void *data)
{
    auto *frontEnd = static_cast<FltkFrontEnd *>(data);
    core::InputEvent e;
    e.type = core::InputEvent::Type::Close;
    e.window = static_cast<DialogWindow *>(widget)->Dialog();
    frontEnd->Post(e);
}

FltkFrontEnd::FltkFrontEnd()
    : dpi_(DesktopDpi()), sizes_(look::Sizes::ForScale(static_cast<double>(dpi_) / kLogicalDpi)),
      font_("MS Sans Serif", 8, kDialogFontSlot, dpi_)
{
    /* The screen reader's requests: they are its own input already. */
    auto request = [this](const core::InputEvent &e) {
        core::Post(e);
        posted_ = true;
    };
    access_ = std::make_unique<AccessBridge>(request, [this] { return !posted_; });
    BaseUnits units = font_.Units();
    if (units.cx > 0 && units.cy > 0)
    {
        baseX_ = units.cx;
        baseY_ = units.cy;
    }
    doubleClickTime_ = DesktopDoubleClickTime(500);
    WatchForDestroyedWindows(WindowLost, this);
    busy_ = std::make_unique<BusyWatch>(DisplayName(), kBusyDelayMs);
}

FltkFrontEnd::~FltkFrontEnd() = default;

bool FltkFrontEnd::WaitForInput()
{
    busy_->Idle();
    /* Nothing typed ahead: what comes next, the user did after seeing the
     * last result. */
    if (!Fl::ready() && !access_->Holding())
        ForgetUnansweredClipboard();
    posted_ = false;
    access_->Idle(); /* publishes what changed, for screen readers */
    while (!posted_)
    {
        access_->Wait(); /* draws what is due, then sleeps until the desktop sends something */
        RemakeLostWindows();
    }
    shown_.clear();
    for (const auto &entry : windows_)
    {
        DialogWindow *window = entry.second.get();
        if (!window->shown())
            continue;
        BusyWatch::Shown shown;
        shown.window = XWindowOf(window);
        shown.backBuffer = BackBufferOf(window);
        shown.width = window->w();
        shown.height = window->h();
        shown_.push_back(shown);
    }
    busy_->Busy(shown_);
    return true;
}

void FltkFrontEnd::WindowLost(Fl_Window *window, void *data)
{
    static_cast<FltkFrontEnd *>(data)->lost_.push_back(window);
}

/* Another program destroyed these windows: each is made again, from the
 * core's state as ever. */
void FltkFrontEnd::RemakeLostWindows()
{
    std::vector<Fl_Window *> lost;
    lost.swap(lost_);
    for (Fl_Window *gone : lost)
    {
        for (const auto &entry : windows_)
        {
            DialogWindow *window = entry.second.get();
            if (window != gone || !window->shown())
                continue;
            window->hide();
            window->show();
            SetWindowFunctions(window, entry.first->hasMinimizeBox);
            window->redraw();
            if (entry.first == core::ActiveWindow())
                FocusWindow(window);
        }
    }
}

void FltkFrontEnd::Post(const core::InputEvent &event)
{
    if (access_->KeyTaken(event))
        return; /* a screen reader's own command */
    if (access_->Hold(event, posted_))
        return; /* for the next turn */
    core::Post(event);
    posted_ = true;
}

int FltkFrontEnd::TextWidth(const std::string &ansi) const
{
    return font_.Measure(text::AnsiToUtf8(ansi));
}

int FltkFrontEnd::TextHeight() const
{
    return font_.Metrics().lineHeight;
}

std::string FltkFrontEnd::GetClipboard()
{
    if (ClipboardIsOurs())
        return clipboard_;
    return ReadClipboard(kClipboardTimeoutMs, kClipboardMaxBytes);
}

void FltkFrontEnd::SetClipboard(const std::string &utf8)
{
    clipboard_ = utf8;
    CopyToClipboard(utf8);
}

void FltkFrontEnd::WindowOpened(core::Dialog *dialog)
{
    int menu = MenuOffset(dialog);
    auto window =
        std::make_unique<DialogWindow>(*this, dialog, dialog->rect.x, dialog->rect.y - menu,
                                       dialog->rect.width, dialog->rect.height + menu);
    window->copy_label(text::AnsiToUtf8(dialog->text).c_str());
    window->size_range(window->w(), window->h(), window->w(), window->h());
    window->callback(CloseRequested, this);
    window->xclass("ranquil");
    if (dialog->owner)
        window->set_non_modal(); /* stays above its owner */

    if (HICON icon = core::ApplicationIcon())
    {
        std::vector<unsigned char> rgba = ToRgbaBytes(icon->pixels.data(), icon->pixels.size());
        if (icon->width > 0 && icon->height > 0 &&
            rgba.size() >= static_cast<size_t>(icon->width) * icon->height * 4)
        {
            Fl_RGB_Image image(rgba.data(), icon->width, icon->height, 4);
            window->icon(&image); /* the window keeps a copy */
        }
    }

    if (dialog->Visible())
    {
        window->show();
        SetWindowFunctions(window.get(), dialog->hasMinimizeBox);
    }
    windows_[dialog] = std::move(window);
    access_->WindowOpened(dialog);
}

void FltkFrontEnd::WindowClosed(core::Dialog *dialog)
{
    access_->WindowClosed(dialog);
    auto it = windows_.find(dialog);
    if (it == windows_.end())
        return;
    it->second->hide();
    windows_.erase(it);
}

void FltkFrontEnd::Repaint(core::Dialog *dialog)
{
    auto it = windows_.find(dialog);
    if (it == windows_.end())
        return;
    DialogWindow *window = it->second.get();
    if (dialog->Visible() && !window->shown())
    {
        window->show();
        SetWindowFunctions(window, dialog->hasMinimizeBox);
    }
    window->redraw();
}

void FltkFrontEnd::WindowActivated(core::Dialog *dialog)
{
    auto it = windows_.find(dialog);
    if (it != windows_.end() && it->second->shown())
    {
        it->second->show(); /* brings it to the front */
        FocusWindow(it->second.get());
    }
}

DialogWindow *FltkFrontEnd::ActiveWindow() const
{
    auto it = windows_.find(core::ActiveWindow());
    return it == windows_.end() ? nullptr : it->second.get();
}

} // namespace fltkfe
