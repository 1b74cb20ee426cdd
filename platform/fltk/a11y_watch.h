/*
 * Between the program and the accessibility watch's module: the module
 * (ranquil-a11y-watch.so, a11y_watch.cpp) holds what needs the session bus's
 * library (libdbus), so that the program does not load it at start-up: only
 * after the first frame, and only when there is a session bus to ask.
 *
 * The watch asks the session bus, without waiting for the answer, whether
 * the desktop wants accessibility, and listens for a change. It has no
 * toolkit of its own: the program waits on its descriptor and has it read
 * when that is readable. Between the two is plain C, so that the module
 * needs only libdbus and the C library. Its one entry point is
 * ranquil_a11y_watch_open; nothing else of it is exported.
 */

#ifndef FLTK_A11Y_WATCH_H
#define FLTK_A11Y_WATCH_H

extern "C"
{

    /* What the watch heard so far. */
    enum ranquil_a11y_heard
    {
        RANQUIL_A11Y_NOTHING,   /* nothing that turns accessibility on, yet */
        RANQUIL_A11Y_TURNED_ON, /* the desktop wants accessibility: the bridge may start */
        RANQUIL_A11Y_BUS_GONE,  /* the session bus went: nothing more to hear */
    };

    /* The running watch, as AccessBridge uses it (atk_bridge.cpp). */
    struct ranquil_a11y_watch
    {
        /* The descriptor whose readability the program waits for, the
         * same for the watch's life. */
        int fd;
        /* Takes in what arrived, without waiting, and asks again where the
         * answer may have changed. Once turned on, always turned on. */
        enum ranquil_a11y_heard (*read)(struct ranquil_a11y_watch *watch);
        /* Closes the connection to the session bus; the watch is gone. */
        void (*close)(struct ranquil_a11y_watch *watch);
    };

    /* Connects to the session bus at address (which runs: no bus is started
     * for it) and asks: the running watch, or null when the bus cannot be
     * reached. */
    struct ranquil_a11y_watch *ranquil_a11y_watch_open(const char *address);
}

/* The module's file name, and the name of its entry point. */
#define RANQUIL_WATCH_MODULE "ranquil-a11y-watch.so"
#define RANQUIL_WATCH_OPEN "ranquil_a11y_watch_open"

#endif
