/*
 * The accessibility bridge, as the program has it: the watch on the session
 * bus for the desktop's turning accessibility on, and then the bridge's
 * module, loaded and started. Both the watch and the bridge are modules of
 * their own (a11y_watch.cpp, atk_module.cpp), so that the program links
 * neither libdbus nor ATK or GLib: the watch's is loaded after the first
 * frame when there is a session bus to ask, the bridge's when it starts.
 */

#include "atk_bridge.h"

#include "a11y_watch.h"
#include "access/description.h"
#include "atk_module.h"

#include <FL/Fl.H>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace fltkfe
{

namespace
{

/* The session bus's address, without starting one: the environment's, else
 * the user's bus socket. Empty for none. */
std::string SessionBusAddress()
{
    const char *address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address)
    {
        return address;
    }
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat st;
    if (runtime && *runtime && stat((std::string(runtime) + "/bus").c_str(), &st) == 0 &&
        S_ISSOCK(st.st_mode))
    {
        return "unix:path=" + std::string(runtime) + "/bus";
    }
    return "";
}

/* What the dynamic loader said went wrong last. */
std::string LoaderError()
{
    const char *error = dlerror();
    return error ? error : "unknown";
}

/*
 * The entry point called entry of the program's module called name: the
 * module next to the program (as it is built), else where it is installed,
 * RANQUIL_MODULE_DIR_FROM_BIN from the program's folder (from bin,
 * ../lib/<architecture>/ranquil). Both places start from the program's own
 * file: nothing from the current folder or the environment chooses the code
 * that is loaded. A module stays loaded (GLib's types cannot be unloaded).
 * Null, with why it cannot be loaded, when it cannot.
 */
void *LoadModule(const char *name, const char *entry, std::string &why)
{
    char self[4096];
    ssize_t length = readlink("/proc/self/exe", self, sizeof(self));
    if (length <= 0 || length == (ssize_t)sizeof(self))
    {
        why = "the program's own file is not known";
        return nullptr;
    }
    std::string folder(self, (size_t)length);
    folder.erase(folder.rfind('/') + 1);
    for (const std::string &path : {folder + name, folder + RANQUIL_MODULE_DIR_FROM_BIN "/" + name})
    {
        if (void *module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
        {
            if (void *start = dlsym(module, entry))
            {
                return start;
            }
            why = LoaderError();
            return nullptr;
        }
        why = LoaderError();
        if (access(path.c_str(), F_OK) == 0)
        {
            return nullptr; /* there, but it cannot be loaded: that is why */
        }
    }
    return nullptr;
}

/* Said once, when a module that the bridge needs cannot be loaded. */
void SayUnavailable(const std::string &why)
{
    std::fprintf(stderr, "ranquil: accessibility is unavailable: %s\n", why.c_str());
}

bool SaysNo()
{
    const char *no = std::getenv("NO_AT_BRIDGE");
    return no && std::strcmp(no, "1") == 0;
}

} // namespace

/* The watch's module, running, on the toolkit's wait: what it heard so far. */
struct AccessBridge::Watch
{
    ranquil_a11y_watch *running = nullptr; /* the toolkit waits on its descriptor */
    bool turnedOn = false;

    ~Watch()
    {
        Stop();
    }
    bool Open();
    void Stop()
    {
        if (running)
        {
            Fl::remove_fd(running->fd);
            running->close(running);
            running = nullptr;
        }
    }
    static void Readable(int fd, void *data);
};

bool AccessBridge::Watch::Open()
{
    std::string address = SessionBusAddress();
    if (address.empty())
    {
        return false; /* no bus to ask: the watch's module is not even loaded */
    }
    std::string why;
    auto open = reinterpret_cast<decltype(&ranquil_a11y_watch_open)>(
        LoadModule(RANQUIL_WATCH_MODULE, RANQUIL_WATCH_OPEN, why));
    if (!open)
    {
        SayUnavailable(why);
        return false;
    }
    running = open(address.c_str());
    if (!running)
    {
        return false;
    }
    Fl::add_fd(running->fd, FL_READ, Readable, this);
    Readable(running->fd, this); /* what came in while the questions went out */
    return true;
}

void AccessBridge::Watch::Readable(int fd, void *data)
{
    (void)fd;
    auto *watch = static_cast<Watch *>(data);
    switch (watch->running->read(watch->running))
    {
    case RANQUIL_A11Y_TURNED_ON:
        watch->turnedOn = true;
        break;
    case RANQUIL_A11Y_BUS_GONE:
        watch->Stop(); /* nothing more to hear */
        break;
    case RANQUIL_A11Y_NOTHING:
        break;
    }
}

AccessBridge::AccessBridge(Poster post, std::function<bool()> quiet)
    : post_(std::move(post)), quiet_(std::move(quiet))
{
}

void AccessBridge::Begin()
{
    if (SaysNo())
    {
        return;
    }
    watch_ = std::make_unique<Watch>();
    if (!watch_->Open())
    {
        watch_.reset();
    }
}

bool AccessBridge::Start()
{
    std::string why;
    auto start = reinterpret_cast<decltype(&ranquil_atk_start)>(
        LoadModule(RANQUIL_ATK_MODULE, RANQUIL_ATK_START, why));
    if (!start)
    {
        SayUnavailable(why);
        return false;
    }
    description_ = std::make_unique<a11y::Description>();
    impl_.reset(start(*description_, post_, quiet_));
    if (!impl_)
    {
        description_.reset();
    }
    return impl_ != nullptr;
}

AccessBridge::~AccessBridge()
{
    impl_.reset(); /* off the bus before the description goes */
}

void AccessBridge::WindowOpened(core::Dialog *window)
{
    if (impl_)
    {
        description_->WindowOpened(window);
    }
}

void AccessBridge::WindowClosed(core::Dialog *window)
{
    if (impl_)
    {
        description_->WindowClosed(window);
    }
}

bool AccessBridge::KeyTaken(const core::InputEvent &event)
{
    return impl_ && impl_->KeyTaken(event);
}

/* How long after a click what it changed waits to be said; how long after
 * its press, at most. */
constexpr double kAfterClickSeconds = 0.25;
constexpr double kLongestClickSeconds = 2.0;

/* How long the next input waits after the focus moved, while input waits. */
constexpr double kFocusPaceSeconds = 0.15;

namespace
{

/* Seconds from now, on the steady clock. */
std::chrono::steady_clock::time_point After(double seconds)
{
    return std::chrono::steady_clock::now() +
           std::chrono::duration_cast<std::chrono::steady_clock::duration>(
               std::chrono::duration<double>(seconds));
}

} // namespace

/*
 * A click (the screen reader's own, too) is reported to the screen reader
 * by the desktop, and the screen reader takes the window that is active
 * when it gets round to that report for the window clicked in. What the
 * click changed is said once the button is up and a moment has passed, so
 * that a question that a double-click opens is not taken for the window
 * clicked in, and is read as it opens.
 */
void AccessBridge::Posting(const core::InputEvent &event)
{
    if (event.type == core::InputEvent::Type::MouseDown)
    {
        clicking_ = true;
        clickDoneAt_ = After(kLongestClickSeconds); /* a release may never come here */
    }
    else if (event.type == core::InputEvent::Type::MouseUp && clicking_)
    {
        clickDoneAt_ = After(kAfterClickSeconds);
    }
}

bool AccessBridge::Hold(const core::InputEvent &event, bool posted)
{
    if (!impl_ || (!posted && held_.empty()))
    {
        Posting(event);
        return false;
    }
    held_.push_back(event);
    return true;
}

void AccessBridge::Idle()
{
    if (impl_ && !clicking_ && impl_->Idle() && !held_.empty())
    {
        /* The focus moved and more input waits: the screen reader gets a
         * moment to read the new focus before it moves on (it reads each
         * object as it is when it gets to it). */
        pacing_ = true;
        pacedAt_ = After(kFocusPaceSeconds);
    }
    if (!pacing_)
    {
        PostHeld();
    }
}

void AccessBridge::PostHeld()
{
    if (!held_.empty())
    {
        core::InputEvent next = held_.front();
        held_.pop_front();
        Posting(next);
        post_(next);
    }
}

void AccessBridge::Wait()
{
    /* Sleeps until the desktop sends something, or until what waits for a
     * moment is due. */
    Clock::time_point due = Clock::time_point::max();
    if (clicking_)
    {
        due = std::min(due, clickDoneAt_);
    }
    if (pacing_)
    {
        due = std::min(due, pacedAt_);
    }
    double longest = due == Clock::time_point::max()
                         ? 1e20
                         : std::max(0.0, std::chrono::duration<double>(due - Clock::now()).count());
    if (impl_)
    {
        impl_->ServeAndWait(longest);
    }
    else
    {
        Fl::wait(longest); /* draws what is due, then sleeps */
    }
    if (clicking_ && Clock::now() >= clickDoneAt_)
    {
        clicking_ = false;
        if (impl_)
        {
            impl_->Idle(); /* the program is waiting: its state is stable */
        }
    }
    if (pacing_ && Clock::now() >= pacedAt_)
    {
        pacing_ = false;
        PostHeld(); /* the program is waiting: this is its next input */
    }
    if (!begun_)
    {
        /* Only once the first frame is out: no delay at start-up. */
        begun_ = true;
        Fl::flush();
        Begin();
    }
    if (watch_ && watch_->turnedOn)
    {
        watch_.reset();
        if (Start())
        {
            impl_->Idle(); /* the active window and its focus, said */
        }
    }
}

} // namespace fltkfe
