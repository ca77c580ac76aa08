#!/usr/bin/env python3
"""Finds file-local names that would clash in some batch of a unity build.

The build compiles a target's sources in batches (one generated file that
includes several sources), so the anonymous-namespace and static names, macros
and namespace-scope `using`s of one file meet those of its neighbours. Which
files meet changes whenever a file comes or goes. This script puts every
batched source of a target into a single translation unit, in the order of
the build's batches and then in the reverse order (a clash reports on the
later file, and a `using` reaches only the files after it), and compiles it
syntax only with the target's own flags. Any error, a macro defined twice, or
a file-local function or constant that the unit leaves unused (its uses found
another file's name) is a clash.

Usage: check_unity.py BUILD_DIR TARGET [--forward | --reverse] [--keep]
  BUILD_DIR  a configured and built tree (its compile_commands.json and the
             generated Unity/ files; clang trees give every error)
  TARGET     kite, kite_app, kite_tests or kite_tests_batches (all the test
             files, in a tree that builds a share of them)
  --forward  check only the order of the batches, which any batch keeps
             however files come and go (scripts/test.sh)
  --reverse  check only the reverse order (a file moved or renamed meets
             its neighbours the other way round)
  --keep     keep the generated translation units in BUILD_DIR/check_unity/
Exits 1 when there is a clash, 2 when the tree lacks the target.
"""
import json
import os
import re
import shlex
import subprocess
import sys
import time

# Warnings that a batch brings about: a macro defined twice, or a file-local
# function or constant left unused because its calls and uses now find
# another file's name.
SIGNS = ("[-Wmacro-redefined]", "[-Wunused-function]", "[-Wunused-const-variable]",
         "[-Wunneeded-internal-declaration]", "[-Wunused-variable]")
DIAG = re.compile(r"^(.*?):(\d+):(?:\d+:)? (fatal error|error|warning|note): (.*)$")


def batches(build, target):
    """The target's batch files with their compile commands, in build order."""
    with open(os.path.join(build, "compile_commands.json")) as f:
        entries = json.load(f)
    mark = os.sep + os.path.join("CMakeFiles", target + ".dir", "Unity") + os.sep
    found = []
    for e in entries:
        path = e["file"]
        if mark not in path:
            continue
        name = os.path.basename(path)
        m = re.match(r"unity_(.*?)(\d+)_(c|cxx)\.(c|cxx)$", name)
        if not m:
            continue
        found.append(((m.group(3), m.group(1), int(m.group(2))), e))
    found.sort(key=lambda x: x[0])
    return [(key[0], e) for key, e in found]


def sources(batch_file):
    with open(batch_file) as f:
        return re.findall(r'^\s*#\s*include\s+"([^"]+)"', f.read(), re.M)


def syntax_command(entry, unit):
    """The entry's compile command, checking syntax of `unit` instead."""
    args = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    # The compiler launcher: env with its settings, then ccache.
    if os.path.basename(args[0]) == "env":
        args = args[1:]
        while args and "=" in args[0]:
            args = args[1:]
    if os.path.basename(args[0]) in ("ccache", "sccache"):
        args = args[1:]
    out = [args[0]]
    skip = False
    for a in args[1:]:
        if skip:
            skip = False
        elif a in ("-o", "-MT", "-MF", "-MQ"):
            skip = True
        elif a in ("-c", "-MD", "-MMD") or a == entry["file"] or a.startswith(("-o", "-MF", "-MT")):
            pass
        else:
            out.append(a)
    clang = "clang" in os.path.basename(out[0])
    out += ["-fsyntax-only", "-fno-color-diagnostics" if clang else "-fdiagnostics-color=never"]
    out += ["-ferror-limit=0"] if clang else ["-fmax-errors=0"]
    return out + [unit]


def clashes(stderr, root):
    """Errors, and macros defined twice, each with the notes that follow it."""
    found = []
    keep = False
    for line in stderr.splitlines():
        m = DIAG.match(line)
        if not m:
            continue
        path, lineno, kind, msg = m.groups()
        path = os.path.relpath(path, root) if path.startswith(root + os.sep) else path
        if kind == "note":
            if keep and "in file included from" not in msg:
                found[-1].append("  %s:%s: note: %s" % (path, lineno, msg))
            continue
        keep = "error" in kind or any(w in msg for w in SIGNS) or msg.endswith(" redefined")
        if keep:
            found.append(["%s:%s: %s" % (path, lineno, msg)])
    return found


def main(argv):
    args = [a for a in argv if not a.startswith("--")]
    flags = {a for a in argv if a.startswith("--")}
    if len(args) != 2 or flags - {"--forward", "--reverse", "--keep"}:
        sys.stderr.write(__doc__)
        return 2
    build, target = os.path.abspath(args[0]), args[1]
    orders = [o for o in ("forward", "reverse") if "--" + o in flags] or ["forward", "reverse"]
    found = batches(build, target)
    if not found:
        sys.stderr.write("check_unity: %s has no batches of %s\n" % (build, target))
        return 2
    with open(os.path.join(build, "CMakeCache.txt")) as f:
        root = re.search(r"^CMAKE_HOME_DIRECTORY:INTERNAL=(.*)$", f.read(), re.M).group(1)
    workdir = os.path.join(build, "check_unity")
    os.makedirs(workdir, exist_ok=True)
    start = time.time()
    runs = []
    for lang in sorted({lang for lang, _ in found}):
        entries = [e for l, e in found if l == lang]
        files = [s for e in entries for s in sources(e["file"])]
        for order in orders:
            listed = files if order == "forward" else files[::-1]
            unit = os.path.join(workdir, "%s_%s.%s" % (target, order, lang))
            with open(unit, "w") as f:
                f.write("".join('#include "%s"\n' % s for s in listed))
            cmd = syntax_command(entries[0], unit)
            proc = subprocess.Popen(cmd, cwd=entries[0]["directory"], stdout=subprocess.DEVNULL,
                                    stderr=subprocess.PIPE, text=True, errors="replace")
            runs.append((order, lang, len(listed), unit, proc))
    total = 0
    seen = set()
    for order, lang, count, unit, proc in runs:
        _, err = proc.communicate()
        if "--keep" not in flags:
            os.remove(unit)
        found = clashes(err, root)
        if proc.returncode != 0 and not found:
            found = [[err.rstrip()]]
        for clash in found:
            total += 1
            key = "\n".join(clash)
            if key not in seen:
                seen.add(key)
                print(key)
        print("check_unity: %s, %d %s files, %s order: %s" %
              (target, count, lang, order, "clashes" if found else "clean"), file=sys.stderr)
    if "--keep" not in flags:
        try:
            os.rmdir(workdir)
        except OSError:
            pass
    print("check_unity: %s checked in %.1f s" % (target, time.time() - start), file=sys.stderr)
    return 1 if total else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
