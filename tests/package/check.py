"""What Debian's and the desktops' own tools say of Morvesta's package and of
the files it carries.

Usage:
  check.py metainfo METAINFO APP_ID VERSION
  check.py manual BUILT_MAN_DIR VERSION DATA_DIR
  check.py deb SOURCE_DIR BUILD_DIR APP_ID VERSION MAINTAINER
"""

import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

LANG = "{http://www.w3.org/XML/1998/namespace}lang"


def run(*args, **kwargs):
    return subprocess.run(args, capture_output=True, text=True, **kwargs)


def appstream_clean(*args):
    """appstreamcli with --no-net --strict: no error, warning or info."""
    result = run("appstreamcli", *args, "--no-net", "--strict")
    issues = [line for line in result.stdout.splitlines() if re.match(r"[EWI]: ", line)]
    assert result.returncode == 0 and not issues, result.stdout + result.stderr


def metainfo(path, app_id, version):
    appstream_clean("validate", path)
    root = ET.parse(path).getroot()
    assert root.get("type") == "desktop-application"
    assert root.findtext("id") == app_id, root.findtext("id")
    launchable = root.find("launchable")
    assert launchable.get("type") == "desktop-id" and launchable.text == f"{app_id}.desktop"
    assert root.findtext("metadata_license") and root.findtext("project_license")
    for tag in ("name", "summary"):
        langs = {element.get(LANG) for element in root.findall(tag)}
        assert langs == {None, "ja"}, (tag, langs)
    paragraphs = {p.get(LANG) for p in root.find("description").findall("p")}
    assert paragraphs == {None, "ja"}, paragraphs
    keywords = {k.get(LANG) for k in root.find("keywords").findall("keyword")}
    assert keywords == {None, "ja"}, keywords
    assert root.find("content_rating").get("type").startswith("oars-")
    releases = root.find("releases").findall("release")
    assert releases and releases[0].get("version") == version, \
        f"the newest release is not the project's version {version}"
    assert root.find("provides").findtext("binary") == "morvesta"


# The English page's glosses of the window's Japanese labels: all that is
# left of each label where Japanese cannot be shown.
GLOSSES = {"硬貨の枚数": "number of coins", "試行回数": "number of trials", "スタート": "Start",
           "終了": "Exit"}


def ja_locale_dir(parent):
    """A folder with ja_JP.UTF-8 made in it, for LOCPATH: the machine's own
    locales are left as they are."""
    made = run("localedef", "-i", "ja_JP", "-f", "UTF-8", os.path.join(parent, "ja_JP.UTF-8"))
    # localedef warns of the locale's own quirks and exits 1 on warnings.
    assert os.path.isdir(os.path.join(parent, "ja_JP.UTF-8")), made.stdout + made.stderr
    return parent


def manual(man_dir, version, data_dir):
    pages = {"en": os.path.join(man_dir, "morvesta.1"), "ja": os.path.join(man_dir, "ja", "morvesta.1")}
    sections = {"en": ["NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "FILES", "EXIT STATUS"],
                "ja": ["名前", "書式", "説明", "オプション", "ファイル", "終了ステータス"]}
    # As a reader's man renders each page, for the locales it is read in:
    # the English page in C too, where groff cannot show Japanese; a
    # Japanese reader has a UTF-8 locale.
    renders = [("en", "C"), ("en", "C.UTF-8"), ("en", "ja_JP.UTF-8"), ("ja", "C.UTF-8"),
               ("ja", "ja_JP.UTF-8")]
    with tempfile.TemporaryDirectory() as locales:
        ja_locale_dir(locales)
        for lang, locale in renders:
            page = pages[lang]
            where = (page, locale)
            env = {"PATH": os.environ["PATH"], "LC_ALL": locale, "LOCPATH": locales,
                   "MANWIDTH": "80"}
            # With groff's warnings all on, as lintian reads a page.
            result = run("man", "--warnings=w", "-l", page, env=env)
            assert result.returncode == 0 and not result.stderr, (where, result.stderr)
            text = re.sub(r".\x08", "", result.stdout)
            shows_japanese = locale.endswith("UTF-8")
            if shows_japanese:
                assert "試行回数" in text, (where, "no Japanese shown")
            for heading in sections[lang]:
                assert re.search(rf"^{heading}$", text, re.M), (where, heading)
            # A body of a tagged paragraph right after a blank line is one
            # whose heading came out empty.
            empty = re.search(r"^\n( {14}\S.*)$", text, re.M)
            assert not empty, (where, "a heading is empty before", empty and empty.group(1))
            for fact in ("lighter.wav", data_dir, "-platform", "Morvesta " + version, "SIGTERM"):
                assert fact in text, (where, fact)
            if lang == "en":
                lines = {line.strip() for line in text.splitlines()}
                for label, gloss in GLOSSES.items():
                    tag = f"{label} ({gloss})" if shows_japanese else f"({gloss})"
                    assert tag in lines, (where, tag)
    for page in pages.values():
        whatis = run("lexgrog", page, env={"PATH": os.environ["PATH"], "LC_ALL": "C.UTF-8"})
        assert whatis.returncode == 0 and '"morvesta - ' in whatis.stdout, whatis.stdout


def deb(source_dir, build_dir, app_id, version, maintainer):
    built = run(os.path.join(source_dir, "scripts", "package.sh"), build_dir,
                f"-DMORVESTA_MAINTAINER={maintainer}")
    assert built.returncode == 0, built.stdout + built.stderr
    package = built.stdout.strip().splitlines()[-1]
    assert re.fullmatch(rf"morvesta_{re.escape(version)}_\w+\.deb", os.path.basename(package)), \
        package

    # Debian 12's lintian, information tags included: nothing at all to say.
    lint = run("lintian", "-I", "--fail-on", "error,warning,info", package)
    tags = [line for line in lint.stdout.splitlines() if re.match(r"[EWIX]: ", line)]
    assert lint.returncode == 0 and not tags, lint.stdout + lint.stderr

    field = lambda name: run("dpkg-deb", "-f", package, name).stdout.strip()
    assert field("Maintainer") == maintainer, field("Maintainer")
    assert field("Recommends") == "pipewire-pulse | pulseaudio, qt6-wayland", field("Recommends")
    depends = [d.strip().split(" ")[0] for d in field("Depends").split(",")]
    for needed in ("qt6-qpa-plugins", "qt6-translations-l10n", "fonts-ipafont-gothic",
                   "libqt6widgets6", "libpulse0", "libsndfile1"):
        assert needed in depends, (needed, depends)

    with tempfile.TemporaryDirectory() as tree:
        assert run("dpkg-deb", "-x", package, tree).returncode == 0
        program = os.path.join(tree, "usr/bin/morvesta")
        sections = run("readelf", "-SW", program).stdout
        for unneeded in (".symtab", ".comment", ".debug_info"):
            assert f" {unneeded} " not in sections, f"the program keeps {unneeded}"
        dynamic = run("readelf", "-d", program).stdout
        assert "BIND_NOW" in dynamic and "PIE" in dynamic, dynamic
        assert "__stack_chk_fail" in run("nm", "-D", program).stdout

        doc = os.path.join(tree, "usr/share/doc/morvesta")
        with open(os.path.join(doc, "copyright"), encoding="utf-8") as copyright:
            first = copyright.readline().strip()
        assert first == "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
        changelog = run("sh", "-c", f"zcat '{doc}/changelog.gz' > '{tree}/changelog' && "
                        f"dpkg-parsechangelog -l '{tree}/changelog'")
        assert changelog.returncode == 0, changelog.stderr
        assert f"Version: {version}\n" in changelog.stdout, changelog.stdout
        assert f"Maintainer: {maintainer}\n" in changelog.stdout, changelog.stdout
        os.remove(os.path.join(tree, "changelog"))
        assert os.path.isfile(os.path.join(doc, "examples/open-jtalk-generic.conf"))

        for page in ("usr/share/man/man1/morvesta.1.gz", "usr/share/man/ja/man1/morvesta.1.gz"):
            assert os.path.isfile(os.path.join(tree, page)), page
        entry = os.path.join(tree, f"usr/share/applications/{app_id}.desktop")
        validate = run("desktop-file-validate", entry)
        assert validate.returncode == 0 and not (validate.stdout + validate.stderr), \
            validate.stdout + validate.stderr
        assert os.path.isfile(os.path.join(tree, f"usr/share/metainfo/{app_id}.metainfo.xml"))
        appstream_clean("validate-tree", tree)


def main():
    command, args = sys.argv[1], sys.argv[2:]
    {"metainfo": metainfo, "manual": manual, "deb": deb}[command](*args)
    print(f"package check {command}: ok")


if __name__ == "__main__":
    main()
