"""End-to-end checks of the built program under Xvfb and openbox.
Usage: window_e2e.py BINARY CASE APP_ID, with DISPLAY set to a private server."""

import re
import sys
import time

import desktop
from desktop import Program, wait_until


def bars_total(image):
    return sum(image.bar_length(k) for k in range(11))


def appears(program):
    x, y, width, height = program.geometry()
    assert (width, height) == (664, 312), (width, height)
    assert (x, y) == (74, 93), (x, y)
    assert desktop.run("xdotool", "getwindowname", program.window).strip() == "Morvesta"
    # The class the desktop entry's StartupWMClass names, by which an X11
    # desktop matches the window to its entry.
    wm_class = desktop.run("xprop", "-id", program.window, "WM_CLASS")
    assert wm_class.strip() == 'WM_CLASS(STRING) = "morvesta", "Morvesta"', wm_class
    # The desktop entry itself, named as GNOME and KDE read it.
    for name in ("_GTK_APPLICATION_ID", "_KDE_NET_WM_DESKTOP_FILE"):
        named = desktop.run("xprop", "-id", program.window, name)
        assert named.strip() == f'{name}(UTF8_STRING) = "{APP_ID}"', named
    hints = desktop.run("xprop", "-id", program.window, "WM_NORMAL_HINTS")
    assert "minimum size: 664 by 312" in hints and "maximum size: 664 by 312" in hints, hints
    actions = desktop.run("xprop", "-id", program.window, "_NET_WM_ALLOWED_ACTIONS")
    assert "_NET_WM_ACTION_RESIZE" not in actions and "MAXIMIZE" not in actions, actions
    desktop.run("xdotool", "windowsize", program.window, "900", "500")
    time.sleep(0.3)
    assert program.geometry()[2:] == (664, 312), program.geometry()
    image = program.screenshot()
    assert all(image.at(x, desktop.COIN_STRIP_Y) == (1, 1, 1) for x in desktop.COIN_STRIP_X)
    assert bars_total(image) == 0


def on_a_small_screen_at_scale_2(program):
    """A 1400 × 900 screen at a scale of 2 (QT_SCALE_FACTOR=2 from the test):
    at the layout's 74, 93 the window would reach 1476 pixels across."""
    root = desktop.run("xwininfo", "-root")
    screen = tuple(int(re.search(k + r":\s+(\d+)", root)[1]) for k in ("Width", "Height"))
    assert screen == (1400, 900), screen
    x, y, width, height = program.geometry()
    assert (width, height) == (1328, 624), (width, height)
    # Moved left just enough for the right edge to meet the screen's; the
    # top stays at the layout's 93.
    assert (x, y) == (72, 186), (x, y)
    # Frame1's buttons are in reach: 終了, at twice its place at scale 1.
    program.click((desktop.EXIT_BUTTON[0] * 2, desktop.EXIT_BUTTON[1] * 2))
    assert program.ended_within(2.0), "終了 was not in reach"
    assert program.process.returncode == 0


def five_trials(program):
    program.type_into(desktop.TRIAL_BOX, "5")
    program.click(desktop.START_BUTTON)
    # After the fifth trial the bars, each planned trial's share, fill one
    # bar's width between them: up to one pixel more per row, edges included.
    wait_until(lambda: bars_total(program.screenshot()) >= desktop.BAR_WIDTH, 20, "five trials")
    time.sleep(1.0)
    image = program.screenshot(save_as="five-trials.png")  # left beside the test for a look
    total = bars_total(image)
    assert desktop.BAR_WIDTH <= total <= desktop.BAR_WIDTH + 11, total
    rows = [k for k in range(11) if image.bar_length(k) > 0]
    assert 1 <= len(rows) <= 5, rows
    faces = [image.at(x, desktop.COIN_STRIP_Y) for x in desktop.COIN_STRIP_X]
    assert any(pixel != (1, 1, 1) for pixel in faces)
    assert program.process.poll() is None


def start_long_run(program):
    program.type_into(desktop.TRIAL_BOX, "1000")
    program.click(desktop.START_BUTTON)
    wait_until(lambda: bars_total(program.screenshot()) > 0, 10, "the run to begin")


def exit_during_run(program):
    start_long_run(program)
    program.click(desktop.EXIT_BUTTON)
    assert program.ended_within(1.0), "終了 did not end the run"
    assert program.process.returncode == 0


def close_during_run(program):
    start_long_run(program)
    desktop.run("xdotool", "windowactivate", "--sync", program.window)
    desktop.run("xdotool", "key", "alt+F4")  # openbox asks the window to close
    assert program.ended_within(1.0), "the close request did not end the run"


def repaints_when_covered(program):
    start_long_run(program)
    x, y, width, height = program.geometry()
    cover = desktop.subprocess.Popen(
        ["xmessage", "-geometry", f"{width + 40}x{height + 40}+{x - 20}+{y - 40}", "cover"])
    # Until the cover is on screen over the window, and then gone again.
    desktop.run("xdotool", "search", "--sync", "--onlyvisible", "--classname", "xmessage")
    cover.kill()
    cover.wait()

    def repainted():
        image = program.screenshot()
        return (image.at(*desktop.BACKGROUND_SPOT) == desktop.GREY and
                any(image.at(x, desktop.COIN_STRIP_Y) != (1, 1, 1) for x in desktop.COIN_STRIP_X))

    wait_until(repainted, 10, "the uncovered window to be painted again")
    assert program.process.poll() is None, "the run stopped"


CASES = {f.__name__: f for f in (appears, on_a_small_screen_at_scale_2, five_trials,
                                 exit_during_run, close_during_run, repaints_when_covered)}


APP_ID = None


def main():
    global APP_ID
    binary, case, APP_ID = sys.argv[1:4]
    program = Program(binary)
    try:
        CASES[case](program)
    except Exception:
        if program.process.poll() is None:
            program.screenshot(save_as=f"{case}-failed.png")  # for a look afterwards
        raise
    finally:
        program.stop()
    print(f"{case}: ok")


if __name__ == "__main__":
    main()
