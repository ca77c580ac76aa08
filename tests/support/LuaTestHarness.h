#pragma once
// Runs Lua inside the runtime for tests: makes the Lua engine (and its main
// stack, with module "kt" registered), installs it as the script engine,
// registers the extension module as the runtime's start-up does, records
// logged lines, and hands script errors back as strings.
// Destroying the harness removes the engine again and closes its main state
// (the autorelease pool, which holds the stack last, is cleared).

#include <string>
#include <vector>

extern "C" {
#include <lua.h>
}

namespace kite {

class LuaEngine;
class LuaStack;

namespace test {

class LuaTestHarness
{
public:
    // jit: whether the main state runs with the JIT compiler.
    explicit LuaTestHarness(bool jit = true);
    ~LuaTestHarness();

    LuaTestHarness(const LuaTestHarness&) = delete;
    LuaTestHarness& operator=(const LuaTestHarness&) = delete;

    LuaEngine* engine() const { return _engine; }
    LuaStack* stack() const;
    lua_State* state() const;

    // Runs a chunk; "" on success, else the error text (with traceback).
    std::string run(const std::string& code);
    // The value of a Lua expression as tostring() gives it, or "error: ...".
    std::string eval(const std::string& expression);
    // Advances the Director's scheduler by frames steps of dt seconds.
    void stepFrames(int frames, float dt = 1.0f / 60);
    // How many Lua functions the main state holds under handler ids.
    int handlerCount() const;

    // Lines logged since the harness was made (or since clearLog).
    std::vector<std::string> logLines() const;
    bool logContains(const std::string& text) const;
    void clearLog();

    // Declares the test class tree into a state (also called for the main one).
    static void declareTestClasses(lua_State* L);

private:
    LuaEngine* _engine;
};

} // namespace test
} // namespace kite
