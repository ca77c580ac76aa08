"""The Lua API reference: one Markdown page a module, from the binding
descriptions and the declared table of hand-written functions.

gen_lua_bindings.py --reference writes it (see that file's usage). Each page
lists the module's classes in alphabetical order, each with its base, its
methods with their Lua signatures (one line a candidate, in order of trial;
a manual method of the descriptions, and a generated one that a hand-written
function replaces at run time, by its declared line) and the other
hand-written functions the table declares for it, together with the tables
of the module that only the declared table names ("kt.GLNode"); then the
functions and constants of the module table itself. The global functions
and the tables outside every module ("gl", "KTArray") have a page of their
own, globals.md.

The table of hand-written functions (kite/scripting/lua/bindings/handwritten.api)
has one line a function or constant:

    <path>:<name>(<parameters>) [-> <results>]  [<what it does>]
    <path>.<name>(<parameters>) [-> <results>]  [<what it does>]
    const <path>.<name>  [<what it is>]

":" is a call with the object (or class table) first, "." a plain call;
<path> is the table the function sits in ("kt.Node", "gl", "_G" for a
global). Two spaces or more separate the signature from its text. A "#"
at a line's start is a comment. A function appears once.
"""

import os
import re

import lua_api_about
from gen_lua_bindings import DescriptionError, lua_type, parse

GENERATED = "<!-- Written by tools/gen_lua_bindings.py --reference from the binding descriptions: do not edit. -->"

# How a parameter or result type reads in Lua.
LUA_TYPES = {
    "int": "integer", "short": "integer", "unsigned int": "integer", "unsigned char": "integer",
    "unsigned short": "integer", "long": "integer", "ssize_t": "integer",
    "float": "number", "double": "number", "bool": "boolean",
    "std::string": "string", "const char*": "string", "std::optional<std::string>": "string|nil",
    "std::vector<std::string>": "{string}",
    "Vec2": "{x, y}", "Vec3": "{x, y, z}", "Vec4": "{x, y, z, w}", "Size": "{width, height}",
    "Rect": "{x, y, width, height}", "Color3B": "{r, g, b}", "Color4B": "{r, g, b, a}",
    "Color4F": "{r, g, b, a} (0-1)", "BlendFunc": "{src, dst}", "Mat4": "Mat4", "AffineTransform":
    "{a, b, c, d, tx, ty}", "FontDefinition": "FontDefinition", "TTFConfig": "TTFConfig",
    "ValueMap": "table", "ValueMapIntKey": "table", "ValueVector": "array",
    "PhysicsMaterial": "{density, restitution, friction}", "Value": "any",
    "any": "any", "bytes": "string, integer", "path": "string", "pushed": "...",
}

# The value types that are tables or have a form of their own: types.about
# defines each.
TABLE_TYPES = {k for k, v in LUA_TYPES.items()
               if v not in ("integer", "number", "boolean", "string", "string|nil", "{string}", "...",
                            "string, integer")}

# The notes under each page's title: what the value types above mean.
TYPE_NOTES = """Types: `integer` a Lua number read as an integer (truncated toward zero,
saturated at the parameter's width); `integer (Name)` one of the values of the
enumeration `Name` ([constants.md](constants.md)); `{x, y}` and the other tables,
`Mat4`, `TTFConfig` and `FontDefinition` are defined in [types.md](types.md);
`kt.Node` an engine object of that class (or of a class below it), `kt.Node?` one
that may be nil; `{kt.Node}` an array of them. A default is the value a missing
argument takes. A generated method whose result is not given returns its
receiver; a hand-written function returns only the results it shows. A function
raises an error that names it when an argument its line requires is missing
(`... has wrong number of arguments: N, was expecting M`, `error in function '...'`
or Lua's `bad argument #N ...`), unless its text says what a missing one reads as,
and when it is called on a value that is not a live object of its class
(`invalid arguments in function '...'`, `invalid 'self' in function '...'`). A
generated method refuses an argument of another type the same way, but for those of
`kt.HelperFunc`, `kt.Native`, `kt.Crypto`, `kt.HTTPRequest` and `kt.Network`, which
count no arguments: there a number that is missing or not a number reads as 0, a flag
as Lua's truth, an optional text that is not one as its default, and only a required
text that is neither a string nor a number raises (`error in function '...'`). A
hand-written function refuses some arguments of another type and reads others as 0,
false, nil or "". What a call gives back, or raises, when it cannot do its work is in
its text."""


class Declared:
    def __init__(self, path, call, name, params, text, line, constant=False):
        self.path = path
        self.call = call
        self.name = name
        self.params = params
        self.text = text
        self.line = line
        self.constant = constant

    def signature(self):
        if self.constant:
            return "%s.%s" % (self.path, self.name)
        where = "" if self.path == "_G" else self.path + self.call
        return "%s%s%s" % (where, self.name, self.params)


def parse_declared(path, text):
    """The declared hand-written functions, in the table's order."""
    entries = []
    seen = {}
    for number, raw in enumerate(text.splitlines(), 1):
        line = raw.rstrip()
        if not line.strip() or line.lstrip().startswith("#"):
            continue
        parts = re.split(r"\s{2,}", line.strip(), maxsplit=1)
        head, note = parts[0], (parts[1] if len(parts) > 1 else "")
        m_const = re.fullmatch(r"const\s+([A-Za-z_][\w.]*)\.([A-Za-z_]\w*)", head)
        m_fn = re.fullmatch(r"([A-Za-z_][\w.]*)([.:])([A-Za-z_]\w*)(\(.*\)(?:\s*->\s*.+)?)", head)
        if m_const:
            entry = Declared(m_const.group(1), ".", m_const.group(2), "", note, number, constant=True)
        elif m_fn:
            entry = Declared(m_fn.group(1), m_fn.group(2), m_fn.group(3), m_fn.group(4), note, number)
        else:
            raise DescriptionError(path, number, "'<path>:<name>(<parameters>)', '<path>.<name>(...)' or "
                                   "'const <path>.<name>', then two spaces and its text")
        key = entry.path + "." + entry.name
        if key in seen:
            raise DescriptionError(path, number, "'%s' is declared on line %d too" % (key, seen[key]))
        seen[key] = number
        entries.append(entry)
    return entries


def type_text(desc, t):
    if t.kind == "enum":
        CONTEXT.enums_used.add(t.cpp)
    elif t.kind not in ("object", "vector", "nolua", "lenient") and t.text in TABLE_TYPES:
        CONTEXT.types_used.add(LUA_TYPES[t.text])
    if t.kind == "object":
        return class_lua_type(desc, t.cpp) + ("" if t.required else "?")
    if t.kind == "vector":
        return "{%s}" % class_lua_type(desc, t.cpp)
    if t.kind == "enum":
        return "integer (%s)" % CONTEXT.enum_titles.get(t.cpp, t.cpp.split("::")[-1])
    if t.kind == "nolua":
        return "(no Lua form: refused)"
    if t.kind == "lenient" and t.text.startswith("fixed("):
        return None
    if t.bound == "notnan":
        return "number (not NaN)"
    if t.bound == "nonnegative":
        return "number (0 or more)"
    return LUA_TYPES.get(t.text, t.text)


def class_lua_type(desc, name):
    """The Lua type name of a class that parameters and results name."""
    if name in desc.use_types:
        return desc.use_types[name]
    if any(c.name == name for c in desc.classes) or name in desc.uses:
        return lua_type(desc, name)
    return name


class Context:
    """What a page needs beyond the descriptions: the enumerations (for the
    defaults) and what it found wanting (undescribed entries, defaults with no
    Lua form)."""

    def __init__(self, enums=None):
        self.enums = enums or {}
        self.enum_titles = {}  # C++ name -> its title on the constants page
        self.undescribed = []  # "kt.Node", "kt.Node:addChild"
        self.described = {}  # module -> count of described entries
        self.unknown_defaults = set()
        self.enums_used = set()
        self.types_used = set()


CONTEXT = Context()


def candidate_text(desc, cls, method, cand):
    context = CONTEXT
    params = []
    for p in cand.params:
        t = type_text(desc, p.type)
        if t is None:
            continue
        name = p.name or "arg%d" % (len(params) + 1)
        if p.type.kind == "any":
            params.append("%s: any (not read)" % name)
        elif p.default is not None:
            default = lua_api_about.lua_default(p.default, context.enums)
            if default is None:
                context.unknown_defaults.add(p.default)
                default = p.default
            params.append("%s: %s = %s" % (name, t, default))
        else:
            params.append("%s: %s" % (name, t))
    if cand.call == "new":
        receiver = "%s:new" % class_table(desc, cls)
    elif method.static:
        receiver = "%s:%s" % (class_table(desc, cls), method.lua_name)
    else:
        receiver = "%s:%s" % (instance_name(cls), method.lua_name)
    text = "%s(%s)" % (receiver, ", ".join(params))
    if cand.call == "new":
        text += " -> %s" % lua_type(desc, cls.name)
    elif cand.call.startswith("@") and cand.params:
        pass
    elif cand.result.kind != "void":
        result = type_text(desc, cand.result)
        if cand.result.kind == "nolua":
            result = "nil"
        text += " -> %s" % result
    return text


def class_table(desc, cls):
    return "%s.%s" % (desc.module, cls.name)


def instance_name(cls):
    """The name an object of the class goes by in a signature: "node" for
    Node, "httpRequest" for HTTPRequest, "glView" for GLView."""
    name = cls.name
    run = re.match(r"[A-Z]*", name).group(0)
    if 1 < len(run) < len(name) and name[len(run)].islower():
        run = run[:-1]
    return (run.lower() + name[len(run):]) if run else name


GLOBALS = "globals"  # the page of the global functions and the tables outside every module


class Page:
    """What one page shows: a module's, or that of the globals."""

    def __init__(self, module):
        self.module = module
        self.classes = {}  # class name -> (desc, Class)
        self.sources = set()
        self.declared = {}  # table path -> [Declared]
        self.about = {}  # class or table name -> lua_api_about.ClassAbout

    def declared_tables(self):
        """The module's tables that only the declared table names ("kt.GLNode"),
        by their short name."""
        prefix = self.module + "."
        return {p[len(prefix):]: p for p in self.declared
                if p.startswith(prefix) and p[len(prefix):] not in self.classes}


def build_pages(descriptions, declared):
    pages = {}
    for path, desc in descriptions:
        page = pages.setdefault(desc.module, Page(desc.module))
        page.sources.add(path)
        for cls in desc.classes:
            page.classes[cls.name] = (desc, cls)
    for entry in declared:
        module = entry.path.split(".")[0]
        # The global functions and the tables outside the modules ("gl",
        # "KTArray") share a page of their own.
        if entry.path == "_G" or module not in pages:
            module = GLOBALS
        page = pages.setdefault(module, Page(module))
        page.declared.setdefault(entry.path, []).append(entry)
    return pages


def anchor(text):
    return re.sub(r"[^a-z0-9 -]", "", text.lower()).replace(" ", "-")


def base_chain(desc, cls, classes):
    """The Lua types of a class's bases, nearest first."""
    chain = []
    while cls is not None and cls.base:
        base = cls.base if "." in cls.base else lua_type(desc, cls.base)
        if base in chain:
            break
        chain.append(base)
        desc, cls = classes.get(base, (None, None))
    return chain


def type_link(page, lua_name, classes):
    """A link to a class's section, on its own page or another's."""
    if lua_name not in classes:
        return "\"%s\"" % lua_name
    desc, cls = classes[lua_name]
    target = "#" + anchor("%s.%s" % (desc.module, cls.name))
    if desc.module != page.module:
        target = "%s.md%s" % (desc.module, target)
    return "[%s](%s)" % (lua_name, target)


# Past this many sections an index takes one line per first letter.
LONG_INDEX = 30


def index_lines(title, names, target):
    """An index of sections: one line, or for a long list one line per first
    letter, so that it stays readable."""
    if not names:
        return []
    links = ["[%s](#%s)" % (n, anchor(target(n))) for n in names]
    if len(names) <= LONG_INDEX:
        return ["%s: %s" % (title, ", ".join(links)), ""]
    groups = {}
    for name, link in zip(names, links):
        groups.setdefault(name[0].upper(), []).append(link)
    return ["%s:" % title, ""] + ["- " + ", ".join(groups[letter]) for letter in sorted(groups)] + [""]


def render_page(page, classes):
    if page.module == GLOBALS:
        return render_globals(page)
    lines = [GENERATED, "", "# Module \"%s\"" % page.module, ""]
    if page.sources:
        lines.append("From %s." % ", ".join("`%s`" % s for s in sorted(page.sources)))
        lines.append("")
    lines += [TYPE_NOTES, ""]
    tables = page.declared_tables()
    # Generated classes and hand-written tables, in one alphabetical order.
    names = sorted(set(page.classes) | set(tables), key=lambda n: (n.lower(), n))
    lines += index_lines("Classes and tables", names, lambda n: "%s.%s" % (page.module, n))
    module_section = "Functions and constants of \"%s\"" % page.module
    if page.module in page.declared:
        lines += ["And the [functions and constants](#%s) of the module table." % anchor(module_section), ""]
    for name in names:
        lines.append("## %s.%s" % (page.module, name))
        lines.append("")
        about = page.about.get(name)
        key = "%s.%s" % (page.module, name)
        if name in tables:
            lines += about_text(page, key, about)
            lines.append("Registered by hand:")
            lines.append("")
            lines += declared_lines(page.declared[tables[name]], page.module)
            lines.append("")
            lines += example_lines(about)
            continue
        desc, cls = page.classes[name]
        chain = base_chain(desc, cls, classes)
        kind = " Not reference counted: an object made by `new` belongs to its Lua box." if cls.plain else ""
        if cls.shared:
            kind = " Shared by the Lua states of every thread: each box holds the object once."
        bases = ", bases (nearest first) %s" % ", ".join(type_link(page, b, classes) for b in chain) if chain else ""
        lines.append("Lua type \"%s\"%s.%s" % (lua_type(desc, cls.name), bases, kind))
        lines.append("")
        lines += about_text(page, key, about)
        extra = list(page.declared.get(key, []))
        told = about.methods if about else {}
        items = {}  # method name -> its list item
        order = []
        for method in cls.methods:
            order.append(method.lua_name)
            # The declared line shows a manual method of the descriptions, and a
            # hand-written function set over a generated one, which is what
            # scripts call.
            entry = next((e for e in extra if e.name == method.lua_name), None)
            if entry:
                extra.remove(entry)
                items[method.lua_name] = declared_lines([entry], page.module)
                check_placed(about, method.lua_name)
                continue
            if method.manual:
                signatures = ["`%s%s%s(...)` (hand-written)" % (
                    class_table(desc, cls) if method.static else instance_name(cls), ":", method.lua_name)]
            else:
                signatures = ["`%s`" % candidate_text(desc, cls, method, cand) for cand in method.candidates]
            items[method.lua_name] = [item_line(signatures, told.get(method.lua_name), page.module,
                                                "%s:%s" % (key, method.lua_name))]
        for entry in extra:
            order.append(entry.name)
            items[entry.name] = declared_lines([entry], page.module)
            check_placed(about, entry.name)
        if about:
            for method in about.methods:
                if method not in items:
                    raise DescriptionError(about.path, about.line, "%s has no method '%s'" % (key, method))
        groups = [(title, names) for title, names in about.groups] if about else []
        listed = {n for _, names in groups for n in names}
        rest = [n for n in order if n not in listed]
        if rest:
            groups.append(("Other methods" if groups else None, rest))
        for title, names in groups:
            if title:
                lines += ["**%s**" % title, ""]
            for n in names:
                lines += items[n]
            lines.append("")
        lines += example_lines(about)
    if page.module in page.declared:
        lines.append("## " + module_section)
        lines.append("")
        lines += declared_lines(page.declared[page.module], page.module)
        lines.append("")
    return "\n".join(lines).rstrip() + "\n"


def about_text(page, key, about):
    """A class's own text, or nothing where it has none (counted)."""
    if about is None:
        CONTEXT.undescribed.append(key)
        return []
    CONTEXT.described[page.module] = CONTEXT.described.get(page.module, 0) + 1
    return [about.text, ""]


def check_placed(about, name):
    """A method a hand-written line shows takes that line's text: the about
    file only places it in a group."""
    if about and about.methods.get(name):
        raise DescriptionError(about.path, about.line, "%s.%s: its hand-written line gives its text; name it "
                               "alone to place it" % (about.name, name))


def item_line(signatures, text, module, key):
    """A method's list item: its signatures, one a line, then what it does."""
    item = "- " + "\\\n  ".join(signatures)
    if text:
        CONTEXT.described[module] = CONTEXT.described.get(module, 0) + 1
        return item + " — " + text
    CONTEXT.undescribed.append(key)
    return item


def example_lines(about):
    lines = []
    for example in (about.examples if about else []):
        lines += ["Example: %s" % example.title, "", "```lua"] + example.code + ["```", ""]
    return lines


def render_globals(page):
    lines = [GENERATED, "", "# Global functions and tables", "",
             "The functions of the global table and the tables outside the modules, all",
             "hand-written.", "", TYPE_NOTES, ""]
    names = sorted((p for p in page.declared if p != "_G"), key=lambda n: (n.lower(), n))
    lines += index_lines("Tables", names, lambda n: n)
    if "_G" in page.declared:
        lines += ["## Global functions", ""] + declared_lines(page.declared["_G"]) + [""]
    for path in names:
        about = page.about.get(path)
        lines += ["## %s" % path, ""] + ([about.text, ""] if about else [])
        lines += declared_lines(page.declared[path]) + [""]
        lines += example_lines(about)
    return "\n".join(lines).rstrip() + "\n"


def declared_lines(entries, module=GLOBALS):
    out = []
    for e in entries:
        text = " %s" % e.text if e.text else ""
        if e.text:
            CONTEXT.described[module] = CONTEXT.described.get(module, 0) + 1
        else:
            CONTEXT.undescribed.append("%s.%s" % (e.path, e.name))
        out.append("- `%s`%s" % (e.signature(), (" —" + text) if text else ""))
    return out


def plural(count, one, many):
    return "%d %s" % (count, one if count == 1 else many)


def render_index(pages):
    lines = [GENERATED, "", "# The Lua API of Kite", "",
             "One page a module. The generated classes come from the binding descriptions",
             "(`kite/scripting/lua/bindings/*.bindings`, `app/lua/bindings/*.bindings`); the",
             "hand-written functions from the declared table beside them",
             "(`kite/scripting/lua/bindings/handwritten.api`); what each does from the `.about`",
             "file beside each description. docs/scripting.md says how a game uses them;",
             "[types.md](types.md) defines the table types signatures name, and",
             "[constants.md](constants.md) the numbers of every enumeration.", ""]
    for module in sorted((m for m in pages if m != GLOBALS), key=str.lower):
        page = pages[module]
        tables = page.declared_tables()
        count = sum(len(cls.methods) for _, cls in page.classes.values())
        # A declared line shown in place of a described method is counted once.
        described = {"%s.%s.%s" % (module, name, m.lua_name) for name, (_, cls) in page.classes.items()
                     for m in cls.methods}
        count += sum(1 for entries in page.declared.values() for e in entries
                     if "%s.%s" % (e.path, e.name) not in described)
        classes = plural(len(page.classes), "class", "classes")
        if tables:
            classes += " and %s" % plural(len(tables), "hand-written table", "hand-written tables")
        lines.append("- [%s](%s.md): %s, %s" % (module, module, classes, plural(count, "function", "functions")))
    if GLOBALS in pages:
        page = pages[GLOBALS]
        tables = sorted((p for p in page.declared if p != "_G"), key=str.lower)
        count = sum(len(v) for v in page.declared.values())
        lines.append("")
        lines.append("And [the global functions and tables](%s.md): %s (%s)." % (
            GLOBALS, plural(count, "function or constant", "functions and constants"), ", ".join(tables)))
    return "\n".join(lines) + "\n"


def attach_about(pages, module, about):
    page = pages.setdefault(module, Page(module))
    for name, cls in about.items():
        if name in page.about:
            other = page.about[name]
            raise DescriptionError(cls.path, cls.line, "%s.%s is described in %s:%d too"
                                   % (module, name, other.path, other.line))
        if name not in page.classes and name not in page.declared_tables() and \
                not (module == GLOBALS and name in page.declared):
            raise DescriptionError(cls.path, cls.line, "module \"%s\" has no class '%s'" % (module, name))
        page.about[name] = cls


def reference_files(description_paths, declared_path, top):
    """{file name: text} of every page and the index."""
    global CONTEXT
    descriptions = []
    for path in description_paths:
        with open(path, encoding="utf-8") as f:
            descriptions.append((os.path.relpath(path, top), parse(path, f.read())))
    with open(declared_path, encoding="utf-8") as f:
        declared = parse_declared(declared_path, f.read())
    folder = os.path.dirname(declared_path)
    enums = []
    constants_path = os.path.join(folder, "constants.about")
    if os.path.exists(constants_path):
        with open(constants_path, encoding="utf-8") as f:
            enums = lua_api_about.parse_constants(constants_path, f.read(), top)
    types = []
    types_path = os.path.join(folder, "types.about")
    if os.path.exists(types_path):
        with open(types_path, encoding="utf-8") as f:
            types = lua_api_about.parse_types(types_path, f.read())
    CONTEXT = Context({e.cpp: e for e in enums})
    CONTEXT.enum_titles = enum_titles(enums)
    pages = build_pages(descriptions, declared)
    for path, desc in descriptions:
        attach_about(pages, desc.module, lua_api_about.read_about(os.path.join(top, path))[1])
    declared_about = lua_api_about.read_about(declared_path)[1]
    if declared_about:
        attach_about(pages, GLOBALS, declared_about)
    # Every class by its Lua type, for the chains of bases across modules.
    classes = {}
    for _, desc in descriptions:
        for cls in desc.classes:
            classes[lua_type(desc, cls.name)] = (desc, cls)
    files = {"%s.md" % m: render_page(p, classes) for m, p in pages.items()}
    files["README.md"] = render_index(pages)
    if enums or types:
        files["constants.md"] = render_constants(enums, declared)
        files["types.md"] = render_types(types)
        check_defined(constants_path, types_path, enums, types)
    if CONTEXT.unknown_defaults:
        raise DescriptionError(os.path.join(top, "tools/lua_api_about.py"), 1, "no Lua form for the default(s) %s"
                               % ", ".join(sorted(CONTEXT.unknown_defaults)))
    return files


def check_defined(constants_path, types_path, enums, types):
    """Every enumeration and table type a signature names is told."""
    told = {e.cpp for e in enums}
    missing = sorted(CONTEXT.enums_used - told)
    if missing:
        raise DescriptionError(constants_path, 1, "no 'enum' for %s" % ", ".join(missing))
    defined = {name for name, _, _ in types}
    missing = sorted(CONTEXT.types_used - defined)
    if missing:
        raise DescriptionError(types_path, 1, "no 'type' for %s" % ", ".join(missing))


def enum_titles(enums):
    """{C++ name: the title the constants page and the signatures give it}:
    its classes and name ("Widget::TouchEventType"); two enumerations of one
    such name (a class of ktui and one of the extensions) keep their
    namespaces apart."""
    enums = list(enums)
    shorts = [e.short() for e in enums]
    return {e.cpp: e.short() if shorts.count(e.short()) == 1 else re.sub(r"^(::)?kite::", "", e.cpp)
            for e in enums}


def render_constants(enums, declared):
    lines = [GENERATED, "", "# Constants and enumerations", "",
             "Where a signature of the reference reads `integer (Name)`, the number is one of the",
             "values of the enumeration `Name` below: scripts pass and get the number itself.",
             "The named constants the modules hold follow them.", ""]
    title = enum_titles(enums)
    by_name = sorted(enums, key=lambda e: (e.short().lower(), title[e.cpp]))
    lines += index_lines("Enumerations", [title[e.cpp] for e in by_name], lambda n: n)
    for enum in by_name:
        lines += ["## %s" % title[enum.cpp], "", enum.text, "", "| value | name | meaning |", "| --- | --- | --- |"]
        for v in enum.values:
            lines.append("| %d | `%s` | %s |" % (v.value, v.name, v.text.replace("|", "\\|")))
        lines.append("")
    tables = {}
    for e in declared:
        if e.constant:
            tables.setdefault(e.path, []).append(e)
    if tables:
        lines += ["## Named constants", ""]
        for path in sorted(tables, key=str.lower):
            lines += ["In `%s`:" % path, ""]
            lines += ["- `%s.%s` — %s" % (e.path, e.name, e.text) for e in tables[path]]
            lines.append("")
    return "\n".join(lines).rstrip() + "\n"


def render_types(types):
    lines = [GENERATED, "", "# Value types", "",
             "The types that signatures of the reference name beside the engine's classes: tables",
             "a script writes or gets back, and the other values with a form of their own.", ""]
    for name, text, _ in types:
        lines += ["## `%s`" % name, "", text, ""]
    return "\n".join(lines).rstrip() + "\n"


def counts():
    """(described, undescribed) entries by module of the last pages written."""
    undescribed = {}
    for key in CONTEXT.undescribed:
        module = key.split(".")[0] if "." in key else GLOBALS
        if module not in CONTEXT.described and module not in undescribed and module not in ("kt", "ktui", "ktexp",
                                                                                             "bones", "dAre", "my"):
            module = GLOBALS
        undescribed[module] = undescribed.get(module, 0) + 1
    modules = set(CONTEXT.described) | set(undescribed)
    return {m: (CONTEXT.described.get(m, 0), undescribed.get(m, 0)) for m in sorted(modules, key=str.lower)}


def write_reference(out_dir, description_paths, declared_path, check):
    """Writes the pages (or, with check, tells which differ). Returns the exit code."""
    top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    files = reference_files(description_paths, declared_path, top)
    stale = []
    for name, text in sorted(files.items()):
        target = os.path.join(out_dir, name)
        try:
            with open(target, encoding="utf-8") as f:
                same = f.read() == text
        except OSError:
            same = False
        if same:
            continue
        stale.append(name)
        if not check:
            os.makedirs(out_dir, exist_ok=True)
            with open(target, "w", encoding="utf-8") as f:
                f.write(text)
    extra = sorted(n for n in os.listdir(out_dir) if n.endswith(".md") and n not in files) \
        if os.path.isdir(out_dir) else []
    if check:
        for name in stale:
            print("%s: out of date with the binding descriptions" % os.path.join(out_dir, name))
        for name in extra:
            print("%s: no module of the descriptions writes it" % os.path.join(out_dir, name))
        if stale or extra:
            print("write it anew with: python3 tools/gen_lua_bindings.py --reference docs/api")
        # Every class and method says what it does.
        for key in CONTEXT.undescribed[:50]:
            print("%s: no description (its class's .about file beside its binding description)" % key)
        if len(CONTEXT.undescribed) > 50:
            print("... and %d more without a description" % (len(CONTEXT.undescribed) - 50))
        return 1 if stale or extra or CONTEXT.undescribed else 0
    for name in extra:
        os.remove(os.path.join(out_dir, name))
    return 0
