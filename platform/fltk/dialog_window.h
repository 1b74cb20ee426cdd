/*
 * The toolkit window of one top-level window of the core: it paints the
 * core's state in the classic look and turns the desktop's input into the
 * core's input events. It holds a pointer to its core window and nothing
 * else of its own.
 */

#ifndef FLTK_DIALOG_WINDOW_H
#define FLTK_DIALOG_WINDOW_H

#include "classic_paint.h"
#include "core/frontend.h"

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
    DialogWindow(FltkFrontEnd &frontEnd, core::Dialog *dialog, int x, int y, int w, int h)
        : Fl_Double_Window(x, y, w, h), frontEnd_(frontEnd), dialog_(dialog)
    {
        end();
    }

    core::Dialog *Dialog() const
    {
        return dialog_;
    }

    void draw() override;
    int handle(int event) override;
    void resize(int x, int y, int w, int h) override;

  private:
    Rect At(const core::Rect &r) const
    {
        return Rect{r.x, r.y + MenuOffset(dialog_), r.width, r.height};
    }
    void PostMouse(core::InputEvent::Type type);
    bool OverTextField() const;
    void PostActivate();
    void DrawMenu(const Palette &p);
    void DrawControl(core::Window *control, const Palette &p);

    FltkFrontEnd &frontEnd_;
    core::Dialog *dialog_;
};

} // namespace fltkfe

#endif
