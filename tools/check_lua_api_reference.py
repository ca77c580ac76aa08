#!/usr/bin/env python3
"""Holds the Lua API reference to the runtime.

Usage: check_lua_api_reference.py KITE_APP

Runs a bundle in KITE_APP that lists every function and constant the script
modules and the engine's globals hold, and compares that list with what the
reference shows: the methods of the binding descriptions and the declared
hand-written functions (kite/scripting/lua/bindings/handwritten.api). A
function the runtime has and neither names, or a declared one the runtime
does not have, fails the check. Then checks that docs/api is what
gen_lua_bindings.py --reference writes.
"""

import os
import subprocess
import sys
import tempfile

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(TOP, "tools"))

import gen_lua_bindings  # noqa: E402
import lua_api_reference  # noqa: E402

# The tables the script layer gives games, and the Lua globals that are
# LuaJIT's own (its base library and library tables), which the reference
# leaves to Lua's manual.
MODULES = ["kt", "ktui", "ktexp", "bones", "dAre", "my", "gl", "cmsgpack", "serialize", "atomdict", "snapshot"]
# The tables inside the modules that hold functions of their own under a name
# in lower case, which the walk does not take for a class table.
NESTED = ["kt.utils"]
LUA_GLOBALS = {
    "assert", "collectgarbage", "dofile", "error", "gcinfo", "getfenv", "getmetatable", "ipairs", "load",
    "loadfile", "loadstring", "module", "newproxy", "next", "pairs", "pcall", "print", "rawequal", "rawget",
    "rawset", "require", "select", "setfenv", "setmetatable", "tonumber", "tostring", "type", "unpack", "xpcall",
}
LUA_TABLES = {"bit", "coroutine", "debug", "io", "jit", "math", "os", "package", "string", "table", "tolua", "_G",
              "zlib", "socket", "mime", "ltn12", "lfs", "cjson"}

LISTER = r"""
local out, seen = {}, {}
local function walk(path, t)
    if seen[t] then return end
    seen[t] = true
    for k, v in pairs(t) do
        if type(k) == "string" and not k:match("^__") and not k:match("^%.") then
            local kind = type(v)
            if kind == "function" then
                out[#out + 1] = "function " .. path .. "." .. k
            elseif kind == "table" and k:match("^[A-Z]") then
                walk(path .. "." .. k, v)
            elseif kind == "number" or kind == "string" or kind == "boolean" then
                out[#out + 1] = "const " .. path .. "." .. k
            end
        end
    end
end
for _, name in ipairs(MODULES) do
    if type(_G[name]) == "table" then walk(name, _G[name]) end
end
for _, path in ipairs(NESTED) do
    local t = _G
    for part in path:gmatch("[^.]+") do t = type(t) == "table" and t[part] or nil end
    if type(t) == "table" then walk(path, t) end
end
for k, v in pairs(_G) do
    if type(k) == "string" and not LUA_TABLES[k] and not seen[v] then
        if type(v) == "table" and k:match("^[A-Z]") then walk(k, v)
        elseif type(v) == "function" and not LUA_GLOBALS[k] then out[#out + 1] = "function _G." .. k end
    end
end
table.sort(out)
local f = assert(io.open(LIST_FILE, "w"))
f:write(table.concat(out, "\n"), "\n")
f:close()
os.exit(0)
"""


def lua_set(names):
    return "{" + ", ".join("[%r] = true" % n for n in sorted(names)) + "}"


def runtime_names(app):
    with tempfile.TemporaryDirectory() as root:
        bundle = os.path.join(root, "bundle")
        os.makedirs(os.path.join(bundle, "src", "start"))
        os.makedirs(os.path.join(bundle, "src", "NO_UPDATE"))
        open(os.path.join(bundle, "src", "NO_UPDATE", "NO_UPDATE"), "w").close()
        listing = os.path.join(root, "names.txt")
        script = ("local MODULES = {%s}\nlocal NESTED = {%s}\nlocal LUA_GLOBALS = %s\nlocal LUA_TABLES = %s\n"
                  "local LIST_FILE = %r\n%s") % (
            ", ".join(repr(m) for m in MODULES), ", ".join(repr(m) for m in NESTED), lua_set(LUA_GLOBALS),
            lua_set(LUA_TABLES), listing, LISTER)
        with open(os.path.join(bundle, "src", "start", "main.lua"), "w") as f:
            f.write(script)
        documents = os.path.join(root, "documents")
        os.makedirs(documents)
        env = dict(os.environ, KITE_AUDIO_DEVICE="null")
        proc = subprocess.run([app, "--bundle", bundle, "--documents", documents, "--frames", "2"],
                              capture_output=True, text=True, env=env, timeout=120)
        if not os.path.exists(listing):
            sys.exit("kite-app wrote no list (exit %d):\n%s%s" % (proc.returncode, proc.stdout, proc.stderr))
        with open(listing) as f:
            return {line.strip() for line in f if line.strip()}


def reference_names():
    named = set()
    for path in gen_lua_bindings.description_paths(TOP):
        with open(path, encoding="utf-8") as f:
            desc = gen_lua_bindings.parse(path, f.read())
        for cls in desc.classes:
            for method in cls.methods:
                named.add("function %s.%s.%s" % (desc.module, cls.name, method.lua_name))
    declared_path = os.path.join(TOP, "kite", "scripting", "lua", "bindings", "handwritten.api")
    with open(declared_path, encoding="utf-8") as f:
        declared = lua_api_reference.parse_declared(declared_path, f.read())
    names = {("const " if e.constant else "function ") + e.path + "." + e.name for e in declared}
    return named, names


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    found = runtime_names(argv[1])
    described, declared = reference_names()
    # Generated class tables also hold tolua's own helpers.
    found = {n for n in found if not n.endswith((".new_local", ".tolua_ubox", ".class"))}
    missing = sorted(found - described - declared)
    gone = sorted(declared - found)
    for name in missing:
        print("%s: the runtime has it; declare it in handwritten.api" % name)
    for name in gone:
        print("%s: declared in handwritten.api, but the runtime has no such %s" % (name, name.split()[0]))
    stale = lua_api_reference.write_reference(os.path.join(TOP, "docs", "api"),
                                              gen_lua_bindings.description_paths(TOP),
                                              os.path.join(TOP, "kite", "scripting", "lua", "bindings",
                                                           "handwritten.api"), check=True)
    return 1 if missing or gone or stale else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
