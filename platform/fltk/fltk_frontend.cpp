#include "fltk_frontend.h"

#include "atk_bridge.h"
#include "core/core.h"
#include "desktop_dpi.h"
#include "dialog_window.h"
#include "fltk_surface.h"
#include "icon_picture.h"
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
    startupId_ = TakeStartupId();
    SetWindowIcons();
    WatchForDestroyedWindows(WindowLost, this);
    busy_ = std::make_unique<BusyWatch>(DisplayName(), kBusyDelayMs);
}

FltkFrontEnd::~FltkFrontEnd() = default;

/* The application icon, drawn at each of the desktop's sizes, for every
 * window: the desktop shows the one that suits its resolution (32 pixels
 * at 96 dpi, 64 at 192, the larger ones in switchers and docks). */
void FltkFrontEnd::SetWindowIcons()
{
    std::vector<std::vector<uint8_t>> pixels;
    std::vector<std::unique_ptr<Fl_RGB_Image>> images;
    for (int side : icon::kDesktopSides)
    {
        pixels.push_back(icon::PictureRgba(icon::DrawPicture(side)));
        if (pixels.back().empty())
            return;
        images.push_back(std::make_unique<Fl_RGB_Image>(pixels.back().data(), side, side, 4));
    }
    std::vector<const Fl_RGB_Image *> icons;
    for (const auto &image : images)
        icons.push_back(image.get());
    Fl_Window::default_icons(icons.data(), static_cast<int>(icons.size())); /* copied */
}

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
            Show(entry.first, window);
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

bool FltkFrontEnd::GetClipboard(std::string &utf8)
{
    if (ClipboardIsOurs())
    {
        utf8 = clipboard_;
        return true;
    }
    return ReadClipboard(utf8, kClipboardTimeoutMs, kClipboardMaxBytes);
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

    DialogWindow *shown = window.get();
    windows_[dialog] = std::move(window);
    if (dialog->Visible())
        Show(dialog, shown);
    access_->WindowOpened(dialog);
}

/* Shows a window with its hints; the first top-level window shown ends the
 * desktop's launch of the program. */
void FltkFrontEnd::Show(core::Dialog *dialog, DialogWindow *window)
{
    WindowHints hints;
    hints.minimize = dialog->hasMinimizeBox;
    hints.modalDialog = dialog->owner != nullptr;
    if (!dialog->owner)
        hints.startupId = startupId_;
    ShowWithHints(window, hints);
    if (!hints.startupId.empty())
    {
        EndStartup(startupId_);
        startupId_.clear();
    }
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
        Show(dialog, window);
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
