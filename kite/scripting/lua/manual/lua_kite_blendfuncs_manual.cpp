// The two-number setBlendFunc(source, destination) of the eight classes that
// blend: any other argument count goes, with the stack as it is, to the
// generated one-table form of the same class.
#include "kite/2d/Layer.h"
#include "kite/2d/draw/DrawNode.h"
#include "kite/2d/draw/MotionStreak.h"
#include "kite/2d/particles/ParticleBatchNode.h"
#include "kite/2d/particles/ParticleSystem.h"
#include "kite/2d/sprite/AtlasNode.h"
#include "kite/2d/sprite/Sprite.h"
#include "kite/2d/sprite/SpriteBatchNode.h"
#include "kite/scripting/lua/convert/LuaBasicConversions.h"
#include "kite/scripting/lua/frame/LuaManualBinding.h"
#include "kite/scripting/lua/frame/LuaManualRegistrations.h"

// The generated one-table forms.
int lua_kite_DrawNode_setBlendFunc(lua_State* L);
int lua_kite_Sprite_setBlendFunc(lua_State* L);
int lua_kite_LayerColor_setBlendFunc(lua_State* L);
int lua_kite_ParticleSystem_setBlendFunc(lua_State* L);
int lua_kite_SpriteBatchNode_setBlendFunc(lua_State* L);
int lua_kite_MotionStreak_setBlendFunc(lua_State* L);
int lua_kite_AtlasNode_setBlendFunc(lua_State* L);
int lua_kite_ParticleBatchNode_setBlendFunc(lua_State* L);

namespace kite {
namespace lua {

namespace {

// With exactly two values after the receiver: both read as integers set the
// object's blend function; when either does not read nothing changes.
// Nothing is returned.
template <class T, size_t N>
int blendFuncOfTwoNumbers(lua_State* L, const char (&type)[N], ReceiverCache& cache, const char* name,
                          lua_CFunction oneTable)
{
    if (lua_gettop(L) - 1 != 2)
        return oneTable(L);
    T* object = manualReceiver<T>(L, type, cache, name);
    int source = 0;
    int destination = 0;
    if (luaval_to_int32(L, 2, &source, name) && luaval_to_int32(L, 3, &destination, name))
        object->setBlendFunc({static_cast<uint32_t>(source), static_cast<uint32_t>(destination)});
    return 0;
}

// tolua_kite_<Class>_setBlendFunc01 of "kt.<Class>", handing other counts to
// lua_kite_<Class>_setBlendFunc.
#define KITE_TWO_NUMBER_BLEND_FUNC(Class)                                                         \
    int tolua_kite_##Class##_setBlendFunc01(lua_State* L)                                         \
    {                                                                                             \
        static thread_local ReceiverCache cache;                                                  \
        return blendFuncOfTwoNumbers<Class>(L, "kt." #Class, cache, "kt." #Class ":setBlendFunc", \
                                            lua_kite_##Class##_setBlendFunc);                     \
    }

KITE_TWO_NUMBER_BLEND_FUNC(DrawNode)
KITE_TWO_NUMBER_BLEND_FUNC(Sprite)
KITE_TWO_NUMBER_BLEND_FUNC(LayerColor)
KITE_TWO_NUMBER_BLEND_FUNC(ParticleSystem)
KITE_TWO_NUMBER_BLEND_FUNC(SpriteBatchNode)
KITE_TWO_NUMBER_BLEND_FUNC(MotionStreak)
KITE_TWO_NUMBER_BLEND_FUNC(AtlasNode)
KITE_TWO_NUMBER_BLEND_FUNC(ParticleBatchNode)

#undef KITE_TWO_NUMBER_BLEND_FUNC

} // namespace

void registerBlendFuncFunctions(lua_State* L)
{
    static const struct
    {
        const char* luaType;
        lua_CFunction function;
    } classes[] = {
        {"kt.DrawNode", tolua_kite_DrawNode_setBlendFunc01},
        {"kt.Sprite", tolua_kite_Sprite_setBlendFunc01},
        {"kt.LayerColor", tolua_kite_LayerColor_setBlendFunc01},
        {"kt.ParticleSystem", tolua_kite_ParticleSystem_setBlendFunc01},
        {"kt.SpriteBatchNode", tolua_kite_SpriteBatchNode_setBlendFunc01},
        {"kt.MotionStreak", tolua_kite_MotionStreak_setBlendFunc01},
        {"kt.AtlasNode", tolua_kite_AtlasNode_setBlendFunc01},
        {"kt.ParticleBatchNode", tolua_kite_ParticleBatchNode_setBlendFunc01},
    };
    for (const auto& entry : classes) {
        const luaL_Reg functions[] = {{"setBlendFunc", entry.function}, {nullptr, nullptr}};
        setClassFunctions(L, entry.luaType, functions);
    }
}

} // namespace lua
} // namespace kite
