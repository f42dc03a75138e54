"""The speech of a Japanese desktop on Debian 12, for a test's own screen
reader: Orca under ja_JP.UTF-8 speaks through speech-dispatcher, whose
module for Japanese in Debian's main archive is espeak-ng's.

The locale is made by localedef into a private folder that LOCPATH names,
since the machine need not have it generated; speech-dispatcher's settings
go into the test's own XDG_CONFIG_HOME, with the symbol tables that Debian's
own settings load, so that punctuation is spoken as a listener hears it.
Nothing outside the test's folders is touched.

    env = japanese_voice.setup(home)   # HOME of the test's Orca
    subprocess.Popen(["orca", ...], env=dict(os.environ, **env))

A test that wants what the speech server hands its module, rather than
sound, passes capture=PATH: a generic module then appends each utterance to
PATH, one a line, after the server's own preprocessing."""

import os
import re
import shutil
import subprocess

LOCALE = "ja_JP.UTF-8"
SPEECHD_MODULES = "/usr/lib/speech-dispatcher-modules"

# What Debian's /etc/speech-dispatcher/speechd.conf sets for every voice:
# symbols read by the server, from these tables, in this order.
_SYMBOLS = """SymbolsPreproc "char"
SymbolsPreprocFile "gender-neutral.dic"
SymbolsPreprocFile "font-variants.dic"
SymbolsPreprocFile "symbols.dic"
SymbolsPreprocFile "emojis.dic"
SymbolsPreprocFile "orca.dic"
SymbolsPreprocFile "orca-chars.dic"
"""


def make_locale(folder):
    """ja_JP.UTF-8 in `folder`, made once; returns the environment that
    selects it."""
    target = os.path.join(folder, LOCALE)
    if not os.path.isdir(target):
        os.makedirs(folder, exist_ok=True)
        subprocess.run(["localedef", "-i", "ja_JP", "-f", "UTF-8", target], check=True,
                       stdout=subprocess.DEVNULL)
    return {"LOCPATH": folder, "LANG": LOCALE, "LC_ALL": LOCALE, "LANGUAGE": "ja"}


def configure_speech_dispatcher(config_home, log_dir, capture=None):
    """speech-dispatcher's settings under `config_home`: Japanese through
    espeak-ng's module, or through a module that writes to `capture`."""
    folder = os.path.join(config_home, "speech-dispatcher")
    os.makedirs(os.path.join(folder, "modules"), exist_ok=True)
    os.makedirs(log_dir, exist_ok=True)
    if capture is None:
        module = 'AddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"\nDefaultModule espeak-ng\n'
        shutil.copy("/etc/speech-dispatcher/modules/espeak-ng.conf",
                    os.path.join(folder, "modules", "espeak-ng.conf"))
    else:
        module = 'AddModule "capture" "sd_generic" "capture.conf"\nDefaultModule capture\n'
        with open(os.path.join(folder, "modules", "capture.conf"), "w", encoding="utf-8") as f:
            f.write(f"GenericExecuteSynth \"printf '%s\\\\n' \\'$DATA\\' >> {capture}\"\n"
                    'GenericLanguage "ja" "ja" "utf-8"\n'
                    'AddVoice "ja" "MALE1" "ja"\n')
    with open(os.path.join(folder, "speechd.conf"), "w", encoding="utf-8") as f:
        f.write(f'LogLevel 3\nLogDir "{log_dir}"\n{_SYMBOLS}{module}DefaultLanguage "ja"\n')


def setup(home, capture=None):
    """Everything a screen reader run with HOME=`home` and
    XDG_CONFIG_HOME=`home`/.config needs to speak Japanese as Debian 12
    does; returns the environment to add to its own."""
    env = make_locale(os.path.join(home, "locale"))
    configure_speech_dispatcher(os.path.join(home, ".config"),
                                os.path.join(home, "speech-dispatcher-log"), capture)
    return env


def module_log(home):
    """What speech-dispatcher logged of the modules that it loaded."""
    path = os.path.join(home, "speech-dispatcher-log", "speech-dispatcher.log")
    if not os.path.exists(path):
        return ""
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def check_spoken_by_espeak_ng(home):
    """Fails unless speech-dispatcher, as set up in `home`, ran espeak-ng's
    module and no other."""
    log = module_log(home)
    loaded = set(re.findall(r"Module (\S+) loaded", log))
    assert loaded == {"espeak-ng"}, f"speech-dispatcher loaded {loaded}:\n{log}"
