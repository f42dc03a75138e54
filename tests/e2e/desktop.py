"""The built program on a desktop, seen and driven from outside the way a
user or a screen reader would: on X, xdotool for the mouse and keyboard and
screenshots for the eyes; on X or Wayland, its controls through AT-SPI;
and Orca, the test's own, heard through its debug log. The X server, window
manager, session bus and sound servers are started by the caller.

Every wait in the tests is wait_until: it ends as soon as its condition
holds, and its deadline only bounds a failure."""

import contextlib
import datetime
import os
import re
import subprocess
import sys
import time

import pyatspi

import japanese_voice

HERE = os.path.dirname(os.path.abspath(__file__))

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

# Orca takes its time over every event on a busy machine.
SPEECH_SECONDS = 90
FOCUS_SECONDS = 30
# As much of a failed step's log as is printed; the rest is in Orca's log.
TAIL_LINES = 400


def wait_until(condition, seconds, what, every=0.05):
    """Asks `condition` until it gives something true, and returns that.
    Once `seconds` have gone by without, fails, saying what did not come:
    `what`, a text, or a function that words it then. A condition that
    sees the wait is hopeless fails at once, by raising."""
    deadline = time.monotonic() + seconds
    while not (value := condition()):
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out after {seconds} s waiting for "
                                 f"{what() if callable(what) else what}")
        time.sleep(every)
    return value


def run(*args, check=True):
    return subprocess.run(args, check=check, capture_output=True, text=True).stdout


def end(process):
    """Ends a process the test started: asks it first, then makes it."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def key(name):
    """Types a key on X, to whichever window has the focus."""
    run("xdotool", "key", "--clearmodifiers", name)


class Program:
    def __init__(self, binary, extra_env=None):
        env = dict(os.environ, QT_QPA_PLATFORM="xcb")
        env.update(extra_env or {})
        self.process = subprocess.Popen([binary], env=env)
        self.window = self._find_window()

    def _still_running(self):
        if self.process.poll() is not None:
            raise AssertionError(f"the program ended early ({self.process.returncode})")

    def _find_window(self):
        def found():
            windows = run("xdotool", "search", "--onlyvisible", "--name", "^Morvesta$",
                          check=False).split()
            if not windows:
                self._still_running()
            return windows[0] if windows else None

        window = wait_until(found, 20, "a window called Morvesta")
        # Typing goes to the focused window, so make sure it is ours.
        run("xdotool", "windowactivate", "--sync", window, check=False)
        self.window = window
        self._wait_for_first_paint()
        return window

    def _wait_for_first_paint(self):
        """Until the window's own grey stands where X left it black."""
        def painted():
            if self.screenshot().at(*BACKGROUND_SPOT) == GREY:
                return True
            self._still_running()
            return False

        wait_until(painted, 20, "the window to be painted")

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


# Through AT-SPI.

def find_application(name, seconds=20):
    def found():
        desktop_root = pyatspi.Registry.getDesktop(0)
        # The list of programs is cached; one that registers after the
        # first look would never be in it.
        desktop_root.clearCache()
        for i in range(desktop_root.childCount):
            app = desktop_root.getChildAtIndex(i)
            if app is not None and app.name == name:
                return app
        return None

    return wait_until(found, seconds, f"an accessible application called {name}", every=0.2)


def walk(node):
    yield node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child)


# How a bar's description goes on, after what the bar is.
TALLY_HINT = " スペースキーで ぶんぷを おとで きけます"


def by_description(app):
    # By what a control is; a bar's description goes on to say how to
    # hear the tally.
    return {
        node.description.split(TALLY_HINT)[0]: node for node in walk(app) if node.description
    }


def text_of(node):
    text = node.queryText()
    return text.getText(0, text.characterCount)


def focused(node):
    # The state is cached on this side along with the rest of the node.
    node.clearCache()
    return node.getState().contains(pyatspi.STATE_FOCUSED)


def wait_focused(node, what):
    wait_until(lambda: focused(node), FOCUS_SECONDS, f"AT-SPI to report {what} focused")


def set_text(box, text, what):
    box.queryEditableText().setTextContents(text)
    wait_until(lambda: text_of(box) == text, FOCUS_SECONDS,
               f"AT-SPI to report {what} reading {text!r}")


def press(button):
    """Presses a button through AT-SPI, leaving the focus where it is."""
    action = button.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    action.doAction(names.index("Press") if "Press" in names else 0)


class Window:
    """The program's controls, as AT-SPI finds them."""

    def __init__(self, app):
        controls = by_description(app)
        buttons = {n.name: n for n in walk(app) if n.getRole() == pyatspi.ROLE_PUSH_BUTTON}
        self.start, self.exit = buttons["スタート"], buttons["終了"]
        self.coins, self.trials = controls["こうかの まいすう"], controls["しこう かいすう"]
        self.bars = [controls[f"おもてが {k}まいの ぼうぐらふ"] for k in range(11)]
        self.frame = app.getChildAtIndex(0)

    @classmethod
    def found_by(cls, orca):
        """The window of the program just started, once Orca has taken in
        where the focus is."""
        window = cls(find_application("Morvesta", seconds=60))
        wait_focused(window.start, "スタート, focused at the start,")
        # Orca may have heard of the program only after its window came
        # up; a move of the focus away and back tells it where the focus is.
        focus(orca, window.exit, "終了")
        focus(orca, window.start, "スタート")
        return window

    def counts(self):
        """Each bar's count, by its value and by its name, which must agree."""
        counts = []
        for k, bar in enumerate(self.bars):
            bar.clearCache()
            m = re.match(rf"おもてが {k}まい (\d+)かい ", bar.name)
            assert m, bar.name
            value = bar.queryValue().currentValue
            assert int(m[1]) == value, (bar.name, value)
            counts.append(int(m[1]))
        return counts


def message_bar(window_node):
    """The window's status bar, where its messages are: its last child."""
    window_node.clearCache()
    bar = window_node.getChildAtIndex(window_node.childCount - 1)
    assert bar is not None and bar.getRole() == pyatspi.ROLE_STATUS_BAR, bar
    return bar


def notices(window_node):
    """The messages the window holds now, oldest first, each as its words
    and the notification that holds them: one with no name, its words in
    the one label inside."""
    bar = message_bar(window_node)
    bar.clearCache()
    found = []
    for i in range(bar.childCount):
        child = bar.getChildAtIndex(i)
        if child is None or child.getRole() != pyatspi.ROLE_NOTIFICATION:
            continue
        child.clearCache()
        label = child.getChildAtIndex(0) if child.childCount == 1 else None
        if label is not None:
            found.append((label.name, child.path))
    return found


# Orca.

# What Orca says before a notification, its role's name under ja_JP.
NOTIFICATION = "通知 "


class Orca:
    """Orca on the session bus, with its own settings and speech server,
    writing its debug log to `log` line by line (see private_orca.py), and
    brailling through BrlAPI as `brlapi` (its variables) says; without,
    Orca is told that it has no braille display, so that it neither tries
    one nor logs the failure as an error."""

    def __init__(self, home, log, brlapi=None):
        data = os.path.join(home, ".local", "share")
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   XDG_DATA_HOME=data, XDG_RUNTIME_DIR=home, **japanese_voice.setup(home),
                   **(brlapi or {}))
        if brlapi is None:
            os.makedirs(os.path.join(data, "orca"), exist_ok=True)
            with open(os.path.join(data, "orca", "orca-customizations.py"), "w") as settings:
                settings.write("import orca.settings\norca.settings.enableBraille = False\n")
        self.log = log
        if os.path.exists(log):
            os.remove(log)
        self.lines = []
        self._log = None
        self._partial = ""
        self.process = subprocess.Popen(
            [sys.executable, os.path.join(HERE, "private_orca.py"), log], env=env,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def _read(self):
        """Takes in the whole lines Orca has written since the last look."""
        if self._log is None:
            if not os.path.exists(self.log):
                return
            self._log = open(self.log, encoding="utf-8", errors="replace")
        text = self._partial + self._log.read()
        *done, self._partial = text.split("\n")
        self.lines.extend(done)

    def mark(self):
        """Where the log stands now, for spoken() and tail()."""
        self._read()
        return len(self.lines)

    def spoken(self, since=0):
        """What Orca has said since `since`."""
        self._read()
        return [m[1] for line in self.lines[since:]
                if (m := re.search(r"SPEECH OUTPUT: '([^']*)", line))]

    def _logged_at(self, kind, since):
        self._read()
        now = datetime.datetime.now()
        said = []
        for line in self.lines[since:]:
            m = re.match(r"(\d\d:\d\d:\d\d\.\d+) - " + kind + r":\s+'([^']*)'", line)
            if not m:
                continue
            at = datetime.datetime.combine(
                now.date(), datetime.datetime.strptime(m[1], "%H:%M:%S.%f").time())
            if at > now + datetime.timedelta(hours=1):  # said before midnight
                at -= datetime.timedelta(days=1)
            said.append((at, m[2]))
        return said

    def spoken_at(self, since=0):
        """What Orca has said since `since`, each with the time it said it."""
        return self._logged_at("SPEECH OUTPUT", since)

    def brailled_at(self, since=0):
        """Each line Orca has put on the braille display since `since`,
        with the time it did."""
        return self._logged_at("BRAILLE LINE", since)

    def brailled(self, since=0):
        return [line for _, line in self.brailled_at(since)]

    def errors(self):
        """What Orca logged as an error of its own: an utterance it could
        not speak, or a traceback."""
        self._read()
        found, block = [], None
        for line in [*self.lines, self._partial]:
            if block is not None:
                if re.match(r"\d\d:\d\d:\d\d\.\d+ - ", line):
                    found.append("\n".join(block))
                    block = None
                else:
                    block.append(line)
                    continue
            if "bad content sent to speak" in line:
                found.append(line)
            elif line.startswith("Traceback"):
                block = [line]
        if block is not None:
            found.append("\n".join(block))
        return found

    def wait_to_braille(self, text, since):
        """The first braille line since `since` that holds `text` whole."""
        return wait_until(lambda: next((line for line in self.brailled(since) if text in line),
                                       None), SPEECH_SECONDS,
                          lambda: f"Orca to braille {text!r}; it brailled {self.brailled(since)}")

    def wait_to_say(self, pattern, since):
        """The first utterance since `since` that matches `pattern`."""
        def said():
            for utterance in self.spoken(since):
                if re.search(pattern, utterance):
                    return utterance
            if self.process.poll() is not None:
                raise AssertionError(f"Orca ended ({self.process.returncode}) before it said "
                                     f"{pattern!r}; it said {self.spoken(since)}")
            return None

        return wait_until(said, SPEECH_SECONDS,
                          lambda: f"Orca to say {pattern!r}; it said {self.spoken(since)}")

    def tail(self, since):
        self._read()
        lines = self.lines[since:]
        if self._partial:
            lines = [*lines, self._partial]
        left_off = max(0, len(lines) - TAIL_LINES)
        head = f"(the first {left_off} lines of this step are in {self.log})\n" if left_off else ""
        return head + "\n".join(lines[left_off:])

    def stop(self):
        end(self.process)
        if self._log:
            self._log.close()


@contextlib.contextmanager
def step(orca, what):
    """A step of the test; if it fails, what Orca logged meanwhile is shown."""
    since = orca.mark()
    began = time.monotonic()
    try:
        yield since
    except BaseException:
        print(f"orca: the step '{what}' failed after {time.monotonic() - began:.1f} s; "
              f"Orca's log meanwhile:\n{orca.tail(since)}\norca: end of the step's log",
              file=sys.stderr, flush=True)
        raise


def focus(orca, node, what):
    """Puts the focus on `node`, unless it is there already, and waits until
    AT-SPI reports it there and Orca has taken it in: has read it out, or,
    where Orca, behind with its events, took the focus to be there
    already, has handled its focus event."""
    if focused(node):
        return
    since = orca.mark()
    node.queryComponent().grabFocus()
    wait_focused(node, what)
    name = re.escape(node.name)
    handled = re.compile(rf"Dequeued object:state-changed:focused \[[^|\]]*\| {name}\] \(1,")

    def taken_in():
        return (any(re.search(name, said) for said in orca.spoken(since))
                or any(handled.search(line) for line in orca.lines[since:]))

    wait_until(taken_in, SPEECH_SECONDS, f"Orca to take in the focus on {what}")
