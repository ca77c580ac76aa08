#pragma once
// kite::GLProgramState: one use of a GLProgram. It holds the values a node or
// draw wants in the program's user uniforms, the vertex-attribute pointers it
// wants and the texture units it gave its extra samplers, and applies them
// just before drawing through the program's cached setters, so values equal
// to what the program last received cost no GL call.
//
// Most nodes share one state per program (getOrCreateWithGLProgram,
// getOrCreateWithGLProgramName); a node that needs private values makes its
// own with create. A state keeps working when its program is linked again in
// place (as after a context loss): it notices the new link and looks its
// uniforms and attributes up again by name. Main thread only.

#include "kite/base/Ref.h"
#include "kite/renderer/UniformValue.h"
#include "kite/renderer/VertexAttribValue.h"

#include <GLES2/gl2.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>
#include <sys/types.h>

namespace kite {

class GLProgram;
class Mat4;
class Texture2D;
class Vec2;
class Vec3;
class Vec4;

class GLProgramState : public Ref
{
public:
    // A new autoreleased state of its own for `glProgram`; null for a null
    // program.
    static GLProgramState* create(GLProgram* glProgram);
    // The shared state of the program, owned by the state cache (not
    // autoreleased); null for a null program.
    static GLProgramState* getOrCreateWithGLProgram(GLProgram* glProgram);
    // The shared state of the program the program cache holds under `key`;
    // null when no program has that key.
    static GLProgramState* getOrCreateWithGLProgramName(const std::string& key);

    GLProgramState();
    ~GLProgramState() override;

    // Retains the program and makes a disabled attribute value for each of
    // its attributes and a zeroed value for each of its user uniforms.
    // False (and nothing changed) for a null program.
    bool init(GLProgram* glProgram);

    // Program, built-in uniforms for the model-view matrix, attribute
    // pointers and uniform values, in that order.
    void apply(const Mat4& modelView);
    // The program and its built-in uniforms only.
    void applyGLProgram(const Mat4& modelView);
    // The attribute pointers; enables the attribute mask first when
    // `applyAttribFlags` is true. Nothing at all while no pointer is set.
    void applyAttributes(bool applyAttribFlags = true);
    // Every stored uniform value.
    void applyUniforms();

    // Another program: values and attribute pointers start over; sampler
    // names keep the units they were given. Nothing for the current program.
    void setGLProgram(GLProgram* glProgram);
    GLProgram* getGLProgram() const { return _glProgram; }

    // Number of uniform values and of attribute values the state holds.
    ssize_t getUniformCount() const { return static_cast<ssize_t>(_uniformValues.size()); }
    ssize_t getVertexAttribCount() const { return static_cast<ssize_t>(_attributeValues.size()); }
    // Bit n set when the attribute at location n has a pointer set.
    uint32_t getVertexAttribsFlags() const { return _enabledAttributeMask; }

    // The stored values, or null when the program has no such uniform or
    // attribute. A pointer stays valid until the program is linked again.
    UniformValue* getUniformValue(GLint uniformLocation);
    UniformValue* getUniformValue(const std::string& uniformName);
    VertexAttribValue* getVertexAttribValue(const std::string& attributeName);

    // Stores a pointer description for the named attribute and enables it;
    // the pointer is read at every apply. Null (and nothing changed) when the
    // program has no attribute of that name; null too for a description GL
    // would refuse (VertexAttribValue::isPointerValid), which disables the
    // attribute.
    VertexAttribValue* setVertexAttribPointer(const std::string& name, GLint size, GLenum type, GLboolean normalized,
                                              GLsizei stride, GLvoid* pointer);
    // The same for an offset into `buffer`, which apply binds first
    // (VertexAttribValue::setPointerInBuffer).
    VertexAttribValue* setVertexAttribPointerInBuffer(const std::string& name, GLint size, GLenum type,
                                                      GLboolean normalized, GLsizei stride, GLuint buffer,
                                                      intptr_t offset);
    // The same for data the state keeps until the attribute's pointer is set
    // again or the state goes (VertexAttribValue::setPointerToData).
    VertexAttribValue* setVertexAttribData(const std::string& name, GLint size, GLenum type, GLboolean normalized,
                                           GLsizei stride, std::vector<GLfloat> data);

    // A callback that sends the uniform's value itself at every apply.
    void setUniformCallback(const std::string& uniformName, const UniformValue::Callback& callback);

    // Value setters; a name or location the program lacks is ignored. The
    // data is stored as given and sent as the uniform's own type reads it.
    void setUniformInt(const std::string& uniformName, int value);
    void setUniformInt(GLint uniformLocation, int value);
    void setUniformFloat(const std::string& uniformName, float value);
    void setUniformFloat(GLint uniformLocation, float value);
    void setUniformVec2(const std::string& uniformName, const Vec2& value);
    void setUniformVec2(GLint uniformLocation, const Vec2& value);
    void setUniformVec3(const std::string& uniformName, const Vec3& value);
    void setUniformVec3(GLint uniformLocation, const Vec3& value);
    void setUniformVec4(const std::string& uniformName, const Vec4& value);
    void setUniformVec4(GLint uniformLocation, const Vec4& value);
    void setUniformMat4(const std::string& uniformName, const Mat4& value);
    void setUniformMat4(GLint uniformLocation, const Mat4& value);

    // A texture for a sampler, by its GL name or by a Texture2D (its GL
    // name; a null texture is ignored). The sampler keeps the unit it was
    // given before under its name, or else gets the next unit, counted from
    // 1 (unit 0 belongs to KT_Texture0, which drawing code binds itself).
    void setUniformTexture(const std::string& uniformName, Texture2D* texture);
    void setUniformTexture(const std::string& uniformName, GLuint textureId);
    void setUniformTexture(GLint uniformLocation, Texture2D* texture);
    void setUniformTexture(GLint uniformLocation, GLuint textureId);

protected:
    // Releases the program and empties the value tables; the units given
    // to sampler names are kept.
    void resetGLProgram();
    // Binds the stored values to the program's current uniform and
    // attribute records, by name; does work only at first use and after the
    // program was linked again.
    void updateUniformsAndAttributes();
    // The unit for a sampler name: the one it had, or a new one.
    GLuint textureUnitFor(const std::string& uniformName);
    // The named attribute's value; null when the program has no attribute
    // of that name.
    VertexAttribValue* attributeToPoint(const std::string& name);
    // The value once its pointer is set: in the mask when it is enabled,
    // out of it (and null) when its description was refused.
    VertexAttribValue* attributePointed(VertexAttribValue* value);

    bool _bindingsDirty;
    std::unordered_map<std::string, GLint> _uniformLocationsByName;
    std::unordered_map<GLint, UniformValue> _uniformValues;
    std::unordered_map<std::string, VertexAttribValue> _attributeValues;
    std::unordered_map<std::string, int> _textureUnitsByName;
    int _nextTextureUnit;
    uint32_t _enabledAttributeMask;
    GLProgram* _glProgram;
    // The program's link count the tables were last bound against.
    uint32_t _boundLinkCount;
};

} // namespace kite
