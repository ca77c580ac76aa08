/*
 * Turns a mesh's GL buffers, program state and settings into one indexed draw call, either alone
 * through execute or inside a batch whose shared bindings are made once. Both paths follow the
 * same order: the cull and depth state is read from GL and changed, the program state sends its
 * uniforms, the light values go straight to the current program, and only then are the indices
 * drawn. The light step has to follow the program state's uniforms, because for a mesh without
 * normals it overwrites "u_color". The light arrays and the light list are shared by all commands
 * and hold meaningful values only during one draw. Buffers, texture, program state and palette are
 * borrowed, while the vertex array object is created and deleted here.
 */
#include "kite/renderer/MeshCommand.h"

#include <xxhash.h>

#include <algorithm>
#include <cstring>

#include "kite/base/Configuration.h"
#include "kite/math/Vec3.h"
#include "kite/renderer/GLCalls.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramState.h"
#include "kite/renderer/Renderer.h"
#include "kite/renderer/RendererContext.h"
#include "kite/renderer/ktGLStateCache.h"

namespace kite {

namespace {

// The callback stored in a (possibly shared) program state holds the palette
// and its size, not the command, so it never reaches a destroyed command.
void sendMatrixPalette(Uniform* uniform, const Vec4* palette, int size)
{
    // The size counts Vec4 entries, not floats or bytes, which is also the unit uniform4fv
    // expects. With no uniform, no palette or a size of zero or less, nothing is sent.
    if (!uniform || !palette || size <= 0)
        return;
    ktGL.uniform4fv(uniform->location, size, reinterpret_cast<const GLfloat*>(palette));
}

// A mesh reads its own arrays only. A state with no pointer set leaves the
// arrays of the draw before enabled, which may point at memory gone since:
// they are turned off.
void meshCommandArraysOfItsOwn(const GLProgramState* state)
{
    if (state->getVertexAttribsFlags() == 0)
        GL::enableVertexAttribs(0);
}

} // namespace

namespace {

// The uploads reinterpret arrays of vectors as plain floats, so padding inside a vector would
// shift each element after the first. These checks stop the build instead.
static_assert(sizeof(Vec3) == 3 * sizeof(GLfloat), "Vec3 arrays are sent as packed floats");
static_assert(sizeof(Vec4) == 4 * sizeof(GLfloat), "Vec4 arrays are sent as packed floats");

// The light values every mesh command fills before sending them; one set for
// the process, resized to the configured limits at each use.
struct LightUniformValues
{
    // Arrays of one light kind have the same length and share an index: entry i of each describes
    // the same light.
    std::vector<Vec3> dirLightUniformColorValues;
    std::vector<Vec3> dirLightUniformDirValues;

    std::vector<Vec3> pointLightUniformColorValues;
    std::vector<Vec3> pointLightUniformPositionValues;
    std::vector<GLfloat> pointLightUniformRangeInverseValues;

    std::vector<Vec3> spotLightUniformColorValues;
    std::vector<Vec3> spotLightUniformPositionValues;
    std::vector<Vec3> spotLightUniformDirValues;
    std::vector<GLfloat> spotLightUniformInnerAngleCosValues;
    std::vector<GLfloat> spotLightUniformOuterAngleCosValues;
    std::vector<GLfloat> spotLightUniformRangeInverseValues;
};

// The contents matter only between the reset and the upload within one setLightUniforms call; the
// next mesh overwrites them.
LightUniformValues s_lightValues;

// Null until a source is installed, and while it is null no light uniform is sent.
MeshCommand::LightSource s_meshLightSource = nullptr;
// The source's lights, refilled at each draw; kept for its storage.
std::vector<MeshLight> s_meshLights;

template <class T>
void resetTo(std::vector<T>& values, int count)
{
    // A negative limit is raised to 0 before the cast, since -1 as a size_t would ask for a huge
    // array. Every entry is overwritten, so no light of the mesh before stays in a slot this mesh
    // leaves unused.
    values.assign(static_cast<size_t>(std::max(count, 0)), T());
}

// Views n vectors as 3n packed floats without copying. The pointer holds only until the vector is
// next resized.
const GLfloat* floats(const std::vector<Vec3>& values)
{
    return reinterpret_cast<const GLfloat*>(values.data());
}

// Colour over 255 times the intensity.
Vec3 lightColor(const MeshLight& light)
{
    const Color3B& color = light.color;
    const float intensity = light.intensity;
    // The result is not clamped: a channel of 255 at intensity 2 gives 2.0, and 51 at intensity 1
    // gives 0.2.
    return Vec3(color.r / 255.0f * intensity, color.g / 255.0f * intensity, color.b / 255.0f * intensity);
}

// Takes its argument by value, so the light in the caller's list keeps its own direction.
Vec3 normalized(Vec3 direction)
{
    direction.normalize();
    return direction;
}

// Adds one draw call and the number of indices, not of distinct vertices: a quad drawn as two
// triangles counts 6. Without a renderer nothing is counted.
void countDraw(ssize_t indexCount)
{
    Renderer* renderer = RendererContext::current()->getRenderer();
    if (renderer) {
        renderer->addDrawCalls(1);
        renderer->addDrawnVertexCount(indexCount);
    }
}

void setCap(GLenum cap, bool enabled)
{
    if (enabled)
        ktGL.enable(cap);
    else
        ktGL.disable(cap);
}

} // namespace

// Until init supplies a program state the drawing methods return at once. The light mask starts
// with all bits set, so a light with any flag bit is taken.
MeshCommand::MeshCommand()
    : _textureID(0)
    , _glProgramState(nullptr)
    , _blendType(BlendFunc::DISABLE)
    , _displayColor(1.0f, 1.0f, 1.0f, 1.0f)
    , _matrixPalette(nullptr)
    , _matrixPaletteSize(0)
    , _materialID(0)
    , _vao(0)
    , _vertexBuffer(0)
    , _indexBuffer(0)
    , _primitive(GL_TRIANGLES)
    , _indexFormat(GL_UNSIGNED_SHORT)
    , _indexCount(0)
    , _cullFaceEnabled(false)
    , _cullFace(GL_BACK)
    , _depthTestEnabled(false)
    , _depthWriteEnabled(false)
    , _forceDepthWrite(false)
    , _renderStateCullFaceEnabled(false)
    , _renderStateDepthTest(false)
    , _renderStateDepthWrite(GL_FALSE)
    , _renderStateCullFace(GL_BACK)
    , _lightMask(0xFFFFFFFFu)
{
    _type = Type::Mesh;
}

// The vertex array object is the one GL object deleted here; the vertex and index buffers are left
// to their owner.
MeshCommand::~MeshCommand()
{
    releaseVAO();
}

// Pointers and GL names are stored as given, so they must stay valid until the draw. The material
// id is not computed here; that takes a call to genMaterialID. An existing vertex array object is
// kept too, and it goes on describing the buffers it was built from until releaseVAO drops it.
void MeshCommand::init(float globalZOrder, GLuint textureID, GLProgramState* glProgramState, BlendFunc blendType,
                       GLuint vertexBuffer, GLuint indexBuffer, GLenum primitive, GLenum indexFormat,
                       ssize_t indexCount, const Mat4& mv, uint32_t flags)
{
    RenderCommand::init(globalZOrder, mv, flags);
    _globalOrder = globalZOrder;
    _textureID = textureID;
    _glProgramState = glProgramState;
    _blendType = blendType;
    _vertexBuffer = vertexBuffer;
    _indexBuffer = indexBuffer;
    _primitive = primitive;
    _indexFormat = indexFormat;
    _indexCount = indexCount;
    _mv = mv;
    _is3D = true;
}

void MeshCommand::setCullFaceEnabled(bool enable)
{
    _cullFaceEnabled = enable;
}

void MeshCommand::setCullFace(GLenum cullFace)
{
    _cullFace = cullFace;
}

void MeshCommand::setDepthTestEnabled(bool enable)
{
    _depthTestEnabled = enable;
}

void MeshCommand::setDepthWriteEnabled(bool enable)
{
    // Passing true makes the setting survive setTransparent(true). Passing false lifts the force,
    // and a later setTransparent works the setting out afresh, so the order of the two calls
    // matters.
    _forceDepthWrite = enable;
    _depthWriteEnabled = enable;
}

void MeshCommand::setDisplayColor(const Vec4& color)
{
    _displayColor = color;
}

void MeshCommand::setMatrixPalette(const Vec4* matrixPalette)
{
    // Only the pointer is kept. The uniform callback set at draw time copies this pointer and not
    // the matrices, so the array must outlive each use of that callback.
    _matrixPalette = matrixPalette;
}

void MeshCommand::setMatrixPaletteSize(int size)
{
    _matrixPaletteSize = size;
}

void MeshCommand::setLightMask(unsigned int lightmask)
{
    _lightMask = lightmask;
}

void MeshCommand::setTransparent(bool value)
{
    _isTransparent = value;
    _skipBatching = value;
    // Depth writing ends up off in one case only: transparent and not forced. Opaque meshes, and
    // transparent ones with the force set, get it on.
    _depthWriteEnabled = !(value && !_forceDepthWrite);
}

void MeshCommand::genMaterialID(GLuint texID, void* glProgramState, GLuint vertexBuffer, GLuint indexBuffer,
                                const BlendFunc& blend)
{
    // texture (4) | program state address (8) | vertex buffer (4) |
    // index buffer (4) | blend source (4) | blend destination (4)
    unsigned char key[28];
    // The values go through fixed-width copies and fill all 28 bytes (4 + 8 + 4 + 4 + 4 + 4), so
    // no padding or unset byte reaches the hash. The address is widened to 64 bits to keep the
    // layout the same where pointers are 32 bits. Since the address is hashed, two program states
    // with equal contents still give different keys and their meshes do not batch.
    const uint32_t texture = texID;
    const uint64_t address = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(glProgramState));
    const uint32_t vbo = vertexBuffer;
    const uint32_t ibo = indexBuffer;
    std::memcpy(key, &texture, 4);
    std::memcpy(key + 4, &address, 8);
    std::memcpy(key + 12, &vbo, 4);
    std::memcpy(key + 16, &ibo, 4);
    std::memcpy(key + 20, &blend.src, 4);
    std::memcpy(key + 24, &blend.dst, 4);
    _materialID = XXH32(key, sizeof(key), 0);
}

// ---- GL render state -------------------------------------------------------------------------

void MeshCommand::applyRenderState()
{
    // The state is read from GL before anything is changed, as these values are what
    // restoreRenderState puts back.
    _renderStateCullFaceEnabled = glIsEnabled(GL_CULL_FACE) != GL_FALSE;
    _renderStateDepthTest = glIsEnabled(GL_DEPTH_TEST) != GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &_renderStateDepthWrite);
    GLint cullFace = GL_BACK;
    glGetIntegerv(GL_CULL_FACE_MODE, &cullFace);
    _renderStateCullFace = static_cast<GLenum>(cullFace);

    // Only settings that differ from what was found are touched. If culling is wanted and GL has
    // it off, it is enabled here, and restoreRenderState sees the same difference and disables it
    // again.
    if (_cullFaceEnabled != _renderStateCullFaceEnabled)
        setCap(GL_CULL_FACE, _cullFaceEnabled);
    if (_cullFace != _renderStateCullFace)
        glCullFace(_cullFace);
    if (_depthTestEnabled != _renderStateDepthTest)
        setCap(GL_DEPTH_TEST, _depthTestEnabled);
    if (_depthWriteEnabled != (_renderStateDepthWrite != GL_FALSE))
        glDepthMask(_depthWriteEnabled ? GL_TRUE : GL_FALSE);
}

void MeshCommand::restoreRenderState()
{
    // Compares the wanted settings with the saved ones and does not ask GL again. The command's
    // cull and depth settings must therefore not change between applyRenderState and this call, or
    // a change could be left in place.
    if (_cullFaceEnabled != _renderStateCullFaceEnabled)
        setCap(GL_CULL_FACE, _renderStateCullFaceEnabled);
    if (_cullFace != _renderStateCullFace)
        glCullFace(_renderStateCullFace);
    if (_depthTestEnabled != _renderStateDepthTest)
        setCap(GL_DEPTH_TEST, _renderStateDepthTest);
    if (_depthWriteEnabled != (_renderStateDepthWrite != GL_FALSE))
        glDepthMask(_renderStateDepthWrite);
}

// ---- vertex array object -------------------------------------------------------------------------

void MeshCommand::buildVAO()
{
    // Drops an earlier object first, since its name would be overwritten by the next line and
    // could no longer be deleted.
    releaseVAO();
    ktGL.genVertexArraysOES(1, &_vao);
    // With no object created, preBatchDraw finds _vao still 0 and binds the buffers directly.
    if (_vao == 0)
        return;
    GL::bindVAO(_vao);
    // An attribute pointer records the array buffer bound at the time it is set, so the vertex
    // buffer has to be bound before applyAttributes.
    ktGL.bindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    uint32_t flags = _glProgramState->getVertexAttribsFlags();
    // Walks the flag bits from the lowest up and stops once none are left: flags of binary 1001
    // enable attributes 0 and 3.
    for (GLuint attribute = 0; flags != 0; ++attribute, flags >>= 1) {
        if (flags & 1u)
            ktGL.enableVertexAttribArray(attribute);
    }
    _glProgramState->applyAttributes(false);
    // The index buffer binding is part of the vertex array object, so it is made while the object
    // is still bound.
    ktGL.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    // The object must be unbound before the index buffer is cleared; the other way round it would
    // record 0 as its index buffer.
    GL::bindVAO(0);
    ktGL.bindBuffer(GL_ARRAY_BUFFER, 0);
    ktGL.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void MeshCommand::releaseVAO()
{
    // Calling this again does no harm, as _vao is 0 after the first time. A later preBatchDraw
    // then builds a new object from the current buffers where shareable ones are supported.
    if (_vao) {
        ktGL.deleteVertexArraysOES(1, &_vao);
        _vao = 0;
        GL::bindVAO(0);
    }
}

// ---- drawing -----------------------------------------------------------------------------------------

void MeshCommand::preBatchDraw()
{
    if (!_glProgramState)
        return;
    // Texture and blend function are set here for the whole batch and not in batchDraw, so meshes
    // of one batch have to agree on them. The material id covers both.
    GL::bindTexture2D(_textureID);
    GL::blendFunc(_blendType.src, _blendType.dst);

    if (Configuration::getInstance()->supportsShareableVAO() && _vao == 0)
        buildVAO();
    // _vao is tested again rather than taken from the condition above, because buildVAO can fail
    // and leave it 0.
    if (_vao) {
        GL::bindVAO(_vao);
    } else {
        ktGL.bindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
        _glProgramState->applyAttributes(true);
        meshCommandArraysOfItsOwn(_glProgramState);
        ktGL.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    }
}

void MeshCommand::batchDraw()
{
    if (!_glProgramState)
        return;
    applyRenderState();

    // Set on the program state before applyUniforms sends it. For a mesh without normals
    // setLightUniforms may replace the value in the program afterwards.
    _glProgramState->setUniformVec4("u_color", _displayColor);
    if (_matrixPaletteSize && _matrixPalette) {
        _glProgramState->setUniformCallback(
            "u_matrixPalette", [palette = _matrixPalette, size = _matrixPaletteSize](GLProgram*, Uniform* uniform) {
                sendMatrixPalette(uniform, palette, size);
            });
    }
    // Makes the program current with this mesh's own matrix; the uniforms after it, lights
    // included, are written to that program.
    _glProgramState->applyGLProgram(_mv);
    _glProgramState->applyUniforms();

    setLightUniforms();

    // The null pointer is an offset of 0 into the bound index buffer, so drawing starts at its
    // first index.
    ktGL.drawElements(_primitive, static_cast<GLsizei>(_indexCount), _indexFormat, nullptr);
    countDraw(_indexCount);
}

void MeshCommand::postBatchDraw()
{
    restoreRenderState();
    // Unbinding the vertex array object also takes its index buffer away, and buildVAO has already
    // cleared the array buffer. Without an object both buffers were bound by hand and are cleared
    // by hand.
    if (_vao) {
        GL::bindVAO(0);
    } else {
        ktGL.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        ktGL.bindBuffer(GL_ARRAY_BUFFER, 0);
    }
}

void MeshCommand::execute()
{
    if (!_glProgramState)
        return;
    applyRenderState();
    GL::bindTexture2D(_textureID);
    GL::blendFunc(_blendType.src, _blendType.dst);
    // Bound before the program state is applied, so that its attribute pointers refer to this
    // mesh's vertices. This path sets up the attributes itself and makes no use of _vao.
    ktGL.bindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);

    _glProgramState->setUniformVec4("u_color", _displayColor);
    if (_matrixPaletteSize && _matrixPalette) {
        _glProgramState->setUniformCallback(
            "u_matrixPalette", [palette = _matrixPalette, size = _matrixPaletteSize](GLProgram*, Uniform* uniform) {
                sendMatrixPalette(uniform, palette, size);
            });
    }
    _glProgramState->apply(_mv);
    meshCommandArraysOfItsOwn(_glProgramState);

    // Has to come after apply, which brings in the program and sends "u_color"; the light values
    // are written over that.
    setLightUniforms();

    ktGL.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    ktGL.drawElements(_primitive, static_cast<GLsizei>(_indexCount), _indexFormat, nullptr);
    countDraw(_indexCount);

    restoreRenderState();
    ktGL.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    ktGL.bindBuffer(GL_ARRAY_BUFFER, 0);
}

void MeshCommand::MatrixPalleteCallBack(GLProgram* /*glProgram*/, Uniform* uniform)
{
    sendMatrixPalette(uniform, _matrixPalette, _matrixPaletteSize);
}

// ---- lights --------------------------------------------------------------------------------------------

void MeshCommand::resetLightUniformValues()
{
    // The limits are read at each call, so the arrays follow a changed configuration at the next
    // lit draw.
    const Configuration* conf = Configuration::getInstance();
    const int maxDirLight = conf->getMaxSupportDirLightInShader();
    const int maxPointLight = conf->getMaxSupportPointLightInShader();
    const int maxSpotLight = conf->getMaxSupportSpotLightInShader();

    resetTo(s_lightValues.dirLightUniformColorValues, maxDirLight);
    resetTo(s_lightValues.dirLightUniformDirValues, maxDirLight);

    resetTo(s_lightValues.pointLightUniformColorValues, maxPointLight);
    resetTo(s_lightValues.pointLightUniformPositionValues, maxPointLight);
    resetTo(s_lightValues.pointLightUniformRangeInverseValues, maxPointLight);

    resetTo(s_lightValues.spotLightUniformColorValues, maxSpotLight);
    resetTo(s_lightValues.spotLightUniformPositionValues, maxSpotLight);
    resetTo(s_lightValues.spotLightUniformDirValues, maxSpotLight);
    resetTo(s_lightValues.spotLightUniformInnerAngleCosValues, maxSpotLight);
    resetTo(s_lightValues.spotLightUniformOuterAngleCosValues, maxSpotLight);
    resetTo(s_lightValues.spotLightUniformRangeInverseValues, maxSpotLight);
}

void MeshCommand::setLightSource(LightSource source)
{
    s_meshLightSource = source;
}

void MeshCommand::setLightUniforms()
{
    // With no source or an empty list the method sends nothing, and "u_color" keeps the plain
    // display colour. A list whose lights are all masked out is different: it still goes through
    // the sending below.
    if (!s_meshLightSource)
        return;
    // Emptied before the source fills it, so lights of the draw before are not carried over;
    // clearing keeps the storage.
    s_meshLights.clear();
    s_meshLightSource(&s_meshLights);
    if (!s_meshLights.empty())
        setLightUniforms(s_meshLights);
}

void MeshCommand::setLightUniforms(const std::vector<MeshLight>& lights)
{
    if (!_glProgramState || !_glProgramState->getGLProgram())
        return;
    GLProgram* glProgram = _glProgramState->getGLProgram();

    // One shared bit is enough: flag 4 with mask 6 is taken, flag 1 with mask 6 is not.
    auto inUse = [this](const MeshLight& light) { return light.enabled && (light.flag & _lightMask) != 0; };

    // The choice rests on the attributes set in the program state, not on what the shader
    // declares.
    if (_glProgramState->getVertexAttribsFlags() & (1u << GLProgram::VERTEX_ATTRIB_NORMAL)) {
        // Must run before the sizes are read, because the array lengths after the reset are the
        // configured limits.
        resetLightUniformValues();
        LightUniformValues& v = s_lightValues;
        const size_t maxDirLight = v.dirLightUniformColorValues.size();
        const size_t maxPointLight = v.pointLightUniformColorValues.size();
        const size_t maxSpotLight = v.spotLightUniformColorValues.size();

        size_t dirIndex = 0;
        size_t pointIndex = 0;
        size_t spotIndex = 0;
        Vec3 ambientColor(0.0f, 0.0f, 0.0f);
        for (const MeshLight& light : lights) {
            if (!inUse(light))
                continue;
            switch (light.type) {
            case MeshLight::Type::DIRECTIONAL:
                // Each kind fills its slots in list order and drops what exceeds its limit. With a
                // limit of 1 and two directional lights in use, the first takes slot 0 and the
                // second is ignored, while point and spot lights still have their own room.
                if (dirIndex < maxDirLight) {
                    v.dirLightUniformColorValues[dirIndex] = lightColor(light);
                    v.dirLightUniformDirValues[dirIndex] = normalized(light.direction);
                    ++dirIndex;
                }
                break;
            case MeshLight::Type::POINT:
                if (pointIndex < maxPointLight) {
                    v.pointLightUniformColorValues[pointIndex] = lightColor(light);
                    v.pointLightUniformPositionValues[pointIndex] = light.position;
                    v.pointLightUniformRangeInverseValues[pointIndex] = 1.0f / light.range;
                    ++pointIndex;
                }
                break;
            case MeshLight::Type::SPOT:
                if (spotIndex < maxSpotLight) {
                    v.spotLightUniformColorValues[spotIndex] = lightColor(light);
                    v.spotLightUniformPositionValues[spotIndex] = light.position;
                    v.spotLightUniformDirValues[spotIndex] = normalized(light.direction);
                    // The cone limits arrive as cosines and are passed on unchanged.
                    v.spotLightUniformInnerAngleCosValues[spotIndex] = light.cosInnerAngle;
                    v.spotLightUniformOuterAngleCosValues[spotIndex] = light.cosOuterAngle;
                    v.spotLightUniformRangeInverseValues[spotIndex] = 1.0f / light.range;
                    ++spotIndex;
                }
                break;
            case MeshLight::Type::AMBIENT:
                // Ambient lights have no limit, as they are added into one colour: two white ones
                // at intensities 0.5 and 0.25 give 0.75 in each channel.
                ambientColor += lightColor(light);
                break;
            }
        }

        // The count sent is the limit, not the number of lights found, so unused slots overwrite
        // what an earlier mesh left in the program. With a limit of 4 and one light, four vectors
        // go out and the last three hold default values. A limit of 0 skips the upload.
        if (maxDirLight > 0) {
            const auto count = static_cast<unsigned int>(maxDirLight);
            glProgram->setUniformLocationWith3fv(glProgram->getUniformLocation("u_DirLightSourceColor"),
                                                 floats(v.dirLightUniformColorValues), count);
            glProgram->setUniformLocationWith3fv(glProgram->getUniformLocation("u_DirLightSourceDirection"),
                                                 floats(v.dirLightUniformDirValues), count);
        }
        if (maxPointLight > 0) {
            const auto count = static_cast<unsigned int>(maxPointLight);
            glProgram->setUniformLocationWith3fv(glProgram->getUniformLocation("u_PointLightSourceColor"),
                                                 floats(v.pointLightUniformColorValues), count);
            glProgram->setUniformLocationWith3fv(glProgram->getUniformLocation("u_PointLightSourcePosition"),
                                                 floats(v.pointLightUniformPositionValues), count);
            glProgram->setUniformLocationWith1fv(glProgram->getUniformLocation("u_PointLightSourceRangeInverse"),
                                                 v.pointLightUniformRangeInverseValues.data(), count);
        }
        // A new spot light property needs its own array, a reset to the same limit, a write at
        // spotIndex and an upload here with this count.
        if (maxSpotLight > 0) {
            const auto count = static_cast<unsigned int>(maxSpotLight);
            glProgram->setUniformLocationWith3fv(glProgram->getUniformLocation("u_SpotLightSourceColor"),
                                                 floats(v.spotLightUniformColorValues), count);
            glProgram->setUniformLocationWith3fv(glProgram->getUniformLocation("u_SpotLightSourcePosition"),
                                                 floats(v.spotLightUniformPositionValues), count);
            glProgram->setUniformLocationWith3fv(glProgram->getUniformLocation("u_SpotLightSourceDirection"),
                                                 floats(v.spotLightUniformDirValues), count);
            glProgram->setUniformLocationWith1fv(glProgram->getUniformLocation("u_SpotLightSourceInnerAngleCos"),
                                                 v.spotLightUniformInnerAngleCosValues.data(), count);
            glProgram->setUniformLocationWith1fv(glProgram->getUniformLocation("u_SpotLightSourceOuterAngleCos"),
                                                 v.spotLightUniformOuterAngleCosValues.data(), count);
            glProgram->setUniformLocationWith1fv(glProgram->getUniformLocation("u_SpotLightSourceRangeInverse"),
                                                 v.spotLightUniformRangeInverseValues.data(), count);
        }
        // Sent even when the sum is zero, so that the ambient colour of a mesh drawn before does
        // not remain in the program.
        glProgram->setUniformLocationWith3f(glProgram->getUniformLocation("u_AmbientLightSourceColor"),
                                            ambientColor.x, ambientColor.y, ambientColor.z);
    } else {
        // No normals: only ambient light can tint the mesh.
        Vec3 ambient(0.0f, 0.0f, 0.0f);
        bool hasAmbient = false;
        for (const MeshLight& light : lights) {
            if (!inUse(light) || light.type != MeshLight::Type::AMBIENT)
                continue;
            hasAmbient = true;
            const Color3B& color = light.color;
            const float intensity = light.intensity;
            // Channels are summed on the 0 to 255 scale and divided once at the end: red 255 at
            // intensity 0.5 plus red 51 at intensity 1 is 178.5, which becomes 0.7.
            ambient.x += color.r * intensity;
            ambient.y += color.g * intensity;
            ambient.z += color.b * intensity;
        }
        if (hasAmbient) {
            ambient.x /= 255.0f;
            ambient.y /= 255.0f;
            ambient.z /= 255.0f;
        }
        // Replaces the "u_color" the program state has just sent. A display red of 0.5 under an
        // ambient red of 0.7 gives 0.35; alpha is passed through unlit. If the list holds lights
        // but no ambient one for this mesh, the sum stays zero and the colour is black.
        glProgram->setUniformLocationWith4f(glProgram->getUniformLocation("u_color"), _displayColor.x * ambient.x,
                                            _displayColor.y * ambient.y, _displayColor.z * ambient.z,
                                            _displayColor.w);
    }
}

} // namespace kite
