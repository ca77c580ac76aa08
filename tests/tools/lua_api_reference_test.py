#!/usr/bin/env python3
"""tools/lua_api_reference.py on a small description and table: the pages it
writes for hand-written functions."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))

import lua_api_reference  # noqa: E402

DESCRIPTION = """\
module kt
section s "S"
class Ref : - header=base/Ref.h
class Node : Ref header=2d/Node.h
method getName : std::string getName()
method addChild manual
"""


def pages(declared, description=DESCRIPTION, about=None, constants=None, header=None, headers=None):
    """The pages of one description, its about file, a hand-written table and,
    where given, a constants table with the header it reads (x.h) and other
    headers ({name: text})."""
    with tempfile.TemporaryDirectory() as root:
        bindings = os.path.join(root, "kt.bindings")
        table = os.path.join(root, "handwritten.api")
        files = {bindings: description, table: declared}
        for name, text in (headers or {}).items():
            files[os.path.join(root, name)] = text
        if about is not None:
            files[os.path.join(root, "kt.about")] = about
        if constants is not None:
            files[os.path.join(root, "constants.about")] = constants
            files[os.path.join(root, "types.about")] = "type {x, y}  a point\n"
            files[os.path.join(root, "x.h")] = header or ""
        for path, text in files.items():
            with open(path, "w") as f:
                f.write(text)
        return lua_api_reference.reference_files([bindings], table, root)


def section(page, title):
    """The lines of one '## title' section of a page."""
    lines = page.splitlines()
    start = lines.index("## " + title) + 1
    end = next((i for i in range(start, len(lines)) if lines[i].startswith("## ")), len(lines))
    return [line for line in lines[start:end] if line]


class HandWrittenPages(unittest.TestCase):
    def test_a_manual_method_of_a_class_shows_its_declared_signature(self):
        files = pages("kt.Node:addChild(child: kt.Node)  adds a child\n"
                      "kt.Node:registerScriptHandler(handler: function)  calls handler(event)\n")
        node = section(files["kt.md"], "kt.Node")
        self.assertIn("- `kt.Node:addChild(child: kt.Node)` — adds a child", node)
        self.assertNotIn("- `node:addChild(...)` (hand-written)", node)
        # Shown once, among the class's methods, not again under "Hand-written".
        self.assertEqual(1, sum("addChild" in line for line in node))
        self.assertEqual(node[-1], "- `kt.Node:registerScriptHandler(handler: function)` — calls handler(event)")
        self.assertIn("[kt](kt.md): 2 classes, 3 functions", files["README.md"])

    def test_a_generated_method_replaced_by_hand_shows_the_hand_written_signature(self):
        files = pages("kt.Node:getName(full: boolean) -> string  the name, with its parents' when full\n")
        node = section(files["kt.md"], "kt.Node")
        self.assertIn("- `kt.Node:getName(full: boolean) -> string` — the name, with its parents' when full", node)
        self.assertNotIn("- `node:getName() -> string`", node)
        self.assertNotIn("Hand-written:", node)
        self.assertIn("[kt](kt.md): 2 classes, 2 functions", files["README.md"])

    def test_a_table_only_the_declared_table_names_is_listed_among_the_classes(self):
        files = pages("kt.GLNode:create() -> kt.GLNode  a node drawn by a Lua function\n")
        kt = files["kt.md"]
        self.assertIn("Classes and tables: [GLNode](#ktglnode), [Node](#ktnode), [Ref](#ktref)", kt)
        self.assertEqual(["Registered by hand:",
                          "- `kt.GLNode:create() -> kt.GLNode` — a node drawn by a Lua function"],
                         section(kt, "kt.GLNode"))
        self.assertIn("2 classes and 1 hand-written table", files["README.md"])

    def test_globals_and_tables_outside_the_modules_have_a_page_of_their_own(self):
        files = pages("_G.release_print(...)  logs the arguments\n"
                      "gl.clear(mask: integer)  clears the buffers\n"
                      "const kt.VERSION  the version\n")
        self.assertNotIn("gl.clear", files["kt.md"])
        self.assertNotIn("release_print", files["kt.md"])
        globals_page = files["globals.md"]
        self.assertEqual(["- `release_print(...)` — logs the arguments"], section(globals_page, "Global functions"))
        self.assertEqual(["- `gl.clear(mask: integer)` — clears the buffers"], section(globals_page, "gl"))
        self.assertIn("[the global functions and tables](globals.md)", files["README.md"])
        # The module table's own constants stay on its page.
        self.assertEqual(["- `kt.VERSION` — the version"],
                         section(files["kt.md"], "Functions and constants of \"kt\""))

    def test_a_table_outside_the_modules_shows_its_own_text_before_its_functions(self):
        with tempfile.TemporaryDirectory() as root:
            table = os.path.join(root, "handwritten.api")
            bindings = os.path.join(root, "kt.bindings")
            with open(table, "w") as f:
                f.write("gl.clear(mask: integer)  clears the buffers\n")
            with open(os.path.join(root, "handwritten.about"), "w") as f:
                f.write("class gl  GL calls; every argument is required\n")
            with open(bindings, "w") as f:
                f.write(DESCRIPTION)
            files = lua_api_reference.reference_files([bindings], table, root)
        self.assertEqual(["GL calls; every argument is required", "- `gl.clear(mask: integer)` — clears the buffers"],
                         section(files["globals.md"], "gl"))

    def test_a_long_class_index_takes_one_line_per_first_letter(self):
        names = ["A%d" % i for i in range(20)] + ["B%d" % i for i in range(20)]
        description = "module kt\nsection s \"S\"\n" + "".join(
            "class %s : - header=x.h\n" % n for n in names)
        kt = pages("", description)["kt.md"].splitlines()
        index = [line for line in kt if line.startswith("- [")]
        self.assertEqual(2, len(index))
        self.assertTrue(index[0].startswith("- [A0](#kta0), [A1](#kta1)"), index[0])
        self.assertTrue(index[1].startswith("- [B0](#ktb0)"), index[1])

    def test_an_object_is_named_after_its_class_in_lower_camel_case(self):
        classes = ("Node", "HTTPRequest", "GLView", "UI")
        description = "module kt\nsection s \"S\"\n" + "".join(
            "class %s : - header=x.h\nmethod start : void start()\n" % n for n in classes)
        kt = pages("", description)["kt.md"]
        for name in ("node", "httpRequest", "glView", "ui"):
            self.assertIn("- `%s:start()`" % name, kt)


DESCRIBED = """\
module kt
section s "S"
class Ref : - header=x.h
class Node : Ref header=x.h
method create static : Node* create()
method setPosition : void setPosition(Vec2 position)
method setScale
    void setScale(float scale = 1.0f)
    void setScale(float x, float y)
method setAlignment : void setAlignment(enum(kite::TextHAlignment) a = kite::TextHAlignment::CENTER)
method addChild manual
"""

ABOUT = """\
class Ref  Counts its references.
class Node  A node of the scene.
  = Creation
  create  Makes an empty node.
  = Position
  setScale  Scales the node.
  setPosition  Moves the node.
  addChild
example Two nodes
  | local a = kt.Node:create()
  | assert(a)
"""

CONSTANTS = """\
enum kite::TextHAlignment x.h  Where lines sit.
  LEFT  at the left
  CENTER  in the middle
  RIGHT  at the right
"""

HEADER = "namespace kite {\nenum class TextHAlignment { LEFT, CENTER = 1 << 0, RIGHT };\n}\n"


class Descriptions(unittest.TestCase):
    def described(self, about=ABOUT, constants=CONSTANTS, header=HEADER):
        return pages("kt.Node:addChild(child: kt.Node)  adds a child\n", DESCRIBED, about, constants, header)

    def test_methods_stand_in_their_groups_with_their_text_and_lua_defaults(self):
        node = section(self.described()["kt.md"], "kt.Node")
        self.assertEqual([
            "Lua type \"kt.Node\", bases (nearest first) [kt.Ref](#ktref).",
            "A node of the scene.",
            "**Creation**",
            "- `kt.Node:create() -> kt.Node?` — Makes an empty node.",
            "**Position**",
            "- `node:setScale(scale: number = 1)`\\",
            "  `node:setScale(x: number, y: number)` — Scales the node.",
            "- `node:setPosition(position: {x, y})` — Moves the node.",
            "- `kt.Node:addChild(child: kt.Node)` — adds a child",
            "**Other methods**",
            "- `node:setAlignment(a: integer (TextHAlignment) = 1 (CENTER))`",
            "Example: Two nodes",
            "```lua", "local a = kt.Node:create()", "assert(a)", "```"], node)
        self.assertEqual(["kt.Node:setAlignment"], lua_api_reference.CONTEXT.undescribed)

    def test_the_constants_page_takes_the_values_from_the_header(self):
        constants = section(self.described()["constants.md"], "TextHAlignment")
        self.assertEqual(["Where lines sit.", "| value | name | meaning |", "| --- | --- | --- |",
                          "| 0 | `LEFT` | at the left |", "| 1 | `CENTER` | in the middle |",
                          "| 2 | `RIGHT` | at the right |"], constants)

    def test_values_are_read_through_an_alias_a_define_and_shown_under_distinct_titles(self):
        # A class's enumeration named by a "using" of another one in an
        # included header; a table of a C header's #defines; two classes of
        # one name in two namespaces.
        constants = CONSTANTS + (
            "enum kite::extension::Control::EventType c.h  Control events.\n"
            "  TOUCH_DOWN  pressed\n  VALUE_CHANGED  changed\n"
            "enum GL_BlendFactor gl.h  GL factors.\n  GL_ONE  one\n  GL_SRC_ALPHA  source alpha\n"
            "enum kite::ui::ScrollView::Direction s.h  Widget directions.\n  NONE  fixed\n  BOTH  free\n"
            "enum kite::extension::ScrollView::Direction t.h  Extension directions.\n  NONE  fixed\n  BOTH  free\n")
        headers = {
            "c.h": '#include "i.h"\nnamespace kite { namespace extension {\n'
                   "class Control { public: using EventType = ControlEventType; };\n} }\n",
            "i.h": "enum class ControlEventType : int { TOUCH_DOWN = 1 << 0, VALUE_CHANGED = 1 << 8 };\n",
            "gl.h": "#define GL_ZERO 0\n#define GL_ONE                            1\n"
                    "#define GL_SRC_ALPHA                      0x0302\n",
            "s.h": "namespace ui { class ScrollView { enum class Direction { NONE, BOTH }; }; }\n",
            "t.h": "namespace extension { class ScrollView { enum class Direction { NONE = -1, BOTH = 2 }; }; }\n",
        }
        page = pages("kt.Node:addChild(child: kt.Node)  adds a child\n", DESCRIBED, ABOUT, constants, HEADER,
                     headers)["constants.md"]
        self.assertEqual(["| 1 | `TOUCH_DOWN` | pressed |", "| 256 | `VALUE_CHANGED` | changed |"],
                         section(page, "Control::EventType")[3:])
        self.assertEqual(["| 1 | `GL_ONE` | one |", "| 770 | `GL_SRC_ALPHA` | source alpha |"],
                         section(page, "GL_BlendFactor")[3:])
        self.assertEqual(["| 0 | `NONE` | fixed |", "| 1 | `BOTH` | free |"],
                         section(page, "ui::ScrollView::Direction")[3:])
        self.assertEqual(["| -1 | `NONE` | fixed |", "| 2 | `BOTH` | free |"],
                         section(page, "extension::ScrollView::Direction")[3:])

    def test_what_does_not_match_the_descriptions_or_the_header_is_refused(self):
        cases = [
            ("a method the class does not have", ABOUT + "class Ref  again\n", CONSTANTS, HEADER, "described"),
            ("an unknown method", ABOUT.replace("  create  Makes", "  make  Makes"), CONSTANTS, HEADER,
             "has no method 'make'"),
            ("a hand-written method given a text", ABOUT.replace("  addChild\n", "  addChild  adds\n"), CONSTANTS,
             HEADER, "its hand-written line gives its text"),
            ("an enumerator the header lacks", ABOUT, CONSTANTS + "  MIDDLE  no\n", HEADER, "no enumerator 'MIDDLE'"),
            ("an enumerator not told", ABOUT, CONSTANTS.replace("  RIGHT  at the right\n", ""), HEADER,
             "no text for RIGHT"),
            ("an enumeration not told", ABOUT, "", HEADER, "no 'enum' for kite::TextHAlignment"),
        ]
        for what, about, constants, header, message in cases:
            with self.subTest(what):
                with self.assertRaises(lua_api_reference.DescriptionError) as caught:
                    self.described(about, constants, header)
                self.assertIn(message, str(caught.exception))


if __name__ == "__main__":
    unittest.main()
