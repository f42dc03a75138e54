"""Every text that the window tells a screen reader, as spoken_words_list
prints it, heard by the Japanese voice of Debian 12 as a listener hears it.

  espeak   Each text read by `espeak-ng -v ja -x`, which prints what the
           voice says: no switch to another language ("(en)"), which is how
           it names a character that it cannot read, and something said.
           Each text holds only kana, ASCII digits and spaces, so that a
           braille display, which shows kana as cells it cannot read, still
           shows every number.
  server   Each text handed to speech-dispatcher at the punctuation level
           that Orca asks for unless told otherwise, with Debian's symbol
           tables for Japanese: the server gives its module the text as it
           is, with no name of a symbol put in.

Usage: spoken_words_heard.py LISTER CASE; the server case wants a sound
server (with-pulse.sh), as speech-dispatcher opens one for its modules."""

import os
import re
import subprocess
import sys
import tempfile
import time
import unicodedata

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import japanese_voice  # noqa: E402

# Orca's own default, PUNCTUATION_STYLE_MOST, which it hands on as "most".
ORCA_PUNCTUATION = "most"


def texts(lister):
    out = subprocess.run([lister], check=True, capture_output=True, text=True).stdout
    return [tuple(line.split("\t", 1)) for line in out.splitlines()]


def allowed(char):
    if char == " " or "0" <= char <= "9":
        return True
    name = unicodedata.name(char, "")
    # The long-vowel mark is katakana's, though Unicode names it apart.
    return name.startswith(("HIRAGANA", "KATAKANA")) or char == "ー"


def espeak(every):
    failures = []
    for what, text in every:
        heard = subprocess.run(["espeak-ng", "-v", "ja", "-x", "-q"], input=text, check=True,
                               capture_output=True, text=True).stdout
        odd = sorted({c for c in text if not allowed(c)})
        if odd:
            failures.append(f"{what}: {text!r} holds {odd}")
        if re.search(r"\([a-z]", heard) or not heard.strip():
            failures.append(f"{what}: {text!r} is heard as {heard.strip()!r}")
        else:
            print(f"{what}: {text} -> {' '.join(heard.split())}")
    return failures


def server(every):
    failures = []
    with tempfile.TemporaryDirectory() as home:
        said = os.path.join(home, "said.txt")
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   XDG_RUNTIME_DIR=os.path.join(home, "run"),
                   **japanese_voice.setup(home, capture=said))
        os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
        socket = os.path.join(env["XDG_RUNTIME_DIR"], "speech-dispatcher", "speechd.sock")
        speechd = subprocess.Popen(["speech-dispatcher", "-s", "-t", "0"], env=env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            deadline = time.monotonic() + 30
            while not os.path.exists(socket):
                if speechd.poll() is not None or time.monotonic() > deadline:
                    raise AssertionError("speech-dispatcher did not start:\n"
                                         + japanese_voice.module_log(home))
                time.sleep(0.05)
            for what, text in every:
                before = os.path.getsize(said) if os.path.exists(said) else 0
                subprocess.run(["spd-say", "-w", "-l", "ja", "-m", ORCA_PUNCTUATION, text],
                               env=env, check=True, timeout=30)
                with open(said, encoding="utf-8") as f:
                    f.seek(before)
                    given = f.read()
                if given.split() != text.split():
                    failures.append(f"{what}: {text!r} reaches the voice as {given.strip()!r}")
        finally:
            speechd.terminate()
            speechd.wait(timeout=10)
    return failures


def main():
    lister, case = sys.argv[1], sys.argv[2]
    every = texts(lister)
    kinds = {what for what, _ in every}
    assert {"progress", "no trials", "run end", "run end, tied", "bar", "hint", "bar with theory",
            "comparison", "comparison, nothing tallied", "copied"} <= kinds, kinds
    failures = {"espeak": espeak, "server": server}[case](every)
    if failures:
        print("\n".join(failures), file=sys.stderr)
        sys.exit(1)
    print(f"{len(every)} texts heard as they are written")


if __name__ == "__main__":
    main()
