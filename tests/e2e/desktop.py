"""The built program on a real X server, seen and driven from outside the way
a user would: xdotool for the mouse and keyboard, screenshots for the eyes.
The X server, window manager and session bus are started by the caller."""

import os
import re
import subprocess
import time

# Where things are in the window's client area, in pixels at 96 dpi.
START_BUTTON = (580, 180)
EXIT_BUTTON = (580, 264)
TRIAL_BOX = (618, 233)
COIN_STRIP_Y = 48            # through the middle of the ten coins
COIN_STRIP_X = range(11, 651)
BAR_LEFT, BAR_WIDTH = 134, 323   # inner drawing area of every bar box
BAR_ROW_Y = [122 + 16 * k for k in range(11)]
BAR_RED = (255, 96, 96)
GREY = (192, 192, 192)
BACKGROUND_SPOT = (492, 200)     # window background between two frames


def run(*args, check=True):
    return subprocess.run(args, check=check, capture_output=True, text=True).stdout


class Program:
    def __init__(self, binary, extra_env=None):
        env = dict(os.environ, QT_QPA_PLATFORM="xcb")
        env.update(extra_env or {})
        self.process = subprocess.Popen([binary], env=env)
        self.window = self._find_window()

    def _find_window(self):
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            found = run("xdotool", "search", "--onlyvisible", "--name", "^Morvesta$", check=False)
            if found.split():
                window = found.split()[0]
                # Typing goes to the focused window, so make sure it is ours.
                run("xdotool", "windowactivate", "--sync", window, check=False)
                self.window = window
                self._wait_for_first_paint()
                return window
            if self.process.poll() is not None:
                raise AssertionError(f"the program ended early ({self.process.returncode})")
            time.sleep(0.1)
        raise AssertionError("no window called Morvesta appeared")

    def _wait_for_first_paint(self):
        """Until the window's own grey stands where X left it black."""
        deadline = time.monotonic() + 20
        while self.screenshot().at(*BACKGROUND_SPOT) != GREY:
            if self.process.poll() is not None:
                raise AssertionError(f"the program ended early ({self.process.returncode})")
            if time.monotonic() > deadline:
                raise AssertionError("the window was never painted")
            time.sleep(0.05)

    def geometry(self):
        """Left, top, width and height of the client area on the screen."""
        # xwininfo, not xdotool, which counts the frame's offset twice.
        out = run("xwininfo", "-id", self.window)
        value = {k: int(re.search(k + r":\s+(-?\d+)", out)[1])
                 for k in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height")}
        return tuple(value.values())

    def click(self, spot):
        run("xdotool", "mousemove", "--window", self.window, str(spot[0]), str(spot[1]),
            "click", "1")

    def type_into(self, spot, text):
        self.click(spot)
        time.sleep(0.2)  # the focus moves to the box once the click is handled
        run("xdotool", "key", "--clearmodifiers", "End", *["BackSpace"] * 8)
        run("xdotool", "type", "--delay", "20", text)

    def screenshot(self, save_as=None):
        ppm = subprocess.run(["import", "-window", self.window, "-depth", "8", "ppm:-"], check=True,
                             capture_output=True).stdout
        if save_as:
            subprocess.run(["convert", "ppm:-", save_as], input=ppm, check=True)
        return Image(ppm)

    def ended_within(self, seconds):
        try:
            self.process.wait(timeout=seconds)
            return True
        except subprocess.TimeoutExpired:
            return False

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


class Image:
    """A binary PPM, as ImageMagick's import writes it."""

    def __init__(self, ppm):
        header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", ppm)
        assert header, "not a binary PPM"
        self.width, self.height = int(header[1]), int(header[2])
        self.pixels = ppm[header.end():]

    def at(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.pixels[i:i + 3])

    def bar_length(self, k):
        y = BAR_ROW_Y[k]
        return sum(self.at(x, y) == BAR_RED for x in range(BAR_LEFT, BAR_LEFT + BAR_WIDTH))
