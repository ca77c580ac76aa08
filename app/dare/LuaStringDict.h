#pragma once
// A string-to-string dictionary that several Lua states share (class
// "LuaStringDict" of module "dAre"), with one process-wide instance. Keys and
// values end at their first zero byte; values are copied in and out. Every
// operation holds the dictionary's own mutex. Its life is counted by
// SharedCount (any thread), not by kite::Ref's count (main thread only).

#include "kite/base/Ref.h"
#include "app/dare/SharedCount.h"
#include "app/dare/SharedRef.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

class LuaStringDict : public kite::Ref, public SharedCount<LuaStringDict>
{
public:
    LuaStringDict() = default;

    // A hold on the process-wide dictionary, made on first use.
    static SharedRef<LuaStringDict> getInstance();
    // Forgets the process-wide dictionary; the next getInstance makes a new,
    // empty one. States that still hold the old one keep it.
    static void destroy();

    // A key already present keeps its value.
    void insert(const char* key, const char* value);
    // The value of the key; none when the key is absent.
    std::optional<std::string> getValue(const char* key);
    void remove(const char* key);
    void removeAll();
    int32_t length();
    // Prints every pair on standard output.
    void foreach ();

private:
    friend class SharedCount<LuaStringDict>;
    ~LuaStringDict() override = default;

    std::mutex _mutex;
    std::unordered_map<std::string, std::string> _pairs;
};
