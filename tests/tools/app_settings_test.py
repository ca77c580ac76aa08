#!/usr/bin/env python3
"""kite-app --help names every environment setting the engine and the app read.

Usage: app_settings_test.py KITE_APP

The settings are found in the sources of kite/ and app/ (std::getenv,
getenv, of the name or of a constant that holds it, the app settings'
fromEnvironment() and the file system's environment() and perUserFolder()
readers);
each must stand in the help text's settings, but the few below, which
kite-app never reads or which every program shares.
"""
import os
import re
import subprocess
import sys

TOP = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
READS = re.compile(r"\b(?:getenv|environment|fromEnvironment|perUserFolder)\(\s*\"([A-Z][A-Z0-9_]*)\"(?:\s*,\s*\"([A-Z][A-Z0-9_]*)\")?")
# getenv(kName) of a constant that holds the setting's name in the same file.
READS_NAMED = re.compile(r"\bgetenv\(\s*(k[A-Za-z0-9_]*)\s*\)")
NAMED = r"\b%s\s*=\s*\"([A-Z][A-Z0-9_]*)\""
# kite-app always sets the bundle root from --bundle; the home and the XDG
# folders are the desktop's own, and the help names them where they count.
NOT_LISTED = {"KITE_BUNDLE_DIR", "HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}


def settings_read():
    names = {}
    for folder in ("kite", "app"):
        for root, _, files in os.walk(os.path.join(TOP, folder)):
            for name in files:
                if not name.endswith((".cpp", ".h")):
                    continue
                path = os.path.join(root, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = f.read()
                found = [s for m in READS.finditer(text) for s in m.groups() if s]
                for m in READS_NAMED.finditer(text):
                    found += re.findall(NAMED % re.escape(m.group(1)), text)
                for setting in found:
                    names.setdefault(setting, os.path.relpath(path, TOP))
    return names


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    help_text = subprocess.run([argv[1], "--help"], capture_output=True, text=True, timeout=60).stdout
    settings = help_text.split("Settings (environment", 1)[-1]
    missing = [(n, where) for n, where in sorted(settings_read().items())
               if n not in NOT_LISTED and not re.search(r"\b%s\b" % n, settings)]
    for name, where in missing:
        print("%s (read in %s) is not in kite-app --help's settings" % (name, where))
    if "KITE_GL_THREAD" not in settings:
        print("kite-app --help has no settings section")
        return 1
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
