/*
 * The desktop's accessibility bridge: the accessible description of the
 * core's windows (access/description.h) published on the accessibility bus
 * as ATK objects, through the toolkit-independent ATK/AT-SPI adaptor, so
 * that a screen reader finds every window and control, hears what changes
 * and can operate them.
 *
 * It runs only when the desktop has accessibility turned on, and then on the
 * program's one thread: GLib's main context (where the bus is served) is run
 * inside the toolkit's wait, and the changes are published once each time
 * the program goes idle. Without it the front end does no GLib work at all.
 * A missing or failing bus never stops the program: the bridge does not
 * start, or it goes quiet, and the program runs on.
 */

#ifndef FLTK_ATK_BRIDGE_H
#define FLTK_ATK_BRIDGE_H

#include "core/frontend.h"

#include <functional>
#include <memory>

namespace fltkfe
{

class AccessBridge
{
  public:
    using Poster = std::function<void(const core::InputEvent &)>;

    /* Whether the desktop asks for accessibility: the accessibility bus is
     * running and says it is enabled, or that a screen reader is on (the
     * bus follows the desktop's toolkit-accessibility setting). Asks the
     * session bus briefly; never starts a bus. NO_AT_BRIDGE=1 says no. */
    static bool Wanted();

    /* Publishes the program on the accessibility bus. post hands an input
     * event to the core; quiet tells whether nothing was posted yet in this
     * turn of the wait. Null when the bus cannot be reached. */
    static std::unique_ptr<AccessBridge> Start(Poster post, std::function<bool()> quiet);
    ~AccessBridge();

    /* The front end's window notifications. */
    void WindowOpened(core::Dialog *window);
    void WindowClosed(core::Dialog *window);

    /* The program is idle: publish what changed, start a queued request. */
    void Idle();

    /* Waits like Fl::wait for the desktop's input, serving the bus meanwhile. */
    void Wait();

    struct Impl;

  private:
    explicit AccessBridge(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace fltkfe

#endif
