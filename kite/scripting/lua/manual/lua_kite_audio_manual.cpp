// The audio modules' entries: the simple audio engine ("kt.SimpleAudioEngine")
// and the id-based engine ("ktexp.AudioEngine", "ktexp.AudioProfile"), with
// the hand-written parts of the latter: the profile's properties and
// setFinishCallback, which keeps a Lua function for one audio id.
#include "kite/audio/AudioEngine.h"
#include "kite/audio/AudioProfile.h"
#include "kite/scripting/lua/frame/LuaAudioChecks.h"
#include "kite/scripting/lua/frame/LuaModuleFrame.h"
#include "kite/scripting/lua/host/LuaEngine.h"
#include "kite/scripting/lua/frame/LuaManualBinding.h"
#include "kite/scripting/lua/frame/LuaRegistrations.h"
#include "kite/scripting/lua/host/LuaStack.h"

#include <cmath>
#include <memory>
#include <string>

using kite::experimental::AudioEngine;
using kite::experimental::AudioProfile;

int register_all_kite_kitesound(lua_State* L);
int register_all_kite_audioengine(lua_State* L);

namespace kite::lua {

bool isLiveAudioProfile(lua_State* L, const AudioProfile* profile)
{
    return isOwnedByLua(L, profile, "ktexp.AudioProfile") || AudioEngine::holdsProfile(profile);
}

} // namespace kite::lua

namespace {

constexpr char kLuaKiteAudioProfileType[] = "ktexp.AudioProfile";

thread_local kite::lua::ReceiverCache s_luaKiteAudioProfileReceiver;

// Self of a property function: a live profile, else the invalid-self error
// (raised by the caller, which returns its result).
AudioProfile* luaKiteAudioProfileSelf(lua_State* L)
{
    AudioProfile* profile = nullptr;
    if (!kite::lua::toReceiver(L, kLuaKiteAudioProfileType, s_luaKiteAudioProfileReceiver, &profile) || !kite::lua::isLiveAudioProfile(L, profile))
        return nullptr;
    return profile;
}

// Runs `body` on the profile at index 1 after the thread and self checks.
template <class Body>
int luaKiteAudioProfileProperty(lua_State* L, const char* label, Body body)
{
    if (!kite::lua::onMainThread())
        return kite::lua::offMainThread(L, label);
    AudioProfile* profile = luaKiteAudioProfileSelf(L);
    if (!profile)
        return kite::lua::invalidSelf(L, label);
    return body(profile);
}

int lua_get_AudioProfile_name(lua_State* L)
{
    return luaKiteAudioProfileProperty(L, "ktexp.AudioProfile:name", [L](AudioProfile* profile) {
        lua_pushlstring(L, profile->name.data(), profile->name.size());
        return 1;
    });
}

// A string or a number (its text) replaces the name; any other value leaves
// it as it is.
int lua_set_AudioProfile_name(lua_State* L)
{
    return luaKiteAudioProfileProperty(L, "ktexp.AudioProfile:name", [L](AudioProfile* profile) {
        if (lua_gettop(L) == 2 && lua_isstring(L, 2)) {
            size_t length = 0;
            const char* text = lua_tolstring(L, 2, &length);
            profile->name.assign(text, length);
        }
        return 0;
    });
}

int lua_get_AudioProfile_maxInstances(lua_State* L)
{
    return luaKiteAudioProfileProperty(L, "ktexp.AudioProfile:maxInstances", [L](AudioProfile* profile) {
        lua_pushnumber(L, static_cast<lua_Number>(profile->maxInstances));
        return 1;
    });
}

// A number is truncated and held to the unsigned 32-bit range; anything
// else gives 0.
int lua_set_AudioProfile_maxInstances(lua_State* L)
{
    return luaKiteAudioProfileProperty(L, "ktexp.AudioProfile:maxInstances", [L](AudioProfile* profile) {
        if (lua_gettop(L) == 2) {
            const double value = lua_isnumber(L, 2) ? std::trunc(lua_tonumber(L, 2)) : 0.0;
            if (!(value > 0.0))
                profile->maxInstances = 0; // negative and NaN
            else if (value >= 4294967295.0)
                profile->maxInstances = 4294967295u;
            else
                profile->maxInstances = static_cast<uint32_t>(value);
        }
        return 0;
    });
}

int lua_get_AudioProfile_minDelay(lua_State* L)
{
    return luaKiteAudioProfileProperty(L, "ktexp.AudioProfile:minDelay", [L](AudioProfile* profile) {
        lua_pushnumber(L, profile->minDelay);
        return 1;
    });
}

int lua_set_AudioProfile_minDelay(lua_State* L)
{
    return luaKiteAudioProfileProperty(L, "ktexp.AudioProfile:minDelay", [L](AudioProfile* profile) {
        if (lua_gettop(L) == 2)
            profile->minDelay = lua_isnumber(L, 2) ? lua_tonumber(L, 2) : 0.0;
        return 0;
    });
}

// The handler id of one finish callback. The callback gives it up when it
// runs (and releases it after the call); when the engine drops the callback
// uncalled (stopped, replaced, or an id it does not hold), the last copy
// releases it here.
class LuaKiteAudioFinishHandler
{
public:
    explicit LuaKiteAudioFinishHandler(int handler)
        : _handler(handler)
    {
    }
    ~LuaKiteAudioFinishHandler() { release(_handler); }
    LuaKiteAudioFinishHandler(const LuaKiteAudioFinishHandler&) = delete;
    LuaKiteAudioFinishHandler& operator=(const LuaKiteAudioFinishHandler&) = delete;

    int take()
    {
        const int handler = _handler;
        _handler = 0;
        return handler;
    }

    // Ids live in the main state's registry: only its thread touches it, and
    // only while the Lua engine lives.
    static void release(int handler)
    {
        kite::LuaEngine* engine = kite::LuaEngine::peekInstance();
        if (handler != 0 && engine && kite::lua::onMainThread())
            engine->removeScriptHandler(handler);
    }

private:
    int _handler;
};

void luaKiteAudioRunFinishHandler(const std::shared_ptr<LuaKiteAudioFinishHandler>& hold, int audioID,
                                  const std::string& filePath)
{
    // The path is the engine's: copied before the script may make it drop it.
    const std::string path = filePath;
    const int handler = hold->take();
    kite::LuaEngine* engine = kite::LuaEngine::peekInstance();
    if (handler == 0 || !engine)
        return;
    kite::LuaStack* stack = engine->getLuaStack();
    stack->pushInt(audioID);
    stack->pushString(path.c_str(), static_cast<int>(path.size()));
    stack->executeFunctionByHandler(handler, 2);
    LuaKiteAudioFinishHandler::release(handler);
}

int lua_kite_audioengine_AudioEngine_setFinishCallback(lua_State* L)
{
    static const char kLabel[] = "ktexp.AudioEngine:setFinishCallback";
    if (!kite::lua::onMainThread())
        return kite::lua::offMainThread(L, kLabel);
    const int argc = lua_gettop(L) - 1;
    if (argc != 2)
        return kite::lua::wrongNumberOfArguments(L, kite::lua::WrongNumberForm::Static, kLabel, argc, 2);
    int audioID = 0;
    if (!kite::lua::toInt32(L, 2, &audioID, kLabel))
        return kite::lua::invalidArguments(L, "lua_kite_audioengine_AudioEngine_setFinishCallback");
    auto hold = std::make_shared<LuaKiteAudioFinishHandler>(toluafix_ref_function(L, 3, 0));
    AudioEngine::setFinishCallback(audioID, [hold](int id, const std::string& filePath) {
        luaKiteAudioRunFinishHandler(hold, id, filePath);
    });
    return 0;
}

const kite::lua::ClassProperty kLuaKiteAudioProfileProperties[] = {
    {"name", lua_get_AudioProfile_name, lua_set_AudioProfile_name},
    {"maxInstances", lua_get_AudioProfile_maxInstances, lua_set_AudioProfile_maxInstances},
    {"minDelay", lua_get_AudioProfile_minDelay, lua_set_AudioProfile_minDelay},
    {nullptr, nullptr, nullptr},
};

const luaL_Reg kLuaKiteAudioEngineFunctions[] = {
    {"setFinishCallback", lua_kite_audioengine_AudioEngine_setFinishCallback},
    {nullptr, nullptr},
};

int register_all_kite_audioengine_manual(lua_State* L)
{
    kite::lua::setClassProperties(L, kLuaKiteAudioProfileType, kLuaKiteAudioProfileProperties);
    kite::lua::setClassFunctions(L, "ktexp.AudioEngine", kLuaKiteAudioEngineFunctions);
    return 0;
}

} // namespace

int register_kitesound_module(lua_State* L)
{
    return kite::lua::runModuleEntry(L, register_all_kite_kitesound, nullptr);
}

int register_audioengine_module(lua_State* L)
{
    return kite::lua::runModuleEntry(L, register_all_kite_audioengine, register_all_kite_audioengine_manual);
}
