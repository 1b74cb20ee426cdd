/*
 * The toolkit window of one top-level window of the core: it paints the
 * core's state in the classic look and turns the desktop's input into the
 * core's input events. It holds a pointer to its core window and, besides
 * the painter's cache of pictures, nothing else of its own.
 */

#ifndef FLTK_DIALOG_WINDOW_H
#define FLTK_DIALOG_WINDOW_H

#include "core/frontend.h"
#include "painter.h"

#include <FL/Fl_Double_Window.H>

namespace fltkfe
{

class FltkFrontEnd;

/* The height of the menu bar above a window's client area, 0 without a menu. */
int MenuOffset(const core::Dialog *dialog);

/* The core's client area starts below the menu bar; the toolkit window holds both. */
class DialogWindow : public Fl_Double_Window
{
  public:
    DialogWindow(FltkFrontEnd &frontEnd, core::Dialog *dialog, int x, int y, int w, int h);

    core::Dialog *Dialog() const
    {
        return dialog_;
    }

    void draw() override;
    int handle(int event) override;
    void resize(int x, int y, int w, int h) override;

  private:
    void PostMouse(core::InputEvent::Type type);
    bool OverTextField() const;
    void PostActivate();

    FltkFrontEnd &frontEnd_;
    core::Dialog *dialog_;
    look::Painter painter_; /* the classic look at this window's sizes, and its pictures */
};

} // namespace fltkfe

#endif
