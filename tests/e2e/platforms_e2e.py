"""The built program on the Qt platforms that Debian 12's Qt ships: on each
that needs no screen of its own it starts, draws its whole window and runs
until SIGTERM, which ends it with status 0; where a platform cannot start
or cannot show the window, Qt's own message says why and the status is 1,
and where Qt found no display, the program's own last line says what to do.
Usage: platforms_e2e.py BINARY CASE, inside the display CASE wants:
with-xvfb.sh for xcb and offscreen_beside_x11, with-wayland.sh for wayland."""

import os
import subprocess
import sys
import tempfile
from dataclasses import dataclass

from desktop import wait_until

# Long enough for a busy machine under the sanitizers; a window that never
# shows, or a signal that never ends the program, takes forever.
SHOW_WITHIN = 60
END_WITHIN = 20

# Qt's log line for the first paint of the whole window at its size: on
# every platform the frame the window shows first is drawn so, whether a
# screen, a VNC client or nobody looks at it.
LOG_PAINTS = {"QT_LOGGING_RULES": "qt.widgets.painting=true"}
WHOLE_WINDOW_DRAWN = "Drawing QRegion(0,0 664x312) of "

NO_PLATFORM = ("This application failed to start because no Qt platform plugin could be "
               "initialized.")
# After Qt's lines, where the platform found no display to connect to: not
# the reinstall that Qt suggests, but a display.
NO_DISPLAY = ("morvesta: no display to open the window on; start Morvesta from a desktop "
              "session, or set DISPLAY (X11) or WAYLAND_DISPLAY (Wayland) to a display that is "
              "running")


@dataclass
class Case:
    platform: str = ""        # QT_QPA_PLATFORM, unset when empty
    args: tuple = ()
    env: tuple = ()           # (name, value) pairs; a value of None unsets it
    says: tuple = ()          # Qt's lines on a platform that cannot start
    no_display: bool = False  # and then the program's NO_DISPLAY line, last


NO_DISPLAYS = (("DISPLAY", None), ("WAYLAND_DISPLAY", None))

CASES = {
    "offscreen": Case("offscreen", env=NO_DISPLAYS),
    # Qt's offscreen platform, built with GLX, answers for X11 too: with an
    # X server at hand as well as without.
    "offscreen_beside_x11": Case("offscreen", env=(("WAYLAND_DISPLAY", None),)),
    "offscreen_by_argument": Case(args=("-platform", "offscreen"), env=NO_DISPLAYS),
    "minimal": Case("minimal", env=NO_DISPLAYS),
    # On a port of its own choosing, so that tests side by side do not meet.
    "vnc": Case("vnc:port=0", env=NO_DISPLAYS),
    "xcb": Case("xcb", env=(("WAYLAND_DISPLAY", None),)),
    "wayland": Case("wayland", env=(("DISPLAY", None),)),
    "xcb_without_display": Case(
        "xcb", env=NO_DISPLAYS,
        says=("qt.qpa.xcb: could not connect to display", NO_PLATFORM), no_display=True),
    # A display named that is gone, as after the X session of an ssh -X
    # login ended; and Qt's default platform, as the menu starts it.
    "xcb_with_display_gone": Case(
        "xcb", env=(("DISPLAY", ":4242"), ("WAYLAND_DISPLAY", None)),
        says=("qt.qpa.xcb: could not connect to display :4242", NO_PLATFORM), no_display=True),
    "default_without_display": Case(
        env=NO_DISPLAYS + (("XDG_SESSION_TYPE", None),),
        says=("could not connect to display", NO_PLATFORM), no_display=True),
    "wayland_without_compositor": Case(
        "wayland", env=(("DISPLAY", None), ("WAYLAND_DISPLAY", "morvesta-nobody-here")),
        says=("Failed to create wl_display", NO_PLATFORM), no_display=True),
    # A setting mistyped is not a missing display.
    "mistyped_platform": Case(
        "xbc", env=NO_DISPLAYS,
        says=('Could not find the Qt platform plugin "xbc"', NO_PLATFORM)),
    # Qt starts these, and fails only once the window is to be made.
    "linuxfb_without_framebuffer": Case(
        "linuxfb:fb=/dev/morvesta-no-framebuffer", env=NO_DISPLAYS,
        says=("Failed to open framebuffer /dev/morvesta-no-framebuffer",
              "Cannot create window: no screens available")),
    "vkkhrdisplay": Case(
        "vkkhrdisplay", env=NO_DISPLAYS,
        says=("vkkhrdisplay platform plugin only supports QWindow with surfaceType == "
              "VulkanSurface",)),
}


def main():
    binary, name = sys.argv[1:3]
    case = CASES[name]
    env = dict(os.environ, **LOG_PAINTS)
    env.pop("QT_QPA_PLATFORM", None)
    if case.platform:
        env["QT_QPA_PLATFORM"] = case.platform
    for key, value in case.env:
        if value is None:
            env.pop(key, None)
        else:
            env[key] = value

    with tempfile.NamedTemporaryFile(mode="w", prefix="morvesta-platform-") as log:
        process = subprocess.Popen([binary, *case.args], env=env, stderr=log)

        def said():
            # Read through a file of its own: a seek on the program's would
            # move where the program writes next.
            with open(log.name, encoding="utf-8", errors="replace") as logged:
                return logged.read()

        try:
            if case.says:
                wait_until(lambda: process.poll() is not None, SHOW_WITHIN,
                           "the program to end")
                for line in case.says:
                    assert line in said(), f"Qt did not say {line!r}:\n{said()}"
                if case.no_display:
                    assert said().rstrip("\n").endswith("\n" + NO_DISPLAY), \
                        f"the last line is not the program's own:\n{said()}"
                else:
                    assert "morvesta: no display" not in said(), said()
                assert process.returncode == 1, \
                    f"it ended with {process.returncode}:\n{said()[-3000:]}"
            else:
                wait_until(lambda: WHOLE_WINDOW_DRAWN in said() or process.poll() is not None,
                           SHOW_WITHIN, "the window to be drawn")
                assert process.poll() is None, \
                    f"the program ended ({process.returncode}):\n{said()[-3000:]}"
                process.terminate()
                wait_until(lambda: process.poll() is not None, END_WITHIN,
                           "SIGTERM to end the program")
                assert process.returncode == 0, \
                    f"SIGTERM ended it with {process.returncode}:\n{said()[-3000:]}"
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()
    print(f"{name}: ok")


if __name__ == "__main__":
    main()
