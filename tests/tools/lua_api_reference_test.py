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


def pages(declared, description=DESCRIPTION):
    with tempfile.TemporaryDirectory() as root:
        bindings = os.path.join(root, "kt.bindings")
        table = os.path.join(root, "handwritten.api")
        with open(bindings, "w") as f:
            f.write(description)
        with open(table, "w") as f:
            f.write(declared)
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


if __name__ == "__main__":
    unittest.main()
