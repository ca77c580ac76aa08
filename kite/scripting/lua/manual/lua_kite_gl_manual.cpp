// The module "gl": OpenGL ES 2.0 calls for scripts, one function a call.
// Each function tests its arguments with tolua's tests before anything runs
// and raises "#ferror in function '<GL name>'." when one fails. Arrays come
// as Lua tables with their element count beside them; the count bounds a
// block copied from the table, and a call is refused when GL would read or
// write past that block (or past the rectangle a script reads pixels into),
// so what a script passes never makes GL touch memory it does not own.
#include "kite/renderer/ktGLStateCache.h"
#include "kite/scripting/lua/convert/LuaConversionRules.h"
#include "kite/scripting/lua/frame/LuaModuleFrame.h"
#include "kite/scripting/lua/manual/LuaGLModule.h"
#include "kite/scripting/lua/frame/LuaOpenGLRegistrations.h"

#include <tolua++.h>

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

extern "C" {
#include <lauxlib.h>
}

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace kite {
namespace lua {

std::vector<std::string> splitGLExtensions(const char* text)
{
    const std::string all = text ? text : "";
    std::vector<std::string> names;
    size_t start = 0;
    for (size_t i = 0; i <= all.size(); ++i) {
        if (i == all.size() || all[i] == ' ' || all[i] == ',') {
            names.push_back(all.substr(start, i - start));
            start = i + 1;
            ++i; // the first character of the next name is not a separator
        }
    }
    return names;
}

namespace {

int glScriptPixelComponents(uint32_t format)
{
    switch (format) {
    case GL_ALPHA:
    case GL_LUMINANCE:
    case GL_DEPTH_COMPONENT:
    case 0x1903: // GL_RED
    case 0x8D94: // GL_RED_INTEGER
        return 1;
    case GL_LUMINANCE_ALPHA:
    case 0x8227: // GL_RG
    case 0x8228: // GL_RG_INTEGER
    case 0x84F9: // GL_DEPTH_STENCIL
        return 2;
    case GL_RGB:
    case 0x8D98: // GL_RGB_INTEGER
        return 3;
    case GL_RGBA:
    case 0x80E1: // GL_BGRA_EXT
    case 0x8D99: // GL_RGBA_INTEGER
        return 4;
    default:
        return 0;
    }
}

} // namespace

uint64_t glPixelBytes(uint32_t format, uint32_t type)
{
    const uint64_t components = static_cast<uint64_t>(glScriptPixelComponents(format));
    switch (type) {
    case GL_UNSIGNED_BYTE:
    case GL_BYTE:
        return components;
    case GL_UNSIGNED_SHORT:
    case GL_SHORT:
    case 0x140B: // GL_HALF_FLOAT
    case 0x8D61: // GL_HALF_FLOAT_OES
        return components * 2;
    case GL_UNSIGNED_INT:
    case GL_INT:
    case GL_FLOAT:
        return components * 4;
    // Packed types: one value a pixel, whatever the format names.
    case GL_UNSIGNED_SHORT_5_6_5:
    case GL_UNSIGNED_SHORT_4_4_4_4:
    case GL_UNSIGNED_SHORT_5_5_5_1:
        return components ? 2 : 0;
    case 0x84FA: // GL_UNSIGNED_INT_24_8
    case 0x8368: // GL_UNSIGNED_INT_2_10_10_10_REV
    case 0x8C3B: // GL_UNSIGNED_INT_10F_11F_11F_REV
    case 0x8C3E: // GL_UNSIGNED_INT_5_9_9_9_REV
        return components ? 4 : 0;
    case 0x8DAD: // GL_FLOAT_32_UNSIGNED_INT_24_8_REV
        return components ? 8 : 0;
    default:
        return 0;
    }
}

uint64_t glImageBytes(int width, int height, uint64_t pixelBytes, const GLPixelLayout& layout)
{
    if (width <= 0 || height <= 0)
        return 0;
    const uint64_t alignment = layout.alignment > 0 ? static_cast<uint64_t>(layout.alignment) : 1;
    const uint64_t rowPixels = static_cast<uint64_t>(layout.rowLength > 0 ? layout.rowLength : width);
    const uint64_t skipRows = static_cast<uint64_t>(layout.skipRows > 0 ? layout.skipRows : 0);
    const uint64_t skipPixels = static_cast<uint64_t>(layout.skipPixels > 0 ? layout.skipPixels : 0);
    uint64_t row = 0, stride = 0, before = 0, lastRow = 0, total = 0;
    constexpr uint64_t kTooMany = std::numeric_limits<uint64_t>::max();
    if (__builtin_mul_overflow(rowPixels, pixelBytes, &row) || row > kTooMany - alignment)
        return kTooMany;
    stride = (row + alignment - 1) / alignment * alignment;
    if (__builtin_mul_overflow(skipRows + static_cast<uint64_t>(height) - 1, stride, &before)
        || __builtin_mul_overflow(skipPixels + static_cast<uint64_t>(width), pixelBytes, &lastRow)
        || __builtin_add_overflow(before, lastRow, &total))
        return kTooMany;
    return total;
}

namespace {

// ---------------------------------------------------------------------------
// Arguments

enum class GLScriptArg
{
    Number,
    String,
    Table,
    OptionalTable,
    Boolean
};

// tolua's test of an argument of the kind.
bool glScriptArgFits(lua_State* L, int index, GLScriptArg kind, tolua_Error* err)
{
    switch (kind) {
    case GLScriptArg::Number:
        return tolua_isnumber(L, index, 0, err);
    case GLScriptArg::String:
        // tolua's string test lets nil through; GL is never handed a null name.
        if (lua_isnil(L, index)) {
            err->index = index;
            err->array = 0;
            err->type = "string";
            return false;
        }
        return tolua_isstring(L, index, 0, err);
    case GLScriptArg::Table:
        return tolua_istable(L, index, 0, err);
    case GLScriptArg::OptionalTable:
        return tolua_istable(L, index, 1, err);
    case GLScriptArg::Boolean:
        return tolua_isboolean(L, index, 0, err);
    }
    return false;
}

// Raises message with the tolua record of the first argument at 1, 2, ...
// that is not of its kind, or of a value after the last one. Does not return
// then.
void glScriptRequireArguments(lua_State* L, const char* message, std::initializer_list<GLScriptArg> kinds)
{
    tolua_Error err;
    int index = 1;
    for (GLScriptArg kind : kinds) {
        if (!glScriptArgFits(L, index, kind, &err))
            tolua_error(L, message, &err);
        ++index;
    }
    if (!tolua_isnoobj(L, index, &err))
        tolua_error(L, message, &err);
}

// Refuses the call: message with a record saying the argument at index had
// to be `expected`. Does not return.
int glScriptRefuse(lua_State* L, const char* message, int index, const char* expected)
{
    tolua_Error err;
    err.index = index;
    err.array = 0;
    err.type = expected;
    tolua_error(L, message, &err);
    return 0;
}

int glScriptRefuseBelow(lua_State* L, const char* message, int index, uint64_t least)
{
    char expected[64];
    std::snprintf(expected, sizeof expected, "number of at least %llu", static_cast<unsigned long long>(least));
    return glScriptRefuse(L, message, index, expected);
}

const char kGLScriptMemoryRefusal[] = "number of elements the memory can hold";

// The most elements a block copied from or into a table may have, and the
// most vertices one draw call may name: far above any a game draws, far
// below what would hold the frame (or the memory) for minutes.
const uint64_t kGLScriptMaxCount = 1u << 24;
const char kGLScriptCountRefusal[] = "number of at most 16777216";

// The C value of a number argument for a GL parameter of type T.
template <class T>
struct GLScriptParam;

// Enums, bitfields, names, indices and masks: the low 32 bits of the
// truncated number (-1 is the mask of all bits).
template <>
struct GLScriptParam<GLuint>
{
    static constexpr GLScriptArg kind = GLScriptArg::Number;
    static GLuint read(lua_State* L, int index)
    {
        return static_cast<GLuint>(luaconv::toInt32Wrapped(lua_tonumber(L, index)));
    }
};

// Levels, sizes, offsets, strides, counts and locations.
template <>
struct GLScriptParam<GLint>
{
    static constexpr GLScriptArg kind = GLScriptArg::Number;
    static GLint read(lua_State* L, int index) { return luaconv::toInt32Saturated(lua_tonumber(L, index)); }
};

template <>
struct GLScriptParam<GLfloat>
{
    static constexpr GLScriptArg kind = GLScriptArg::Number;
    static GLfloat read(lua_State* L, int index) { return luaconv::toFloat(lua_tonumber(L, index)); }
};

// A flag given as a number: 0 is false, anything else true.
template <>
struct GLScriptParam<GLboolean>
{
    static constexpr GLScriptArg kind = GLScriptArg::Number;
    static GLboolean read(lua_State* L, int index)
    {
        return luaconv::toInt32Saturated(lua_tonumber(L, index)) != 0 ? GL_TRUE : GL_FALSE;
    }
};

template <>
struct GLScriptParam<const GLchar*>
{
    static constexpr GLScriptArg kind = GLScriptArg::String;
    static const GLchar* read(lua_State* L, int index) { return tolua_tostring(L, index, ""); }
};

void glScriptPushResult(lua_State* L, GLboolean value)
{
    tolua_pushboolean(L, value != GL_FALSE);
}

void glScriptPushResult(lua_State* L, GLuint value)
{
    tolua_pushnumber(L, static_cast<lua_Number>(value));
}

void glScriptPushResult(lua_State* L, GLint value)
{
    tolua_pushnumber(L, static_cast<lua_Number>(value));
}

template <class R, class... A, size_t... I>
int glScriptCallRow(lua_State* L, const char* message, R (*call)(A...), std::index_sequence<I...>)
{
    glScriptRequireArguments(L, message, std::initializer_list<GLScriptArg> {GLScriptParam<A>::kind...});
    if constexpr (std::is_void<R>::value) {
        call(GLScriptParam<A>::read(L, static_cast<int>(I) + 1)...);
        return 0;
    } else {
        glScriptPushResult(L, call(GLScriptParam<A>::read(L, static_cast<int>(I) + 1)...));
        return 1;
    }
}

// A function whose arguments are the GL call's parameters, one to one, and
// whose result (if any) is the call's.
template <class R, class... A>
int glScriptCallRow(lua_State* L, const char* message, R (*call)(A...))
{
    return glScriptCallRow(L, message, call, std::index_sequence_for<A...> {});
}

GLuint glScriptNameAt(lua_State* L, int index)
{
    return GLScriptParam<GLuint>::read(L, index);
}

GLint glScriptIntAt(lua_State* L, int index)
{
    return GLScriptParam<GLint>::read(L, index);
}

// A count or length from the script; a negative one is refused.
GLint glScriptCountAt(lua_State* L, const char* message, int index)
{
    const GLint count = glScriptIntAt(L, index);
    if (count < 0)
        glScriptRefuse(L, message, index, "number of 0 or more");
    return count;
}

GLint glScriptInteger(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

// ---------------------------------------------------------------------------
// Blocks copied from tables

// A table entry as an element of a block: floats, signed integers, and
// indices of 8, 16 and 32 bits (the low bits of the truncated number).
template <class T>
T glScriptElement(double value)
{
    if constexpr (std::is_same<T, GLfloat>::value)
        return luaconv::toFloat(value);
    else if constexpr (std::is_same<T, GLint>::value)
        return luaconv::toInt32Saturated(value);
    else if constexpr (std::is_same<T, GLubyte>::value)
        return luaconv::toColorByte(value);
    else if constexpr (std::is_same<T, GLushort>::value)
        return luaconv::toUint16(value);
    else
        return static_cast<GLuint>(luaconv::toInt32Wrapped(value));
}

struct GLScriptBlockFree
{
    void operator()(void* block) const { std::free(block); }
};

// A cleared block of n elements (one element for n = 0, so that it has an
// address), null when the memory cannot hold it.
template <class T>
std::unique_ptr<T[], GLScriptBlockFree> glScriptClearedBlock(size_t n)
{
    return std::unique_ptr<T[], GLScriptBlockFree>(static_cast<T*>(std::calloc(n ? n : 1, sizeof(T))));
}

// Copies the number entries 1 to n of the table at index into block; other
// and missing entries stay 0. Walks the table's own entries, so a large n
// costs no more than the table holds.
template <class T>
void glScriptCopyTable(lua_State* L, int index, T* block, size_t n)
{
    if (!lua_istable(L, index))
        return;
    lua_pushnil(L);
    while (lua_next(L, index) != 0) {
        if (lua_type(L, -2) == LUA_TNUMBER && lua_type(L, -1) == LUA_TNUMBER) {
            const double key = lua_tonumber(L, -2);
            if (key >= 1 && key <= static_cast<double>(n) && key == static_cast<double>(static_cast<size_t>(key)))
                block[static_cast<size_t>(key) - 1] = glScriptElement<T>(lua_tonumber(L, -1));
        }
        lua_pop(L, 1);
    }
}

// Calls use with a cleared block of n elements and returns results. A block
// the memory cannot hold is refused as the argument at countIndex, after the
// block is gone.
template <class T, class Use>
int glScriptWithBlock(lua_State* L, const char* message, int countIndex, size_t n, int results, Use use)
{
    if (n > kGLScriptMaxCount)
        return glScriptRefuse(L, message, countIndex, kGLScriptCountRefusal);
    bool made = false;
    {
        auto block = glScriptClearedBlock<T>(n);
        if (block) {
            made = true;
            use(block.get());
        }
    }
    if (!made)
        return glScriptRefuse(L, message, countIndex, kGLScriptMemoryRefusal);
    return results;
}

// The same with the block copied from the table at tableIndex; no results.
template <class T, class Use>
int glScriptWithTableBlock(lua_State* L, const char* message, int countIndex, int tableIndex, size_t n, Use use)
{
    return glScriptWithBlock<T>(L, message, countIndex, n, 0, [&](T* block) {
        glScriptCopyTable(L, tableIndex, block, n);
        use(block);
    });
}

// A new table of the values at 1 to count.
template <class T>
void glScriptPushArray(lua_State* L, const T* values, size_t count)
{
    lua_createtable(L, static_cast<int>(count < 1u << 30 ? count : 0), 0);
    for (size_t i = 0; i < count; ++i) {
        lua_pushnumber(L, static_cast<lua_Number>(values[i]));
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
}

// ---------------------------------------------------------------------------
// Pixel rectangles

bool glScriptVersionAtLeast3()
{
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    static const char kPrefix[] = "OpenGL ES ";
    if (!version || std::strncmp(version, kPrefix, sizeof kPrefix - 1) != 0)
        return false;
    const char major = version[sizeof kPrefix - 1];
    return major >= '3' && major <= '9';
}

bool glScriptHasExtension(const char* name)
{
    const char* all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!all)
        return false;
    const size_t length = std::strlen(name);
    for (const char* at = std::strstr(all, name); at; at = std::strstr(at + 1, name)) {
        const bool starts = at == all || at[-1] == ' ';
        const bool ends = at[length] == '\0' || at[length] == ' ';
        if (starts && ends)
            return true;
    }
    return false;
}

// The pixel store GL reads client pixels with (unpack) or writes them with
// (pack). Row lengths and skips exist only where the context has them: asking
// for them elsewhere would leave a GL error for the script.
GLPixelLayout glScriptPixelStore(bool unpack)
{
    GLPixelLayout layout;
    layout.alignment = glScriptInteger(unpack ? GL_UNPACK_ALIGNMENT : GL_PACK_ALIGNMENT);
    if (glScriptVersionAtLeast3() || glScriptHasExtension(unpack ? "GL_EXT_unpack_subimage" : "GL_NV_pack_subimage")) {
        layout.rowLength = glScriptInteger(unpack ? 0x0CF2 : 0x0D02);
        layout.skipRows = glScriptInteger(unpack ? 0x0CF3 : 0x0D03);
        layout.skipPixels = glScriptInteger(unpack ? 0x0CF4 : 0x0D04);
    }
    return layout;
}

// The bytes GL takes for a width x height rectangle of format and type;
// refuses a type the format has no client pixels of (the argument at
// typeIndex), which GL would refuse as well.
uint64_t glScriptRectangleBytes(lua_State* L, const char* message, int typeIndex, int width, int height, GLenum format,
                                GLenum type, bool unpack)
{
    const uint64_t pixelBytes = glPixelBytes(format, type);
    if (pixelBytes == 0)
        glScriptRefuse(L, message, typeIndex, "pixel type of the format");
    return glImageBytes(width, height, pixelBytes, glScriptPixelStore(unpack));
}

// ---------------------------------------------------------------------------
// Calls that change what the GL state cache keeps. Each reaches the GL as
// the script asked, then the cache forgets that part, so that the engine's
// next draw (later in the frame, or inside the script's own draw handler)
// sets its own program, texture or blending again. A worker state's calls
// have no GL context to change, and the cache is the main thread's alone.

void glScriptForget(void (*forget)())
{
    if (onMainThread())
        forget();
}

void glScriptUseProgram(GLuint program)
{
    glUseProgram(program);
    glScriptForget(&GL::forgetProgram);
}

void glScriptActiveTexture(GLenum texture)
{
    glActiveTexture(texture);
    glScriptForget(&GL::forgetActiveTextureUnit);
}

void glScriptBindTexture(GLenum target, GLuint texture)
{
    glBindTexture(target, texture);
    glScriptForget(&GL::forgetTextureBinding);
}

void glScriptBlendFunc(GLenum sfactor, GLenum dfactor)
{
    glBlendFunc(sfactor, dfactor);
    glScriptForget(&GL::forgetBlending);
}

void glScriptBlendFuncSeparate(GLenum srcRGB, GLenum dstRGB, GLenum srcAlpha, GLenum dstAlpha)
{
    glBlendFuncSeparate(srcRGB, dstRGB, srcAlpha, dstAlpha);
    glScriptForget(&GL::forgetBlending);
}

void glScriptEnable(GLenum cap)
{
    glEnable(cap);
    if (cap == GL_BLEND)
        glScriptForget(&GL::forgetBlending);
}

void glScriptDisable(GLenum cap)
{
    glDisable(cap);
    if (cap == GL_BLEND)
        glScriptForget(&GL::forgetBlending);
}

// Deleting goes through the cache, which forgets the names it deletes: a
// later object the GL gives the same name is bound again.
void glScriptDeleteProgram(GLuint program)
{
    if (onMainThread())
        GL::deleteProgram(program);
    else
        glDeleteProgram(program);
}

void glScriptDeleteTextures(GLsizei n, const GLuint* textures)
{
    if (!onMainThread()) {
        glDeleteTextures(n, textures);
        return;
    }
    for (GLsizei i = 0; i < n; ++i)
        GL::deleteTexture(textures[i]);
}

// ---------------------------------------------------------------------------
// The functions

#define KITE_GL_ROW(cname) \
    int tolua_Kite_##cname##00(lua_State * L) { return glScriptCallRow(L, "#ferror in function '" #cname "'.", &cname); }
// A row whose call goes through the GL state cache, which must know what a
// script changed for the engine's own calls after it to be right.
#define KITE_GL_CACHED_ROW(cname, cached) \
    int tolua_Kite_##cname##00(lua_State * L) { return glScriptCallRow(L, "#ferror in function '" #cname "'.", &cached); }

KITE_GL_CACHED_ROW(glActiveTexture, glScriptActiveTexture)
KITE_GL_ROW(glAttachShader)
KITE_GL_ROW(glBindAttribLocation)
KITE_GL_ROW(glBindBuffer)
KITE_GL_ROW(glBindFramebuffer)
KITE_GL_ROW(glBindRenderbuffer)
KITE_GL_CACHED_ROW(glBindTexture, glScriptBindTexture)
KITE_GL_ROW(glBlendColor)
KITE_GL_ROW(glBlendEquation)
KITE_GL_ROW(glBlendEquationSeparate)
KITE_GL_CACHED_ROW(glBlendFunc, glScriptBlendFunc)
KITE_GL_CACHED_ROW(glBlendFuncSeparate, glScriptBlendFuncSeparate)
KITE_GL_ROW(glCheckFramebufferStatus)
KITE_GL_ROW(glClear)
KITE_GL_ROW(glClearColor)
KITE_GL_ROW(glClearDepthf)
KITE_GL_ROW(glClearStencil)
KITE_GL_ROW(glColorMask)
KITE_GL_ROW(glCompileShader)
KITE_GL_ROW(glCopyTexImage2D)
KITE_GL_ROW(glCopyTexSubImage2D)
KITE_GL_ROW(glCreateProgram)
KITE_GL_ROW(glCreateShader)
KITE_GL_ROW(glCullFace)
KITE_GL_CACHED_ROW(glDeleteProgram, glScriptDeleteProgram)
KITE_GL_ROW(glDeleteShader)
KITE_GL_ROW(glDepthFunc)
KITE_GL_ROW(glDepthMask)
KITE_GL_ROW(glDepthRangef)
KITE_GL_ROW(glDetachShader)
KITE_GL_CACHED_ROW(glDisable, glScriptDisable)
KITE_GL_CACHED_ROW(glDisableVertexAttribArray, GL::disableVertexAttribArray)
KITE_GL_CACHED_ROW(glEnable, glScriptEnable)
KITE_GL_CACHED_ROW(glEnableVertexAttribArray, GL::enableVertexAttribArray)
KITE_GL_ROW(glFinish)
KITE_GL_ROW(glFlush)
KITE_GL_ROW(glFramebufferRenderbuffer)
KITE_GL_ROW(glFramebufferTexture2D)
KITE_GL_ROW(glFrontFace)
KITE_GL_ROW(glGenerateMipmap)
KITE_GL_ROW(glGetAttribLocation)
KITE_GL_ROW(glGetError)
KITE_GL_ROW(glGetUniformLocation)
KITE_GL_ROW(glHint)
KITE_GL_ROW(glIsBuffer)
KITE_GL_ROW(glIsEnabled)
KITE_GL_ROW(glIsFramebuffer)
KITE_GL_ROW(glIsProgram)
KITE_GL_ROW(glIsRenderbuffer)
KITE_GL_ROW(glIsShader)
KITE_GL_ROW(glIsTexture)
KITE_GL_ROW(glLineWidth)
KITE_GL_ROW(glLinkProgram)
KITE_GL_ROW(glPixelStorei)
KITE_GL_ROW(glPolygonOffset)
KITE_GL_ROW(glReleaseShaderCompiler)
KITE_GL_ROW(glRenderbufferStorage)
KITE_GL_ROW(glSampleCoverage)
KITE_GL_ROW(glScissor)
KITE_GL_ROW(glStencilFunc)
KITE_GL_ROW(glStencilFuncSeparate)
KITE_GL_ROW(glStencilMask)
KITE_GL_ROW(glStencilMaskSeparate)
KITE_GL_ROW(glStencilOp)
KITE_GL_ROW(glStencilOpSeparate)
KITE_GL_ROW(glTexParameterf)
KITE_GL_ROW(glTexParameteri)
KITE_GL_ROW(glUniform1f)
KITE_GL_ROW(glUniform1i)
KITE_GL_ROW(glUniform2f)
KITE_GL_ROW(glUniform2i)
KITE_GL_ROW(glUniform3f)
KITE_GL_ROW(glUniform3i)
KITE_GL_ROW(glUniform4f)
KITE_GL_ROW(glUniform4i)
KITE_GL_CACHED_ROW(glUseProgram, glScriptUseProgram)
KITE_GL_ROW(glValidateProgram)
KITE_GL_ROW(glVertexAttrib1f)
KITE_GL_ROW(glVertexAttrib2f)
KITE_GL_ROW(glVertexAttrib3f)
KITE_GL_ROW(glVertexAttrib4f)
KITE_GL_ROW(glViewport)

#undef KITE_GL_ROW

// Pushes the driver's extension names as a table; false when the memory
// could not hold them.
bool glScriptPushExtensionNames(lua_State* L)
{
    std::vector<std::string> names;
    try {
        names = splitGLExtensions(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)));
    } catch (const std::bad_alloc&) {
        return false;
    }
    lua_createtable(L, static_cast<int>(names.size()), 0);
    for (size_t i = 0; i < names.size(); ++i) {
        lua_pushlstring(L, names[i].data(), names[i].size());
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return true;
}

int tolua_Kite_glGetSupportedExtensions00(lua_State* L)
{
    static const char kMessage[] = "#ferror in function 'glGetSupportedExtensions'.";
    glScriptRequireArguments(L, kMessage, {});
    if (!glScriptPushExtensionNames(L))
        return luaL_error(L, "%s", "not enough memory for the extension names");
    return 1;
}

// bufferData(target, n, data, usage): n floats, n x 4 bytes.
int tolua_Kite_glBufferData00(lua_State* L)
{
    static const char kMessage[] = "#ferror in function 'glBufferData'.";
    using K = GLScriptArg;
    glScriptRequireArguments(L, kMessage, {K::Number, K::Number, K::Table, K::Number});
    const GLenum target = glScriptNameAt(L, 1);
    const GLint n = glScriptCountAt(L, kMessage, 2);
    const GLenum usage = glScriptNameAt(L, 4);
    return glScriptWithTableBlock<GLfloat>(L, kMessage, 2, 3, static_cast<size_t>(n), [&](const GLfloat* block) {
        glBufferData(target, static_cast<GLsizeiptr>(n) * 4, block, usage);
    });
}

// bufferSubData(target, offset, n, data): offset and size counted in floats.
int tolua_Kite_glBufferSubData00(lua_State* L)
{
    static const char kMessage[] = "#ferror in function 'glBufferSubData'.";
    using K = GLScriptArg;
    glScriptRequireArguments(L, kMessage, {K::Number, K::Number, K::Number, K::Table});
    const GLenum target = glScriptNameAt(L, 1);
    const GLint offset = glScriptIntAt(L, 2);
    const GLint n = glScriptCountAt(L, kMessage, 3);
    return glScriptWithTableBlock<GLfloat>(L, kMessage, 3, 4, static_cast<size_t>(n), [&](const GLfloat* block) {
        glBufferSubData(target, static_cast<GLintptr>(offset) * 4, static_cast<GLsizeiptr>(n) * 4, block);
    });
}

// The compressed rows: GL reads imageSize bytes of the block of n floats.
// imageSize stands at sizeIndex, n and the table after it; the arguments
// before it are numbers.
template <class Call>
int glScriptCompressedImage(lua_State* L, const char* message, int sizeIndex, Call call)
{
    tolua_Error err;
    for (int index = 1; index <= sizeIndex + 1; ++index) {
        if (!tolua_isnumber(L, index, 0, &err))
            tolua_error(L, message, &err);
    }
    if (!tolua_istable(L, sizeIndex + 2, 0, &err) || !tolua_isnoobj(L, sizeIndex + 3, &err))
        tolua_error(L, message, &err);
    const GLint imageSize = glScriptCountAt(L, message, sizeIndex);
    const GLint n = glScriptCountAt(L, message, sizeIndex + 1);
    if (static_cast<uint64_t>(n) * 4 < static_cast<uint64_t>(imageSize))
        return glScriptRefuseBelow(L, message, sizeIndex + 1, (static_cast<uint64_t>(imageSize) + 3) / 4);
    return glScriptWithTableBlock<GLfloat>(L, message, sizeIndex + 1, sizeIndex + 2, static_cast<size_t>(n),
                                           [&](const GLfloat* block) { call(imageSize, block); });
}

int tolua_Kite_glCompressedTexImage2D00(lua_State* L)
{
    static const char kMessage[] = "#ferror in function 'glCompressedTexImage2D'.";
    return glScriptCompressedImage(L, kMessage, 7, [L](GLsizei imageSize, const GLfloat* block) {
        glCompressedTexImage2D(glScriptNameAt(L, 1), glScriptIntAt(L, 2), glScriptNameAt(L, 3),
                               glScriptIntAt(L, 4), glScriptIntAt(L, 5), glScriptIntAt(L, 6), imageSize, block);
    });
}

int tolua_Kite_glCompressedTexSubImage2D00(lua_State* L)
{
    static const char kMessage[] = "#ferror in function 'glCompressedTexSubImage2D'.";
    return glScriptCompressedImage(L, kMessage, 8, [L](GLsizei imageSize, const GLfloat* block) {
        glCompressedTexSubImage2D(glScriptNameAt(L, 1), glScriptIntAt(L, 2), glScriptIntAt(L, 3),
                                  glScriptIntAt(L, 4), glScriptIntAt(L, 5), glScriptIntAt(L, 6),
                                  glScriptNameAt(L, 7), imageSize, block);
    });
}

// One new name from gen; with TakesUnusedNumber the function requires one
// number, which it does not use.
template <bool TakesUnusedNumber>
int glScriptCreateName(lua_State* L, const char* message, void (*gen)(GLsizei, GLuint*))
{
    if (TakesUnusedNumber)
        glScriptRequireArguments(L, message, {GLScriptArg::Number});
    else
        glScriptRequireArguments(L, message, {});
    GLuint name = 0;
    gen(1, &name);
    tolua_pushnumber(L, static_cast<lua_Number>(name));
    return 1;
}

// Deletes the one object named by the argument.
int glScriptDeleteName(lua_State* L, const char* message, void (*remove)(GLsizei, const GLuint*))
{
    glScriptRequireArguments(L, message, {GLScriptArg::Number});
    const GLuint name = glScriptNameAt(L, 1);
    remove(1, &name);
    return 0;
}

// The bytes of the buffer object named buffer (0 for none), read without
// leaving it bound.
uint64_t glScriptBufferBytes(GLenum target, GLenum binding, GLuint buffer)
{
    const GLint bound = glScriptInteger(binding);
    glBindBuffer(target, buffer);
    GLint bytes = 0;
    glGetBufferParameteriv(target, GL_BUFFER_SIZE, &bytes);
    glBindBuffer(target, static_cast<GLuint>(bound));
    return bytes > 0 ? static_cast<uint64_t>(bytes) : 0;
}

uint64_t glScriptAttribTypeBytes(GLenum type)
{
    switch (type) {
    case GL_BYTE:
    case GL_UNSIGNED_BYTE:
        return 1;
    case GL_SHORT:
    case GL_UNSIGNED_SHORT:
        return 2;
    default:
        return 4;
    }
}

// Makes the vertex arrays ready for a script's draw: every enabled array
// that reads client memory is disabled first, through the state cache so
// that its mask stays right. No script can have set one up, since
// vertexAttribPointer takes only offsets into a bound buffer: it is the
// engine's, left by a draw of its own (DrawPrimitives, LayerColor) and sized
// for that draw alone, or one never pointed anywhere. Answers the vertices
// every array left enabled holds: the fewest of them; UINT64_MAX when none
// is enabled.
uint64_t glScriptPrepareArrays()
{
    uint64_t fewest = UINT64_MAX;
    const GLint attribs = glScriptInteger(GL_MAX_VERTEX_ATTRIBS);
    for (GLint i = 0; i < attribs; ++i) {
        const GLuint index = static_cast<GLuint>(i);
        GLint enabled = 0, buffer = 0, size = 0, type = 0, stride = 0;
        glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        if (!enabled)
            continue;
        glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &buffer);
        if (buffer == 0) {
            GL::disableVertexAttribArray(index);
            continue;
        }
        glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_SIZE, &size);
        glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_TYPE, &type);
        glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &stride);
        void* pointer = nullptr;
        glGetVertexAttribPointerv(index, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
        const uint64_t offset = reinterpret_cast<uintptr_t>(pointer);
        const uint64_t element = static_cast<uint64_t>(size > 0 ? size : 0) * glScriptAttribTypeBytes(static_cast<GLenum>(type));
        const uint64_t step = stride > 0 ? static_cast<uint64_t>(stride) : element;
        const uint64_t bytes = glScriptBufferBytes(GL_ARRAY_BUFFER, GL_ARRAY_BUFFER_BINDING, static_cast<GLuint>(buffer));
        const uint64_t held = bytes < offset + element || step == 0 ? 0 : (bytes - offset - element) / step + 1;
        fewest = held < fewest ? held : fewest;
    }
    return fewest;
}

template <class T>
int glScriptDrawIndexBlock(lua_State* L, const char* message, GLenum mode, GLsizei count, GLenum type, size_t n)
{
    return glScriptWithTableBlock<T>(L, message, 4, 5, n,
                                     [&](const T* block) { glDrawElements(mode, count, type, block); });
}

// drawElements(mode, count, type, n[, indices]): with n = 0 the indices come
// from the bound element array buffer, which must then be there (GL would
// take the 0 for client memory). The vertices come from the script's own
// arrays only.
int tolua_Kite_glDrawElements00(lua_State* L)
{
    static const char kMessage[] = "#ferror in function 'glDrawElements'.";
    using K = GLScriptArg;
    glScriptRequireArguments(L, kMessage, {K::Number, K::Number, K::Number, K::Number, K::OptionalTable});
    const GLenum mode = glScriptNameAt(L, 1);
    const GLsizei count = glScriptIntAt(L, 2);
    const GLenum type = glScriptNameAt(L, 3);
    if (type != GL_UNSIGNED_BYTE && type != GL_UNSIGNED_SHORT && type != GL_UNSIGNED_INT)
        return 0;
    const GLint n = glScriptCountAt(L, kMessage, 4);
    if (n == 0) {
        const GLint buffer = glScriptInteger(GL_ELEMENT_ARRAY_BUFFER_BINDING);
        if (buffer == 0)
            return glScriptRefuse(L, kMessage, 4, "index count (no element array buffer is bound)");
        const uint64_t indices = glScriptBufferBytes(GL_ELEMENT_ARRAY_BUFFER, GL_ELEMENT_ARRAY_BUFFER_BINDING, static_cast<GLuint>(buffer))
            / glScriptAttribTypeBytes(type);
        if (count > 0 && static_cast<uint64_t>(count) > indices)
            return glScriptRefuse(L, kMessage, 2, "number of indices the element array buffer holds");
        if (count > 0)
            glScriptPrepareArrays();
        glDrawElements(mode, count, type, nullptr);
        return 0;
    }
    if (count > n)
        return glScriptRefuseBelow(L, kMessage, 4, static_cast<uint64_t>(count));
    if (count > 0)
        glScriptPrepareArrays();
    if (type == GL_UNSIGNED_BYTE)
        return glScriptDrawIndexBlock<GLubyte>(L, kMessage, mode, count, type, static_cast<size_t>(n));
    if (type == GL_UNSIGNED_SHORT)
        return glScriptDrawIndexBlock<GLushort>(L, kMessage, mode, count, type, static_cast<size_t>(n));
    return glScriptDrawIndexBlock<GLuint>(L, kMessage, mode, count, type, static_cast<size_t>(n));
}

// drawArrays(mode, first, count): the vertices first to first + count - 1,
// which every array the script's draw reads must hold. Negative numbers are
// GL's to refuse.
int tolua_Kite_glDrawArrays00(lua_State* L)
{
    static const char kMessage[] = "#ferror in function 'glDrawArrays'.";
    using K = GLScriptArg;
    glScriptRequireArguments(L, kMessage, {K::Number, K::Number, K::Number});
    const GLenum mode = glScriptNameAt(L, 1);
    const GLint first = glScriptIntAt(L, 2);
    const GLsizei count = glScriptIntAt(L, 3);
    if (count > 0 && first >= 0) {
        if (static_cast<uint64_t>(count) > kGLScriptMaxCount)
            return glScriptRefuse(L, kMessage, 3, kGLScriptCountRefusal);
        if (static_cast<uint64_t>(first) + static_cast<uint64_t>(count) > glScriptPrepareArrays())
            return glScriptRefuse(L, kMessage, 3, "number of vertices the enabled arrays hold");
    }
    glDrawArrays(mode, first, count);
    return 0;
}

using GLScriptActiveCall = void (*)(GLuint, GLuint, GLsizei, GLsizei*, GLint*, GLenum*, GLchar*);

// The size, type and (with pushName) the pushed name of an active attribute
// or uniform; size and type are all-one bits when GL rejects the query. False
// when the name buffer could not be made.
bool glScriptReadActive(lua_State* L, GLuint program, GLuint index, GLenum longestName, GLScriptActiveCall getActive,
                        GLint* size, GLenum* type, bool pushName)
{
    GLint longest = 0;
    glGetProgramiv(program, longestName, &longest);
    const size_t length = longest > 1 ? static_cast<size_t>(longest) : 1;
    auto name = glScriptClearedBlock<GLchar>(length);
    if (!name)
        return false;
    *size = -1;
    *type = ~GLenum(0);
    getActive(program, index, static_cast<GLsizei>(length), nullptr, size, type, name.get());
    if (pushName)
        lua_pushlstring(L, name.get(), strnlen(name.get(), length));
    return true;
}

// program, index: three results, size, type and name.
template <GLenum LongestName>
int glScriptActiveRecord(lua_State* L, const char* message, GLScriptActiveCall getActive)
{
    using K = GLScriptArg;
    glScriptRequireArguments(L, message, {K::Number, K::Number});
    GLint size = -1;
    GLenum type = 0;
    tolua_pushnumber(L, 0); // the places of size and type, before the name
    tolua_pushnumber(L, 0);
    if (!glScriptReadActive(L, glScriptNameAt(L, 1), glScriptNameAt(L, 2), LongestName, getActive, &size, &type, true))
        return glScriptRefuse(L, message, 1, kGLScriptMemoryRefusal);
    tolua_pushnumber(L, static_cast<lua_Number>(size));
    lua_replace(L, -4);
    tolua_pushnumber(L, static_cast<lua_Number>(type));
    lua_replace(L, -3);
    return 3;
}

int tolua_Kite_glGetAttachedShaders00(lua_State* L)
{
    static const char kMessage[] = "#ferror in function 'glGetAttachedShaders'.";
    glScriptRequireArguments(L, kMessage, {GLScriptArg::Number});
    const GLuint program = glScriptNameAt(L, 1);
    GLint count = 0;
    glGetProgramiv(program, GL_ATTACHED_SHADERS, &count);
    const size_t n = count > 0 ? static_cast<size_t>(count) : 0;
    return glScriptWithBlock<GLuint>(L, kMessage, 1, n, 1, [&](GLuint* shaders) {
        GLsizei written = 0;
        glGetAttachedShaders(program, static_cast<GLsizei>(n), &written, shaders);
        glScriptPushArray(L, shaders, n);
    });
}

using GLScriptObjectivCall = void (*)(GLuint, GLenum, GLint*);
using GLScriptObjectTextCall = void (*)(GLuint, GLsizei, GLsizei*, GLchar*);

// A log or source of a program or shader, as long as GL says (its NUL
// included); "" for an object without one.
template <GLScriptObjectivCall Getiv, GLenum LengthName>
int glScriptObjectText(lua_State* L, const char* message, GLScriptObjectTextCall text)
{
    glScriptRequireArguments(L, message, {GLScriptArg::Number});
    const GLuint object = glScriptNameAt(L, 1);
    GLint length = 0;
    Getiv(object, LengthName, &length);
    const size_t size = length > 1 ? static_cast<size_t>(length) : 1;
    return glScriptWithBlock<GLchar>(L, message, 1, size, 1, [&](GLchar* buffer) {
        text(object, static_cast<GLsizei>(size), nullptr, buffer);
        lua_pushlstring(L, buffer, strnlen(buffer, size));
    });
}

// The first value of a query of one name and pname (room for more, which no
// query of these functions gives).
template <class T>
int glScriptQueryValue(lua_State* L, const char* message, void (*query)(GLuint, GLenum, T*))
{
    using K = GLScriptArg;
    glScriptRequireArguments(L, message, {K::Number, K::Number});
    T values[16] = {};
    query(glScriptNameAt(L, 1), glScriptNameAt(L, 2), values);
    tolua_pushnumber(L, static_cast<lua_Number>(values[0]));
    return 1;
}

// How many values a uniform of the type holds and whether they are
// integers; 0 for the types read as neither (booleans, samplers).
int glScriptUniformValueCount(GLenum type, bool* integers)
{
    *integers = type == GL_INT || type == GL_INT_VEC2 || type == GL_INT_VEC3 || type == GL_INT_VEC4;
    switch (type) {
    case GL_INT:
    case GL_FLOAT:
        return 1;
    case GL_INT_VEC2:
    case GL_FLOAT_VEC2:
        return 2;
    case GL_INT_VEC3:
    case GL_FLOAT_VEC3:
        return 3;
    case GL_INT_VEC4:
    case GL_FLOAT_VEC4:
    case GL_FLOAT_MAT2:
        return 4;
    case GL_FLOAT_MAT3:
        return 9;
    case GL_FLOAT_MAT4:
        return 16;
    default:
        return 0;
    }
}

// _getUniform(program, location): the second argument is the active-uniform
// index of the type query and the location of the value query. The values
// are read into a block that holds the largest uniform (a 4 x 4 matrix),
// whichever uniform the location names.
int tolua_Kite_glGetUniformfv00(lua_State* L)
{
    static const char kMessage[] = "#ferror in function 'glGetUniformfv'.";
    using K = GLScriptArg;
    glScriptRequireArguments(L, kMessage, {K::Number, K::Number});
    const GLuint program = glScriptNameAt(L, 1);
    const GLint location = glScriptIntAt(L, 2);
    GLint size = -1;
    GLenum type = 0;
    if (!glScriptReadActive(L, program, glScriptNameAt(L, 2), GL_ACTIVE_UNIFORM_MAX_LENGTH, glGetActiveUniform, &size, &type,
                            false))
        return glScriptRefuse(L, kMessage, 1, kGLScriptMemoryRefusal);
    bool integers = false;
    const int count = glScriptUniformValueCount(type, &integers);
    if (count == 0)
        return glScriptRefuse(L, kMessage, 2, "location of a number uniform");
    if (integers) {
        GLint values[16] = {};
        glGetUniformiv(program, location, values);
        glScriptPushArray(L, values, static_cast<size_t>(count));
    } else {
        GLfloat values[16] = {};
        glGetUniformfv(program, location, values);
        glScriptPushArray(L, values, static_cast<size_t>(count));
    }
    return 1;
}

// readPixels(x, y, width, height, format, type, length): a table of length
// bytes, which must hold the rectangle GL writes.
int tolua_Kite_glReadPixels00(lua_State* L)
{
    static const char kMessage[] = "#ferror in function 'glReadPixels'.";
    using K = GLScriptArg;
    glScriptRequireArguments(L, kMessage, {K::Number, K::Number, K::Number, K::Number, K::Number, K::Number, K::Number});
    const GLint width = glScriptIntAt(L, 3);
    const GLint height = glScriptIntAt(L, 4);
    const GLenum format = glScriptNameAt(L, 5);
    const GLenum type = glScriptNameAt(L, 6);
    const GLint length = glScriptCountAt(L, kMessage, 7);
    const uint64_t needed = glScriptRectangleBytes(L, kMessage, 6, width, height, format, type, false);
    if (needed > static_cast<uint64_t>(length))
        return glScriptRefuseBelow(L, kMessage, 7, needed);
    return glScriptWithBlock<GLubyte>(L, kMessage, 7, static_cast<size_t>(length), 1, [&](GLubyte* pixels) {
        glReadPixels(glScriptIntAt(L, 1), glScriptIntAt(L, 2), width, height, format, type, pixels);
        glScriptPushArray(L, pixels, static_cast<size_t>(length));
    });
}

int tolua_Kite_glShaderSource00(lua_State* L)
{
    static const char kMessage[] = "#ferror in function 'glShaderSource'.";
    using K = GLScriptArg;
    glScriptRequireArguments(L, kMessage, {K::Number, K::String});
    const GLchar* source = tolua_tostring(L, 2, "");
    glShaderSource(glScriptNameAt(L, 1), 1, &source, nullptr);
    return 0;
}

// The two image rows: width and height at widthIndex and after it, format,
// type and n at 7 to 9 and the table at 10. With n = 0 _texImage2D gives GL
// no pixels (the texture's storage is left undefined); otherwise the n bytes
// must hold the rectangle GL reads.
template <class Call>
int glScriptImageRow(lua_State* L, const char* message, int widthIndex, bool allowEmpty, Call call)
{
    using K = GLScriptArg;
    glScriptRequireArguments(L, message, {K::Number, K::Number, K::Number, K::Number, K::Number, K::Number, K::Number, K::Number, K::Number, K::Table});
    const GLint width = glScriptIntAt(L, widthIndex);
    const GLint height = glScriptIntAt(L, widthIndex + 1);
    const GLint n = glScriptCountAt(L, message, 9);
    if (n == 0 && allowEmpty) {
        call(nullptr);
        return 0;
    }
    const uint64_t needed = glScriptRectangleBytes(L, message, 8, width, height, glScriptNameAt(L, 7), glScriptNameAt(L, 8), true);
    if (needed > static_cast<uint64_t>(n))
        return glScriptRefuseBelow(L, message, 9, needed);
    return glScriptWithTableBlock<GLubyte>(L, message, 9, 10, static_cast<size_t>(n), call);
}

int tolua_Kite_glTexImage2D00(lua_State* L)
{
    static const char kMessage[] = "#ferror in function 'glTexImage2D'.";
    return glScriptImageRow(L, kMessage, 4, true, [L](const GLubyte* pixels) {
        glTexImage2D(glScriptNameAt(L, 1), glScriptIntAt(L, 2), glScriptIntAt(L, 3), glScriptIntAt(L, 4),
                     glScriptIntAt(L, 5), glScriptIntAt(L, 6), glScriptNameAt(L, 7), glScriptNameAt(L, 8), pixels);
    });
}

int tolua_Kite_glTexSubImage2D00(lua_State* L)
{
    static const char kMessage[] = "#ferror in function 'glTexSubImage2D'.";
    return glScriptImageRow(L, kMessage, 5, false, [L](const GLubyte* pixels) {
        glTexSubImage2D(glScriptNameAt(L, 1), glScriptIntAt(L, 2), glScriptIntAt(L, 3), glScriptIntAt(L, 4),
                        glScriptIntAt(L, 5), glScriptIntAt(L, 6), glScriptNameAt(L, 7), glScriptNameAt(L, 8), pixels);
    });
}

// uniform<k><f|i>v(location, count, n, values): count vectors of k values,
// which the n values must cover.
template <class T, int Components>
int glScriptUniformVector(lua_State* L, const char* message, void (*set)(GLint, GLsizei, const T*))
{
    using K = GLScriptArg;
    glScriptRequireArguments(L, message, {K::Number, K::Number, K::Number, K::Table});
    const GLint location = glScriptIntAt(L, 1);
    const GLint count = glScriptCountAt(L, message, 2);
    const GLint n = glScriptCountAt(L, message, 3);
    const uint64_t needed = static_cast<uint64_t>(count) * Components;
    if (needed > static_cast<uint64_t>(n))
        return glScriptRefuseBelow(L, message, 3, needed);
    return glScriptWithTableBlock<T>(L, message, 3, 4, static_cast<size_t>(n),
                                     [&](const T* block) { set(location, count, block); });
}

// uniformMatrix<k>fv(location, transpose, n, values): one matrix (GL count
// 1), so the n values must cover k x k; transpose is a number for 2 x 2 and
// 3 x 3 and a boolean for 4 x 4.
template <int Size, GLScriptArg TransposeKind>
int glScriptUniformMatrix(lua_State* L, const char* message, void (*set)(GLint, GLsizei, GLboolean, const GLfloat*))
{
    using K = GLScriptArg;
    glScriptRequireArguments(L, message, {K::Number, TransposeKind, K::Number, K::Table});
    const GLint location = glScriptIntAt(L, 1);
    const GLboolean transpose = TransposeKind == K::Boolean ? (tolua_toboolean(L, 2, 0) ? GL_TRUE : GL_FALSE) : GLScriptParam<GLboolean>::read(L, 2);
    const GLint n = glScriptCountAt(L, message, 3);
    if (n < Size * Size)
        return glScriptRefuseBelow(L, message, 3, Size * Size);
    return glScriptWithTableBlock<GLfloat>(L, message, 3, 4, static_cast<size_t>(n),
                                           [&](const GLfloat* block) { set(location, 1, transpose, block); });
}

// vertexAttrib<k>fv(index, n, values): the n values must cover k.
template <int Components>
int glScriptVertexAttribVector(lua_State* L, const char* message, void (*set)(GLuint, const GLfloat*))
{
    using K = GLScriptArg;
    glScriptRequireArguments(L, message, {K::Number, K::Number, K::Table});
    const GLuint index = glScriptNameAt(L, 1);
    const GLint n = glScriptCountAt(L, message, 2);
    if (n < Components)
        return glScriptRefuseBelow(L, message, 2, Components);
    return glScriptWithTableBlock<GLfloat>(L, message, 2, 3, static_cast<size_t>(n),
                                           [&](const GLfloat* block) { set(index, block); });
}

// vertexAttribPointer(index, size, type, normalized, stride, offset): offset
// is a byte offset into the bound array buffer; without one GL would take it
// for an address in client memory, so the call is refused.
int tolua_Kite_glVertexAttribPointer00(lua_State* L)
{
    static const char kMessage[] = "#ferror in function 'glVertexAttribPointer'.";
    using K = GLScriptArg;
    glScriptRequireArguments(L, kMessage, {K::Number, K::Number, K::Number, K::Boolean, K::Number, K::Number});
    if (glScriptInteger(GL_ARRAY_BUFFER_BINDING) == 0)
        return glScriptRefuse(L, kMessage, 6, "offset into a bound array buffer");
    const auto offset = static_cast<uintptr_t>(static_cast<GLuint>(glScriptIntAt(L, 6)));
    glVertexAttribPointer(glScriptNameAt(L, 1), glScriptIntAt(L, 2), glScriptNameAt(L, 3), tolua_toboolean(L, 4, 0) ? GL_TRUE : GL_FALSE,
                          glScriptIntAt(L, 5), reinterpret_cast<const void*>(offset));
    return 0;
}

int tolua_Kite_glEnableVertexAttribs00(lua_State* L)
{
    static const char kMessage[] = "#ferror in function 'glEnableVertexAttribs'.";
    glScriptRequireArguments(L, kMessage, {GLScriptArg::Number});
    GL::enableVertexAttribs(glScriptNameAt(L, 1));
    return 0;
}

// The functions of the shapes above: shape(L, the function's error text,
// the GL call).
#define KITE_GL_SHAPED(cname, ...) \
    int tolua_Kite_##cname##00(lua_State * L) { return __VA_ARGS__(L, "#ferror in function '" #cname "'.", &cname); }

KITE_GL_SHAPED(glGenBuffers, glScriptCreateName<false>)
KITE_GL_SHAPED(glGenFramebuffers, glScriptCreateName<true>)
KITE_GL_SHAPED(glGenRenderbuffers, glScriptCreateName<true>)
KITE_GL_SHAPED(glGenTextures, glScriptCreateName<false>)
KITE_GL_SHAPED(glDeleteBuffers, glScriptDeleteName)
KITE_GL_SHAPED(glDeleteFramebuffers, glScriptDeleteName)
KITE_GL_SHAPED(glDeleteRenderbuffers, glScriptDeleteName)
KITE_GL_SHAPED(glGetActiveAttrib, glScriptActiveRecord<GL_ACTIVE_ATTRIBUTE_MAX_LENGTH>)
KITE_GL_SHAPED(glGetActiveUniform, glScriptActiveRecord<GL_ACTIVE_UNIFORM_MAX_LENGTH>)
KITE_GL_SHAPED(glGetProgramInfoLog, glScriptObjectText<glGetProgramiv, GL_INFO_LOG_LENGTH>)
KITE_GL_SHAPED(glGetShaderInfoLog, glScriptObjectText<glGetShaderiv, GL_INFO_LOG_LENGTH>)
KITE_GL_SHAPED(glGetShaderSource, glScriptObjectText<glGetShaderiv, GL_SHADER_SOURCE_LENGTH>)
KITE_GL_SHAPED(glGetProgramiv, glScriptQueryValue)
KITE_GL_SHAPED(glGetShaderiv, glScriptQueryValue)
KITE_GL_SHAPED(glGetTexParameterfv, glScriptQueryValue)
KITE_GL_SHAPED(glUniform1fv, glScriptUniformVector<GLfloat, 1>)
KITE_GL_SHAPED(glUniform1iv, glScriptUniformVector<GLint, 1>)
KITE_GL_SHAPED(glUniform2fv, glScriptUniformVector<GLfloat, 2>)
KITE_GL_SHAPED(glUniform2iv, glScriptUniformVector<GLint, 2>)
KITE_GL_SHAPED(glUniform3fv, glScriptUniformVector<GLfloat, 3>)
KITE_GL_SHAPED(glUniform3iv, glScriptUniformVector<GLint, 3>)
KITE_GL_SHAPED(glUniform4fv, glScriptUniformVector<GLfloat, 4>)
KITE_GL_SHAPED(glUniform4iv, glScriptUniformVector<GLint, 4>)
KITE_GL_SHAPED(glUniformMatrix2fv, glScriptUniformMatrix<2, GLScriptArg::Number>)
KITE_GL_SHAPED(glUniformMatrix3fv, glScriptUniformMatrix<3, GLScriptArg::Number>)
KITE_GL_SHAPED(glUniformMatrix4fv, glScriptUniformMatrix<4, GLScriptArg::Boolean>)
KITE_GL_SHAPED(glVertexAttrib1fv, glScriptVertexAttribVector<1>)
KITE_GL_SHAPED(glVertexAttrib2fv, glScriptVertexAttribVector<2>)
KITE_GL_SHAPED(glVertexAttrib3fv, glScriptVertexAttribVector<3>)
KITE_GL_SHAPED(glVertexAttrib4fv, glScriptVertexAttribVector<4>)

#undef KITE_GL_SHAPED

int tolua_Kite_glDeleteTextures00(lua_State* L)
{
    return glScriptDeleteName(L, "#ferror in function 'glDeleteTextures'.", &glScriptDeleteTextures);
}

// The module's functions in their registration order.
const luaL_Reg kGLModuleFunctions[] = {
    {"getSupportedExtensions", tolua_Kite_glGetSupportedExtensions00},
    {"activeTexture", tolua_Kite_glActiveTexture00},
    {"_attachShader", tolua_Kite_glAttachShader00},
    {"_bindAttribLocation", tolua_Kite_glBindAttribLocation00},
    {"_bindBuffer", tolua_Kite_glBindBuffer00},
    {"_bindFramebuffer", tolua_Kite_glBindFramebuffer00},
    {"_bindRenderbuffer", tolua_Kite_glBindRenderbuffer00},
    {"_bindTexture", tolua_Kite_glBindTexture00},
    {"blendColor", tolua_Kite_glBlendColor00},
    {"blendEquation", tolua_Kite_glBlendEquation00},
    {"blendEquationSeparate", tolua_Kite_glBlendEquationSeparate00},
    {"blendFunc", tolua_Kite_glBlendFunc00},
    {"blendFuncSeparate", tolua_Kite_glBlendFuncSeparate00},
    {"bufferData", tolua_Kite_glBufferData00},
    {"bufferSubData", tolua_Kite_glBufferSubData00},
    {"checkFramebufferStatus", tolua_Kite_glCheckFramebufferStatus00},
    {"clear", tolua_Kite_glClear00},
    {"clearColor", tolua_Kite_glClearColor00},
    {"clearDepthf", tolua_Kite_glClearDepthf00},
    {"clearStencil", tolua_Kite_glClearStencil00},
    {"colorMask", tolua_Kite_glColorMask00},
    {"_compileShader", tolua_Kite_glCompileShader00},
    {"compressedTexImage2D", tolua_Kite_glCompressedTexImage2D00},
    {"compressedTexSubImage2D", tolua_Kite_glCompressedTexSubImage2D00},
    {"copyTexImage2D", tolua_Kite_glCopyTexImage2D00},
    {"copyTexSubImage2D", tolua_Kite_glCopyTexSubImage2D00},
    {"_createProgram", tolua_Kite_glCreateProgram00},
    {"_createShader", tolua_Kite_glCreateShader00},
    {"cullFace", tolua_Kite_glCullFace00},
    {"_deleteBuffer", tolua_Kite_glDeleteBuffers00},
    {"_deleteFramebuffer", tolua_Kite_glDeleteFramebuffers00},
    {"_deleteProgram", tolua_Kite_glDeleteProgram00},
    {"_deleteRenderbuffer", tolua_Kite_glDeleteRenderbuffers00},
    {"_deleteShader", tolua_Kite_glDeleteShader00},
    {"_deleteTexture", tolua_Kite_glDeleteTextures00},
    {"depthFunc", tolua_Kite_glDepthFunc00},
    {"depthMask", tolua_Kite_glDepthMask00},
    {"depthRangef", tolua_Kite_glDepthRangef00},
    {"detachShader", tolua_Kite_glDetachShader00},
    {"disable", tolua_Kite_glDisable00},
    {"disableVertexAttribArray", tolua_Kite_glDisableVertexAttribArray00},
    {"drawArrays", tolua_Kite_glDrawArrays00},
    {"drawElements", tolua_Kite_glDrawElements00},
    {"enable", tolua_Kite_glEnable00},
    {"enableVertexAttribArray", tolua_Kite_glEnableVertexAttribArray00},
    {"finish", tolua_Kite_glFinish00},
    {"flush", tolua_Kite_glFlush00},
    {"framebufferRenderbuffer", tolua_Kite_glFramebufferRenderbuffer00},
    {"framebufferTexture2D", tolua_Kite_glFramebufferTexture2D00},
    {"frontFace", tolua_Kite_glFrontFace00},
    {"_createBuffer", tolua_Kite_glGenBuffers00},
    {"_createFramebuffer", tolua_Kite_glGenFramebuffers00},
    {"_createRenderbuffer", tolua_Kite_glGenRenderbuffers00},
    {"_createTexture", tolua_Kite_glGenTextures00},
    {"generateMipmap", tolua_Kite_glGenerateMipmap00},
    {"_getActiveAttrib", tolua_Kite_glGetActiveAttrib00},
    {"_getActiveUniform", tolua_Kite_glGetActiveUniform00},
    {"_getAttachedShaders", tolua_Kite_glGetAttachedShaders00},
    {"_getAttribLocation", tolua_Kite_glGetAttribLocation00},
    {"getError", tolua_Kite_glGetError00},
    {"_getProgramInfoLog", tolua_Kite_glGetProgramInfoLog00},
    {"_getProgramParameter", tolua_Kite_glGetProgramiv00},
    {"_getShaderInfoLog", tolua_Kite_glGetShaderInfoLog00},
    {"_getShaderSource", tolua_Kite_glGetShaderSource00},
    {"_getShaderParameter", tolua_Kite_glGetShaderiv00},
    {"getTexParameter", tolua_Kite_glGetTexParameterfv00},
    {"_getUniformLocation", tolua_Kite_glGetUniformLocation00},
    {"_getUniform", tolua_Kite_glGetUniformfv00},
    {"hint", tolua_Kite_glHint00},
    {"isBuffer", tolua_Kite_glIsBuffer00},
    {"isEnabled", tolua_Kite_glIsEnabled00},
    {"isFramebuffer", tolua_Kite_glIsFramebuffer00},
    {"isProgram", tolua_Kite_glIsProgram00},
    {"isRenderbuffer", tolua_Kite_glIsRenderbuffer00},
    {"isShader", tolua_Kite_glIsShader00},
    {"isTexture", tolua_Kite_glIsTexture00},
    {"lineWidth", tolua_Kite_glLineWidth00},
    {"_linkProgram", tolua_Kite_glLinkProgram00},
    {"pixelStorei", tolua_Kite_glPixelStorei00},
    {"polygonOffset", tolua_Kite_glPolygonOffset00},
    {"readPixels", tolua_Kite_glReadPixels00},
    {"releaseShaderCompiler", tolua_Kite_glReleaseShaderCompiler00},
    {"renderbufferStorage", tolua_Kite_glRenderbufferStorage00},
    {"sampleCoverage", tolua_Kite_glSampleCoverage00},
    {"scissor", tolua_Kite_glScissor00},
    {"_shaderSource", tolua_Kite_glShaderSource00},
    {"stencilFunc", tolua_Kite_glStencilFunc00},
    {"stencilFuncSeparate", tolua_Kite_glStencilFuncSeparate00},
    {"stencilMask", tolua_Kite_glStencilMask00},
    {"stencilMaskSeparate", tolua_Kite_glStencilMaskSeparate00},
    {"stencilOp", tolua_Kite_glStencilOp00},
    {"stencilOpSeparate", tolua_Kite_glStencilOpSeparate00},
    {"_texImage2D", tolua_Kite_glTexImage2D00},
    {"texParameterf", tolua_Kite_glTexParameterf00},
    {"texParameteri", tolua_Kite_glTexParameteri00},
    {"_texSubImage2D", tolua_Kite_glTexSubImage2D00},
    {"uniform1f", tolua_Kite_glUniform1f00},
    {"uniform1fv", tolua_Kite_glUniform1fv00},
    {"uniform1i", tolua_Kite_glUniform1i00},
    {"uniform1iv", tolua_Kite_glUniform1iv00},
    {"uniform2f", tolua_Kite_glUniform2f00},
    {"uniform2fv", tolua_Kite_glUniform2fv00},
    {"uniform2i", tolua_Kite_glUniform2i00},
    {"uniform2iv", tolua_Kite_glUniform2iv00},
    {"uniform3f", tolua_Kite_glUniform3f00},
    {"uniform3fv", tolua_Kite_glUniform3fv00},
    {"uniform3i", tolua_Kite_glUniform3i00},
    {"uniform3iv", tolua_Kite_glUniform3iv00},
    {"uniform4f", tolua_Kite_glUniform4f00},
    {"uniform4fv", tolua_Kite_glUniform4fv00},
    {"uniform4i", tolua_Kite_glUniform4i00},
    {"uniform4iv", tolua_Kite_glUniform4iv00},
    {"uniformMatrix2fv", tolua_Kite_glUniformMatrix2fv00},
    {"uniformMatrix3fv", tolua_Kite_glUniformMatrix3fv00},
    {"uniformMatrix4fv", tolua_Kite_glUniformMatrix4fv00},
    {"_useProgram", tolua_Kite_glUseProgram00},
    {"_validateProgram", tolua_Kite_glValidateProgram00},
    {"vertexAttrib1f", tolua_Kite_glVertexAttrib1f00},
    {"vertexAttrib1fv", tolua_Kite_glVertexAttrib1fv00},
    {"vertexAttrib2f", tolua_Kite_glVertexAttrib2f00},
    {"vertexAttrib2fv", tolua_Kite_glVertexAttrib2fv00},
    {"vertexAttrib3f", tolua_Kite_glVertexAttrib3f00},
    {"vertexAttrib3fv", tolua_Kite_glVertexAttrib3fv00},
    {"vertexAttrib4f", tolua_Kite_glVertexAttrib4f00},
    {"vertexAttrib4fv", tolua_Kite_glVertexAttrib4fv00},
    {"vertexAttribPointer", tolua_Kite_glVertexAttribPointer00},
    {"viewport", tolua_Kite_glViewport00},
    {"glEnableVertexAttribs", tolua_Kite_glEnableVertexAttribs00},
};

static_assert(sizeof kGLModuleFunctions / sizeof kGLModuleFunctions[0] == 128, "the module has 128 functions");

} // namespace
} // namespace lua
} // namespace kite

void tolua_kite_gl_open(lua_State* L)
{
    tolua_module(L, "gl", 0);
    tolua_beginmodule(L, "gl");
    for (const luaL_Reg& function : kite::lua::kGLModuleFunctions)
        tolua_function(L, function.name, function.func);
    tolua_endmodule(L);
}
