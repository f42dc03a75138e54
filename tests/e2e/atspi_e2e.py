"""Reads and drives the window from outside as a screen reader would, through
AT-SPI: the tally after a run as the labels and the bars tell it, the names
and roles of the window's parts, and what the run lets through while it lasts.
Usage: atspi_e2e.py BINARY CASE, inside a session bus and a private X server."""

import re
import sys

import pyatspi

import desktop
from desktop import (Program, Window, by_description, find_application, key, text_of, walk,
                     wait_until)

TRIALS = 7


def spoken_share(share):
    """A share as a bar's reading says it: "0.80" is "0てん8 0"."""
    whole, digits = share.split(".")
    return f"{whole}てん{' '.join(digits)}"


def tally(program, app):
    controls = by_description(app)
    trial_box = controls["しこう かいすう"]
    assert text_of(controls["こうかの まいすう"]) == "10"
    assert controls["こうか 1"].name == "なし"

    program.type_into(desktop.TRIAL_BOX, str(TRIALS))
    program.click(desktop.START_BUTTON)
    wait_until(lambda: text_of(trial_box) == f" {TRIALS}", 30, "the last trial")
    # The last trial's row, and the bars and coins that catch up once the run
    # is over, come after the trial's number.
    wait_until(lambda: holds(check_tally, app), 10, "the run's end to be read")
    return check_tally(app)


def holds(check, *args):
    try:
        check(*args)
        return True
    except AssertionError:
        return False


def check_tally(app):
    controls = by_description(app)
    counts = [controls[f"おもてが {k}まいの かいすう"].name for k in range(11)]
    shares = [controls[f"おもてが {k}まいの わりあい"].name for k in range(11)]
    assert all(re.fullmatch(r"0| \d+", c) for c in counts), counts
    assert sum(int(c) for c in counts) == TRIALS, counts
    for k, (count, share) in enumerate(zip(counts, shares)):
        # k / 7 is never a half hundredth, so plain rounding is "#0.00".
        assert share == f"{int(count) / TRIALS:.2f}", (count, share)
        assert text_of(controls[f"おもてが {k}まいの かいすう"]) == count
        bar = controls[f"おもてが {k}まいの ぼうぐらふ"]
        assert bar.getRole() == pyatspi.ROLE_CHART
        assert bar.name == f"おもてが {k}まい {int(count)}かい わりあい {spoken_share(share)}", \
            bar.name
        assert bar.queryValue().currentValue == int(count)
    faces = [controls[f"こうか {i}"].name for i in range(1, 11)]
    assert all(face in ("おもて", "うら") for face in faces), faces
    return f"counts {[int(c) for c in counts]}"


def names_and_roles(program, app):
    controls = by_description(app)
    assert app.getChildAtIndex(0).getRole() == pyatspi.ROLE_FRAME
    assert controls["こうかの まいすう"].name == "硬貨の枚数"
    assert controls["しこう かいすう"].name == "試行回数"
    showing = {d: n.getState().contains(pyatspi.STATE_SHOWING) for d, n in controls.items()}
    assert not showing["くうはくの みほん"], showing
    assert showing["おもての みほん"] and showing["うらの みほん"] and showing["こうか 10"], showing
    captions = [n for n in walk(app) if n.name == "硬貨の枚数 ："]
    assert len(captions) == 1 and text_of(captions[0]) == "硬貨の枚数 ：", captions
    return "frame, box names, label text, blank sample hidden"


def start_long_run(program, app):
    controls = by_description(app)
    program.type_into(desktop.TRIAL_BOX, "1000")
    program.click(desktop.START_BUTTON)
    trial_box = controls["しこう かいすう"]
    wait_until(lambda: text_of(trial_box).strip() not in ("", "1000"), 10, "the run to begin")
    return controls


def boxes_locked_during_run(program, app):
    controls = start_long_run(program, app)
    coins, trials = controls["こうかの まいすう"], controls["しこう かいすう"]
    # Each write is a call that returns once the program has handled it.
    for box, text in ((coins, "3"), (coins, "40000"), (trials, "5")):
        box.queryEditableText().setTextContents(text)
    assert text_of(coins) == "10", text_of(coins)
    # The run goes on counting, untouched by the "5" and with no message.
    done = int(text_of(trials))
    wait_until(lambda: int(text_of(trials)) > done, 5, "the run to go on")
    assert program.process.poll() is None
    return f"writes undone, the run at {text_of(trials).strip()}"


def keyboard_exit_during_run(program, app):
    start_long_run(program, app)
    # The focus is on スタート; 終了 is the next stop.
    key("Tab")
    exit_button = Window(app).exit
    wait_until(lambda: exit_button.getState().contains(pyatspi.STATE_FOCUSED), 5, "Tab to 終了")
    key("Return")
    assert program.ended_within(2.0), "Enter on 終了 did not end the run"
    assert program.process.returncode == 0
    return "Tab and Enter to 終了 end the run"


CASES = {f.__name__: f for f in (tally, names_and_roles, boxes_locked_during_run,
                                 keyboard_exit_during_run)}


def main():
    binary, case = sys.argv[1], sys.argv[2]
    program = Program(binary, {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"})
    try:
        said = CASES[case](program, find_application("Morvesta"))
        print(f"atspi {case}: ok, {said}")
    finally:
        program.stop()


if __name__ == "__main__":
    main()
