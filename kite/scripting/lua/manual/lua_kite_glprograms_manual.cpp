// Hand-written functions of "kt.GLProgram", "kt.Texture2D" and
// "kt.GLProgramState": programs made from shader files, uniforms set from
// numbers and from Lua arrays, the uniform and attribute records, texture
// sampling parameters and vertex attribute pointers. GL never reads more
// than the script handed over: an array shorter than its count is refused,
// vertex data from a table is a copy the program state keeps, and a number
// is taken as a pointer only as an offset into a bound array buffer.
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramState.h"
#include "kite/renderer/Texture2D.h"
#include "kite/scripting/lua/convert/LuaBasicConversions.h"
#include "kite/scripting/lua/convert/LuaConversionRules.h"
#include "kite/scripting/lua/frame/LuaManualBinding.h"
#include "kite/scripting/lua/frame/LuaManualRegistrations.h"
#include "kite/scripting/lua/convert/LuaNativeConversions.h"
#include "kite/scripting/lua/convert/LuaObjectConversions.h"

#include <tolua++.h>

#include <GLES2/gl2.h>

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

namespace kite {
namespace lua {

namespace {

thread_local ReceiverCache s_glProgramManualReceiver;

// Raises an error text made with printf's formats (the VM's own formatting
// knows no sizes and no unsigned numbers). Does not return.
int glProgramsError(lua_State* L, const char* format, ...)
{
    char text[256];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return luaL_error(L, "%s", text);
}

GLProgram* glProgramReceiver(lua_State* L, const char* name)
{
    return manualReceiver<GLProgram>(L, "kt.GLProgram", s_glProgramManualReceiver, name);
}

// A number read directly as a GL integer (a location), truncated and held
// to the 32-bit range.
GLint glIntegerAt(lua_State* L, int index)
{
    return luaconv::toInt32Saturated(tolua_tonumber(L, index, 0));
}

// create(vertexFile, fragmentFile) on the class table: a program compiled
// from the two files, returned whether they compiled or not.
int tolua_kite_GLProgram_create(lua_State* L)
{
    static const char kName[] = "kt.GLProgram:create";
    const int argc = lua_gettop(L) - 1;
    if (argc != 2)
        return luaL_error(L, "%s wrong number of arguments: %d, was expecting %d\n", kName, argc, 2);
    std::string vertexFile, fragmentFile;
    if (!luaval_to_std_string(L, 2, &vertexFile, kName) || !luaval_to_std_string(L, 3, &fragmentFile, kName))
        return 0;
    auto* program = new (std::nothrow) GLProgram();
    if (!program)
        return 0;
    program->autorelease();
    program->initWithFilenames(vertexFile, fragmentFile);
    object_to_luaval<GLProgram>(L, "kt.GLProgram", program);
    return 1;
}

// getProgram(): the GL program object's name.
int tolua_kite_GLProgram_getProgram(lua_State* L)
{
    static const char kName[] = "kt.GLProgram:getProgram";
    GLProgram* program = glProgramReceiver(L, kName);
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return manualWrongNumberOfArguments(L, ManualWrongNumberForm::A, kName, argc, 0);
    tolua_pushnumber(L, static_cast<lua_Number>(program->getProgram()));
    return 1;
}

// setUniformLocationF32(location, f1[, f2[, f3[, f4]]])
int tolua_kite_GLProgram_setUniformLocationF32(lua_State* L)
{
    static const char kName[] = "kt.GLProgram:setUniformLocationF32";
    GLProgram* program = glProgramReceiver(L, kName);
    const int argc = lua_gettop(L) - 1;
    if (argc < 2 || argc > 5)
        return luaL_error(L, " %s has wrong number of arguments: %d, was expecting %d\n", kName, argc, 2);
    const GLint location = glIntegerAt(L, 2);
    GLfloat f[4] = {};
    for (int i = 0; i < argc - 1; ++i)
        f[i] = luaconv::toFloat(tolua_tonumber(L, 3 + i, 0));
    switch (argc - 1) {
    case 1:
        program->setUniformLocationWith1f(location, f[0]);
        break;
    case 2:
        program->setUniformLocationWith2f(location, f[0], f[1]);
        break;
    case 3:
        program->setUniformLocationWith3f(location, f[0], f[1], f[2]);
        break;
    default:
        program->setUniformLocationWith4f(location, f[0], f[1], f[2], f[3]);
        break;
    }
    return 0;
}

// The record named by the string at index 2 of a program, pushed by `push`;
// nil when the program has none, nothing when the name does not read.
template <class Record>
int glProgramRecord(lua_State* L, const char* name, Record* (GLProgram::*find)(const std::string&),
                    void (*push)(lua_State*, const Record&))
{
    GLProgram* program = glProgramReceiver(L, name);
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return manualWrongNumberOfArguments(L, ManualWrongNumberForm::B, name, argc, 1);
    std::string key;
    if (!luaval_to_std_string(L, 2, &key, name))
        return 0;
    if (const Record* record = (program->*find)(key))
        push(L, *record);
    else
        lua_pushnil(L);
    return 1;
}

int lua_kite_GLProgram_getUniform(lua_State* L)
{
    return glProgramRecord<Uniform>(L, "kt.GLProgram:getUniform:getUniform", &GLProgram::getUniform,
                                    uniform_to_luaval);
}

int lua_kite_GLProgram_getVertexAttrib(lua_State* L)
{
    return glProgramRecord<VertexAttrib>(L, "kt.GLProgram:getVertexAttrib", &GLProgram::getVertexAttrib,
                                         vertexattrib_to_luaval);
}

// One of the array setters: `width` numbers an item, of type Value.
template <class Value>
struct UniformArraySetter
{
    void (GLProgram::*set)(GLint, const Value*, unsigned int);
    int width;
    const char* name; // "kt.GLProgram:..."
    const char* binding; // the binding's name in the error texts
    const char* buffer; // what the allocation error calls the buffer
};

// setUniformLocationWith...(location, values, count): entries 1 to
// width x count of the values table (a missing or non-number entry reads
// as 0, so GL reads only the buffer filled here) go to the uniform.
template <class Value>
int glProgramUniformArray(lua_State* L, const UniformArraySetter<Value>& setter)
{
    GLProgram* program = glProgramReceiver(L, setter.name);
    const int argc = lua_gettop(L) - 1;
    if (argc != 3)
        return manualWrongNumberOfArguments(L, ManualWrongNumberForm::B, setter.name, argc, 3);
    int location = 0;
    unsigned int count = 0;
    if (!luaval_to_int32(L, 2, &location, setter.name) || !luaval_to_uint32(L, 4, &count, setter.name))
        return luaL_error(L, "Parse params error in the %s", setter.binding);
    const uint64_t needed = static_cast<uint64_t>(setter.width) * count;
    // Past this the entries cannot be indexed: the buffer is refused as one
    // that cannot be had.
    if (needed > static_cast<uint64_t>(std::numeric_limits<int>::max()))
        return luaL_error(L, "Allocate %s in the %s failed!", setter.buffer, setter.binding);
    std::unique_ptr<Value[]> values(new (std::nothrow) Value[needed > 0 ? needed : 1]);
    if (!values)
        return luaL_error(L, "Allocate %s in the %s failed!", setter.buffer, setter.binding);
    for (uint64_t i = 0; i < needed; ++i) {
        const double number = tolua_tofieldnumber(L, 3, static_cast<int>(i + 1), 0);
        values[i] = static_cast<Value>(std::is_integral<Value>::value ? luaconv::toInt32Saturated(number)
                                                                      : luaconv::toFloat(number));
    }
    (program->*setter.set)(location, values.get(), count);
    lua_settop(L, 1);
    return 1;
}

// lua_kite_GLProgram_<Method>, the setter of `width` numbers an item.
#define KITE_UNIFORM_ARRAY_SETTER(Method, Value, width, buffer)                                               \
    int lua_kite_GLProgram_##Method(lua_State* L)                                                             \
    {                                                                                                         \
        static const UniformArraySetter<Value> kSetter = {&GLProgram::Method, width, "kt.GLProgram:" #Method, \
                                                          "lua_kite_GLProgram_" #Method, buffer};             \
        return glProgramUniformArray(L, kSetter);                                                             \
    }

KITE_UNIFORM_ARRAY_SETTER(setUniformLocationWithMatrix2fv, GLfloat, 4, "matrixArry")
KITE_UNIFORM_ARRAY_SETTER(setUniformLocationWithMatrix3fv, GLfloat, 9, "matrixArry")
KITE_UNIFORM_ARRAY_SETTER(setUniformLocationWithMatrix4fv, GLfloat, 16, "matrixArry")
KITE_UNIFORM_ARRAY_SETTER(setUniformLocationWith2iv, GLint, 2, "intArray")
KITE_UNIFORM_ARRAY_SETTER(setUniformLocationWith3iv, GLint, 3, "intArray")
KITE_UNIFORM_ARRAY_SETTER(setUniformLocationWith4iv, GLint, 4, "intArray")

#undef KITE_UNIFORM_ARRAY_SETTER

// ---- kt.Texture2D ----

thread_local ReceiverCache s_glProgramsTextureReceiver;

// setTexParameters(minFilter, magFilter, wrapS, wrapT)
int tolua_kite_Texture2D_setTexParameters(lua_State* L)
{
    Texture2D* texture = manualReceiver<Texture2D>(L, "kt.Texture2D", s_glProgramsTextureReceiver, "kt.Texture2D:setTexParameters");
    const int argc = lua_gettop(L) - 1;
    if (argc != 4)
        return luaL_error(L, "'setTexParameters' function of Texture2D wrong number of arguments: %d, was expecting %d\n",
                          argc, 4);
    Texture2D::TexParams params;
    params.minFilter = luaconv::toUint32(tolua_tonumber(L, 2, 0));
    params.magFilter = luaconv::toUint32(tolua_tonumber(L, 3, 0));
    params.wrapS = luaconv::toUint32(tolua_tonumber(L, 4, 0));
    params.wrapT = luaconv::toUint32(tolua_tonumber(L, 5, 0));
    texture->setTexParameters(params);
    return 0;
}

// ---- kt.GLProgramState ----

thread_local ReceiverCache s_glProgramsStateReceiver;

// setVertexAttribPointer(name, size, type, normalized, stride, values, n):
// the n numbers of the values table, copied for the state to keep.
// setVertexAttribPointer(name, size, type, normalized, stride, offset): an
// offset into the array buffer bound now, which the state binds again
// whenever it applies the pointer. With no buffer bound the number would be
// read as an address of client memory: refused.
int lua_kite_GLProgramState_setVertexAttribPointer(lua_State* L)
{
    static const char kName[] = "kt.GLProgramState:setVertexAttribPointer";
    GLProgramState* state = manualReceiver<GLProgramState>(L, "kt.GLProgramState", s_glProgramsStateReceiver, kName);
    const int argc = lua_gettop(L) - 1;
    if (argc != 6 && argc != 7)
        return manualWrongNumberOfArguments(L, ManualWrongNumberForm::B, kName, argc, 6);
    std::string name;
    int size = 0;
    unsigned int type = 0;
    bool normalized = false;
    int stride = 0;
    if (!luaval_to_std_string(L, 2, &name, kName) || !luaval_to_int32(L, 3, &size, kName)
        || !luaval_to_uint32(L, 4, &type, kName) || !luaval_to_boolean(L, 5, &normalized, kName)
        || !luaval_to_int32(L, 6, &stride, kName))
        return 0;
    if (argc == 7) {
        int count = 0;
        if (!lua_istable(L, 7) || !luaval_to_int32(L, 8, &count, kName))
            return 0;
        const size_t length = lua_objlen(L, 7);
        if (count < 0 || length != static_cast<size_t>(count))
            return glProgramsError(L, "table size is  %zu,but input size is %d \n", length, count);
        std::vector<GLfloat> values(length);
        for (size_t i = 0; i < length; ++i) {
            lua_rawgeti(L, 7, static_cast<int>(i + 1));
            values[i] = luaconv::toFloat(tolua_tonumber(L, -1, 0));
            lua_pop(L, 1);
        }
        state->setVertexAttribData(name, size, type, normalized, stride, std::move(values));
    } else {
        long offset = 0;
        if (!luaval_to_long(L, 7, &offset, kName))
            return 0;
        GLint buffer = 0;
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &buffer);
        if (buffer == 0)
            return glProgramsError(L, "%s: no array buffer is bound, so %ld would be read as an address", kName,
                                   offset);
        state->setVertexAttribPointerInBuffer(name, size, type, normalized, stride, static_cast<GLuint>(buffer),
                                              static_cast<intptr_t>(offset));
    }
    lua_settop(L, 1);
    return 1;
}

} // namespace

void registerGLProgramFunctions(lua_State* L)
{
    static const luaL_Reg program[] = {
        {"create", tolua_kite_GLProgram_create},
        {"getProgram", tolua_kite_GLProgram_getProgram},
        {"setUniformLocationF32", tolua_kite_GLProgram_setUniformLocationF32},
        {"getUniform", lua_kite_GLProgram_getUniform},
        {"setUniformLocationWithMatrix2fv", lua_kite_GLProgram_setUniformLocationWithMatrix2fv},
        {"setUniformLocationWithMatrix3fv", lua_kite_GLProgram_setUniformLocationWithMatrix3fv},
        {"setUniformLocationWithMatrix4fv", lua_kite_GLProgram_setUniformLocationWithMatrix4fv},
        {"setUniformLocationWith2iv", lua_kite_GLProgram_setUniformLocationWith2iv},
        {"setUniformLocationWith3iv", lua_kite_GLProgram_setUniformLocationWith3iv},
        {"setUniformLocationWith4iv", lua_kite_GLProgram_setUniformLocationWith4iv},
        {"getVertexAttrib", lua_kite_GLProgram_getVertexAttrib},
        {nullptr, nullptr},
    };
    static const luaL_Reg texture[] = {
        {"setTexParameters", tolua_kite_Texture2D_setTexParameters},
        {nullptr, nullptr},
    };
    static const luaL_Reg state[] = {
        {"setVertexAttribPointer", lua_kite_GLProgramState_setVertexAttribPointer},
        {nullptr, nullptr},
    };
    setClassFunctions(L, "kt.GLProgram", program);
    setClassFunctions(L, "kt.Texture2D", texture);
    setClassFunctions(L, "kt.GLProgramState", state);
}

} // namespace lua
} // namespace kite
