/*
 * Keeps uniform values by location and attribute values by name, and replays them to GL at draw
 * time. init builds both tables from the program's own records, the setters look a value up and
 * change it, and apply sends the program, the attributes and the uniforms. The stored values point
 * into the program's record maps, so lookups and apply steps first call
 * updateUniformsAndAttributes, which binds the tables again by name when the program's link count
 * has changed. The attribute mask follows which attribute values are enabled and decides whether
 * applyAttributes does anything.
 */
#include "kite/renderer/GLProgramState.h"

#include "kite/base/Macros.h"
#include "kite/math/Mat4.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramCache.h"
#include "kite/renderer/GLProgramStateCache.h"
#include "kite/renderer/Texture2D.h"
#include "kite/renderer/ktGLStateCache.h"

#include <utility>

namespace kite {

namespace {

// The mask bit of an attribute location; 0 for a location the 32-bit mask
// cannot hold (a failed lookup reads as a huge unsigned location).
uint32_t attributeBit(GLuint location)
{
    // The range is checked first because shifting a 32-bit value by 32 or more is undefined.
    // Location 3 gives 8; a failed lookup of -1 reads as 4294967295 and gives 0, which changes
    // nothing when it is set in the mask or cleared from it.
    return location < 32 ? (1u << location) : 0u;
}

} // namespace

GLProgramState* GLProgramState::create(GLProgram* glProgram)
{
    GLProgramState* state = new GLProgramState();
    // On success the creation reference goes to the autorelease pool, so a caller that keeps the
    // state must retain it. On failure nobody else holds the object and it is deleted directly.
    if (state->init(glProgram)) {
        state->autorelease();
        return state;
    }
    delete state;
    return nullptr;
}

GLProgramState* GLProgramState::getOrCreateWithGLProgram(GLProgram* glProgram)
{
    return GLProgramStateCache::getInstance()->getGLProgramState(glProgram);
}

GLProgramState* GLProgramState::getOrCreateWithGLProgramName(const std::string& key)
{
    GLProgram* glProgram = GLProgramCache::getInstance()->getGLProgram(key);
    if (!glProgram)
        return nullptr;
    return getOrCreateWithGLProgram(glProgram);
}

// Starts with no program, so until init succeeds the lookups return null and the apply steps do
// nothing. The dirty flag makes the first use run a full binding pass even though the link count
// recorded by init still matches.
GLProgramState::GLProgramState()
    : _bindingsDirty(true)
    , _nextTextureUnit(1)
    , _enabledAttributeMask(0)
    , _glProgram(nullptr)
    , _boundLinkCount(0)
{
    _uniformLocationsByName.max_load_factor(1.0f);
    _uniformValues.max_load_factor(1.0f);
    _attributeValues.max_load_factor(1.0f);
    _textureUnitsByName.max_load_factor(1.0f);
}

GLProgramState::~GLProgramState()
{
    KT_SAFE_RELEASE(_glProgram);
}

bool GLProgramState::init(GLProgram* glProgram)
{
    if (!glProgram)
        return false;

    // Retaining before releasing matters when init is given the program already held: the other
    // order could destroy it in between.
    glProgram->retain();
    KT_SAFE_RELEASE(_glProgram);
    _glProgram = glProgram;

    _attributeValues.clear();
    _enabledAttributeMask = 0;
    // Each value keeps the address of its record inside the program's map. The values start
    // disabled, which agrees with the mask of 0 set above.
    for (auto& entry : _glProgram->_attributesByName)
        _attributeValues.emplace(entry.first, VertexAttribValue(&entry.second));

    _uniformValues.clear();
    _uniformLocationsByName.clear();
    // Values are stored by location, and a second table leads from name to location. A lookup by
    // name therefore takes two steps: a name mapped to 5 leads to the value stored under 5.
    for (auto& entry : _glProgram->_uniformsByName) {
        Uniform& uniform = entry.second;
        _uniformValues[uniform.location] = UniformValue(&uniform, _glProgram);
        _uniformLocationsByName[entry.first] = uniform.location;
    }
    // Remembering the link count lets later calls tell whether the record addresses taken here are
    // still current.
    _boundLinkCount = _glProgram->getLinkCount();
    return true;
}

void GLProgramState::resetGLProgram()
{
    KT_SAFE_RELEASE_NULL(_glProgram);
    _uniformValues.clear();
    _attributeValues.clear();
    _uniformLocationsByName.clear();
    _enabledAttributeMask = 0;
    _nextTextureUnit = 1;
}

void GLProgramState::setGLProgram(GLProgram* glProgram)
{
    if (glProgram == _glProgram)
        return;
    // Keep the new program alive through the reset, should the old state
    // have held its last reference.
    KT_SAFE_RETAIN(glProgram);
    resetGLProgram();
    // init refuses null, so setting a null program leaves the state empty after the reset, with no
    // program held.
    init(glProgram);
    KT_SAFE_RELEASE(glProgram);
}

void GLProgramState::updateUniformsAndAttributes()
{
    if (!_glProgram)
        return;
    const uint32_t linkCount = _glProgram->getLinkCount();
    // This is the usual way out on an ordinary draw, which keeps it cheap for every lookup and
    // apply step to call this method first.
    if (!_bindingsDirty && linkCount == _boundLinkCount)
        return;

    // Uniforms, by name: each value goes to the location and record its name
    // has now. A value whose uniform is gone is dropped; a uniform new to
    // the state starts zeroed. Without a new link this only refreshes the
    // records, since names and locations are the ones init read.
    std::unordered_map<GLint, UniformValue> values;
    std::unordered_map<std::string, GLint> locations;
    values.max_load_factor(1.0f);
    locations.max_load_factor(1.0f);
    // The new tables are filled beside the old ones because old and new locations can overlap.
    // Writing into the live table could overwrite a value before its own name had been reached.
    for (auto& entry : _glProgram->_uniformsByName) {
        Uniform& uniform = entry.second;
        UniformValue value(&uniform, _glProgram);
        auto known = _uniformLocationsByName.find(entry.first);
        if (known != _uniformLocationsByName.end()) {
            auto old = _uniformValues.find(known->second);
            if (old != _uniformValues.end()) {
                // The value keeps its data but must leave its earlier record behind, so the
                // pointers are set again after the move. A uniform that was at location 2 and is
                // now at 5 is taken from the old slot 2 and stored below under 5.
                value = std::move(old->second);
                value._uniform = &uniform;
                value._glProgram = _glProgram;
            }
        }
        values[uniform.location] = std::move(value);
        locations[entry.first] = uniform.location;
    }
    _uniformValues.swap(values);
    _uniformLocationsByName.swap(locations);

    // Attributes, by name, with the mask rebuilt from the enabled ones.
    std::unordered_map<std::string, VertexAttribValue> attributes;
    attributes.max_load_factor(1.0f);
    _enabledAttributeMask = 0;
    for (auto& entry : _glProgram->_attributesByName) {
        VertexAttribValue value(&entry.second);
        auto old = _attributeValues.find(entry.first);
        if (old != _attributeValues.end()) {
            value = old->second;
            value._vertexAttrib = &entry.second;
        }
        // The bit comes from the new record because a link can move an attribute. One enabled at
        // location 1 and now at 4 changes its part of the mask from 2 to 16.
        if (value._enabled)
            _enabledAttributeMask |= attributeBit(entry.second.index);
        attributes.emplace(entry.first, value);
    }
    _attributeValues.swap(attributes);

    _boundLinkCount = linkCount;
    _bindingsDirty = false;
}

void GLProgramState::apply(const Mat4& modelView)
{
    applyGLProgram(modelView);
    applyAttributes(true);
    applyUniforms();
}

void GLProgramState::applyGLProgram(const Mat4& modelView)
{
    updateUniformsAndAttributes();
    if (!_glProgram)
        return;
    // GL sets uniforms on the program in use, so this comes before the built-in uniforms.
    // applyAttributes and applyUniforms do not call use themselves; code that runs the steps one
    // by one must start with this one.
    _glProgram->use();
    _glProgram->setUniformsForBuiltins(modelView);
}

void GLProgramState::applyAttributes(bool applyAttribFlags)
{
    updateUniformsAndAttributes();
    // No pointer set: leave the arrays the previous draw enabled alone.
    if (_enabledAttributeMask == 0)
        return;
    // With false the pointers are still applied below, but the caller must have enabled the right
    // arrays itself.
    if (applyAttribFlags)
        GL::enableVertexAttribs(_enabledAttributeMask);
    for (auto& entry : _attributeValues)
        entry.second.apply();
}

void GLProgramState::applyUniforms()
{
    updateUniformsAndAttributes();
    for (auto& entry : _uniformValues)
        entry.second.apply();
}

// The number is looked up in the table of the current link. A location saved by the caller before
// a new link may then name another uniform or none, while a name still finds its own.
UniformValue* GLProgramState::getUniformValue(GLint uniformLocation)
{
    updateUniformsAndAttributes();
    auto it = _uniformValues.find(uniformLocation);
    return it != _uniformValues.end() ? &it->second : nullptr;
}

UniformValue* GLProgramState::getUniformValue(const std::string& uniformName)
{
    updateUniformsAndAttributes();
    auto location = _uniformLocationsByName.find(uniformName);
    if (location == _uniformLocationsByName.end())
        return nullptr;
    auto it = _uniformValues.find(location->second);
    return it != _uniformValues.end() ? &it->second : nullptr;
}

VertexAttribValue* GLProgramState::getVertexAttribValue(const std::string& attributeName)
{
    updateUniformsAndAttributes();
    auto it = _attributeValues.find(attributeName);
    return it != _attributeValues.end() ? &it->second : nullptr;
}

// The three pointer setters share one path: attributeToPoint finds the value, the value stores the
// description, and attributePointed brings the mask in line with the outcome. A null from the
// first step passes through to the caller.
VertexAttribValue* GLProgramState::setVertexAttribPointer(const std::string& name, GLint size, GLenum type,
                                                          GLboolean normalized, GLsizei stride, GLvoid* pointer)
{
    VertexAttribValue* value = attributeToPoint(name);
    if (value)
        value->setPointer(size, type, normalized, stride, pointer);
    return attributePointed(value);
}

VertexAttribValue* GLProgramState::setVertexAttribPointerInBuffer(const std::string& name, GLint size, GLenum type,
                                                                  GLboolean normalized, GLsizei stride, GLuint buffer,
                                                                  intptr_t offset)
{
    VertexAttribValue* value = attributeToPoint(name);
    if (value)
        value->setPointerInBuffer(size, type, normalized, stride, buffer, offset);
    return attributePointed(value);
}

VertexAttribValue* GLProgramState::setVertexAttribData(const std::string& name, GLint size, GLenum type,
                                                       GLboolean normalized, GLsizei stride, std::vector<GLfloat> data)
{
    VertexAttribValue* value = attributeToPoint(name);
    // The vector arrives by value and is moved on, so a caller passing a temporary pays for no
    // copy here. For an unknown name it is simply dropped on return.
    if (value)
        value->setPointerToData(size, type, normalized, stride, std::move(data));
    return attributePointed(value);
}

VertexAttribValue* GLProgramState::attributeToPoint(const std::string& name)
{
    VertexAttribValue* value = getVertexAttribValue(name);
    // attributePointed reads the location from the record, so a value without one is treated as
    // not found.
    return value && value->_vertexAttrib ? value : nullptr;
}

VertexAttribValue* GLProgramState::attributePointed(VertexAttribValue* value)
{
    if (!value)
        return nullptr;
    // Whether the value is enabled after the setter tells if the description was accepted. A
    // refusal also clears the bit left by an earlier good pointer: mask 5 with location 2 refused
    // becomes 1.
    const uint32_t bit = attributeBit(value->_vertexAttrib->index);
    if (!value->isEnabled()) {
        _enabledAttributeMask &= ~bit;
        return nullptr;
    }
    _enabledAttributeMask |= bit;
    return value;
}

void GLProgramState::setUniformCallback(const std::string& uniformName, const UniformValue::Callback& callback)
{
    // The uniform setters from here on follow this pattern: the lookup first binds the tables to
    // the current link, and what is stored waits in the table until applyUniforms runs.
    if (UniformValue* value = getUniformValue(uniformName))
        value->setCallback(callback);
}

void GLProgramState::setUniformInt(const std::string& uniformName, int value)
{
    if (UniformValue* v = getUniformValue(uniformName))
        v->setInt(value);
}

void GLProgramState::setUniformInt(GLint uniformLocation, int value)
{
    // Going by location needs one table lookup, where going by name needs two.
    if (UniformValue* v = getUniformValue(uniformLocation))
        v->setInt(value);
}

void GLProgramState::setUniformFloat(const std::string& uniformName, float value)
{
    if (UniformValue* v = getUniformValue(uniformName))
        v->setFloat(value);
}

void GLProgramState::setUniformFloat(GLint uniformLocation, float value)
{
    if (UniformValue* v = getUniformValue(uniformLocation))
        v->setFloat(value);
}

void GLProgramState::setUniformVec2(const std::string& uniformName, const Vec2& value)
{
    if (UniformValue* v = getUniformValue(uniformName))
        v->setVec2(value);
}

void GLProgramState::setUniformVec2(GLint uniformLocation, const Vec2& value)
{
    if (UniformValue* v = getUniformValue(uniformLocation))
        v->setVec2(value);
}

void GLProgramState::setUniformVec3(const std::string& uniformName, const Vec3& value)
{
    if (UniformValue* v = getUniformValue(uniformName))
        v->setVec3(value);
}

void GLProgramState::setUniformVec3(GLint uniformLocation, const Vec3& value)
{
    if (UniformValue* v = getUniformValue(uniformLocation))
        v->setVec3(value);
}

void GLProgramState::setUniformVec4(const std::string& uniformName, const Vec4& value)
{
    if (UniformValue* v = getUniformValue(uniformName))
        v->setVec4(value);
}

void GLProgramState::setUniformVec4(GLint uniformLocation, const Vec4& value)
{
    if (UniformValue* v = getUniformValue(uniformLocation))
        v->setVec4(value);
}

void GLProgramState::setUniformMat4(const std::string& uniformName, const Mat4& value)
{
    if (UniformValue* v = getUniformValue(uniformName))
        v->setMat4(value);
}

void GLProgramState::setUniformMat4(GLint uniformLocation, const Mat4& value)
{
    if (UniformValue* v = getUniformValue(uniformLocation))
        v->setMat4(value);
}

GLuint GLProgramState::textureUnitFor(const std::string& uniformName)
{
    auto known = _textureUnitsByName.find(uniformName);
    if (known != _textureUnitsByName.end())
        return static_cast<GLuint>(known->second);

    // On a fresh state the first new sampler name gets unit 1 and the second gets 2. Names already
    // known returned above, so setting one sampler again and again uses up no further units.
    const int unit = _nextTextureUnit++;
    _textureUnitsByName[uniformName] = unit;
    return static_cast<GLuint>(unit);
}

void GLProgramState::setUniformTexture(const std::string& uniformName, GLuint textureId)
{
    UniformValue* value = getUniformValue(uniformName);
    // Leaving before textureUnitFor means that a name the program lacks takes no unit.
    if (!value)
        return;
    value->setTexture(textureId, textureUnitFor(uniformName));
}

void GLProgramState::setUniformTexture(GLint uniformLocation, GLuint textureId)
{
    UniformValue* value = getUniformValue(uniformLocation);
    // Units are kept by name, so the record is needed to get from the location to the name.
    // Setting a sampler by location or by that name then reaches the same unit.
    if (!value || !value->_uniform)
        return;
    value->setTexture(textureId, textureUnitFor(value->_uniform->name));
}

void GLProgramState::setUniformTexture(const std::string& uniformName, Texture2D* texture)
{
    // Only the GL name is passed on and the state takes no reference to the texture, so the caller
    // must keep it alive for as long as the state draws with it.
    if (texture)
        setUniformTexture(uniformName, texture->getName());
}

void GLProgramState::setUniformTexture(GLint uniformLocation, Texture2D* texture)
{
    if (texture)
        setUniformTexture(uniformLocation, texture->getName());
}

} // namespace kite
