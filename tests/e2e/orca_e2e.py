"""Listens to the window through Orca, the desktop's screen reader, with
speech going to speech-dispatcher's silent output: what Orca would say is
read from its debug log. With the focus left on スタート, the end of a run
and a run of no trials are both told, as notifications; a bar box reached
with Tab is read with its row's count and share; during a run of some 25 s
each message (the progress about every 10 s, and the end) is spoken within
2 s of being shown, while the run goes on; the message about a count beyond
16 bits is read as it opens. Orca's log holds no error that the program's
events caused: no content it could not speak and no traceback.

Only the keys under test are typed, each once the focus is seen, through
AT-SPI, where it should be. Everything else (a box's text, the focus put
back on スタート) is done through AT-SPI and read back. Every wait ends on
what Orca says or on what AT-SPI reports; a step that fails prints what
Orca logged while it lasted. The whole log is kept in orca-debug.out.
Usage: orca_e2e.py BINARY, inside a session bus and a private X server."""

import contextlib
import datetime
import os
import re
import subprocess
import sys
import tempfile
import time

import pyatspi

import desktop
import japanese_voice
from atspi_e2e import by_description, find_application, text_of, walk
from desktop import Program

HERE = os.path.dirname(os.path.abspath(__file__))
LOG = os.path.abspath("orca-debug.out")
# Deadlines only bound a failure; a passing step ends as soon as its
# condition holds. Orca takes its time over every event on a busy machine.
SPEECH_SECONDS = 90
FOCUS_SECONDS = 30
# As much of a failed step's log as is printed; the rest is in LOG.
TAIL_LINES = 400


class Orca:
    """Orca on the session bus, with its own settings and speech server,
    writing its debug log line by line (see private_orca.py)."""

    def __init__(self, home):
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   XDG_DATA_HOME=os.path.join(home, ".local", "share"),
                   XDG_RUNTIME_DIR=home, **japanese_voice.setup(home))
        if os.path.exists(LOG):
            os.remove(LOG)
        self.lines = []
        self._log = None
        self._partial = ""
        self.process = subprocess.Popen(
            [sys.executable, os.path.join(HERE, "private_orca.py"), LOG], env=env,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def _read(self):
        """Takes in the whole lines Orca has written since the last look."""
        if self._log is None:
            if not os.path.exists(LOG):
                return
            self._log = open(LOG, encoding="utf-8", errors="replace")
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

    def spoken_at(self, since=0):
        """What Orca has said since `since`, each with the time it said it."""
        self._read()
        now = datetime.datetime.now()
        said = []
        for line in self.lines[since:]:
            m = re.match(r"(\d\d:\d\d:\d\d\.\d+) - SPEECH OUTPUT: '([^']*)", line)
            if not m:
                continue
            at = datetime.datetime.combine(
                now.date(), datetime.datetime.strptime(m[1], "%H:%M:%S.%f").time())
            if at > now + datetime.timedelta(hours=1):  # said before midnight
                at -= datetime.timedelta(days=1)
            said.append((at, m[2]))
        return said

    def errors(self):
        """What Orca logged as an error of its own in handling an event: an
        utterance it could not speak, or a traceback. Orca's own failure to
        reach a braille display, which this machine has none of, is left
        out: it comes from Orca's start, not from an event."""
        self._read()
        found, block = [], None
        for line in [*self.lines, self._partial]:
            if block is not None:
                if re.match(r"\d\d:\d\d:\d\d\.\d+ - ", line):
                    if not any("brlapi" in b for b in block):
                        found.append("\n".join(block))
                    block = None
                else:
                    block.append(line)
                    continue
            if "bad content sent to speak" in line:
                found.append(line)
            elif line.startswith("Traceback"):
                block = [line]
        if block is not None and not any("brlapi" in b for b in block):
            found.append("\n".join(block))
        return found

    def wait_to_say(self, pattern, since):
        """The first utterance since `since` that matches `pattern`."""
        deadline = time.monotonic() + SPEECH_SECONDS
        while True:
            for said in self.spoken(since):
                if re.search(pattern, said):
                    return said
            if self.process.poll() is not None:
                raise AssertionError(f"Orca ended ({self.process.returncode}) before it said "
                                     f"{pattern!r}; it said {self.spoken(since)}")
            if time.monotonic() > deadline:
                raise AssertionError(f"Orca did not say {pattern!r} within {SPEECH_SECONDS} s; "
                                     f"it said {self.spoken(since)}")
            time.sleep(0.05)

    def tail(self, since):
        self._read()
        lines = self.lines[since:]
        if self._partial:
            lines = [*lines, self._partial]
        left_off = max(0, len(lines) - TAIL_LINES)
        head = f"(the first {left_off} lines of this step are in {LOG})\n" if left_off else ""
        return head + "\n".join(lines[left_off:])

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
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


def wait_for(condition, seconds, what):
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError(f"AT-SPI did not report {what} within {seconds} s")
        time.sleep(0.05)


def focused(node):
    # The state is cached on this side along with the rest of the node.
    node.clearCache()
    return node.getState().contains(pyatspi.STATE_FOCUSED)


def wait_focused(node, what):
    wait_for(lambda: focused(node), FOCUS_SECONDS, f"{what} focused")


def focus(orca, node, what):
    """Puts the focus on `node`, unless it is there already, and waits until
    AT-SPI reports it there and Orca has read it out."""
    if focused(node):
        return
    since = orca.mark()
    node.queryComponent().grabFocus()
    wait_focused(node, what)
    orca.wait_to_say(re.escape(node.name), since)


def set_text(box, text, what):
    box.queryEditableText().setTextContents(text)
    wait_for(lambda: text_of(box) == text, FOCUS_SECONDS, f"{what} reading {text!r}")


def key(name):
    desktop.run("xdotool", "key", "--clearmodifiers", name)


# What Orca says before a notification, its role's name under ja_JP.
NOTIFICATION = "通知 "

# A message of a run: its progress, or its end.
RUN_MESSAGE = re.compile(r"^(\d+かいめ|\d+かいの しこうが おわりました .*|しこうが ありません)$")


def notices(window_node):
    """The run's messages that the window holds now. They are its last
    children, the newest last; a few from the end are enough."""
    window_node.clearCache()
    count = window_node.childCount
    found = []
    for i in range(max(0, count - 4), count):
        child = window_node.getChildAtIndex(i)
        if child is not None and child.getRole() == pyatspi.ROLE_NOTIFICATION:
            found.append(child.name)
    return found


def hear_run(orca, window, trials, since):
    """Follows a run that has just been started until its end has been
    told: when each of its messages first showed, as AT-SPI lists them,
    and when Orca spoke each, both by the clock. Messages of earlier runs
    still kept by the window are told apart by their texts."""
    before = set(notices(window.frame))
    shown = {}
    deadline = time.monotonic() + trials * 0.3 + SPEECH_SECONDS
    ended = f"{trials}かいの しこうが おわりました "
    while True:
        now = datetime.datetime.now()
        for name in notices(window.frame):
            if name not in before and RUN_MESSAGE.match(name):
                shown.setdefault(name, now)
        spoken = {}
        for at, said in orca.spoken_at(since):
            # "notification 34かいめ." : Orca ends a sentence of its own.
            spoken.setdefault(said.removeprefix(NOTIFICATION).removesuffix("."), at)
        if any(name.startswith(ended) for name in shown) and all(n in spoken for n in shown):
            return shown, spoken
        if time.monotonic() > deadline:
            raise AssertionError(f"the run's messages {sorted(shown)} were not all spoken; "
                                 f"Orca said {[said for _, said in orca.spoken_at(since)]}")
        time.sleep(0.05)


class Window:
    """The program's controls, as AT-SPI finds them."""

    def __init__(self, app):
        controls = by_description(app)
        buttons = {n.name: n for n in walk(app) if n.getRole() == pyatspi.ROLE_PUSH_BUTTON}
        self.start, self.exit = buttons["スタート"], buttons["終了"]
        self.coins, self.trials = controls["こうかの まいすう"], controls["しこう かいすう"]
        self.first_bar = controls["おもてが 10まいの ぼうぐらふ"]
        self.frame = app.getChildAtIndex(0)


def main():
    with tempfile.TemporaryDirectory() as home:
        orca = Orca(home)
        program = None
        try:
            with step(orca, "Orca starts") as since:
                orca.wait_to_say("Screen reader on", since)

            with step(orca, "Orca finds the window"):
                program = Program(sys.argv[1], {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"})
                window = Window(find_application("Morvesta", seconds=60))
                wait_focused(window.start, "スタート, focused at the start,")
                # Orca may have heard of the program only after its window
                # came up; a move of the focus away and back tells it where
                # the focus is.
                focus(orca, window.exit, "終了")
                focus(orca, window.start, "スタート")

            with step(orca, "Space on スタート, a run of 5"):
                set_text(window.trials, "5", "the trial box")
                wait_focused(window.start, "スタート")
                since = orca.mark()
                key("space")
                # Spoken as a notification ("notification 5かいの…").
                told = orca.wait_to_say("かいの しこうが おわりました", since)
                assert re.match(NOTIFICATION + r"5かいの しこうが おわりました おもて \d", told), told
                wait_for(lambda: text_of(window.trials) == " 5", FOCUS_SECONDS,
                         "the trial box reading ' 5' at the run's end")

            with step(orca, "Tab from スタート past 終了 and the two boxes to the first bar"):
                stops = ((window.start, "スタート"), (window.exit, "終了"),
                         (window.coins, "硬貨の枚数"), (window.trials, "試行回数"),
                         (window.first_bar, "おもてが 10まい"))
                for here, here_is in stops[:-1]:
                    wait_focused(here, here_is)
                    since = orca.mark()
                    key("Tab")
                wait_focused(*stops[-1])
                bar = orca.wait_to_say(r"おもてが 10まい ", since)
                assert re.search(r"おもてが 10まい (\d+)かい わりあい \dてん\d \d", bar), bar
                window.first_bar.clearCache()
                assert bar.startswith(window.first_bar.name), (bar, window.first_bar.name)

            # A run of no trials is told too, and afresh.
            with step(orca, "Return on スタート, a run of none"):
                set_text(window.trials, "abc", "the trial box")
                focus(orca, window.start, "スタート")
                since = orca.mark()
                key("Return")
                orca.wait_to_say("しこうが ありません", since)

            # A run long enough for two progress messages (one about every
            # 10 s): each is spoken soon after it shows, while the run goes
            # on, and the end soon after it shows. A toss takes 0.3 s.
            with step(orca, "Space on スタート, a run of 80, heard as it goes"):
                set_text(window.trials, "80", "the trial box")
                focus(orca, window.start, "スタート")
                since = orca.mark()
                key("space")
                shown, spoken = hear_run(orca, window, 80, since)
                end = next(name for name in shown if name.startswith("80かいの しこう"))
                progress = sorted((at, name) for name, at in shown.items() if name != end)
                assert len(progress) >= 2, f"a run of 80 showed only {progress} before its end"
                late = []
                for name, at in shown.items():
                    delay = (spoken[name] - at).total_seconds()
                    print(f"orca: {name!r} spoken {delay:.2f} s after it showed")
                    if delay > 2:
                        late.append((name, delay))
                    if name != end and spoken[name] >= shown[end]:
                        late.append((name, "only after the run had ended"))
                assert not late, f"spoken late: {late}"

            # A count beyond 16 bits: the message box is read as it opens.
            with step(orca, "Return on スタート, a count beyond 16 bits"):
                set_text(window.trials, "40000", "the trial box")
                focus(orca, window.start, "スタート")
                since = orca.mark()
                key("Return")
                orca.wait_to_say("値が範囲を超えています", since)
            errors = orca.errors()
            assert not errors, "Orca logged errors:\n" + "\n".join(errors)
            japanese_voice.check_spoken_by_espeak_ng(home)
            print(f"orca: ok, {told!r} and {bar!r}")
        finally:
            if program:
                program.stop()
            orca.stop()


if __name__ == "__main__":
    main()
