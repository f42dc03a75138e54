"""Types and points on a headless mutter through its remote desktop interface
on the session bus, the way GNOME's own remote desktop does, and reads where
the pointer is from what the program under test logs of its Wayland events
(WAYLAND_DEBUG=client): mutter hands a program only what lies over its own
windows, and nothing else tells a Wayland program's place on the screen."""

import re

from gi.repository import Gio, GLib

from desktop import wait_until

SERVICE = "org.gnome.Mutter.RemoteDesktop"
SESSION = SERVICE + ".Session"

# Key symbols and the evdev code of the left mouse button.
SHIFT_L, SUPER_L, ALT_L = 0xFFE1, 0xFFEB, 0xFFE9
UP, F10 = 0xFF52, 0xFFC7
LEFT_BUTTON = 0x110

# The program's keyboard and pointer events, each from its own line.
KEY_EVENT = re.compile(r"wl_keyboard@\d+\.(?:key|modifiers)\(")
POINTER_EVENT = re.compile(
    r"wl_pointer@\d+\.(?:enter\(\d+, wl_surface@\d+, ([-\d.]+), ([-\d.]+)\)"
    r"|motion\(\d+, ([-\d.]+), ([-\d.]+)\)|(leave)\()")


class RemoteDesktop:
    """One remote desktop session; `events` returns the program's log so far."""

    def __init__(self, events):
        self.events = events
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION)
        wait_until(self._service_is_up, 20, "mutter's remote desktop interface")
        self.session = self._call("/org/gnome/Mutter/RemoteDesktop", SERVICE, "CreateSession",
                                  None, GLib.VariantType("(o)")).unpack()[0]
        self._call(self.session, SESSION, "Start")
        # A headless mutter has no keyboard or pointer until the session's
        # first events make them; the program binds them as they come.
        self.keys(SHIFT_L)
        self._move(-10000, -10000)
        wait_until(lambda: "get_keyboard" in events() and "get_pointer" in events(), 20,
                   "the program to take the keyboard and the pointer")
        self.fence()

    def _service_is_up(self):
        owner = self.bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                   "org.freedesktop.DBus", "NameHasOwner",
                                   GLib.Variant("(s)", (SERVICE,)), GLib.VariantType("(b)"),
                                   Gio.DBusCallFlags.NONE, 5000, None)
        return owner.unpack()[0]

    def _call(self, path, interface, method, args=None, reply=None):
        return self.bus.call_sync(SERVICE, path, interface, method, args, reply,
                                  Gio.DBusCallFlags.NONE, 10000, None)

    def _key(self, symbol, down):
        self._call(self.session, SESSION, "NotifyKeyboardKeysym",
                   GLib.Variant("(ub)", (symbol, down)))

    def _move(self, dx, dy):
        self._call(self.session, SESSION, "NotifyPointerMotionRelative",
                   GLib.Variant("(dd)", (float(dx), float(dy))))

    def move(self, dx, dy):
        """Moves the pointer by dx, dy pixels, as they are: the remote
        desktop's pointer has no acceleration, and stops at the screen's edge."""
        self._move(dx, dy)
        self.fence()

    def keys(self, *symbols):
        """Presses the keys together, as a chord, and lets them go."""
        for symbol in symbols:
            self._key(symbol, True)
        for symbol in reversed(symbols):
            self._key(symbol, False)

    def fence(self):
        """Returns once mutter has handled every event sent before: mutter
        handles them in turn, and the program sees a Shift sent last."""
        seen = len(KEY_EVENT.findall(self.events()))
        self.keys(SHIFT_L)
        # Often: every event sent waits on one of these.
        wait_until(lambda: len(KEY_EVENT.findall(self.events())) >= seen + 2, 20,
                   "the program to see a key sent after the others", every=0.02)

    def pointer(self):
        """Where the pointer is on the program's window, None when off it."""
        found = POINTER_EVENT.findall(self.events())
        if not found or found[-1][4]:
            return None
        x, y = (found[-1][0], found[-1][1]) if found[-1][0] else (found[-1][2], found[-1][3])
        return float(x), float(y)

    def find_window(self):
        """Where the program's window, its title bar included, lies on the
        screen: its top-left corner. The pointer goes from the screen's corner
        down the diagonal, which crosses any window big enough to hold this
        one wherever it lies, and stops once it is over the window."""
        self.move(-10000, -10000)
        for step in range(101):
            if self.pointer() is not None:
                x, y = self.pointer()
                return 16 * step - x, 12 * step - y
            self.move(16, 12)
        raise AssertionError("the pointer crossed no window")

    def settled_place(self):
        """Where the window lies once it stays there: while mutter still
        zooms a new window in, the pointer meets it scaled, at fractions of
        a pixel, and somewhere else each time."""
        last = None

        def settled():
            nonlocal last
            before, last = last, self.find_window()
            return last == before and all(v == int(v) for v in last)

        wait_until(settled, 20, "the window to settle")
        return last

    def point_at(self, x, y):
        """Puts the pointer at x, y on the program's window."""
        self.find_window()
        here = self.pointer()
        self.move(x - here[0], y - here[1])
        assert self.pointer() == (x, y), self.pointer()

    def click(self):
        for down in (True, False):
            self._call(self.session, SESSION, "NotifyPointerButton",
                       GLib.Variant("(ib)", (LEFT_BUTTON, down)))
        self.fence()

    def stop(self):
        self._call(self.session, SESSION, "Stop")
