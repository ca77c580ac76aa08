/*
 * Holds one uniform's value as raw bytes and sends it when apply runs. The setters flatten their
 * argument into plain floats or integers and go through storeBytes, while setCallback puts a
 * function in charge instead. What is sent depends on the uniform's GL type and not on which
 * setter was called last, so the two have to agree for the number to make sense.
 */
#include "kite/renderer/UniformValue.h"

#include "kite/math/Mat4.h"
#include "kite/math/Vec2.h"
#include "kite/math/Vec3.h"
#include "kite/math/Vec4.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/ktGLStateCache.h"

#include <cstring>

namespace kite {

UniformValue::UniformValue()
    : UniformValue(nullptr, nullptr)
{
}

UniformValue::UniformValue(Uniform* uniform, GLProgram* glProgram)
    : _uniform(uniform)
    , _glProgram(glProgram)
    , _useCallback(false)
{
    memset(_value, 0, sizeof(_value));
}

// Overwrites only the first `bytes` bytes; the rest keep what an earlier, longer value left. After
// setVec4 and then setFloat, bytes 4 to 15 still hold the old y, z and w. `bytes` must not exceed
// the 64 bytes of the storage.
void UniformValue::storeBytes(const void* data, size_t bytes)
{
    _callback = nullptr;
    _useCallback = false;
    memcpy(_value, data, bytes);
}

// Copies the bytes out instead of casting the pointer, which keeps the reinterpretation within the
// language's aliasing rules. offset + sizeof(T) must stay inside the storage.
template <class T>
T UniformValue::readAt(size_t offset) const
{
    T out;
    memcpy(&out, _value + offset, sizeof(T));
    return out;
}

void UniformValue::setInt(GLint value)
{
    storeBytes(&value, sizeof(value));
}

void UniformValue::setFloat(GLfloat value)
{
    storeBytes(&value, sizeof(value));
}

void UniformValue::setVec2(const Vec2& value)
{
    const GLfloat data[2] = {value.x, value.y};
    storeBytes(data, sizeof(data));
}

void UniformValue::setVec3(const Vec3& value)
{
    const GLfloat data[3] = {value.x, value.y, value.z};
    storeBytes(data, sizeof(data));
}

void UniformValue::setVec4(const Vec4& value)
{
    const GLfloat data[4] = {value.x, value.y, value.z, value.w};
    storeBytes(data, sizeof(data));
}

void UniformValue::setMat4(const Mat4& value)
{
    static_assert(sizeof(value.m) == sizeof(_value), "a 4x4 matrix fills the storage");
    storeBytes(value.m, sizeof(value.m));
}

// The name goes to bytes 0 to 3 and the unit to bytes 4 to 7; the sampler cases of apply read them
// back at these offsets.
void UniformValue::setTexture(GLuint textureId, GLuint textureUnit)
{
    const GLuint data[2] = {textureId, textureUnit};
    storeBytes(data, sizeof(data));
}

// The stored bytes stay but are not sent while the callback is in charge. An empty callback also
// counts as one, so apply then sends nothing.
void UniformValue::setCallback(const Callback& callback)
{
    _callback = callback;
    _useCallback = true;
}

void UniformValue::apply()
{
    if (!_uniform || !_glProgram)
        return;

    if (_useCallback) {
        if (_callback)
            _callback(_glProgram, _uniform);
        return;
    }

    const GLint location = _uniform->location;
    switch (_uniform->type) {
    case GL_INT:
        _glProgram->setUniformLocationWith1i(location, readAt<GLint>(0));
        break;
    case GL_FLOAT:
        _glProgram->setUniformLocationWith1f(location, readAt<GLfloat>(0));
        break;
    // Components are 4 bytes apart, so x, y, z and w are read at offsets 0, 4, 8 and 12.
    case GL_FLOAT_VEC2:
        _glProgram->setUniformLocationWith2f(location, readAt<GLfloat>(0), readAt<GLfloat>(4));
        break;
    case GL_FLOAT_VEC3:
        _glProgram->setUniformLocationWith3f(location, readAt<GLfloat>(0), readAt<GLfloat>(4), readAt<GLfloat>(8));
        break;
    case GL_FLOAT_VEC4:
        _glProgram->setUniformLocationWith4f(location, readAt<GLfloat>(0), readAt<GLfloat>(4), readAt<GLfloat>(8),
                                             readAt<GLfloat>(12));
        break;
    case GL_FLOAT_MAT4: {
        GLfloat matrix[16];
        memcpy(matrix, _value, sizeof(matrix));
        _glProgram->setUniformLocationWithMatrix4fv(location, matrix, 1);
        break;
    }
    // A sampler uniform holds a unit number, not a texture name: the unit is sent to the program
    // and the texture is then bound on that unit through the state cache.
    case GL_SAMPLER_2D: {
        const GLuint unit = readAt<GLuint>(4);
        _glProgram->setUniformLocationWith1i(location, static_cast<GLint>(unit));
        GL::bindTexture2DN(unit, readAt<GLuint>(0));
        break;
    }
    case GL_SAMPLER_CUBE: {
        const GLuint unit = readAt<GLuint>(4);
        _glProgram->setUniformLocationWith1i(location, static_cast<GLint>(unit));
        GL::bindTextureN(unit, readAt<GLuint>(0), GL_TEXTURE_CUBE_MAP);
        break;
    }
    default:
        break;
    }
}

} // namespace kite
