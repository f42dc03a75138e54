"""Reads the window from outside as a screen reader would, through AT-SPI:
after a run of seven trials, the eleven counts and frequencies found by
their descriptions must agree with each other and with the plan.
Usage: atspi_e2e.py BINARY, inside a session bus and a private X server."""

import re
import sys
import time

import pyatspi

import desktop
from desktop import Program

TRIALS = 7


def find_application(name, seconds=20):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        desktop_root = pyatspi.Registry.getDesktop(0)
        for i in range(desktop_root.childCount):
            app = desktop_root.getChildAtIndex(i)
            if app is not None and app.name == name:
                return app
        time.sleep(0.2)
    raise AssertionError(f"no accessible application called {name}")


def walk(node):
    yield node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child)


def by_description(app):
    return {node.description: node for node in walk(app) if node.description}


def text_of(node):
    text = node.queryText()
    return text.getText(0, text.characterCount)


def main():
    program = Program(sys.argv[1], {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"})
    try:
        app = find_application("Morvesta")
        controls = by_description(app)
        trial_box = controls["試行回数"]
        assert text_of(controls["硬貨の枚数"]) == "10"
        assert controls["硬貨1"].name == "なし"

        program.type_into(desktop.TRIAL_BOX, str(TRIALS))
        program.click(desktop.START_BUTTON)
        deadline = time.monotonic() + 30
        while text_of(trial_box) != f" {TRIALS}":
            assert time.monotonic() < deadline, f"the run did not end: {text_of(trial_box)!r}"
            time.sleep(0.2)
        time.sleep(0.5)

        controls = by_description(app)
        counts = [controls[f"表が{k}枚の回数"].name for k in range(11)]
        shares = [controls[f"表が{k}枚の割合"].name for k in range(11)]
        assert all(re.fullmatch(r"0| \d+", c) for c in counts), counts
        assert sum(int(c) for c in counts) == TRIALS, counts
        for count, share in zip(counts, shares):
            # k / 7 is never a half hundredth, so plain rounding is "#0.00".
            assert share == f"{int(count) / TRIALS:.2f}", (count, share)
        for k in range(11):
            assert controls[f"表が{k}枚の棒グラフ"].getRole() == pyatspi.ROLE_CHART
        faces = [controls[f"硬貨{i}"].name for i in range(1, 11)]
        assert all(face in ("表", "裏") for face in faces), faces
        print(f"atspi: ok, counts {[int(c) for c in counts]}")
    finally:
        program.stop()


if __name__ == "__main__":
    main()
