/*
 * The desktop's accessibility bridge: the accessible description of the
 * core's windows (access/description.h) published on the accessibility bus
 * as ATK objects, through the toolkit-independent ATK/AT-SPI adaptor, so
 * that a screen reader finds every window and control, hears what changes
 * and can operate them.
 *
 * It runs only when the desktop has accessibility turned on (at start-up or
 * later), and then on the program's one thread: GLib's main context (where
 * the bus is served) is run inside the toolkit's wait, and the changes are
 * published once each time the program goes idle. Until then the front end
 * does no GLib work at all, and has not even loaded ATK or GLib (they come
 * with the bridge's module, atk_module.h, loaded when it starts): it only
 * listens, without waiting, for the session bus to say that accessibility
 * is on, and that from after the first frame, through the watch's module
 * (a11y_watch.h, with libdbus), loaded only when there is a session bus to
 * ask. A missing or failing bus, or a module that cannot be loaded, never
 * stops the program: the bridge does not start (a module that cannot be
 * loaded is said once on standard error), or it goes quiet, and the
 * program runs on.
 */

#ifndef FLTK_ATK_BRIDGE_H
#define FLTK_ATK_BRIDGE_H

#include "core/frontend.h"

#include <chrono>
#include <deque>
#include <functional>
#include <memory>

namespace a11y
{
class Description;
}

namespace fltkfe
{

class AccessBridge
{
  public:
    using Poster = std::function<void(const core::InputEvent &)>;

    /* post hands an input event to the core; quiet tells whether nothing was
     * posted yet in this turn of the wait. Nothing starts yet. */
    AccessBridge(Poster post, std::function<bool()> quiet);
    ~AccessBridge();
    AccessBridge(const AccessBridge &) = delete;
    AccessBridge &operator=(const AccessBridge &) = delete;

    /* The front end's window notifications. */
    void WindowOpened(core::Dialog *window);
    void WindowClosed(core::Dialog *window);

    /* The screen reader sees each key of the desktop before the program and
     * may keep it (its own commands): whether it kept the desktop key that
     * made this input event (a key or its text). */
    bool KeyTaken(const core::InputEvent &event);

    /* While the bridge runs, each input event has a turn of its own, so
     * that the screen reader hears every change it makes (two Tabs typed
     * at once are two focus changes): an event that comes in a turn that
     * already posted one (posted) is held here for the next turn. */
    bool Hold(const core::InputEvent &event, bool posted);
    bool Holding() const
    {
        return !held_.empty();
    }

    /* The program is idle: publish what changed, start a queued request,
     * post the first held event. */
    void Idle();

    /* Waits like Fl::wait for the desktop's input, serving the bus when the
     * bridge runs. After the first wait (the first frame is out) it asks the
     * session bus, and the bridge starts once the answer says that the
     * desktop wants accessibility (the accessibility bus runs and says it is
     * enabled, or that a screen reader is on; the bus follows the desktop's
     * toolkit-accessibility setting), then or later. No bus is ever started
     * for it; NO_AT_BRIDGE=1 keeps it off. */
    void Wait();

    struct Impl;

  private:
    struct Watch;
    void Begin();
    bool Start();

    Poster post_;
    std::function<bool()> quiet_;
    bool begun_ = false;
    std::unique_ptr<a11y::Description> description_; /* from the bridge's start on */
    std::unique_ptr<Impl> impl_;                     /* while the bridge runs (the module's) */
    std::unique_ptr<Watch> watch_;                   /* while it listens for accessibility */
    std::deque<core::InputEvent> held_;
    void Posting(const core::InputEvent &event);
    void PostHeld();
    /* A click, until a moment after its button is up; held input that waits
     * for the screen reader: each until when, on the steady clock. */
    using Clock = std::chrono::steady_clock;
    bool clicking_ = false, pacing_ = false;
    Clock::time_point clickDoneAt_, pacedAt_;
};

} // namespace fltkfe

#endif
