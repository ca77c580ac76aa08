"""What the Lua API reference says of each class, method and constant.

Beside every binding description <stem>.bindings stands <stem>.about (a
long one in parts, <stem>.<part>.about), the game writer's text for the
classes and methods it declares:

    class <Class>  <what the class is for, a sentence or two>
      = <group title>
      <method>  <what it does: arguments, result, what it keeps, when a callback fires>
      <method>
    example <title>
      | <a line of Lua>

"class" starts a class of the description beside it (or a table of the
module that only the hand-written table names). Its methods follow, indented,
each once; "= <title>" starts a group of them, shown in that order on the
page. A method with no text is one a hand-written line shows (its text is
that line's). "example" gives the class a Lua example: its lines start with
"| "; the docs' examples test runs it. A "#" at a line's start is a comment.

kite/scripting/lua/bindings/constants.about says what the numbers mean that
scripts pass and get for the engine's enumerations:

    enum <C++ enum> <header>  <what it is, and where scripts meet it>
      <ENUMERATOR>  <what it means>

The values come from the enumeration in the header (through a "using" of
the enumeration's name into the headers it includes), or, for a type made of
constants, from the "const ... NAME = value;" or "#define NAME value" of
each one named; every enumerator is named once, so a value added or renamed
there is a stale page here.
kite/scripting/lua/bindings/types.about defines the table types signatures
name:

    type <name>  <what it is: its fields, their ranges, the forms it takes>
"""

import os
import re

from gen_lua_bindings import DescriptionError

IDENT = r"[A-Za-z_]\w*"


class Example:
    def __init__(self, title, line):
        self.title = title
        self.line = line
        self.code = []


class ClassAbout:
    def __init__(self, name, text, path, line):
        self.name = name
        self.text = text
        self.path = path
        self.line = line
        self.groups = []  # [(title or None, [method name])]
        self.methods = {}  # method name -> text ("" where a hand-written line gives it)
        self.examples = []


def split_text(line):
    parts = re.split(r"\s{2,}", line.strip(), maxsplit=1)
    return parts[0], (parts[1].strip() if len(parts) > 1 else "")


def parse_about(path, text):
    """{class name: ClassAbout} of one about file."""
    classes = {}
    cls = None
    example = None
    for number, raw in enumerate(text.splitlines(), 1):
        line = raw.rstrip()
        if not line.strip() or line.lstrip().startswith("#"):
            continue
        stripped = line.strip()
        if example is not None and stripped.startswith("|"):
            if not (stripped == "|" or stripped.startswith("| ")):
                raise DescriptionError(path, number, "an example's line starts with '| '")
            example.code.append(stripped[2:])
            continue
        example = None
        if not line[0].isspace():
            head, note = split_text(line)
            m = re.fullmatch(r"class\s+(%s)" % IDENT, head)
            m_example = re.fullmatch(r"example\s+(.+)", line.strip())
            if m:
                if not note:
                    raise DescriptionError(path, number, "'class %s' needs its text after two spaces" % m.group(1))
                if m.group(1) in classes:
                    raise DescriptionError(path, number, "class '%s' is described on line %d too"
                                           % (m.group(1), classes[m.group(1)].line))
                cls = ClassAbout(m.group(1), note, path, number)
                classes[cls.name] = cls
                continue
            if m_example:
                if cls is None:
                    raise DescriptionError(path, number, "an example belongs to the class above it")
                example = Example(m_example.group(1), number)
                cls.examples.append(example)
                continue
            raise DescriptionError(path, number, "'class <Class>  <text>' or 'example <title>'")
        if cls is None:
            raise DescriptionError(path, number, "a method belongs to the class above it")
        if stripped.startswith("= "):
            cls.groups.append((stripped[2:].strip(), []))
            continue
        name, note = split_text(stripped)
        if not re.fullmatch(IDENT, name):
            raise DescriptionError(path, number, "'<method>  <text>' or '= <group title>'")
        if name in cls.methods:
            raise DescriptionError(path, number, "'%s.%s' is described twice" % (cls.name, name))
        cls.methods[name] = note
        if not cls.groups:
            cls.groups.append((None, []))
        cls.groups[-1][1].append(name)
    for cls in classes.values():
        for example in cls.examples:
            if not any(line.strip() for line in example.code):
                raise DescriptionError(path, example.line, "an example has lines of Lua below it")
    return classes


def about_paths(description_path):
    """<stem>.about beside a description, and the parts of a long one
    (<stem>.<part>.about), in name order."""
    stem = os.path.splitext(description_path)[0]
    folder, base = os.path.split(stem)
    paths = [stem + ".about"] if os.path.exists(stem + ".about") else []
    if os.path.isdir(folder or "."):
        paths += sorted(os.path.join(folder, n) for n in os.listdir(folder or ".")
                        if n.startswith(base + ".") and n.endswith(".about") and n.count(".") == 2)
    return paths


def read_about(description_path):
    """{class name: ClassAbout} of the about files of one description."""
    classes = {}
    for path in about_paths(description_path):
        with open(path, encoding="utf-8") as f:
            for name, cls in parse_about(path, f.read()).items():
                if name in classes:
                    raise DescriptionError(path, cls.line, "class '%s' is described in %s:%d too"
                                           % (name, classes[name].path, classes[name].line))
                classes[name] = cls
    return None, classes


# ---- table types ----------------------------------------------------------------

def parse_types(path, text):
    """[(name, text, line)] of types.about."""
    types = []
    seen = {}
    for number, raw in enumerate(text.splitlines(), 1):
        if not raw.strip() or raw.lstrip().startswith("#"):
            continue
        head, note = split_text(raw)
        m = re.fullmatch(r"type\s+(.+)", head)
        if not m or not note:
            raise DescriptionError(path, number, "'type <name>  <text>'")
        name = m.group(1).strip()
        if name in seen:
            raise DescriptionError(path, number, "type '%s' is defined on line %d too" % (name, seen[name]))
        seen[name] = number
        types.append((name, note, number))
    return types


# ---- enumerations -----------------------------------------------------------------

class Enumerator:
    def __init__(self, name, value, text):
        self.name = name
        self.value = value
        self.text = text


class Enum:
    def __init__(self, cpp, header, text, line):
        self.cpp = cpp  # as the descriptions write it: "kite::TextHAlignment"
        self.header = header
        self.text = text
        self.line = line
        self.values = []  # [Enumerator], in the header's order

    def short(self):
        return "::".join(p for p in self.cpp.split("::") if p not in ("", "kite", "ui", "extension",
                                                                         "experimental"))


def strip_cpp_comments(text):
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    return re.sub(r"//[^\n]*", " ", text)


def enum_body(header_text, name, scope=None):
    """The text between the braces of the enumeration 'name' in a header;
    where the header has several of that name, the one that follows the
    class 'scope'."""
    text = strip_cpp_comments(header_text)
    pattern = r"\benum\s+(?:class\s+|struct\s+)?%s\b\s*(?::\s*[\w:\s]+?)?\s*\{(.*?)\}" % re.escape(name)
    found = list(re.finditer(pattern, text, flags=re.S))
    if len(found) > 1 and scope:
        owner = re.search(r"\b(?:class|struct)\s+(?:\w+\s+)?%s\b[^;{]*\{" % re.escape(scope), text)
        if owner:
            found = [m for m in found if m.start() > owner.start()][:1]
    if len(found) != 1:
        return None
    return found[0].group(1)


def evaluate(expr, known):
    """The value of an enumerator's initialiser: numbers, earlier
    enumerators, shifts, or-ing, sums, characters and casts."""
    expr = expr.strip()
    expr = re.sub(r"\bstatic_cast\s*<[^>]*>", "", expr)
    expr = re.sub(r"'(\\?.)'", lambda m: str(ord(m.group(1)[-1])), expr)
    expr = re.sub(r"\b(0[xX][0-9a-fA-F]+|\d+)[uUlL]*\b", r"\1", expr)

    def name(m):
        word = m.group(0)
        short = word.split("::")[-1]
        if short in known:
            return str(known[short])
        raise ValueError(word)

    expr = re.sub(r"(?<!\w)[A-Za-z_][\w:]*", name, expr)
    if not re.fullmatch(r"[\d\sxXa-fA-F()+\-*|<>&~]*", expr):
        raise ValueError(expr)
    return int(eval(expr, {"__builtins__": {}}, {}))  # digits and operators alone, checked above


def enum_values(header_text, name, scope=None):
    """[(enumerator, value)] of an enumeration, or None when the header has
    no single enumeration of that name."""
    body = enum_body(header_text, name, scope)
    if body is None:
        return None
    values = []
    known = {}
    nxt = 0
    for item in body.split(","):
        item = item.strip()
        if not item:
            continue
        m = re.fullmatch(r"(%s)\s*(?:=\s*(.+))?" % IDENT, item, flags=re.S)
        if not m:
            raise ValueError(item)
        value = evaluate(m.group(2), known) if m.group(2) else nxt
        known[m.group(1)] = value
        values.append((m.group(1), value))
        nxt = value + 1
    return values


def aliased_values(header_text, name, top):
    """The values of the enumeration a "using <name> = <other>;" of the header
    names, read from the header or from one it includes; None without one."""
    text = strip_cpp_comments(header_text)
    m = re.search(r"\busing\s+%s\s*=\s*([\w:]+)\s*;" % re.escape(name), text)
    if not m:
        return None
    target = m.group(1).split("::")[-1]
    values = enum_values(header_text, target)
    for include in re.findall(r'#\s*include\s+"([^"]+)"', header_text):
        if values is not None:
            break
        try:
            with open(os.path.join(top, include), encoding="utf-8") as f:
                values = enum_values(f.read(), target)
        except OSError:
            continue
    return values


def parse_constants(path, text, top):
    """[Enum] of constants.about, with their values read from the headers."""
    enums = []
    enum = None
    seen = {}
    for number, raw in enumerate(text.splitlines(), 1):
        if not raw.strip() or raw.lstrip().startswith("#"):
            continue
        head, note = split_text(raw)
        if not raw[0].isspace():
            m = re.fullmatch(r"enum\s+([\w:]+)\s+(\S+)", head)
            if not m or not note:
                raise DescriptionError(path, number, "'enum <C++ enum> <header>  <text>'")
            cpp, header = m.group(1), m.group(2)
            if cpp in seen:
                raise DescriptionError(path, number, "'%s' is told on line %d too" % (cpp, seen[cpp]))
            seen[cpp] = number
            try:
                with open(os.path.join(top, header), encoding="utf-8") as f:
                    header_text = f.read()
            except OSError:
                raise DescriptionError(path, number, "no header '%s'" % header)
            try:
                parts = cpp.split("::")
                values = enum_values(header_text, parts[-1], parts[-2] if len(parts) > 2 and parts[-2] else None)
                if values is None:
                    values = aliased_values(header_text, parts[-1], top)
            except (ValueError, SyntaxError) as e:
                raise DescriptionError(path, number, "cannot read a value of '%s' in %s: %s" % (cpp, header, e))
            enum = Enum(cpp, header, note, number)
            enum.header_text = header_text
            enum.header_values = values
            enum.told = {}
            enums.append(enum)
            continue
        if enum is None or not note:
            raise DescriptionError(path, number, "'<ENUMERATOR>  <text>' under its 'enum' line")
        if head in enum.told:
            raise DescriptionError(path, number, "'%s' is told twice" % head)
        enum.told[head] = (note, number)
    for enum in enums:
        if enum.header_values is None:
            # A type whose values are constants of the header (a typedef of
            # flag bits, a C header's #defines): each one told is read where
            # it is defined.
            enum.header_values = []
            for name in enum.told:
                m = re.search(r"\bconst\s+[\w:]+\s+%s\s*=\s*([^;]+);|^[ \t]*#[ \t]*define[ \t]+%s[ \t]+([^\n]+)"
                              % (re.escape(name), re.escape(name)),
                              strip_cpp_comments(enum.header_text), flags=re.M)
                if not m:
                    raise DescriptionError(path, enum.told[name][1], "%s has no enumeration '%s' nor a constant '%s'"
                                           % (enum.header, enum.cpp.split("::")[-1], name))
                enum.header_values.append((name, evaluate(m.group(1) or m.group(2), {})))
        names = [n for n, _ in enum.header_values]
        for name, (_, number) in enum.told.items():
            if name not in names:
                raise DescriptionError(path, number, "%s has no enumerator '%s' in %s" % (enum.cpp, name, enum.header))
        missing = [n for n in names if n not in enum.told]
        if missing:
            raise DescriptionError(path, enum.line, "%s: no text for %s" % (enum.cpp, ", ".join(missing)))
        enum.values = [Enumerator(n, v, enum.told[n][0]) for n, v in enum.header_values]
    return enums


def enum_key(cpp):
    """An enumeration's name as the descriptions' types give it: in kite's
    namespace unless written from the global one ("::bones::EventData")."""
    if cpp.startswith("::") or cpp.startswith("kite::"):
        return cpp
    return "kite::" + cpp


# ---- defaults ----------------------------------------------------------------------

# C++ default arguments as a script writes the same value.
LUA_DEFAULTS = {
    "nullptr": "nil", "true": "true", "false": "false",
    "std::string()": "\"\"", "\"\"": "\"\"",
    "kite::Vec2::ZERO": "{x = 0, y = 0}", "Vec2::ZERO": "{x = 0, y = 0}",
    "kite::Vec3::UNIT_Y": "{x = 0, y = 1, z = 0}",
    "kite::Size::ZERO": "{width = 0, height = 0}", "Size::ZERO": "{width = 0, height = 0}",
    "kite::Rect::ZERO": "{x = 0, y = 0, width = 0, height = 0}",
    "kite::Color4B::BLACK": "{r = 0, g = 0, b = 0, a = 255}",
    "kite::Color3B::WHITE": "{r = 255, g = 255, b = 255}",
    "kite::PHYSICSBODY_MATERIAL_DEFAULT": "{density = 0.1, restitution = 0.5, friction = 0.5}",
    "kite::PHYSICSSHAPE_MATERIAL_DEFAULT": "{density = 0, restitution = 0, friction = 0}",
    "kite::ParticleBatchNode::DEFAULT_CAPACITY": "500",
}


def lua_default(text, enums):
    """A default argument in Lua terms, or None when it has no Lua form known."""
    text = text.strip()
    if text in LUA_DEFAULTS:
        return LUA_DEFAULTS[text]
    m = re.fullmatch(r"(-?)(\d+)?(?:\.(\d*))?[fF]?", text)
    if m and (m.group(2) or m.group(3)):
        whole = m.group(2) or "0"
        frac = (m.group(3) or "").rstrip("0")
        return "%s%s%s" % (m.group(1), whole, "." + frac if frac else "")
    m = re.fullmatch(r"(?:kite::)?Size\(\s*(-?[\d.]+f?)\s*,\s*(-?[\d.]+f?)\s*\)", text)
    if m:
        return "{width = %s, height = %s}" % (lua_default(m.group(1), enums), lua_default(m.group(2), enums))
    # An empty callback: no function.
    if re.fullmatch(r"[\w:]+::(?:\w*Callback|ShouldStartLoading)\(\)", text):
        return "nil"
    m = re.fullmatch(r"((?:::)?[\w:]+)::(%s)" % IDENT, text)
    if m:
        scope = enum_key(m.group(1))
        # A scoped enumerator names its enumeration; an unscoped one its
        # enumeration's scope ("::bones::Animation::FADE_ALL").
        candidates = [enums[scope]] if scope in enums else \
            [e for k, e in enums.items() if k.rsplit("::", 1)[0] == scope]
        for enum in candidates:
            for v in enum.values:
                if v.name == m.group(2):
                    return "%d (%s)" % (v.value, v.name)
    if re.fullmatch(r"\"[^\"]*\"", text):
        return text
    return None
