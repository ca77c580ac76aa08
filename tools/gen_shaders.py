#!/usr/bin/env python3
"""Embeds the built-in shaders into C++.

    gen_shaders.py LIST OUTPUT [--header=HEADER] [--namespace=NAMESPACE]

LIST names one symbol a line with the shader file holding its text, relative
to LIST's folder; OUTPUT is the C++ file defining those symbols in NAMESPACE
(kite by default), declared in HEADER (kite/renderer/ktShaders.h by default). GLSL ES has no includes, so a line
    #include "name.glsl"
is replaced here by that file from the include/ folder beside LIST, its own
includes resolved the same way. Whole-line // comments are documentation for
whoever edits the shaders and are left out of the embedded text.

On any fault (a missing file or include, an include cycle, a malformed line)
the script names the file and line, writes no OUTPUT and exits with 1, which
fails the build.
"""

import os
import re
import sys

SCRIPT_NAME = "tools/gen_shaders.py"

INCLUDE_RE = re.compile(r'^\s*#\s*include\b(.*)$')
INCLUDE_ARGUMENT_RE = re.compile(r'^\s*"([^"]+)"\s*(//.*)?$')
IDENTIFIER_RE = re.compile(r'^[A-Za-z_][A-Za-z0-9_]*$')
NAMESPACE_RE = re.compile(r'^[A-Za-z_][A-Za-z0-9_]*(::[A-Za-z_][A-Za-z0-9_]*)*$')
HEADER_RE = re.compile(r'^[A-Za-z0-9_./-]+\.h$')


class GeneratorError(Exception):
    pass


def read_text(path, where):
    try:
        with open(path, "r", encoding="utf-8", newline=None) as f:
            return f.read()
    except (OSError, UnicodeDecodeError) as e:
        raise GeneratorError("%s: cannot read %s: %s" % (where, path, getattr(e, "strerror", None) or e))


def expand(path, include_dir, stack):
    """The text of path with its includes resolved and its comment lines left out."""
    out = []
    text = read_text(path, stack[-1][1] if stack else path)
    for number, line in enumerate(text.splitlines(), 1):
        where = "%s:%d" % (path, number)
        if line.lstrip().startswith("//"):
            continue
        directive = INCLUDE_RE.match(line)
        if not directive:
            out.append(line + "\n")
            continue
        argument = INCLUDE_ARGUMENT_RE.match(directive.group(1))
        if not argument:
            raise GeneratorError('%s: malformed include, expected #include "name.glsl"' % where)
        name = argument.group(1)
        included = os.path.join(include_dir, name)
        if not os.path.isfile(included):
            raise GeneratorError('%s: cannot find include "%s" in %s' % (where, name, include_dir))
        key = os.path.realpath(included)
        chain = [p for p, _ in stack] + [path]
        if any(os.path.realpath(p) == key for p in chain):
            raise GeneratorError("%s: include cycle: %s -> %s" % (where, " -> ".join(chain), included))
        out.append(expand(included, include_dir, stack + [(path, where)]))
    return "".join(out)


def read_list(list_path):
    """(symbol, file, where) for every entry of the list, in order."""
    entries = []
    seen = {}
    for number, line in enumerate(read_text(list_path, list_path).splitlines(), 1):
        where = "%s:%d" % (list_path, number)
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        fields = line.split()
        if len(fields) != 2:
            raise GeneratorError("%s: expected a symbol and a shader file, got %r" % (where, line))
        symbol, name = fields
        if not IDENTIFIER_RE.match(symbol):
            raise GeneratorError("%s: %r is not a C++ name" % (where, symbol))
        if symbol in seen:
            raise GeneratorError("%s: %s is already defined at line %d" % (where, symbol, seen[symbol]))
        seen[symbol] = number
        entries.append((symbol, name, where))
    if not entries:
        raise GeneratorError("%s: no shaders listed" % list_path)
    return entries


def c_literal_lines(text):
    """The text as C string literal lines, one per source line."""
    lines = []
    for line in text.splitlines(True):
        escaped = []
        for byte in line.encode("utf-8"):
            char = chr(byte)
            if char == "\\" or char == '"':
                escaped.append("\\" + char)
            elif char == "\n":
                escaped.append("\\n")
            elif 0x20 <= byte < 0x7F:
                escaped.append(char)
            else:
                escaped.append("\\%03o" % byte)
        lines.append('    "%s"' % "".join(escaped))
    return lines or ['    ""']


def shown_path(path):
    """The path from the source tree's root when it lies inside it."""
    root = os.path.dirname(os.path.dirname(os.path.realpath(__file__)))
    full = os.path.realpath(path)
    if full.startswith(root + os.sep):
        return os.path.relpath(full, root)
    return path


def generate(list_path, header="kite/renderer/ktShaders.h", namespace="kite"):
    shader_dir = os.path.dirname(os.path.abspath(list_path))
    include_dir = os.path.join(shader_dir, "include")
    entries = read_list(list_path)

    arrays = {}  # shader file -> array name, in first-use order
    texts = {}
    for symbol, name, where in entries:
        if name in arrays:
            continue
        path = os.path.join(shader_dir, name)
        if not os.path.isfile(path):
            raise GeneratorError("%s: cannot find shader file %s" % (where, path))
        array = "s_" + re.sub(r"[^A-Za-z0-9_]", "_", name)
        if array in arrays.values():
            raise GeneratorError("%s: %s gives the same C++ name as another shader file" % (where, name))
        arrays[name] = array
        texts[name] = expand(path, include_dir, [(list_path, where)])

    out = [
        "// Generated by %s from %s; edit the shader files, not this file."
        % (SCRIPT_NAME, shown_path(list_path)),
        '#include "%s"' % header,
        "",
        "namespace %s {" % namespace,
        "",
        "namespace {",
        "",
    ]
    for name, array in arrays.items():
        out.append("// %s" % name)
        out.append("const char %s[] =" % array)
        out.extend(c_literal_lines(texts[name]))
        out[-1] += ";"
        out.append("")
    out.append("} // namespace")
    out.append("")
    for symbol, name, _ in entries:
        out.append("const char* const %s = %s;" % (symbol, arrays[name]))
    out.append("")
    out.append("} // namespace %s" % namespace)
    return "\n".join(out) + "\n"


def main(argv):
    usage = "usage: %s LIST OUTPUT [--header=HEADER] [--namespace=NAMESPACE]\n" % SCRIPT_NAME
    positional = [a for a in argv[1:] if not a.startswith("--")]
    options = {}
    for argument in argv[1:]:
        if not argument.startswith("--"):
            continue
        key, equals, value = argument[2:].partition("=")
        if key not in ("header", "namespace") or not equals or key in options:
            sys.stderr.write(usage)
            return 2
        options[key] = value
    if len(positional) != 2:
        sys.stderr.write(usage)
        return 2
    header = options.get("header", "kite/renderer/ktShaders.h")
    namespace = options.get("namespace", "kite")
    if not HEADER_RE.match(header):
        sys.stderr.write("%s: error: %r is not a header path\n" % (SCRIPT_NAME, header))
        return 2
    if not NAMESPACE_RE.match(namespace):
        sys.stderr.write("%s: error: %r is not a C++ namespace\n" % (SCRIPT_NAME, namespace))
        return 2
    list_path, output = positional
    try:
        text = generate(list_path, header, namespace)
    except GeneratorError as e:
        sys.stderr.write("%s: error: %s\n" % (SCRIPT_NAME, e))
        # Nothing stale is left for the build to compile.
        if os.path.exists(output):
            os.remove(output)
        return 1
    os.makedirs(os.path.dirname(os.path.abspath(output)), exist_ok=True)
    temporary = output + ".tmp"
    with open(temporary, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    os.replace(temporary, output)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
