"""Listens to the tally heard as a graph, as a screen-reader user hears it:
the real program under Xvfb playing into a private PipeWire server as
Debian 12 installs it, Orca 43 reading it, the sink recorded with PipeWire's
own client.

heard: after a run, Space on a bar plays one slot for each row from 0
heads up to the coins of that run, 250 ms apart after a lead of about
300 ms: a note whose pitch, measured on the recording, is the one the row's
count gives against the largest count (read from the bars through AT-SPI),
or a click for an empty row, each a little further right. Orca says which
row has the most only after the last sound, and says nothing while the
sweep sounds; the row that sounds is the one whose box is lit, and the
window looks as before once it is over. Played for a run of 50 trials of 5
coins, and for one of 4 trials of 10 coins, which leaves rows empty
whatever the tosses.

stopped: Escape, Space again, Tab or an arrow key in the middle of a note
silence it at once, and Orca is told no peak.

plays_nothing: before any run and after a run of none, Space on a bar is
silent and says that there are no trials; during a run it is dropped.

theory: after a run of 200 trials of 10 coins, M draws the theory's line
on each bar at the pixels its share gives and takes it away again, the
window as before; T plays one note a row, each at the pitch its expected
count gives on the tally's scale, with the second harmonic that Space's
plucked notes lack, and Orca then speaks the comparison; Ctrl+C on a bar
puts the tally on X's clipboard, read back with xclip as text and as HTML,
both the 12 × 4 cells the window and the theory give.

Times: the recording's frames are placed on this process's monotonic clock
by the reads that bring them (see Recording), Orca's log lines by their
wall-clock stamps less the offset between the two clocks taken here, on the
same machine; a key's time is bounded by the start and the end of the
xdotool call that types it. A frame's time is when a device would play it,
within a change of the graph's period, which the comparisons of times
leave room for.

Orca's own speech goes to speech-dispatcher's silent output on another
server (with-pulse.sh), so that the recording holds only the program's.
Usage: sweep_e2e.py BINARY CASE, inside a session bus, a private sound
server for Orca's speech and a private X server."""

import array
import bisect
import datetime
import math
import os
import re
import subprocess
import sys
import tempfile
import threading
import time

import desktop
from desktop import (NOTIFICATION, Orca, Program, Window, focus, focused, key, notices, set_text,
                     step, text_of, wait_focused, wait_until)
from orca_e2e import Braille

HERE = os.path.dirname(os.path.abspath(__file__))
SOUND_SERVER = os.path.join(HERE, "..", "support", "sound-server.sh")

RATE = 48000  # the graph's own: the recording is not resampled again
LEAD, SLOT, NOTE, CLICK = 0.300, 0.250, 0.200, 0.040
# Louder than anything the resampler leaves ringing, and quieter than the
# ends of a note or a click.
FLOOR = 200
# A silence this long ends a sound; a graph that misses a cycle leaves a
# hole of a period (21 ms while the program plays) inside one.
GAP = 0.030
# How far a sound's edge may be placed off: a frame's time rests on the
# graph's period near it, which changes as streams come and go, and a
# missed cycle puts off the rest of a sound by a period.
PERIOD = 0.025
# Two semitones differ by 6 %.
PITCH_TOLERANCE = 0.01
PEAK_WORDS = "おもて "


def note_hz(note):
    return 440.0 * 2 ** ((note - 69) / 12)


def expected_slots(counts):
    """What each row sounds: its note's frequency, or None for a click."""
    most = max(counts)
    # Halves go up, as the nearest semitone is meant; Python's round()
    # would take them to the even one.
    return [note_hz(57 + math.floor(24 * c / most + 0.5)) if c else None for c in counts]


class Recording:
    """The monitor of the server's sink, as pw-record hands it on. At each
    cycle the sink takes in a period's frames, which a device would then
    play out over the period, and the recorder hands them on at once: so a
    frame is heard no earlier than the read that brings it, less the frames
    after it, plus one period. The reads nearest to it say it best (one that
    came late only seems later), and a stretch that the recorder dropped
    elsewhere moves no estimate."""

    def __init__(self, server):
        env = dict(os.environ, PIPEWIRE_RUNTIME_DIR=server.runtime)
        env.pop("PIPEWIRE_REMOTE", None)
        self.process = subprocess.Popen(
            ["pw-record", "--target", server.sink, "-P", "stream.capture.sink=true",
             "--rate", str(RATE), "--channels", "2", "--format", "s16", "-"],
            env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self._bytes = bytearray()
        self._reads = []  # (monotonic time, frames come by then)
        self._lock = threading.Lock()
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()
        wait_until(lambda: self.frames() > 0, 10, "pw-record's first frames")

    def _read(self):
        fd = self.process.stdout.fileno()
        while chunk := os.read(fd, 1 << 16):
            at = time.monotonic()
            with self._lock:
                self._bytes += chunk
                self._reads.append((at, len(self._bytes) // 4))

    def frames(self):
        with self._lock:
            return len(self._bytes) // 4

    def stop(self):
        """The recording as (left, right) samples; the reads' times stay."""
        self.process.send_signal(2)
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self._reader.join(timeout=10)
        samples = array.array("h", self._bytes[:len(self._bytes) // 4 * 4])
        if sys.byteorder != "little":
            samples.byteswap()
        self._counts = [frames for _, frames in self._reads]
        # The recorder writes a period's frames in pieces, one right after
        # another; pieces that come together are one period's.
        groups, last = [], -math.inf
        for (at, frames), before in zip(self._reads, [0, *self._counts]):
            if at - last > 0.005:
                groups.append([])
            groups[-1].append(frames - before)
            last = at
        self._periods = [sum(group) for group in groups for _ in group]
        return samples[0::2], samples[1::2]

    def time_of(self, frame):
        first = bisect.bisect_right(self._counts, frame)
        taken = min((at - (frames - frame) / RATE for at, frames in self._reads[first:first + 8]),
                    default=math.inf)
        # One that came late brings more: the middle one is the period.
        near = sorted(self._periods[max(0, first - 8):first + 8])
        return taken + (near[len(near) // 2] if near else 0) / RATE


class Sound:
    """A stretch of the recording above FLOOR, and what it is."""

    def __init__(self, recording, left, right, mono, first, last):
        self.first, self.last = first, last
        self.start, self.end = recording.time_of(first), recording.time_of(last)
        self.seconds = (last - first + 1) / RATE
        self.peak = max(abs(v) for v in mono[first:last + 1])
        energy = [sum(v * v for v in side[first:last + 1]) for side in (left, right)]
        self.balance = math.sqrt(energy[1] / energy[0]) if energy[0] else math.inf
        # Rising zero crossings, between samples, through the middle of the
        # sound, clear of its attack and its fade.
        body = mono[first + int(0.015 * RATE):last - int(0.02 * RATE)]
        rises = [i - 1 + body[i - 1] / (body[i - 1] - body[i])
                 for i in range(1, len(body)) if body[i - 1] < 0 <= body[i]]
        spans = [b - a for a, b in zip(rises, rises[1:])]
        self.hz, self.steadiness = None, math.inf
        if len(spans) >= 4:
            middle = sorted(spans)[len(spans) // 2]
            # A hole that the graph left breaks one or two periods; the
            # others keep the pitch.
            whole = [s for s in spans if abs(s - middle) < 0.1 * middle]
            mean = sum(spans) / len(spans)
            self.steadiness = (sum((s - mean) ** 2 for s in spans) / len(spans)) ** 0.5 / mean
            self.hz = RATE * len(whole) / sum(whole)

    def is_note(self):
        return self.seconds > 0.75 * NOTE and self.steadiness < 0.05

    def is_click(self):
        return self.seconds < 2 * CLICK and self.steadiness > 0.2

    def __repr__(self):
        kind = "note" if self.is_note() else "click" if self.is_click() else "sound"
        hz = f" {self.hz:.1f} Hz" if self.hz else ""
        return (f"{kind}{hz} at {self.start:.3f} s for {self.seconds * 1000:.0f} ms, "
                f"peak {self.peak}, spread {self.steadiness:.2f}, right/left {self.balance:.2f}")


def sounds_in(recording, left, right):
    mono = [(a + b) // 2 for a, b in zip(left, right)]
    loud = [i for i, (a, b) in enumerate(zip(left, right)) if max(abs(a), abs(b)) > FLOOR]
    sounds, gap = [], int(GAP * RATE)
    start = prev = None
    for i in loud:
        if start is not None and i - prev > gap:
            sounds.append(Sound(recording, left, right, mono, start, prev))
            start = None
        if start is None:
            start = i
        prev = i
    if start is not None:
        sounds.append(Sound(recording, left, right, mono, start, prev))
    return sounds


class SoundServer:
    """The program's own PipeWire server, as Debian 12 installs it."""

    def __init__(self, folder):
        self.folder = folder
        subprocess.run([SOUND_SERVER, "start", folder, "pipewire"], check=True)
        with open(os.path.join(folder, "address")) as f:
            self.address = f.read().strip()
        with open(os.path.join(folder, "sink")) as f:
            self.sink = f.read().strip()
        self.runtime = os.path.join(folder, "runtime")

    def stop(self):
        subprocess.run([SOUND_SERVER, "stop", self.folder], check=False)


class Clocks:
    """Orca stamps its log by the wall clock, the recording is timed by the
    monotonic one: the offset between them, read here once."""

    def __init__(self):
        before = time.monotonic()
        wall = datetime.datetime.now().timestamp()
        self.offset = (before + time.monotonic()) / 2 - wall

    def said(self, orca, since):
        """What Orca said since `since`, each at its time on the monotonic
        clock, the prefix for a notification taken off."""
        return [(at.timestamp() + self.offset,
                 said.removeprefix(NOTIFICATION).removesuffix("."))
                for at, said in orca.spoken_at(since)]


def press(name):
    """Types a key; when it went out, between the two times."""
    before = time.monotonic()
    key(name)
    return before, time.monotonic()


class Session:
    """Everything a case drives and listens with."""

    def __init__(self, orca, program, window, server):
        self.orca, self.program, self.window, self.server = orca, program, window, server
        self.clocks = Clocks()

    def run(self, coins, trials):
        """A run from スタート; the tally once every bar tells it, and the
        peak as the run's end message words it."""
        window = self.window
        set_text(window.coins, str(coins), "the coin box")
        set_text(window.trials, str(trials), "the trial box")
        focus(self.orca, window.start, "スタート")
        since = self.orca.mark()
        key("space")
        if trials == 0:
            self.orca.wait_to_say("しこうが ありません", since)
            return window.counts(), None
        told = self.orca.wait_to_say(f"{trials}かいの しこうが おわりました ", since)
        peak = told.removeprefix(NOTIFICATION).removesuffix(".").split(" おわりました ", 1)[1]
        wait_until(lambda: sum(window.counts()) == trials, 30, f"the bars summing to {trials}")
        return window.counts(), peak

    def said(self, since):
        return self.clocks.said(self.orca, since)

    def first_said(self, words, since):
        """When Orca first said something beginning with `words`."""
        self.orca.wait_to_say(f"^({NOTIFICATION})?{re.escape(words)}", since)
        return next(at for at, said in self.said(since) if said.startswith(words))


def check_peak_words(peak, counts):
    """The run's end names the rows with the most and their count."""
    most = max(counts)
    rows = [k for k, c in enumerate(counts) if c == most]
    assert peak.startswith(PEAK_WORDS), peak
    assert [int(r) for r in re.findall(r"(\d+)まい", peak)] == rows, (peak, counts)
    assert peak.endswith(f" {most}かいです"), (peak, counts)


def bar_rows(image):
    """Each bar box's pixels along its middle line."""
    return [[image.at(x, y) for x in range(desktop.BAR_LEFT, desktop.BAR_LEFT + desktop.BAR_WIDTH)]
            for y in desktop.BAR_ROW_Y]


def lit_rows(image, plain):
    return [k for k, (row, before) in enumerate(zip(bar_rows(image), plain)) if row != before]


def heard(session):
    orca, window = session.orca, session.window
    # 50 trials of 5 coins leave the first row empty as the tosses fall;
    # 4 of 10 leave seven rows empty whatever they are.
    for coins, trials, bar in ((5, 50, 2), (10, 4, 10)):
        with step(orca, f"a run of {trials} trials of {coins} coins"):
            counts, peak = session.run(coins, trials)
            check_peak_words(peak, counts)
            counts = counts[:coins + 1]
            print(f"sweep: counts {counts}, {peak}")
        with step(orca, f"Space on the bar of {bar} heads, {coins} coins"):
            focus(orca, window.bars[bar], f"the bar of {bar} heads")
            plain = session.program.screenshot()
            plain_rows = bar_rows(plain)
            recording = Recording(session.server)
            since = orca.mark()
            pressed, sent = press("space")
            # What the window shows while it sounds, each picture between
            # two times.
            shots = []
            while time.monotonic() < sent + LEAD + len(counts) * SLOT + 0.4:
                before = time.monotonic()
                image = session.program.screenshot()
                shots.append((before, time.monotonic(), lit_rows(image, plain_rows)))
            said_at = session.first_said(PEAK_WORDS, since)
            time.sleep(0.3)
            sounds = sounds_in(recording, *recording.stop())
            said = session.said(since)
            judge_sweep(sounds, expected_slots(counts), pressed, sent)
            end = sounds[-1].end
            print(f"sweep: the first sound {sounds[0].start - sent:.3f}.."
                  f"{sounds[0].start - pressed:.3f} s after Space, the peak said "
                  f"{said_at - end:.3f} s after the last; Orca said "
                  f"{[(round(at - sounds[0].start, 3), s) for at, s in said]} (s from the first)")
            assert said_at > end, f"the peak was said {end - said_at:.3f} s before the end"
            during = [(round(at - sounds[0].start, 3), s) for at, s in said
                      if sounds[0].start - PERIOD < at < end + PERIOD]
            assert not during, f"Orca spoke while the sweep sounded: {during}; {sounds}"
            peaks = [s for _, s in said if s.startswith(PEAK_WORDS)]
            assert peaks == [peak], f"Orca said {peaks} for the sweep, the run said {peak!r}"
            judge_lights(shots, sounds[0].start, len(counts))
            assert session.program.screenshot().pixels == plain.pixels, \
                "the window does not look as it did before the sweep"


def judge_lights(shots, first, rows):
    """A row's box is lit while it sounds: from no more than 125 ms before
    its sound to no more than 45 ms after, and likewise at its slot's end
    (past those, a viewer sees the picture and the sound apart, ITU-R
    BT.1359); one box at most at a time, and none before or after."""
    ahead, behind = 0.125, 0.045
    must, seen = 0, []
    for before, after, lit in shots:
        starts = [first + k * SLOT for k in range(rows)]
        needed = [k for k, at in enumerate(starts)
                  if at + behind <= before and after <= at + SLOT - ahead]
        allowed = [k for k, at in enumerate(starts)
                   if at - ahead < after and before < at + SLOT + behind]
        seen.append((round(before - first, 3), lit))
        assert len(lit) <= 1 and set(needed) <= set(lit) <= set(allowed), \
            f"{before - first:.3f} s into the sweep, rows {lit} were lit, " \
            f"not {needed or 'none'}: {seen}"
        must += bool(needed)
    # How early a box was surely lit, and how early it may have been.
    early = [(first + lit[0] * SLOT - after, first + lit[0] * SLOT - before)
             for before, after, lit in shots if lit]
    print(f"sweep: {len(shots)} pictures, a box lit {max(early, default=(0, 0))[0]:.3f} s "
          f"(up to {max((e[1] for e in early), default=0):.3f} s) before its sound")
    # Pictures take some 60 ms each, so most slots have one.
    assert must >= rows // 2, f"too few pictures to judge by: {seen}"


def judge_sweep(sounds, expected, pressed, sent):
    assert len(sounds) == len(expected), \
        f"{len(sounds)} sounds for {len(expected)} rows: {sounds}"
    first = sounds[0].start
    # Nothing comes before the lead; and the lead is not waited for twice.
    assert first - pressed > LEAD - PERIOD, f"the first sound {first - pressed:.3f} s after Space"
    assert first - sent < LEAD + 1.0, f"the first sound {first - sent:.3f} s after Space"
    for row, (sound, hz) in enumerate(zip(sounds, expected)):
        slot = first + row * SLOT
        assert abs(sound.start - slot) < PERIOD, \
            f"row {row} began {sound.start - first:.3f} s after the first: {sounds}"
        assert sound.end < slot + SLOT, f"row {row} ran into the next slot: {sounds}"
        if hz is None:
            assert sound.is_click(), f"row {row} is empty, yet sounds {sound}"
        else:
            assert sound.is_note(), f"row {row} should be a note of {hz:.1f} Hz: {sound}"
            assert abs(sound.hz - hz) < PITCH_TOLERANCE * hz, \
                f"row {row} sounds {sound.hz:.1f} Hz, not {hz:.1f} Hz: {sounds}"
    # From a little left to a little right: each slot further right than
    # the last, none on one side alone.
    balances = [sound.balance for sound in sounds]
    assert balances == sorted(set(balances)), f"the sweep does not move rightwards: {sounds}"
    assert balances[0] < 1 < balances[-1], f"the sweep does not cross the middle: {sounds}"
    assert all(0.25 < b < 4 for b in balances), f"the sweep moves too far aside: {sounds}"


def stopped(session):
    orca, window = session.orca, session.window
    with step(orca, "a run of 20 trials of 5 coins"):
        counts, _ = session.run(5, 20)
    # The key comes inside the first note after the lead's slot, however
    # late the sound came out (up to 100 ms), well before its end.
    row = next(k for k in range(1, 6) if counts[k])
    stop_after = LEAD + row * SLOT + 0.13
    # Where the focus is then: still on the bar, or on another control,
    # or, after an arrow key, on a bar beside it, whose note then sounds.
    for stop_key, lands_on in (("Escape", {3}), ("space", {3}), ("Tab", None), ("Up", {2, 4})):
        with step(orca, f"Space on a bar, then {stop_key}"):
            focus(orca, window.bars[3], "the bar of 3 heads")
            recording = Recording(session.server)
            since = orca.mark()
            pressed, sent = press("space")
            time.sleep(max(0.0, pressed + stop_after - time.monotonic()))
            stop_pressed, stop_sent = press(stop_key)
            # Past the sweep's own end, and then Orca's time to speak.
            time.sleep(max(0.0, pressed + LEAD + 6 * SLOT + 2.0 - time.monotonic()))
            sounds = sounds_in(recording, *recording.stop())
            said = session.said(since)
            assert sounds, f"nothing sounded before {stop_key}"
            if stop_key == "Up":
                # The sweep gives way to the new row's own note, at once,
                # and nothing of the sweep comes after it.
                after = [s for s in sounds if s.end > stop_pressed]
                assert after and after[0].start < stop_pressed + 0.35, \
                    f"no note came with {stop_key}: {sounds}"
                assert sounds[-1].end < stop_pressed + 0.35 + NOTE, \
                    f"the sweep played on after {stop_key}: {sounds}"
                bars = {k for k, bar in enumerate(window.bars) if focused(bar)}
                assert bars and bars <= lands_on, f"{stop_key} left the focus on the bars {bars}"
                continue
            cut, last = sounds[-1], sounds[-1].end
            assert cut.start < stop_pressed < cut.end + PERIOD, \
                f"no note sounded as {stop_key} came, {stop_pressed - pressed:.3f} s after " \
                f"Space: {[(s.start - stop_pressed, s.end - stop_pressed) for s in sounds]}"
            assert cut.seconds < NOTE - 0.03, f"{stop_key} did not cut the note short: {sounds}"
            print(f"sweep: {stop_key} {stop_pressed - pressed:.3f} s after Space, the sound "
                  f"over {last - stop_sent:.3f}..{last - stop_pressed:.3f} s after it")
            assert last - stop_sent < 0.060, \
                f"the sweep sounded on {last - stop_sent:.3f} s after {stop_key}: {sounds}"
            peaks = [s for _, s in said if s.startswith(PEAK_WORDS)]
            assert not peaks, f"Orca said {peaks} for a sweep stopped by {stop_key}"
            bars = {k for k, bar in enumerate(window.bars) if focused(bar)}
            if lands_on:
                assert bars and bars <= lands_on, f"{stop_key} left the focus on the bars {bars}"
            else:
                assert 3 not in bars, f"{stop_key} left the focus on the bar of 3 heads"


def plays_nothing(session):
    """Space on a bar plays nothing before any run and after a run of none,
    and says that there are no trials; and during a run it is dropped, not
    kept for the run's end."""
    orca, window = session.orca, session.window
    for before in ("the first run", "a run of 0 trials"):
        with step(orca, f"Space on a bar before {before}"):
            if before != "the first run":
                session.run(5, 0)
            focus(orca, window.bars[1], "the bar of 1 head")
            recording = Recording(session.server)
            since = orca.mark()
            _, sent = press("space")
            session.first_said("しこうが ありません", since)
            time.sleep(max(0.0, sent + LEAD + 6 * SLOT - time.monotonic()))
            sounds = sounds_in(recording, *recording.stop())
            assert not sounds, f"Space before {before} played {sounds}"
            said = [s for _, s in session.said(since)]
            assert not any(s.startswith(PEAK_WORDS) for s in said), said
    with step(orca, "Space on a bar during a run"):
        set_text(window.trials, "10", "the trial box")
        focus(orca, window.start, "スタート")
        recording = Recording(session.server)
        since = orca.mark()
        key("space")
        wait_until(lambda: text_of(window.trials).strip() not in ("", "10"), 30,
                   "the run to begin")
        # Tab and a screen reader's move of the focus reach the bars
        # during a run. The bar of 10 heads, which 5 coins never reach:
        # the focused bar follows its row toss by toss, and Qt 6.4 tells
        # each new name to Orca 43 as the control, not as the text, which
        # Orca logs as an error of its own.
        window.bars[10].queryComponent().grabFocus()
        wait_focused(window.bars[10], "the bar of 10 heads")
        press("space")
        assert text_of(window.trials).strip() != "10", "the run was over before Space"
        # The run ends once its last toss has been heard, and tells so at
        # once; a sweep kept for then would sound a lead later.
        wait_until(lambda: any(n.startswith("10かいの しこうが おわりました ")
                               for n, _ in notices(window.frame)), 30, "the run's end")
        ended = time.monotonic()
        time.sleep(LEAD + 6 * SLOT + 0.5)
        sounds = sounds_in(recording, *recording.stop())
        later = [sound for sound in sounds if sound.start > ended + 0.15]
        assert not later, f"Space during the run played after its end: {later}"
        said = [s for _, s in session.said(since)]
        assert not any(s.startswith((PEAK_WORDS, "しこうが ありません")) for s in said), said


THEORY_LINE = (32, 32, 96)


def spoken_decimal(value):
    """A figure as the program says it: two decimals, each after the point
    on its own."""
    whole, part = f"{value:.2f}".split(".")
    return f"{whole}てん{part[0]} {part[1]}"


def theory_of(coins):
    return [math.comb(coins, k) / 2 ** coins if k <= coins else 0 for k in range(11)]


def harmonic_db(mono, sound):
    """The second harmonic's level against the fundamental's, in dB, over
    the middle of `sound`."""
    body = mono[sound.first + int(0.04 * RATE):sound.last - int(0.04 * RATE)]

    def level(hz):
        w = 2 * math.pi * hz / RATE
        re_ = sum(v * math.cos(w * i) for i, v in enumerate(body))
        im = sum(v * math.sin(w * i) for i, v in enumerate(body))
        return math.hypot(re_, im) + 1e-9
    return 20 * math.log10(level(2 * sound.hz) / level(sound.hz))


def sweep_of(session, bar, name, words):
    """Presses `name` on bar `bar`, and records the sweep it plays to its
    end and the words Orca says after it that begin with `words`."""
    orca = session.orca
    focus(orca, session.window.bars[bar], f"the bar of {bar} heads")
    plain_rows = bar_rows(session.program.screenshot())
    recording = Recording(session.server)
    since = orca.mark()
    pressed, sent = press(name)
    shots = []
    while time.monotonic() < sent + LEAD + 11 * SLOT + 0.4:
        before = time.monotonic()
        image = session.program.screenshot()
        shots.append((before, time.monotonic(), lit_rows(image, plain_rows)))
    said_at = session.first_said(words, since)
    time.sleep(0.3)
    left, right = recording.stop()
    sounds = sounds_in(recording, left, right)
    said = [(at, s) for at, s in session.said(since) if s.startswith(words)]
    return sounds, [(a + b) // 2 for a, b in zip(left, right)], pressed, sent, said_at, said, shots


def theory(session):
    orca, window = session.orca, session.window
    with step(orca, "a run of 200 trials of 10 coins"):
        counts, peak = session.run(10, 200)
        check_peak_words(peak, counts)
        print(f"theory: counts {counts}, {peak}")
    shares = theory_of(10)
    with step(orca, "M on a bar, and again"):
        focus(orca, window.bars[5], "the bar of 5 heads")
        plain = session.program.screenshot()
        since = orca.mark()
        key("m")
        orca.wait_to_say("りろんちを ひょうじしました", since)
        marked = session.program.screenshot()
        for k, y in enumerate(desktop.BAR_ROW_Y):
            line = [x - desktop.BAR_LEFT
                    for x in range(desktop.BAR_LEFT, desktop.BAR_LEFT + desktop.BAR_WIDTH)
                    if marked.at(x, y) == THEORY_LINE]
            end = math.floor(desktop.BAR_WIDTH * shares[k])
            left = min(max(end - 1, 0), desktop.BAR_WIDTH - 2)
            assert line == [left, left + 1], f"the line of row {k} at {line}, not at {left}"
        window.bars[5].clearCache()
        assert window.bars[5].name.endswith(" りろんち 0てん2 5"), window.bars[5].name
        since = orca.mark()
        key("m")
        orca.wait_to_say("りろんちを けしました", since)
        assert session.program.screenshot().pixels == plain.pixels, \
            "the window does not look as it did before M"
    with step(orca, "Space on a bar, then T, and the two told apart"):
        plucked, plucked_mono, *_ = sweep_of(session, 5, "space", PEAK_WORDS)
        sounds, mono, pressed, sent, said_at, said, shots = sweep_of(
            session, 5, "t", "しこう 200かい ")
        trials = sum(counts)
        expected = [share * trials for share in shares]
        most = max(max(counts), max(expected))
        hz = [note_hz(57 + math.floor(24 * e / most + 0.5)) for e in expected]
        judge_sweep(sounds, hz, pressed, sent)
        judge_lights(shots, sounds[0].start, 11)
        bowed = [harmonic_db(mono, sound) for sound in sounds]
        plain_notes = [harmonic_db(plucked_mono, sound) for sound in plucked if sound.is_note()]
        print(f"theory: second harmonic, bowed {[round(b) for b in bowed]} dB, plucked "
              f"{[round(p) for p in plain_notes]} dB")
        assert all(b > -15 for b in bowed), f"the theory's notes lack a second harmonic: {bowed}"
        assert plain_notes and all(p < -30 for p in plain_notes), \
            f"the tally's notes have a second harmonic: {plain_notes}"
        mean = sum(k * c for k, c in enumerate(counts)) / trials
        deviation = math.sqrt(sum(k * k * c for k, c in enumerate(counts)) / trials - mean ** 2)
        words = (f"しこう {trials}かい こうか 10まい へいきん {spoken_decimal(mean)}まい "
                 f"りろんち 5てん0 0まい ひょうじゅんへんさ {spoken_decimal(deviation)}まい "
                 f"りろんち 1てん5 8まい {peak}")
        assert [s for _, s in said] == [words], f"Orca said {said}, not {words!r}"
        assert said_at > sounds[-1].end, "the comparison was said before the sweep's end"
        print(f"theory: said {said_at - sounds[-1].end:.3f} s after the last note")
    with step(orca, "Ctrl+C on a bar, read back with xclip"):
        since = orca.mark()
        key("ctrl+c")
        orca.wait_to_say("ひょうを コピーしました", since)
        # The shares as the window shows them, which its bars read out.
        shown = []
        for bar in window.bars:
            bar.clearCache()
            m = re.search(r"わりあい (\d+)てん(\d) (\d)", bar.name)
            assert m, bar.name
            shown.append(f"{m[1]}.{m[2]}{m[3]}")
        rows = [["表の枚数", "回数", "確率", "理論確率"]] + [
            [str(k), str(c), shown[k], f"{shares[k]:.4f}"] for k, c in enumerate(counts)]

        def clipboard(target):
            return desktop.run("xclip", "-o", "-selection", "clipboard", "-t", target)
        text = [line.split("\t") for line in clipboard("UTF8_STRING").splitlines()]
        assert text == rows, f"the clipboard's text is {text}"
        html = clipboard("text/html")
        cells = [re.findall(r"<t[hd]>(.*?)</t[hd]>", row) for row in re.findall(r"<tr>(.*?)</tr>", html)]
        assert cells == rows, f"the clipboard's table is {cells}"
        assert sum(int(row[1]) for row in text[1:]) == trials


CASES = {f.__name__: f for f in (heard, stopped, plays_nothing, theory)}


def main():
    binary, case = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as home, tempfile.TemporaryDirectory() as sound:
        server = SoundServer(sound)
        # Orca with a braille display, as a pupil who reads braille has it.
        braille = Braille(home)
        orca = Orca(home, os.path.abspath(f"orca-sweep-{case}-debug.out"),
                    brlapi=braille.env())
        program = None
        try:
            with step(orca, "Orca starts") as since:
                orca.wait_to_say("Screen reader on", since)
            with step(orca, "Orca finds the window"):
                program = Program(binary, {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
                                           "PULSE_SERVER": server.address})
                window = Window.found_by(orca)
            CASES[case](Session(orca, program, window, server))
            errors = orca.errors()
            assert not errors, "Orca logged errors:\n" + "\n".join(errors)
            print(f"sweep {case}: ok")
        finally:
            if program:
                program.stop()
            orca.stop()
            braille.stop()
            server.stop()


if __name__ == "__main__":
    main()
