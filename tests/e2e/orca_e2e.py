"""Listens to the window through Orca, the desktop's screen reader, with
speech going to speech-dispatcher's silent output: what Orca would say is
read from its debug log. With the focus left on スタート, the end of a run
and a run of no trials are both told, as notifications; a bar box reached
with Tab is read with its row's count and share; the message about a count
beyond 16 bits is read as it opens.
Usage: orca_e2e.py BINARY, inside a session bus and a private X server."""

import os
import pty
import re
import subprocess
import sys
import tempfile
import threading
import time
import tty

import desktop
from atspi_e2e import find_application
from desktop import Program


class Orca:
    """Orca on the session bus, with its own settings and speech server. Its
    debug log goes to a terminal, which Orca's Python writes line by line
    rather than in blocks, so that each utterance can be read as it is made;
    the log is also kept in orca-debug.out beside the test for a look."""

    def __init__(self, home):
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   XDG_DATA_HOME=os.path.join(home, ".local", "share"),
                   XDG_RUNTIME_DIR=home)
        # The test holds the terminal open too: a terminal that nobody holds
        # reads as ended.
        self.master, self.slave = pty.openpty()
        tty.setraw(self.slave)
        self.lines = []
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        self.process = subprocess.Popen(
            ["orca", "--replace", "--debug-file", os.ttyname(self.slave)], env=env,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def _read(self):
        pending = b""
        with open("orca-debug.out", "wb") as copy:
            while True:
                try:
                    chunk = os.read(self.master, 65536)
                except OSError:
                    return
                if not chunk:
                    return
                copy.write(chunk)
                pending += chunk
                *done, pending = pending.split(b"\n")
                self.lines.extend(line.decode("utf-8", "replace") for line in done)

    def spoken(self):
        """Everything Orca has said so far."""
        return [m[1] for line in list(self.lines)
                if (m := re.search(r"SPEECH OUTPUT: '([^']*)", line))]

    def wait_to_say(self, pattern, seconds, after=0):
        """The first utterance from index `after` on that matches `pattern`."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            said = self.spoken()
            for line in said[after:]:
                if re.search(pattern, line):
                    return line
            time.sleep(0.2)
        raise AssertionError(f"Orca never said {pattern!r}; it said {self.spoken()[after:]}")

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        os.close(self.slave)
        self.reader.join(timeout=5)


def key(*keys):
    desktop.run("xdotool", "key", "--clearmodifiers", *keys)
    time.sleep(0.3)


def main():
    with tempfile.TemporaryDirectory() as home:
        orca = Orca(home)
        program = None
        try:
            orca.wait_to_say("Screen reader on", 30)
            program = Program(sys.argv[1], {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"})
            # A slow start (a sanitizer build) can show the window before
            # Orca hears of the program; a move of the focus away and back
            # then tells Orca where it is.
            find_application("Morvesta")
            key("Tab", "shift+Tab")
            orca.wait_to_say("スタート", 30)

            # The trial box is set by typing, then the focus goes back to
            # スタート (Shift+Tab past 硬貨の枚数 and 終了) and stays there.
            program.type_into(desktop.TRIAL_BOX, "5")
            key("shift+Tab", "shift+Tab", "shift+Tab")
            mark = len(orca.spoken())
            key("space")
            # Spoken as a notification ("notification 5回の…"), or, when Orca
            # comes to the focus late, as the button's description.
            told = orca.wait_to_say("回の試行が終わりました", 30, mark)
            assert re.match(r"(notification )?5回の試行が終わりました。いちばん多いのは表が", told), told

            # Tab from スタート past 終了 and the two boxes to the first bar.
            mark = len(orca.spoken())
            key("Tab", "Tab", "Tab", "Tab")
            bar = orca.wait_to_say(r"表が10枚: ", 10, mark)
            assert re.search(r"表が10枚: (\d+)回, \d\.\d\d", bar), bar

            # A run of no trials is told too, and afresh.
            program.type_into(desktop.TRIAL_BOX, "abc")
            key("shift+Tab", "shift+Tab", "shift+Tab")
            mark = len(orca.spoken())
            key("Return")
            orca.wait_to_say("試行はありません", 30, mark)

            # A count beyond 16 bits: the message box is read as it opens.
            program.type_into(desktop.TRIAL_BOX, "40000")
            key("shift+Tab", "shift+Tab", "shift+Tab")
            mark = len(orca.spoken())
            key("Return")
            orca.wait_to_say("値が範囲を超えています", 30, mark)
            print(f"orca: ok, {told!r} and {bar!r}")
        finally:
            if program:
                program.stop()
            orca.stop()


if __name__ == "__main__":
    main()
