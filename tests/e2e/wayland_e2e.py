"""The built program on a Wayland compositor, natively through Qt's Wayland
platform (qt6-wayland) and with no X display at all: it appears at its fixed
size under the app id of its desktop entry, a run of five trials finishes,
and 終了 ends it with exit status 0. Wayland lets no program drive another's
window, so this reads and presses the window's controls through AT-SPI, as a
screen reader would. With --gnome, on mutter, the window is also asked to
grow, by GNOME's keys and by the maximize button of the title bar Qt draws
there, and stays as it is; and after the run, Ctrl+C, typed through
mutter's remote desktop, puts the tally on the Wayland clipboard, read back
with wl-paste as text and as HTML. weston's headless backend has no seat,
so nothing can be typed or copied there.
Usage: wayland_e2e.py BINARY APP_ID [--gnome], inside a session bus and
with-wayland.sh."""

import math
import os
import re
import subprocess
import sys
import tempfile

import pyatspi

from desktop import Window, by_description, find_application, press, text_of, wait_until

TRIALS = 5


def window_size(app):
    """The width and height of the program's window, None before it shows."""
    for i in range(app.childCount):
        window = app.getChildAtIndex(i)
        if window is not None and window.name == "Morvesta":
            extents = window.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
            return extents.width, extents.height
    return None


def configures(events):
    """The sizes the compositor gave the window, in turn."""
    return [tuple(map(int, size))
            for size in re.findall(r"xdg_toplevel@\d+\.configure\((\d+), (\d+), ", events)]


def stays_as_it_is(app, events):
    """GNOME's keys to maximize, and the maximize button of the title bar
    that Qt draws itself where the desktop draws none, leave the window at
    its size and place."""
    from remote_desktop import ALT_L, F10, SUPER_L, UP, RemoteDesktop

    desk = RemoteDesktop(events)
    before = len(events())
    desk.keys(SUPER_L, UP)   # maximize
    desk.keys(ALT_L, F10)    # maximize or restore
    desk.fence()
    asked = events()[before:]
    assert "set_maximized" not in asked, "the keys maximized the window"
    assert all(size in ((0, 0), (664, 312)) for size in configures(asked)), configures(asked)
    assert window_size(app) == (664, 312), window_size(app)

    # Qt 6.4 draws a title bar 30 pixels high above a frame of 3, with a
    # maximize button whatever the window's settings; the button's middle
    # lies 40 pixels left of the frame's right edge.
    spot = (3 + 664 + 3 - 40, 15)
    place = desk.settled_place()
    desk.point_at(*spot)
    before = len(events())
    desk.click()
    # The button asks mutter to maximize, mutter does, and the window goes
    # back at once; mutter then gives it its own size again.
    wait_until(lambda: re.search(r"set_maximized\(\).*unset_maximized\(\)", events()[before:],
                                 re.S), 20, "the window to go back from maximized")

    def since_restored():
        return configures(events()[before:].rsplit("unset_maximized()", 1)[1])

    wait_until(since_restored, 20, "mutter to size the window again")
    assert since_restored()[-1] == (664, 312), since_restored()
    wait_until(lambda: window_size(app) == (664, 312), 10, f"the size, {window_size(app)}")
    # In the same place, once mutter has the frame that answers its last
    # configure: until then it keeps the window where it put it to maximize.
    wait_until(lambda: desk.find_window() == place, 20, f"the window back at {place}")
    desk.stop()


def copies_the_tally(app, events, counts):
    """Ctrl+C with the focus on スタート, where it is from the start: the
    tally, with the theory's shares for the run's 10 coins, on the
    clipboard in both formats, 12 × 4 cells."""
    from remote_desktop import RemoteDesktop
    control_l, c = 0xFFE3, 0x63
    shares = [math.comb(10, k) / 1024 for k in range(11)]
    controls = by_description(app)
    shown = [controls[f"おもてが {k}まいの わりあい"].name.strip() for k in range(11)]
    rows = [["表の枚数", "回数", "確率", "理論確率"]] + [
        [str(k), str(n), shown[k], f"{shares[k]:.4f}"] for k, n in enumerate(counts)]
    desk = RemoteDesktop(events)
    desk.keys(control_l, c)
    desk.fence()

    def pasted(kind):
        return subprocess.run(["wl-paste", "--no-newline", "--type", kind], capture_output=True,
                              text=True, timeout=10).stdout
    wait_until(lambda: "理論確率" in pasted("text/plain;charset=utf-8"), 10, "the copied tally")
    text = [line.split("\t") for line in pasted("text/plain;charset=utf-8").splitlines()]
    assert text == rows, f"the clipboard's text is {text}, not {rows}"
    html = pasted("text/html")
    cells = [re.findall(r"<t[hd]>(.*?)</t[hd]>", row) for row in re.findall(r"<tr>(.*?)</tr>", html)]
    assert cells == rows, f"the clipboard's table is {cells}"
    desk.stop()
    print("wayland: the tally copied and read back with wl-paste")


def main():
    binary, app_id = sys.argv[1], sys.argv[2]
    gnome = "--gnome" in sys.argv[3:]
    assert "DISPLAY" not in os.environ and os.environ.get("WAYLAND_DISPLAY"), \
        "needs a Wayland compositor and no X display"
    # The client's Wayland requests, logged, tell the app id it gives its window.
    log = tempfile.NamedTemporaryFile(mode="w", prefix="morvesta-wayland-")
    env = dict(os.environ, QT_QPA_PLATFORM="wayland", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
               WAYLAND_DEBUG="client")
    process = subprocess.Popen([binary], env=env, stderr=log)

    def requests():
        with open(log.name, encoding="utf-8", errors="replace") as logged:
            return logged.read()

    def still_running():
        assert process.poll() is None, f"the program ended ({process.returncode})"

    try:
        # The window first, then the screen-reader bus, as on X11: a program
        # that looks for the bus while the bus is still being started may
        # miss it.
        wait_until(lambda: "xdg_toplevel" in requests() or still_running(), 20, "a window")
        app = find_application("Morvesta")
        wait_until(lambda: window_size(app) == (664, 312), 10,
                   lambda: f"the window at 664 × 312, not {window_size(app)}")

        if gnome:
            stays_as_it_is(app, requests)

        window = Window(app)
        trial_box = window.trials
        trial_box.queryEditableText().setTextContents(str(TRIALS))
        assert text_of(trial_box) == str(TRIALS), text_of(trial_box)
        press(window.start)
        wait_until(lambda: text_of(trial_box) == f" {TRIALS}" or still_running(), 30,
                   lambda: f"the run to end: {text_of(trial_box)!r}", every=0.2)

        # The last trial's row is counted after its number is shown.
        def counts_now():
            return [by_description(app)[f"おもてが {k}まいの かいすう"].name for k in range(11)]

        def counted():
            counts = counts_now()
            return counts if sum(int(c) for c in counts) == TRIALS else None

        counts = wait_until(counted, 10, lambda: f"the counts to sum to {TRIALS}: {counts_now()}")
        assert window_size(app) == (664, 312), window_size(app)

        assert f'set_app_id("{app_id}")' in requests(), "the window has no app id of its entry"

        if gnome:
            copies_the_tally(app, requests, [int(c) for c in counts])

        press(window.exit)
        try:
            process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            raise AssertionError("終了 did not end the program") from None
        assert process.returncode == 0, process.returncode
        print(f"wayland: ok, counts {[int(c) for c in counts]}")
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
        sys.stderr.write("".join(line + "\n" for line in requests().splitlines()
                                 if not line.startswith("[")))
        log.close()


if __name__ == "__main__":
    main()
