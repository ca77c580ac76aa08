#pragma once
// kite::UniformValue: the value a program state wants in one user uniform of
// its program, sent through the program's cached setters (so an unchanged
// value costs no GL call). The uniform's own GL type decides how the stored
// bytes are sent; arrays, integer vectors, booleans and 2x2 or 3x3 matrices
// can only be fed through a callback.

#include <GLES2/gl2.h>

#include <cstddef>
#include <cstdint>
#include <functional>

namespace kite {

class GLProgram;
class Mat4;
class Vec2;
class Vec3;
class Vec4;
struct Uniform;

class UniformValue
{
public:
    // Called with (program, uniform) on apply; sends whatever it likes.
    using Callback = std::function<void(GLProgram*, Uniform*)>;

    UniformValue();
    // A plain, zeroed value for `uniform` of `glProgram` (neither owned).
    UniformValue(Uniform* uniform, GLProgram* glProgram);

    // Each stores its data over the start of the shared storage and makes
    // the value a plain one (a callback set before is destroyed).
    void setInt(GLint value);
    void setFloat(GLfloat value);
    void setVec2(const Vec2& value);
    void setVec3(const Vec3& value);
    void setVec4(const Vec4& value);
    void setMat4(const Mat4& value);
    // A texture for a sampler: its GL name and the unit it is bound to.
    void setTexture(GLuint textureId, GLuint textureUnit);
    // The value becomes a copy of the callback.
    void setCallback(const Callback& callback);

    // Sends the value: a callback is called; otherwise the uniform's GL type
    // picks the setter. Nothing without a uniform record or a program.
    void apply();

    Uniform* getUniform() const { return _uniform; }
    GLProgram* getGLProgram() const { return _glProgram; }
    bool isCallback() const { return _useCallback; }

protected:
    friend class GLProgramState;

    void storeBytes(const void* data, size_t bytes);
    template <class T>
    T readAt(size_t offset) const;

    Uniform* _uniform;
    GLProgram* _glProgram;
    bool _useCallback;
    // One storage for the kinds: an int, a float, 2 to 4 floats, a 4x4
    // matrix (column-major) or (texture name, texture unit). Kept as bytes
    // so a value read as another kind is the same bit pattern.
    alignas(4) uint8_t _value[16 * sizeof(GLfloat)];
    Callback _callback;
};

} // namespace kite
