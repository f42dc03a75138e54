"""Listens to the window through Orca, the desktop's screen reader, with
speech going to speech-dispatcher and braille to brltty's on-screen display
(brltty-x11's xw driver, 40 cells, on the test's own X server, reached
through BrlAPI on a private local port): what Orca says and brailles is
read from its debug log ("SPEECH OUTPUT", "BRAILLE LINE").

Tabbed into, each box is read whole, in speech and in braille. Runs of 5
coins and 40 trials, with the focus on スタート, on a bar and on 試行回数:
each of the run's messages (the progress after some 10 s, and the end) is
spoken within 2 s of being shown and brailled whole, and nothing but the
run's own messages takes the braille display from a message sooner than
Orca's flash time; a focused bar is told as it changes, and a focused box
is not read at each toss. After the run, L on a bar says and brailles the
last message again; the bars' hint is told once, not at each move among
the bars. A run of no trials is told too, and the message about a count
beyond 16 bits is read as it opens. Orca's log holds no error at all: no
content it could not speak and no traceback.

Only the keys under test are typed, each once the focus is seen, through
AT-SPI, where it should be. Everything else (a box's text, the focus put
back on スタート, スタート pressed without moving the focus) is done
through AT-SPI and read back. Every wait ends on what Orca says or on what
AT-SPI reports; a step that fails prints what Orca logged while it lasted.
The whole log is kept in orca-debug.out.
Usage: orca_e2e.py BINARY, inside a session bus and a private X server."""

import datetime
import os
import re
import socket
import subprocess
import sys
import tempfile
import time

import desktop
import japanese_voice
from desktop import (FOCUS_SECONDS, NOTIFICATION, SPEECH_SECONDS, Orca, Program, Window, end,
                     focus, key, notices, press, set_text, step, wait_focused, wait_until)

LOG = os.path.abspath("orca-debug.out")
# How long Orca keeps a flashed message on the braille display, unless its
# user sets otherwise; less a margin for its own timer.
FLASH_SECONDS = 5 - 0.3
# A toss lasts 0.3 s.
TOSS_SECONDS = 0.3


class Braille:
    """brltty driving its on-screen braille display, a window of the test's
    X server, with its API on a local port of its own and no key to ask
    for: Orca writes to it as to any braille display."""

    def __init__(self, folder):
        self.host = None
        for number in range(40, 99):
            with socket.socket() as probe:
                try:
                    probe.bind(("127.0.0.1", 4101 + number))
                except OSError:
                    continue
            self.host = f"127.0.0.1:{number}"
            break
        assert self.host, "no free port for BrlAPI"
        self.log = open(os.path.join(folder, "brltty.log"), "w")
        self.process = subprocess.Popen(
            ["brltty", "-n", "-e", "-Z", "-b", "xw", "-x", "no", "-s", "no",
             "-A", f"auth=none,host={self.host}", "-W", folder, "-U", folder,
             "-P", os.path.join(folder, "brltty.pid"), "-f", "/dev/null", "-F", "/dev/null"],
            stdout=self.log, stderr=subprocess.STDOUT)
        port = 4101 + int(self.host.split(":")[1])

        def listening():
            with socket.socket() as probe:
                if probe.connect_ex(("127.0.0.1", port)) == 0:
                    return True
            if self.process.poll() is not None:
                raise AssertionError(f"brltty ended before it listened at {self.host}: "
                                     + self._logged())
            return False

        wait_until(listening, FOCUS_SECONDS,
                   lambda: f"brltty to listen at {self.host}: " + self._logged(), every=0.1)

    def _logged(self):
        with open(self.log.name) as log:
            return log.read()[-2000:]

    def env(self):
        return {"BRLAPI_HOST": self.host, "BRLAPI_AUTH": "none"}

    def stop(self):
        end(self.process)
        self.log.close()


# A message of a run: its progress, or its end.
RUN_MESSAGE = re.compile(r"^(\d+かいめ|\d+かいの しこうが おわりました .*|しこうが ありません)$")


def spoken_messages(orca, since):
    """What Orca spoke since `since`, each utterance with when it first
    spoke it; a notification's role, said before its words, left off."""
    spoken = {}
    for at, said in orca.spoken_at(since):
        # "通知 34かいめ." : Orca names the role and ends a sentence.
        said = said.removeprefix(NOTIFICATION).strip().removesuffix(".")
        spoken.setdefault(said, at)
    return spoken


def hear_run(orca, window, trials, since):
    """Follows a run that has just been started until its end has been
    told: when each of its messages first showed, as AT-SPI lists them,
    and when Orca spoke each, both by the clock. Messages of earlier runs
    still kept by the window, which may say the same, are told apart as
    objects of their own."""
    before = {path for _, path in notices(window.frame)}
    shown = {}
    ended = f"{trials}かいの しこうが おわりました "

    def told():
        now = datetime.datetime.now()
        for name, path in notices(window.frame):
            if path not in before and RUN_MESSAGE.match(name):
                shown.setdefault(name, now)
        spoken = spoken_messages(orca, since)
        if any(name.startswith(ended) for name in shown) and all(n in spoken for n in shown):
            return shown, spoken
        return None

    return wait_until(told, trials * TOSS_SECONDS + SPEECH_SECONDS,
                      lambda: f"the run's messages {sorted(shown)} all to be spoken; "
                              f"Orca said {[said for _, said in orca.spoken_at(since)]}")


def check_run(orca, window, trials, since, focused_on):
    """The run just started: each message spoken within 2 s of showing, a
    progress message before the end, each brailled whole, and held on the
    display for Orca's flash time unless the run's next message comes."""
    shown, spoken = hear_run(orca, window, trials, since)
    end = next(name for name in shown if name.startswith(f"{trials}かいの しこう"))
    assert len(shown) >= 2, f"a run of {trials} showed only {sorted(shown)}"
    late = []
    for name, at in shown.items():
        delay = (spoken[name] - at).total_seconds()
        print(f"orca: with the focus on {focused_on}, {name!r} spoken {delay:.2f} s after it "
              "showed")
        if delay > 2:
            late.append((name, delay))
        if name != end and spoken[name] >= shown[end]:
            late.append((name, "only after the run had ended"))
    assert not late, f"spoken late: {late}"
    orca.wait_to_braille(end, since)
    lines = orca.brailled_at(since)
    for name in shown:
        held = [i for i, (_, line) in enumerate(lines) if line.strip() == name]
        assert held, f"{name!r} was never brailled whole; Orca brailled {[l for _, l in lines]}"
        i = held[0]
        if i + 1 < len(lines) and name != end:
            at, next_line = lines[i][0], lines[i + 1]
            kept = (next_line[0] - at).total_seconds()
            # The run's next message may take its place; so may what comes
            # with the run's end, the instant before its message.
            coming = [when for when, line in lines[i + 1:] if RUN_MESSAGE.match(line.strip())]
            with_end = coming and (coming[0] - next_line[0]).total_seconds() < 0.5
            assert kept >= FLASH_SECONDS or with_end, \
                f"{name!r} left the braille display after {kept:.2f} s for {next_line[1]!r}"
    return shown, end


def main():
    with tempfile.TemporaryDirectory() as home:
        braille = Braille(home)
        orca = Orca(home, LOG, brlapi=braille.env())
        program = None
        try:
            with step(orca, "Orca starts, with braille on") as since:
                orca.wait_to_say("Screen reader on", since)
                orca.wait_to_braille("Screen reader on", since)

            with step(orca, "Orca finds the window"):
                program = Program(sys.argv[1], {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"})
                window = Window.found_by(orca)

            # Tab selects a box's whole text, which Orca once cut short.
            for box, before, label, held in ((window.coins, window.exit, "硬貨の枚数", "10"),
                                             (window.trials, window.coins, "試行回数", "100"),
                                             (window.coins, window.exit, "硬貨の枚数", "5")):
                with step(orca, f"Tab into {label} holding {held}"):
                    set_text(box, held, label)
                    focus(orca, before, "the control before it")
                    since = orca.mark()
                    key("Tab")
                    wait_focused(box, label)
                    whole = re.compile(rf"(?<![0-9]){held}(?![0-9])")
                    orca.wait_to_say(whole.pattern, since)
                    wait_until(lambda: any(whole.search(line) for line in orca.brailled(since)),
                               SPEECH_SECONDS,
                               lambda: f"{held} brailled whole: {orca.brailled(since)}")
                    # Orca speaks the selected text, then that it is selected:
                    # never a part of the number.
                    said = orca.spoken(since)
                    cut = [s for s in said if re.fullmatch(r"[0-9]+", s.strip())
                           and s.strip() != held and held.startswith(s.strip())]
                    assert not cut, f"read short: {cut} of {said}"

            # Three runs of 5 coins and 40 trials, some 12 s each, so that
            # each has a progress message (about every 10 s) and its end.
            # Two heads of five coins: a row that a run of 40 changes often.
            busy_bar = window.bars[2]
            runs = ((window.start, "スタート"), (busy_bar, "おもてが 2まい"),
                    (window.trials, "試行回数"))
            for where, what in runs:
                with step(orca, f"a run of 5 x 40 with the focus on {what}"):
                    set_text(window.coins, "5", "the coin box")
                    set_text(window.trials, "40", "the trial box")
                    # From elsewhere, so that Orca reads the focus afresh
                    # after the changes of text.
                    focus(orca, window.exit, "終了")
                    focus(orca, where, what)
                    since = orca.mark()
                    press(window.start)
                    shown, end = check_run(orca, window, 40, since, what)
                    wait_focused(where, what)
                    said = orca.spoken(since)
                    if where == window.trials:
                        # Not a number a toss: once the run is over, its
                        # final text at most once.
                        numbers = [s for s in said if re.fullmatch(r"\s*\d+\s*", s)]
                        assert len(numbers) <= 1, f"the box was read as the run went: {numbers}"
                    if where == busy_bar:
                        # Its reset at the start, and its count later on.
                        told = [s for s in said if "おもてが 2まい " in s]
                        assert len(set(told)) >= 2, f"the focused bar was not followed: {said}"
                        last_bar = told

            with step(orca, "L on a bar says and brailles the last message again"):
                focus(orca, window.bars[10], "おもてが 10まい")
                since = orca.mark()
                key("l")
                orca.wait_to_say(re.escape(end), since)
                orca.wait_to_braille(end, since)

            with step(orca, "Orca's own command that reads the status bar finds it there"):
                since = orca.mark()
                # Orca+KP_Enter twice, in Orca's desktop layout.
                desktop.run("xdotool", "key", "--clearmodifiers", "--delay", "100",
                            "Insert+KP_Enter", "Insert+KP_Enter")
                orca.wait_to_say(re.escape(end), since)

            with step(orca, "the bars' hint, told once only, across five arrow moves"):
                since = orca.mark()
                for _ in range(5):
                    key("Down")
                    time.sleep(0.3)
                key("Up")
                orca.wait_to_say("おもてが", since)
                time.sleep(2)
                hints = [s for s in orca.spoken() if "スペースキー" in s]
                assert len(hints) == 1, f"the hint was spoken {len(hints)} times: {hints}"
                hinted = [s for s in orca.brailled() if "スペースキー" in s]
                assert hinted, "the hint was never brailled"

            # A run of no trials is told too, and afresh.
            with step(orca, "Return on スタート, a run of none"):
                set_text(window.trials, "abc", "the trial box")
                focus(orca, window.start, "スタート")
                since = orca.mark()
                key("Return")
                orca.wait_to_say("しこうが ありません", since)
                orca.wait_to_braille("しこうが ありません", since)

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
            print(f"orca: ok, {end!r} and {last_bar[-1]!r}")
        finally:
            if program:
                program.stop()
            orca.stop()
            braille.stop()


if __name__ == "__main__":
    main()
