#pragma once
// The values the game's unscoped enums without a fixed type can hold (the
// values of the bits their enumerators use): an enum argument of the game's
// bindings outside them raises the argument error (kite::lua::toEnum).

#include "app/bones/runtime/Animation.h"
#include "app/updater/Updater.h"
#include "kite/scripting/lua/frame/LuaBindingFrame.h"

namespace kite {
namespace lua {

// 0 to 4; 5 to 7 fade as FADE_SAME_LAYER_AND_GROUP.
template <>
struct EnumRange<::bones::Animation::AnimationFadeOutMode>
{
    static constexpr long long min = 0;
    static constexpr long long max = 7;
};

template <>
struct EnumRange<kite::extension::Updater::ErrorCode>
{
    static constexpr long long min = 0;
    static constexpr long long max = 3;
};

template <>
struct EnumRange<kite::extension::Updater::StateCode>
{
    static constexpr long long min = 0;
    static constexpr long long max = 3;
};

} // namespace lua
} // namespace kite
