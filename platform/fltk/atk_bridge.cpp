/*
 * The accessibility bridge, as the program has it: the watch on the session
 * bus for the desktop's turning accessibility on, and then the bridge's
 * module, loaded and started. What runs then is the module's (atk_module.cpp).
 */

#include "atk_bridge.h"

#include "access/description.h"
#include "atk_module.h"

#include <FL/Fl.H>

#include <dbus/dbus.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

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
 * The bridge's module: next to the program (as it is built), else where it
 * is installed, RANQUIL_ATK_MODULE_DIR from the program's folder (from bin,
 * ../lib/<architecture>/ranquil). Both places start from the program's own
 * file: nothing from the current folder or the environment chooses the code
 * that is loaded. The module stays loaded (GLib's types cannot be unloaded).
 * Null, with why it cannot be loaded, when it cannot.
 */
decltype(&ranquil_atk_start) LoadModule(std::string &why)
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
    for (const std::string &path :
         {folder + RANQUIL_ATK_MODULE, folder + RANQUIL_ATK_MODULE_DIR "/" RANQUIL_ATK_MODULE})
    {
        if (void *module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
        {
            if (void *start = dlsym(module, RANQUIL_ATK_START))
            {
                return reinterpret_cast<decltype(&ranquil_atk_start)>(start);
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

} // namespace

bool SaysNo()
{
    const char *no = std::getenv("NO_AT_BRIDGE");
    return no && std::strcmp(no, "1") == 0;
}

/*
 * Asks the session bus whether the desktop wants accessibility, without
 * waiting for the answer: the accessibility bus's status (IsEnabled, or
 * ScreenReaderEnabled: the bus follows the desktop's toolkit-accessibility
 * setting), asked again when it changes or the accessibility bus comes up,
 * as when a screen reader is started after the program. The answers arrive
 * on one descriptor of the toolkit's wait; nothing runs in between. Nothing
 * is started on the bus's behalf: the questions go only to a bus that runs.
 */
struct AccessBridge::Watch
{
    DBusConnection *bus = nullptr;
    int fd = -1;
    bool turnedOn = false;
    dbus_uint32_t asked[2] = {0, 0}; /* the serials of the two questions */

    ~Watch()
    {
        Stop();
    }
    bool Open();
    void Ask();
    void Stop()
    {
        if (fd >= 0)
        {
            Fl::remove_fd(fd);
            fd = -1;
        }
        if (bus)
        {
            dbus_connection_close(bus);
            dbus_connection_unref(bus);
            bus = nullptr;
        }
    }
    static void Readable(int fd, void *data);
};

bool AccessBridge::Watch::Open()
{
    std::string address = SessionBusAddress();
    if (address.empty())
    {
        return false;
    }
    DBusError error;
    dbus_error_init(&error);
    bus = dbus_connection_open_private(address.c_str(), &error);
    dbus_error_free(&error);
    if (!bus || !dbus_connection_get_unix_fd(bus, &fd))
    {
        fd = -1;
        Stop();
        return false;
    }
    dbus_connection_set_exit_on_disconnect(bus, FALSE);
    /* The bus's greeting first, then the signals to hear; their answers are
     * not waited for. */
    DBusMessage *hello = dbus_message_new_method_call(
        "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "Hello");
    if (!hello)
    {
        Stop();
        return false;
    }
    dbus_connection_send(bus, hello, nullptr);
    dbus_message_unref(hello);
    dbus_bus_add_match(bus,
                       "type='signal',interface='org.freedesktop.DBus.Properties',"
                       "member='PropertiesChanged',path='/org/a11y/bus'",
                       nullptr);
    dbus_bus_add_match(bus,
                       "type='signal',sender='org.freedesktop.DBus',"
                       "member='NameOwnerChanged',arg0='org.a11y.Bus'",
                       nullptr);
    Ask();
    Fl::add_fd(fd, FL_READ, Readable, this);
    Readable(fd, this); /* what came in while the questions went out */
    return true;
}

void AccessBridge::Watch::Ask()
{
    static const char *const properties[2] = {"IsEnabled", "ScreenReaderEnabled"};
    for (int i = 0; i < 2; i++)
    {
        DBusMessage *call = dbus_message_new_method_call("org.a11y.Bus", "/org/a11y/bus",
                                                         "org.freedesktop.DBus.Properties", "Get");
        if (!call)
        {
            continue;
        }
        const char *iface = "org.a11y.Status";
        dbus_message_append_args(call, DBUS_TYPE_STRING, &iface, DBUS_TYPE_STRING, &properties[i],
                                 DBUS_TYPE_INVALID);
        dbus_message_set_auto_start(call, FALSE); /* a bus that is not running stays so */
        dbus_connection_send(bus, call, &asked[i]);
        dbus_message_unref(call);
    }
    dbus_connection_flush(bus);
}

/* A yes in the answer to one of the questions. */
bool SaysYes(DBusMessage *reply)
{
    DBusMessageIter it, value;
    if (dbus_message_get_type(reply) != DBUS_MESSAGE_TYPE_METHOD_RETURN ||
        !dbus_message_iter_init(reply, &it) ||
        dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_VARIANT)
    {
        return false;
    }
    dbus_message_iter_recurse(&it, &value);
    dbus_bool_t flag = FALSE;
    if (dbus_message_iter_get_arg_type(&value) == DBUS_TYPE_BOOLEAN)
    {
        dbus_message_iter_get_basic(&value, &flag);
    }
    return flag;
}

void AccessBridge::Watch::Readable(int fd, void *data)
{
    (void)fd;
    auto *watch = static_cast<Watch *>(data);
    /* Asking again may read answers into the connection's queue while it
     * writes: those are taken in the next round, not left for a wake-up
     * that would not come. */
    for (int round = 0; watch->bus && round < 8; round++)
    {
        dbus_connection_read_write(watch->bus, 0);
        bool again = false;
        while (DBusMessage *message = dbus_connection_pop_message(watch->bus))
        {
            dbus_uint32_t serial = dbus_message_get_reply_serial(message);
            if (serial && (serial == watch->asked[0] || serial == watch->asked[1]))
            {
                watch->turnedOn = watch->turnedOn || SaysYes(message);
            }
            again = again ||
                    dbus_message_is_signal(message, "org.freedesktop.DBus.Properties",
                                           "PropertiesChanged") ||
                    dbus_message_is_signal(message, "org.freedesktop.DBus", "NameOwnerChanged");
            dbus_message_unref(message);
        }
        if (!dbus_connection_get_is_connected(watch->bus))
        {
            watch->Stop(); /* the session bus went: nothing more to hear */
            return;
        }
        if (!again || watch->turnedOn)
        {
            return;
        }
        watch->Ask();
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
    auto start = LoadModule(why);
    if (!start)
    {
        std::fprintf(stderr, "ranquil: accessibility is unavailable: %s\n", why.c_str());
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

void AccessBridge::Idle()
{
    if (impl_)
    {
        impl_->Idle();
    }
}

void AccessBridge::Wait()
{
    if (impl_)
    {
        impl_->ServeAndWait();
    }
    else
    {
        Fl::wait(1e20); /* draws what is due, then sleeps until the desktop sends something */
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
        Start();
    }
}

} // namespace fltkfe
