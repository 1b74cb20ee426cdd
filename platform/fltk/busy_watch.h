/*
 * While the program is busy for longer than a moment (a long sort, a slow
 * clipboard), its windows stay painted and show the busy cursor.
 *
 * The program's thread cannot paint then: it is inside the core, which owns
 * the state a window is drawn from. So a thread of our own, with its own
 * connection to the display, watches for the program's thread not coming
 * back for its next input. Once it has been away for longer than the delay,
 * the watch covers each window with an input-only window that shows the busy
 * cursor, and answers each exposure of a window by copying from the window's
 * back buffer (a resource of the display server, usable from any
 * connection), which holds the last frame. Input is not touched: it stays
 * queued on the program's own connection and is handled in order once the
 * program is idle again, and the covers go away then.
 */

#ifndef FLTK_BUSY_WATCH_H
#define FLTK_BUSY_WATCH_H

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fltkfe
{

class BusyWatch
{
  public:
    /* A shown window: its X window, its back buffer (0 for none yet) and size. */
    struct Shown
    {
        unsigned long window = 0;
        unsigned long backBuffer = 0;
        int width = 0, height = 0;
    };

    /* Connects to the display of that name; without a connection the watch
     * does nothing. */
    BusyWatch(const std::string &displayName, unsigned delayMs);
    ~BusyWatch();
    BusyWatch(const BusyWatch &) = delete;
    BusyWatch &operator=(const BusyWatch &) = delete;

    /* From the program's thread: it goes back to wait for input (Idle), or
     * leaves to handle input, with these windows on the screen (Busy). */
    void Idle();
    void Busy(const std::vector<Shown> &windows);

  private:
    void Run();
    void Cover(const std::vector<Shown> &windows);

    void *display_ = nullptr; /* Display *, kept out of the header */
    unsigned delayMs_;
    int wake_[2] = {-1, -1}; /* a pipe: the program's thread wakes a covering watch */

    std::mutex mutex_;
    std::condition_variable changed_;
    bool busy_ = false;
    unsigned long period_ = 0; /* counts the times the program went busy */
    bool covering_ = false;
    bool stop_ = false;
    std::vector<Shown> windows_;
    std::thread thread_;
};

} // namespace fltkfe

#endif
