#pragma once
// Lua states with the atomic dictionary opened as global "atomdict", for the
// dictionary's tests: one on the calling thread (AtomState), or one owned by
// a thread of its own that runs the chunks it is given (AtomThread).

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "app/dare/AtomDict.h"
#include "app/lua/lua_module_register.h"

namespace kite {
namespace test {

class AtomState
{
public:
    AtomState()
        : _L(luaL_newstate())
    {
        luaL_openlibs(_L);
        luaL_requiref_(_L, "atomdict", luaopen_atomdict, 1);
        lua_settop(_L, 0);
    }
    ~AtomState() { close(); }

    AtomState(const AtomState&) = delete;
    AtomState& operator=(const AtomState&) = delete;

    lua_State* state() const { return _L; }

    // Runs a chunk: "" on success, else the error message. A chunk that
    // returns a value gives it as tostring() does, prefixed by "= ".
    std::string run(const std::string& code)
    {
        const int top = lua_gettop(_L);
        std::string result;
        if (luaL_loadstring(_L, code.c_str()) != 0 || lua_pcall(_L, 0, 1, 0) != 0) {
            const char* message = lua_tostring(_L, -1);
            result = message ? message : "(no message)";
        } else if (!lua_isnil(_L, -1)) {
            lua_getglobal(_L, "tostring");
            lua_pushvalue(_L, -2);
            lua_call(_L, 1, 1);
            result = std::string("= ") + lua_tostring(_L, -1);
        }
        lua_settop(_L, top);
        return result;
    }

    // The value of an expression as tostring() gives it, or "error: ...".
    std::string eval(const std::string& expression)
    {
        const std::string result = run("return " + expression);
        if (result.compare(0, 2, "= ") == 0)
            return result.substr(2);
        return result.empty() ? "nil" : "error: " + result;
    }

    // The message of the error a chunk raises ("" when it raises none),
    // without the position of the chunk line that Lua puts in front.
    std::string error(const std::string& code)
    {
        std::string message = eval("select(2, pcall(function() " + code + " end)) or ''");
        if (message.compare(0, 9, "[string \"") == 0) {
            const size_t end = message.find("\"]:");
            const size_t colon = end == std::string::npos ? end : message.find(": ", end + 3);
            if (colon != std::string::npos)
                message.erase(0, colon + 2);
        }
        return message;
    }

    void close()
    {
        if (_L)
            lua_close(_L);
        _L = nullptr;
    }

private:
    lua_State* _L;
};

// A state made, used and closed on a thread of its own. run(), eval() and
// error() hand the thread a chunk and wait for the answer; start() and wait()
// let several threads run at once.
class AtomThread
{
public:
    using Job = std::function<std::string(AtomState&)>;

    AtomThread()
        : _thread([this] { loop(); })
    {
    }
    ~AtomThread()
    {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _stop = true;
        }
        _wake.notify_all();
        _thread.join();
    }

    AtomThread(const AtomThread&) = delete;
    AtomThread& operator=(const AtomThread&) = delete;

    std::string run(const std::string& code)
    {
        return call([code](AtomState& lua) { return lua.run(code); });
    }
    std::string eval(const std::string& expression)
    {
        return call([expression](AtomState& lua) { return lua.eval(expression); });
    }
    std::string error(const std::string& code)
    {
        return call([code](AtomState& lua) { return lua.error(code); });
    }
    // Closes the state on its thread; later chunks run in a fresh one.
    void reopen()
    {
        call([](AtomState& lua) {
            lua.close();
            return std::string();
        });
    }

    std::string call(Job job)
    {
        start(std::move(job));
        return wait();
    }
    void start(Job job)
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _job = std::move(job);
        _done = false;
        _wake.notify_all();
    }
    void startRun(const std::string& code)
    {
        start([code](AtomState& lua) { return lua.run(code); });
    }
    std::string wait()
    {
        std::unique_lock<std::mutex> lock(_mutex);
        _wake.wait(lock, [this] { return _done; });
        return _result;
    }

private:
    void loop()
    {
        auto lua = std::make_unique<AtomState>();
        std::unique_lock<std::mutex> lock(_mutex);
        for (;;) {
            _wake.wait(lock, [this] { return _job || _stop; });
            if (_stop)
                break;
            Job job = std::move(_job);
            _job = nullptr;
            lock.unlock();
            if (!lua->state())
                lua = std::make_unique<AtomState>();
            std::string result = job(*lua);
            lock.lock();
            _result = result;
            _done = true;
            _wake.notify_all();
        }
        lock.unlock();
        lua.reset();
    }

    std::mutex _mutex;
    std::condition_variable _wake;
    Job _job;
    std::string _result;
    bool _done = false;
    bool _stop = false;
    std::thread _thread;
};

} // namespace test
} // namespace kite
