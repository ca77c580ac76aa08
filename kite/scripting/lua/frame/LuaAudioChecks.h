#pragma once
// What the audio bindings ask of a boxed audio profile before using it.

extern "C" {
#include <lua.h>
}

namespace kite::experimental {
class AudioProfile;
}

namespace kite::lua {

// A profile is live while the box that made it ("new") owns it, or while the
// audio engine holds it (its default profile, its named ones).
bool isLiveAudioProfile(lua_State* L, const experimental::AudioProfile* profile);

} // namespace kite::lua
