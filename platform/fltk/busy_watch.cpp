/*
 * Runs one worker thread that follows the program's busy and idle state and covers its windows
 * when a busy period outlasts the delay. Busy stores the windows and wakes Run, which waits out
 * the delay and then hands a copy of the list to Cover. Idle and the destructor change the flags
 * under the mutex, then signal the condition variable for Run and write a byte to the pipe for
 * Cover, which sleeps in poll.
 */
#include "busy_watch.h"

#include <X11/Xlib.h>
#include <X11/cursorfont.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>

namespace fltkfe
{

namespace
{

Display *Connection(void *display)
{
    return static_cast<Display *>(display);
}

} // namespace

BusyWatch::BusyWatch(const std::string &displayName, unsigned delayMs) : delayMs_(delayMs)
{
    Display *display = XOpenDisplay(displayName.c_str());
    if (!display)
        return;
    // Non-blocking, so a full pipe cannot stall the program's thread and the drain loop in Cover
    // ends once the pipe is empty. On failure display_ stays null, which turns Idle and Busy into
    // no-ops.
    if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0)
    {
        XCloseDisplay(display);
        return;
    }
    display_ = display;
    thread_ = std::thread([this] { Run(); });
}

BusyWatch::~BusyWatch()
{
    if (thread_.joinable())
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        char byte = 0;
        (void)!write(wake_[1], &byte, 1);
        thread_.join();
    }
    if (display_)
        XCloseDisplay(Connection(display_));
    for (int fd : wake_)
        if (fd >= 0)
            close(fd);
}

void BusyWatch::Idle()
{
    if (!display_)
        return;
    bool covering;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        busy_ = false;
        // Run sets covering_ under this same lock, so either it sees busy_ cleared and does not
        // cover, or this sees true and sends the wake-up byte.
        covering = covering_;
    }
    changed_.notify_all();
    if (covering)
    {
        char byte = 0;
        (void)!write(wake_[1], &byte, 1);
    }
}

void BusyWatch::Busy(const std::vector<Shown> &windows)
{
    if (!display_)
        return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        busy_ = true;
        // Lets Run notice an Idle and Busy pair that passed before it woke. With a delay of 100 ms
        // and such a pair at 60 ms, covering starts at about 160 ms.
        ++period_;
        windows_ = windows;
    }
    changed_.notify_all();
}

void BusyWatch::Run()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;)
    {
        changed_.wait(lock, [this] { return stop_ || busy_; });
        if (stop_)
            return;
        unsigned long period = period_;
        // False only when the delay ran out within one unbroken busy period.
        bool over = changed_.wait_for(lock, std::chrono::milliseconds(delayMs_),
                                      [&] { return stop_ || !busy_ || period_ != period; });
        if (over)
            continue;
        covering_ = true;
        std::vector<Shown> windows = windows_;
        // Cover takes the mutex itself, and Idle needs it to end the covering.
        lock.unlock();
        Cover(windows);
        lock.lock();
        covering_ = false;
    }
}

/* Covers the windows until the program is idle again (or the watch stops). */
void BusyWatch::Cover(const std::vector<Shown> &windows)
{
    Display *display = Connection(display_);
    Cursor cursor = XCreateFontCursor(display, XC_watch);
    GC gc = XCreateGC(display, DefaultRootWindow(display), 0, nullptr);
    std::vector<Window> covers;
    for (const Shown &shown : windows)
    {
        XSetWindowAttributes attributes{};
        attributes.cursor = cursor;
        Window cover =
            XCreateWindow(display, shown.window, 0, 0, static_cast<unsigned>(shown.width),
                          static_cast<unsigned>(shown.height), 0, 0, InputOnly, CopyFromParent,
                          CWCursor, &attributes);
        XMapRaised(display, cover);
        covers.push_back(cover);
        XSelectInput(display, shown.window, ExposureMask);
    }
    XFlush(display);

    for (;;)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stop_ || !busy_)
                break;
        }
        // Xlib may already hold events in its own queue, which poll on the socket would not
        // report, so the queue is emptied before sleeping.
        while (XPending(display))
        {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != Expose)
                continue;
            for (const Shown &shown : windows)
                if (shown.window == event.xexpose.window && shown.backBuffer)
                    XCopyArea(display, shown.backBuffer, shown.window, gc, event.xexpose.x,
                              event.xexpose.y, static_cast<unsigned>(event.xexpose.width),
                              static_cast<unsigned>(event.xexpose.height), event.xexpose.x,
                              event.xexpose.y);
        }
        XFlush(display);
        pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {wake_[0], POLLIN, 0}};
        poll(fds, 2, -1);
        char bytes[16];
        // A byte left in the pipe would make each later poll return at once.
        while (read(wake_[0], bytes, sizeof bytes) > 0)
        {
        }
    }

    for (const Shown &shown : windows)
        XSelectInput(display, shown.window, NoEventMask);
    for (Window cover : covers)
        XDestroyWindow(display, cover);
    XFreeGC(display, gc);
    XFreeCursor(display, cursor);
    XSync(display, True); /* and forgets what came meanwhile */
}

} // namespace fltkfe
