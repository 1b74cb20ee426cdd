"""What the program tells the window manager of its windows, read as a
window manager reads it: the windows' properties with xprop, and, through a
connection of our own that listens on the root window, its answer to the
window manager's ping and the message that ends the desktop's launch.

Used by the desktop tests and by the package test (the installed program)."""

import ctypes
import ctypes.util
import re
import struct
import subprocess
import time

CLIENT_MESSAGE = 33
SUBSTRUCTURE_NOTIFY = 1 << 19
PROPERTY_CHANGE = 1 << 22
SUBSTRUCTURE_REDIRECT = 1 << 20


def properties(env, window, *names):
    """The named properties of a window, as xprop prints each (its whole line
    and what follows it), by name; a property that is not set is missing."""
    out = subprocess.run(["xprop", "-len", "100000000", "-id", str(window), *names], env=env,
                         capture_output=True, text=True, timeout=30, check=True).stdout
    found = {}
    for name in names:
        match = re.search(r"(?m)^%s(\(\w+\))?(:| =)(.*)$" % re.escape(name), out)
        value = match.group(3).strip() if match else ""
        if match and value not in ("not found.", "no such atom on any window."):
            found[name] = value
    return found


def icon_sides(env, window):
    """The sizes of the window's icons (_NET_WM_ICON), in order."""
    out = subprocess.run(["xprop", "-len", "100000000", "-id", str(window), "_NET_WM_ICON"],
                         env=env, capture_output=True, text=True, timeout=30).stdout
    return [(int(w), int(h)) for w, h in re.findall(r"Icon \((\d+) x (\d+)\)", out)]


class RootWatch:
    """A connection that hears what clients send to the root window, as a
    window manager and a launcher do. Open it before the program starts, to
    hear the launch's end."""

    def __init__(self, display):
        self.x11 = x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XInternAtom.restype = ctypes.c_ulong
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                   ctypes.c_void_p]
        x11.XPending.argtypes = [ctypes.c_void_p]
        x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.display = x11.XOpenDisplay(display.encode())
        if not self.display:
            raise AssertionError("cannot open " + display)
        self.root = x11.XDefaultRootWindow(self.display)
        x11.XSelectInput(self.display, self.root, SUBSTRUCTURE_NOTIFY | PROPERTY_CHANGE)
        x11.XSync(self.display, 0)
        self.messages = []  # (window, type name, format, data bytes) of each ClientMessage

    def atom(self, name):
        return self.x11.XInternAtom(self.display, name.encode(), 0)

    def close(self):
        self.x11.XCloseDisplay(self.display)

    def _read(self):
        event = ctypes.create_string_buffer(192)
        while self.x11.XPending(self.display):
            self.x11.XNextEvent(self.display, event)
            kind, = struct.unpack_from("i", event.raw, 0)
            if kind == CLIENT_MESSAGE:
                window, message_type = struct.unpack_from("LL", event.raw, 32)
                fmt, = struct.unpack_from("i", event.raw, 48)
                self.messages.append((window, message_type, fmt, event.raw[56:96]))

    def wait_for(self, condition, what, timeout=10.0):
        deadline = time.monotonic() + timeout
        while True:
            self._read()
            value = condition()
            if value:
                return value
            if time.monotonic() > deadline:
                raise AssertionError("timed out waiting for " + what)
            time.sleep(0.05)

    def ping(self, window, timeout=10.0):
        """Sends the window manager's ping to a window; True once its answer
        comes back to the root window."""
        protocols, ping = self.atom("WM_PROTOCOLS"), self.atom("_NET_WM_PING")
        stamp = int(time.monotonic() * 1000) & 0xFFFFFFFF
        event = ctypes.create_string_buffer(192)
        struct.pack_into("i", event, 0, CLIENT_MESSAGE)
        struct.pack_into("LL", event, 32, window, protocols)
        struct.pack_into("i", event, 48, 32)
        struct.pack_into("lllll", event, 56, ping, stamp, window, 0, 0)
        self.x11.XSendEvent(self.display, window, 0, 0, event)
        self.x11.XSync(self.display, 0)

        def answered():
            for w, kind, fmt, data in self.messages:
                values = struct.unpack("lllll", data)
                if (w == self.root and kind == protocols and fmt == 32 and values[0] == ping
                        and values[1] == stamp and values[2] == window):
                    return True
            return False
        return self.wait_for(answered, "the answer to the ping", timeout)

    def launch_messages(self):
        """The launch messages sent so far, each put together from its pieces."""
        self._read()
        begin, more = self.atom("_NET_STARTUP_INFO_BEGIN"), self.atom("_NET_STARTUP_INFO")
        texts, pending = [], {}
        for window, kind, fmt, data in self.messages:
            if fmt != 8 or kind not in (begin, more):
                continue
            if kind == begin:
                pending[window] = b""
            if window not in pending:
                continue
            pending[window] += data[:20]
            if b"\0" in pending[window]:
                texts.append(pending.pop(window).split(b"\0")[0].decode())
        return texts
