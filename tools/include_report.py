#!/usr/bin/env python3
"""Reports how the tree's files include each other, for one folder or all.

A unit is a header and its source (Name.h + Name.cpp); unit A includes unit
B when a file of A includes a file of B. The report gives:
  files      the files directly in each folder under PLACE
  loops      include loops among the units under PLACE: groups of units
             that reach each other through includes, and the largest
  folders    include loops among the folders under PLACE (a folder reaches
             another when one of its units includes one of the other's):
             two folders in one loop include each other, so neither is
             below the other
  against    includes that go against tools/layers.txt (tools/check_layers.py)
  bindings   lines of the hand-written Lua binding files, and of those not
             named *_manual

Usage: include_report.py ROOT [PLACE ...]
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layers  # noqa: E402

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
SOURCES = (".c", ".cc", ".cpp", ".h", ".hpp", ".inl")


def tree_files(root):
    out = []
    for top in ("kite", "app"):
        for d, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            for name in sorted(files):
                rel = os.path.relpath(os.path.join(d, name), root).replace(os.sep, "/")
                out.append(rel)
    return out


def unit(rel):
    return os.path.splitext(rel)[0]


def unit_graph(root, files):
    present = set(files)
    graph = {}
    for rel in files:
        if not rel.endswith(SOURCES):
            continue
        u = unit(rel)
        graph.setdefault(u, set())
        text = open(os.path.join(root, rel), encoding="utf-8", errors="replace").read()
        for inc in INCLUDE.findall(text):
            if inc in present and unit(inc) != u:
                graph[u].add(unit(inc))
    return graph


def loops(graph):
    """Strongly connected groups of more than one node (Tarjan, iterative)."""
    index, low, on, stack, out = {}, {}, set(), [], []
    counter = [0]
    for start in sorted(graph):
        if start in index:
            continue
        work = [(start, iter(sorted(graph.get(start, ()))))]
        index[start] = low[start] = counter[0]
        counter[0] += 1
        stack.append(start)
        on.add(start)
        while work:
            node, it = work[-1]
            advanced = False
            for nxt in it:
                if nxt not in index:
                    index[nxt] = low[nxt] = counter[0]
                    counter[0] += 1
                    stack.append(nxt)
                    on.add(nxt)
                    work.append((nxt, iter(sorted(graph.get(nxt, ())))))
                    advanced = True
                    break
                if nxt in on:
                    low[node] = min(low[node], index[nxt])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                group = []
                while True:
                    w = stack.pop()
                    on.discard(w)
                    group.append(w)
                    if w == node:
                        break
                if len(group) > 1:
                    out.append(sorted(group))
    return out


def inside(rel, place):
    return place == "." or rel == place or rel.startswith(place + "/")


def report(root, place, files, graph):
    mine = [f for f in files if inside(f, place)]
    folders = {}
    for f in mine:
        folders.setdefault(os.path.dirname(f), 0)
        folders[os.path.dirname(f)] += 1
    print("== %s: %d files in %d folders" % (place, len(mine), len(folders)))
    for d in sorted(folders):
        print("  files %5d  %s" % (folders[d], d))
    sub = {u: {v for v in vs if inside(v, place)} for u, vs in graph.items() if inside(u, place)}
    groups = loops(sub)
    sizes = sorted((len(g) for g in groups), reverse=True)
    print("  loops %d among %d units, the largest %d units%s" % (
        len(groups), len(sub), sizes[0] if sizes else 0,
        (" (sizes " + " ".join(map(str, sizes[:12])) + ")") if sizes else ""))
    fgraph = {}
    for u, vs in sub.items():
        for v in vs:
            a, b = os.path.dirname(u), os.path.dirname(v)
            fgraph.setdefault(a, set())
            if a != b:
                fgraph[a].add(b)
    floops = loops(fgraph)
    print("  folders in loops: %d%s" % (
        sum(len(g) for g in floops),
        "".join("\n    loop: " + ", ".join(g) for g in floops)))


def binding_lines(root, files):
    total = plain = count_plain = 0
    for f in files:
        name = os.path.basename(f)
        hand = (f.startswith("kite/scripting/lua/") and name.startswith("lua_") and name.endswith(".cpp")) or (
            f.startswith("app/lua/") and (name.startswith("lua_kite_") or name.endswith("_luabinding.cpp")))
        if not hand or "/modules/" in f:
            continue
        n = sum(1 for _ in open(os.path.join(root, f), encoding="utf-8", errors="replace"))
        total += n
        if not name.endswith("_manual.cpp"):
            plain += n
            count_plain += 1
    print("bindings: %d hand-written binding lines, %d of them in %d files not named *_manual"
          % (total, plain, count_plain))


def main(argv):
    if not argv:
        sys.stderr.write(__doc__)
        return 2
    root = os.path.abspath(argv[0])
    places = argv[1:] or ["."]
    files = tree_files(root)
    graph = unit_graph(root, files)
    for place in places:
        report(root, place.rstrip("/"), files, graph)
    layers, backends, entries = check_layers.read_layers(os.path.join(root, "tools", "layers.txt"))
    print("against: %d includes against tools/layers.txt" % len(check_layers.faults(root, layers, backends, entries)))
    binding_lines(root, files)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
