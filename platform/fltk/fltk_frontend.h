/*
 * The desktop front end: one toolkit window for each top-level window of
 * the core, painted from the core's state in the classic look, with real
 * keyboard and mouse input passed on to the core as its input events.
 *
 * The toolkit serves for what it does well (the top-level windows, the event
 * loop, fonts, drawing, the clipboard, and text input with its compose and
 * input-method handling) and for nothing else: no toolkit widget stands in
 * for a control. The windows keep no state of their own.
 */

#ifndef FLTK_FLTK_FRONTEND_H
#define FLTK_FLTK_FRONTEND_H

#include "busy_watch.h"
#include "core/frontend.h"
#include "dialog_font.h"
#include "painter.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class Fl_Window;

namespace fltkfe
{

class AccessBridge;
class DialogWindow;

class FltkFrontEnd : public core::FrontEnd
{
  public:
    /* The display must be open (OpenDesktop). */
    FltkFrontEnd();
    ~FltkFrontEnd() override;

    bool WaitForInput() override;

    int BaseUnitX() const override
    {
        return baseX_;
    }
    int BaseUnitY() const override
    {
        return baseY_;
    }
    int TextWidth(const std::string &ansi) const override;
    int TextHeight() const override;

    bool GetClipboard(std::string &utf8) override;
    void SetClipboard(const std::string &utf8) override;
    unsigned DoubleClickTime() const override
    {
        return doubleClickTime_;
    }
    int Dpi() const override
    {
        return dpi_;
    }
    int IconSize() const override
    {
        return sizes_.iconSize;
    }

    /* The look's own sizes at the desktop's resolution, the same for every window. */
    const look::Sizes &LookSizes() const
    {
        return sizes_;
    }

    void WindowOpened(core::Dialog *window) override;
    void WindowClosed(core::Dialog *window) override;
    void Repaint(core::Dialog *window) override;
    void WindowActivated(core::Dialog *window) override;

    /* From the windows: hands an input event to the core. */
    void Post(const core::InputEvent &event);

    /* The dialog font, which draws the windows' text and measures it. */
    const ToolkitFont &Font() const
    {
        return font_;
    }

    /* The toolkit window of the core's active window, if it is shown. */
    DialogWindow *ActiveWindow() const;

  private:
    static void WindowLost(Fl_Window *window, void *data);
    static void SetWindowIcons();
    void Show(core::Dialog *dialog, DialogWindow *window);
    void RemakeLostWindows();

    int dpi_;           /* the desktop's, read once at start */
    look::Sizes sizes_; /* for dpi_ */
    ToolkitFont font_;  /* sized for dpi_ */
    int baseX_ = 7;
    int baseY_ = 13;
    unsigned doubleClickTime_ = 500;
    std::string startupId_; /* the desktop's launch, until the main window shows */
    std::string clipboard_; /* our last copy, while we own the clipboard */
    bool posted_ = false;
    /* The accessibility bridge: it runs when the desktop asks for it. */
    std::unique_ptr<AccessBridge> access_;
    std::map<core::Dialog *, std::unique_ptr<DialogWindow>> windows_;
    std::vector<Fl_Window *> lost_; /* destroyed by another program, to be made again */
    std::unique_ptr<BusyWatch> busy_;
    std::vector<BusyWatch::Shown> shown_;
};

} // namespace fltkfe

#endif
