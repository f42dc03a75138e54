"""Runs the installed Orca as the test's own, private screen reader.
Usage: private_orca.py LOG [ORCA OPTIONS...]

Orca's launcher opens its debug log block-buffered, so what Orca says
reaches the file up to a buffer's length late, and a reader would take a
message still in the buffer for silence. Here the launcher's own code runs
unchanged, except that the log is opened line-buffered and that it leaves
other Orcas alone: its --replace, and its refusal to start beside another,
would reach every Orca of this user, on any display, such as the one a
developer listens with or the one of a test run beside this one. This
Orca has a session bus and an X server of its own, so it meets no other."""

import builtins
import importlib.machinery
import importlib.util
import sys

LAUNCHER = "/usr/bin/orca"


def main():
    log, options = sys.argv[1], sys.argv[2:]
    loader = importlib.machinery.SourceFileLoader("orca_launcher", LAUNCHER)
    launcher = importlib.util.module_from_spec(importlib.util.spec_from_loader(loader.name, loader))
    sys.argv = [LAUNCHER, "--debug-file", log, *options]
    loader.exec_module(launcher)

    def line_buffered(file, mode="r", *args, **kwargs):
        if file == log:
            return builtins.open(file, "w", buffering=1, encoding="utf-8")
        return builtins.open(file, mode, *args, **kwargs)

    def name_only(name):
        # Orca's windows take their name from argv[0]; the process keeps its
        # own name, so that no "orca --replace" elsewhere ends this one.
        sys.argv[0] = name
        return True

    launcher.open = line_buffered
    launcher.otherOrcas = lambda: []
    launcher.setProcessName = name_only
    return launcher.main()


if __name__ == "__main__":
    sys.exit(main())
