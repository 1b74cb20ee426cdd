/*
 * The headless front end, and the driver that plays a user through it.
 *
 * The program runs on a thread of its own; the driver and the program take
 * turns, never both at once. Each input call of the driver posts what a user
 * does and returns once the program waits for input again (or has ended),
 * so that what the driver reads afterwards is what a user would see.
 *
 * The headless metrics are fixed: dialog base units 7 x 13 (those the real
 * platform shows for the dialogs' font), a text height of 13 pixels and 6
 * pixels for each character.
 */

#ifndef RANQUIL_HEADLESS_H
#define RANQUIL_HEADLESS_H

#include <condition_variable>
#include <functional>
#include <iosfwd>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/core.h"
#include "core/frontend.h"
#include "core/model.h"

namespace headless
{

class HeadlessFrontEnd : public core::FrontEnd
{
  public:
    /* The driver's side of WaitForInput: blocks until the driver has posted
     * the next input, false when the program is to end. */
    std::function<bool()> wait;

    bool WaitForInput() override
    {
        return wait ? wait() : false;
    }
    int BaseUnitX() const override
    {
        return 7;
    }
    int BaseUnitY() const override
    {
        return 13;
    }
    int TextWidth(const std::string &ansi) const override
    {
        return 6 * (int)ansi.size();
    }
    int TextHeight() const override
    {
        return 13;
    }
    bool GetClipboard(std::string &utf8) override
    {
        utf8 = clipboard;
        return clipboardHasText;
    }
    void SetClipboard(const std::string &utf8) override
    {
        clipboard = utf8;
        clipboardHasText = true;
    }
    void WindowOpened(core::Dialog *window) override
    {
        opened.push_back(window->text);
    }
    void WindowClosed(core::Dialog *window) override
    {
        closed.push_back(window->text);
    }
    void Repaint(core::Dialog *window) override
    {
        repaints[window->text]++;
    }

    std::string clipboard;           /* UTF-8 */
    bool clipboardHasText = false;   /* nothing is on the clipboard at first */
    std::vector<std::string> opened; /* captions, in order */
    std::vector<std::string> closed;
    std::map<std::string, int> repaints; /* by caption */
};

/* A place that the pointer can go to (tests/scenarios/FORMAT.md, "Points"). */
struct Spot
{
    enum class Kind
    {
        Control,  /* the middle of control id */
        Item,     /* the middle of shown row n of list box id */
        Thumb,    /* the middle of list box id's scroll thumb */
        Caret,    /* edit box id where the caret stands before character n */
        MenuBar,  /* the middle of the menu bar's item bar */
        MenuItem, /* the middle of item of bar's open pop-up */
        Below,    /* straight below control id (the pointer's x kept) */
        Above,    /* straight above it */
    };
    Kind kind = Kind::Control;
    int id = 0;
    int n = 0;
    std::string bar, item; /* menu texts, UTF-8, up to a code 8 or a tab */
};

class Driver
{
  public:
    using Program = std::function<int()>;

    /* The program's own WinMain with its module, as the start-up calls it. */
    Driver();
    explicit Driver(Program program);
    ~Driver(); /* ends the program if it still runs */
    Driver(const Driver &) = delete;
    Driver &operator=(const Driver &) = delete;

    /* Runs the program until it first waits for input (or ends). */
    void Start();
    bool Running() const
    {
        return started_ && !finished_;
    }
    int ExitCode() const
    {
        return exitCode_;
    }
    HeadlessFrontEnd &FrontEnd()
    {
        return frontEnd_;
    }

    /* Input. Each returns once the program is idle again. The ones that
     * return bool fail (with a reason in *error) when there is nothing to
     * act on: no such control, key name or menu item. */
    void PostEvents(const std::vector<core::InputEvent> &events);
    void Key(int vk, unsigned mods = core::ModNone);
    bool KeyCombo(const std::string &combo, std::string *error = nullptr);
    void Type(const std::string &utf8);
    bool Click(int id, std::string *error = nullptr);
    bool ClickListItem(int id, int shownIndex, int clicks, std::string *error = nullptr);
    bool Menu(const std::string &barItem, const std::string &item, std::string *error = nullptr);
    /* The left button pressed at a spot, the pointer moved to one (the
     * button held or not), the button released where the pointer is. */
    bool Press(const Spot &spot, std::string *error = nullptr);
    bool MoveTo(const Spot &spot, std::string *error = nullptr);
    void Release();
    void Close();
    void PutClipboard(const std::string &utf8)
    {
        frontEnd_.SetClipboard(utf8);
    }

    /* What a user sees. */
    core::Dialog *Active() const;
    std::vector<core::Dialog *> Windows() const;
    core::Window *Control(int id) const; /* in the active window */
    int FocusId() const;                 /* -1: no control has the focus */
    std::string Text(int id) const;      /* UTF-8 */
    std::vector<std::string> ListItems(int id) const;
    int Selection(int id) const;
    bool Enabled(int id) const;
    bool Checked(int id) const;

    /* What the program sent: messages that the control received since the
     * last input call. */
    int Received(int id, UINT msg) const;

    /* The virtual key and modifiers of a key name ("Shift+Tab", "Alt+E", "F4"). */
    static bool ParseCombo(const std::string &combo, int &vk, unsigned &mods);

  private:
    bool Wait(); /* the program's side */
    bool Locate(const Spot &spot, HWND &window, int &x, int &y, std::string *error);
    void PointerAt(HWND window, int x, int y); /* where clicks and moves leave it */
    core::InputEvent PointerEvent(core::InputEvent::Type type) const;
    void Resume();

    Program program_;
    HeadlessFrontEnd frontEnd_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable turn_;
    bool programTurn_ = false;
    bool stop_ = false;
    bool started_ = false;
    bool finished_ = false;
    int exitCode_ = 0;
    /* Where the pointer is: a window and its client coordinates. */
    HWND pointerWindow_ = nullptr;
    int pointerX_ = 0, pointerY_ = 0;
};

/* What a user sees, as one line of JSON: the open windows from the first
 * opened to the last, each with its caption (and a message box's text) and
 * its named controls (names as in `names`), and the control with the focus
 * (by its name, else by its text), and the menu's state.
 * The layout is in tests/scenarios/FORMAT.md (the `dump` step). */
std::string VisibleState(const Driver &driver, const std::map<std::string, int> &names);

/* Runs a scenario file against the program; prints each step and either
 * "passed" or "FILE:LINE: step: expected ..., saw ...". Returns 0 when it
 * passes, 1 when a step fails, 2 when the file cannot be read. */
int RunScenario(const std::string &path, std::ostream &out);

/* The same for a scenario read from a stream; path names it in the messages. */
int RunScenario(std::istream &in, const std::string &path, std::ostream &out);

} // namespace headless

#endif
