/*
 * The accessibility watch's module (a11y_watch.h): asks the session bus
 * whether the desktop wants accessibility, without waiting for the answer:
 * the accessibility bus's status (IsEnabled, or ScreenReaderEnabled: the bus
 * follows the desktop's toolkit-accessibility setting), asked again when it
 * changes or the accessibility bus comes up, as when a screen reader is
 * started after the program. The answers arrive on one descriptor, which the
 * program waits for; nothing runs in between. Nothing is started on the
 * bus's behalf: the questions go only to a bus that runs.
 */

#include "a11y_watch.h"

#include <dbus/dbus.h>

#include <cstdlib>

namespace
{

struct Watch
{
    ranquil_a11y_watch watch; /* first: what the program has */
    DBusConnection *bus;
    bool turnedOn;
    dbus_uint32_t asked[2]; /* the serials of the two questions */
};

void Disconnect(Watch *w)
{
    if (w->bus)
    {
        dbus_connection_close(w->bus);
        dbus_connection_unref(w->bus);
        w->bus = nullptr;
    }
}

void Close(ranquil_a11y_watch *watch)
{
    Watch *w = reinterpret_cast<Watch *>(watch);
    Disconnect(w);
    std::free(w);
}

void Ask(Watch *w)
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
        dbus_connection_send(w->bus, call, &w->asked[i]);
        dbus_message_unref(call);
    }
    dbus_connection_flush(w->bus);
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

ranquil_a11y_heard Read(ranquil_a11y_watch *watch)
{
    Watch *w = reinterpret_cast<Watch *>(watch);
    /* Asking again may read answers into the connection's queue while it
     * writes: those are taken in the next round, not left for a wake-up
     * that would not come. */
    for (int round = 0; w->bus && !w->turnedOn && round < 8; round++)
    {
        dbus_connection_read_write(w->bus, 0);
        bool again = false;
        while (DBusMessage *message = dbus_connection_pop_message(w->bus))
        {
            dbus_uint32_t serial = dbus_message_get_reply_serial(message);
            if (serial && (serial == w->asked[0] || serial == w->asked[1]))
            {
                w->turnedOn = w->turnedOn || SaysYes(message);
            }
            again = again ||
                    dbus_message_is_signal(message, "org.freedesktop.DBus.Properties",
                                           "PropertiesChanged") ||
                    dbus_message_is_signal(message, "org.freedesktop.DBus", "NameOwnerChanged");
            dbus_message_unref(message);
        }
        if (!dbus_connection_get_is_connected(w->bus))
        {
            Disconnect(w);
            break;
        }
        if (!again || w->turnedOn)
        {
            break;
        }
        Ask(w);
    }
    return w->turnedOn ? RANQUIL_A11Y_TURNED_ON
           : w->bus    ? RANQUIL_A11Y_NOTHING
                       : RANQUIL_A11Y_BUS_GONE;
}

bool Open(Watch *w, const char *address)
{
    DBusError error;
    dbus_error_init(&error);
    w->bus = dbus_connection_open_private(address, &error);
    dbus_error_free(&error);
    if (!w->bus || !dbus_connection_get_unix_fd(w->bus, &w->watch.fd))
    {
        return false;
    }
    dbus_connection_set_exit_on_disconnect(w->bus, FALSE);
    /* The bus's greeting first, then the signals to hear; their answers are
     * not waited for. */
    DBusMessage *hello = dbus_message_new_method_call(
        "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "Hello");
    if (!hello)
    {
        return false;
    }
    dbus_connection_send(w->bus, hello, nullptr);
    dbus_message_unref(hello);
    dbus_bus_add_match(w->bus,
                       "type='signal',interface='org.freedesktop.DBus.Properties',"
                       "member='PropertiesChanged',path='/org/a11y/bus'",
                       nullptr);
    dbus_bus_add_match(w->bus,
                       "type='signal',sender='org.freedesktop.DBus',"
                       "member='NameOwnerChanged',arg0='org.a11y.Bus'",
                       nullptr);
    Ask(w);
    return true;
}

} // namespace

extern "C" __attribute__((visibility("default"))) ranquil_a11y_watch *ranquil_a11y_watch_open(
    const char *address)
{
    Watch *w = static_cast<Watch *>(std::calloc(1, sizeof(Watch)));
    if (!w)
    {
        return nullptr;
    }
    w->watch.fd = -1;
    w->watch.read = Read;
    w->watch.close = Close;
    if (!Open(w, address))
    {
        Close(&w->watch);
        return nullptr;
    }
    return &w->watch;
}
