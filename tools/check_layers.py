#!/usr/bin/env python3
"""Holds the engine and the game's runtime to their layer order.

tools/layers.txt lists the layers, lowest first. Every file under kite/ and
app/ belongs to the layer of its nearest listed folder; an include of a
project file in a higher layer, or in another folder of the same layer, is
an upward include. An include of a platform library or system interface
(`backend` lines) outside its backend folders is a platform leak, and an
include of a backend folder's own headers outside it (other than from the
`entry` files that pick the backend) is one too.

Usage: check_layers.py ROOT [--known=FILE] [--write-known=FILE]
  ROOT           the top of the tree
  --known=FILE   faults already known (one "file -> include" a line): they
                 are reported but pass; a known fault that is gone fails the
                 run until its line is taken out, so the list only shrinks
  --write-known=FILE
                 write the faults found into FILE
Exits 1 on a fault that is not known, or a known one that is gone.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)
SOURCES = (".c", ".cc", ".cpp", ".h", ".hpp", ".inl")


def read_layers(path):
    layers, backends, entries = [], [], {}
    for raw in open(path):
        line = raw.split("#", 1)[0].split()
        if not line:
            continue
        kind, rest = line[0], line[1:]
        if kind == "layer":
            layers.append(rest)
        elif kind == "backend":
            backends.append((rest[0], rest[1:]))
        elif kind == "entry":
            entries[rest[0]] = rest[1:]
        else:
            raise SystemExit("check_layers: %s: unknown line %r" % (path, raw.strip()))
    return layers, backends, entries


def owner(rel, folders):
    """The nearest listed folder holding rel, or None."""
    best = None
    for f in folders:
        if rel == f or rel.startswith(f + "/"):
            if best is None or len(f) > len(best):
                best = f
    return best


def faults(root, layers, backends, entries):
    rank = {f: i for i, group in enumerate(layers) for f in group}
    folders = list(rank)
    backend_folders = sorted({b for b, _ in backends})
    found = []
    for top in ("kite", "app"):
        for d, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            for name in sorted(files):
                if not name.endswith(SOURCES):
                    continue
                path = os.path.join(d, name)
                rel = os.path.relpath(path, root).replace(os.sep, "/")
                mine = owner(rel, folders)
                if mine is None:
                    continue
                text = open(path, encoding="utf-8", errors="replace").read()
                for quote, inc in INCLUDE.findall(text):
                    if quote == '"':
                        theirs = owner(inc, folders)
                        if theirs is not None and theirs != mine:
                            if rank[theirs] > rank[mine]:
                                found.append((rel, inc, "a layer above"))
                            elif rank[theirs] == rank[mine]:
                                found.append((rel, inc, "a peer of its layer"))
                        back = owner(inc, backend_folders)
                        if back and owner(rel, [back]) is None and rel not in entries.get(back, []):
                            found.append((rel, inc, "a backend's own header"))
                    for back, patterns in backends:
                        if any(inc.startswith(p) for p in patterns):
                            allowed = [b for b, ps in backends if any(inc.startswith(p) for p in ps)]
                            if owner(rel, allowed) is None:
                                found.append((rel, inc, "a platform interface outside " + " or ".join(allowed)))
                            break
    return found


def main(argv):
    args = [a for a in argv if not a.startswith("--")]
    opts = dict(a.split("=", 1) if "=" in a else (a, None) for a in argv if a.startswith("--"))
    if len(args) != 1 or set(opts) - {"--known", "--write-known"} or None in opts.values():
        sys.stderr.write(__doc__)
        return 2
    root = os.path.abspath(args[0])
    known_path = opts.get("--known")
    layers, backends, entries = read_layers(os.path.join(root, "tools", "layers.txt"))
    found = faults(root, layers, backends, entries)
    keys = ["%s -> %s" % (f, inc) for f, inc, _ in found]
    if "--write-known" in opts:
        with open(opts["--write-known"], "w") as out:
            out.write("".join(k + "\n" for k in sorted(set(keys))))
    known = set()
    if known_path:
        known = {l.strip() for l in open(known_path) if l.strip() and not l.startswith("#")}
    new = [(k, why) for k, (_, _, why) in zip(keys, found) if k not in known]
    gone = sorted(known - set(keys))
    for k, why in new:
        print("check_layers: %s (%s)" % (k, why))
    for k in gone:
        print("check_layers: %s is no longer included: take its line out of the known list" % k)
    print("check_layers: %d includes against the order (%d known), %d known ones gone"
          % (len(found), len(found) - len(new), len(gone)), file=sys.stderr)
    return 1 if new or gone else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
