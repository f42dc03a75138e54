"""The built program on a Wayland compositor, natively through Qt's Wayland
platform (qt6-wayland) and with no X display at all: it appears at its fixed
size under the app id of its desktop entry, a run of five trials finishes,
and 終了 ends it with exit status 0. Wayland lets no program drive another's
window, so this reads and presses the window's controls through AT-SPI, as a
screen reader would.
Usage: wayland_e2e.py BINARY APP_ID, inside a session bus and with-weston.sh."""

import os
import subprocess
import sys
import tempfile
import time

import pyatspi

from atspi_e2e import by_description, find_application, text_of, walk

TRIALS = 5


def button(app, name):
    for node in walk(app):
        if node.getRole() == pyatspi.ROLE_PUSH_BUTTON and node.name == name:
            return node
    raise AssertionError(f"no button called {name}")


def press(node):
    action = node.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    action.doAction(names.index("Press") if "Press" in names else 0)


def window_size(app):
    """The width and height of the program's window, None before it shows."""
    for i in range(app.childCount):
        window = app.getChildAtIndex(i)
        if window is not None and window.name == "Morvesta":
            extents = window.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
            return extents.width, extents.height
    return None


def main():
    binary, app_id = sys.argv[1], sys.argv[2]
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

    try:
        # The window first, then the screen-reader bus, as on X11: a program
        # that looks for the bus while the bus is still being started may
        # miss it.
        deadline = time.monotonic() + 20
        while "xdg_toplevel" not in requests():
            assert time.monotonic() < deadline, "no window appeared"
            assert process.poll() is None, f"the program ended ({process.returncode})"
            time.sleep(0.1)
        app = find_application("Morvesta")
        deadline = time.monotonic() + 10
        while window_size(app) != (664, 312):
            assert time.monotonic() < deadline, f"the window is {window_size(app)}"
            time.sleep(0.1)

        controls = by_description(app)
        trial_box = controls["試行回数"]
        trial_box.queryEditableText().setTextContents(str(TRIALS))
        assert text_of(trial_box) == str(TRIALS), text_of(trial_box)
        press(button(app, "スタート"))
        deadline = time.monotonic() + 30
        while text_of(trial_box) != f" {TRIALS}":
            assert time.monotonic() < deadline, f"the run did not end: {text_of(trial_box)!r}"
            assert process.poll() is None, f"the program ended ({process.returncode})"
            time.sleep(0.2)
        # The last trial's row is counted after its number is shown.
        deadline = time.monotonic() + 10
        while True:
            counts = [by_description(app)[f"表が{k}枚の回数"].name for k in range(11)]
            if sum(int(c) for c in counts) == TRIALS:
                break
            assert time.monotonic() < deadline, counts
            time.sleep(0.1)
        assert window_size(app) == (664, 312), window_size(app)

        assert f'set_app_id("{app_id}")' in requests(), "the window has no app id of its entry"

        press(button(app, "終了"))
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
