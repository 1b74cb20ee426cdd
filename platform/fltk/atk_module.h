/*
 * Between the program and the accessibility bridge's module: the module
 * (ranquil-atk.so, atk_module.cpp) holds what needs ATK, its AT-SPI adaptor
 * and GLib, so that those libraries are loaded only when the bridge starts
 * and never by a program whose desktop has accessibility off.
 *
 * The module has no code of the program's own: it is built against the
 * program, which exports its symbols, and uses the program's description
 * (and through it the program's one core), handed to it at the start.
 * Its one entry point is ranquil_atk_start; nothing else of it is exported.
 */

#ifndef FLTK_ATK_MODULE_H
#define FLTK_ATK_MODULE_H

#include "atk_bridge.h"

#include <functional>

namespace a11y
{
class Description;
}

namespace fltkfe
{

/* The running bridge, as AccessBridge uses it (see atk_bridge.h); deleting
 * it takes the program off the bus. */
struct AccessBridge::Impl
{
    virtual ~Impl() = default;
    virtual bool KeyTaken(const core::InputEvent &event) = 0;
    /* Publishes what changed; true if the focus moved. */
    virtual bool Idle() = 0;
    /* Waits like Fl::wait, serving the bus, for longest seconds at most. */
    virtual void ServeAndWait(double longest) = 0;
};

} // namespace fltkfe

/* The module's file name, and the name of its entry point. */
#define RANQUIL_ATK_MODULE "ranquil-atk.so"
#define RANQUIL_ATK_START "ranquil_atk_start"
#define RANQUIL_ATK_EXPORT __attribute__((visibility("default")))

/* Puts the description on the accessibility bus: the running bridge, or
 * null when the bus cannot be reached (said on standard error) or a bridge
 * runs already. post and quiet are AccessBridge's. */
extern "C" fltkfe::AccessBridge::Impl *ranquil_atk_start(a11y::Description &description,
                                                         const fltkfe::AccessBridge::Poster &post,
                                                         const std::function<bool()> &quiet);

#endif
