/*
 * Keeps the GL objects for particle geometry and turns arrays of vertices and indices into mesh
 * commands. init chooses the texture and program and must succeed before anything can be queued;
 * reserve then gives a draw its buffers, and queue uploads into them and hands the command to the
 * renderer. The depth and culling flags are stored here as well as in the commands, so that
 * commands made at different times agree. Commands are owned outright, whereas buffers and the
 * program state are held by reference count.
 */
#include "kite/particle3d/renders/FxParticleMeshDraw.h"

#include "kite/base/Macros.h"
#include "kite/particle3d/core/FxResourceNames.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramCache.h"
#include "kite/renderer/GLProgramState.h"
#include "kite/renderer/MeshCommand.h"
#include "kite/renderer/Renderer.h"
#include "kite/renderer/RenderCommand.h"
#include "kite/renderer/RendererContext.h"
#include "kite/renderer/Texture2D.h"
#include "kite/renderer/TextureCache.h"
#include "kite/renderer/ktVertexIndexBuffer.h"

#include <cstddef>

namespace kite {

FxParticleMeshDraw::FxParticleMeshDraw()
    : _texture(nullptr)
    , _glProgramState(nullptr)
    , _depthTest(true)
    , _depthWrite(false)
    , _cullFaceEnabled(true)
{}

FxParticleMeshDraw::~FxParticleMeshDraw()
{
    // Each draw owns its command and holds one reference on each buffer. The texture is not
    // released, because init takes no reference on it.
    for (Draw& draw : _draws) {
        delete draw.command;
        KT_SAFE_RELEASE(draw.vertexBuffer);
        KT_SAFE_RELEASE(draw.indexBuffer);
    }
    KT_SAFE_RELEASE(_glProgramState);
}

void FxParticleMeshDraw::init(const std::string& textureFile, bool depthTest, bool depthWrite)
{
    _depthTest = depthTest;
    _depthWrite = depthWrite;
    const char* programName = GLProgram::SHADER_3D_PARTICLE_COLOR;
    // The colour program is the fallback: an empty or refused name, no current context and a
    // failed load all leave the texture null and the program name unchanged.
    if (!textureFile.empty() && fxResourceNameAllowed(textureFile, "texture")) {
        RendererContext* context = RendererContext::current();
        TextureCache* cache = context ? context->getTextureCache() : nullptr;
        _texture = cache ? cache->addImage(textureFile) : nullptr;
        if (_texture) {
            _textureFile = textureFile;
            programName = GLProgram::SHADER_3D_PARTICLE_TEXTURE;
        }
    }
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(programName);
    _glProgramState = program ? GLProgramState::create(program) : nullptr;
    if (_glProgramState) {
        // Balances the release in the destructor; without it the state would go when the
        // autorelease pool drains.
        _glProgramState->retain();
        const GLsizei stride = sizeof(VertexInfo);
        // Position, coordinates and colour take 3, 2 and 4 floats, at bytes 0, 12 and 20 of the
        // 36-byte vertex. A change to VertexInfo has to be matched here.
        _glProgramState->setVertexAttribPointer(GLProgram::ATTRIBUTE_NAME_POSITION, 3, GL_FLOAT, GL_FALSE, stride,
                                                reinterpret_cast<GLvoid*>(offsetof(VertexInfo, position)));
        _glProgramState->setVertexAttribPointer(GLProgram::ATTRIBUTE_NAME_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride,
                                                reinterpret_cast<GLvoid*>(offsetof(VertexInfo, uv)));
        _glProgramState->setVertexAttribPointer(GLProgram::ATTRIBUTE_NAME_COLOR, 4, GL_FLOAT, GL_FALSE, stride,
                                                reinterpret_cast<GLvoid*>(offsetof(VertexInfo, color)));
    }
    if (_draws.empty()) {
        _draws.emplace_back();
        _draws.back().command = makeCommand();
    }
}

// Starts a command from the stored flags, so one made by a later reserve behaves like those the
// setters have already reached.
MeshCommand* FxParticleMeshDraw::makeCommand() const
{
    auto* command = new MeshCommand();
    command->setTransparent(true);
    command->setDepthTestEnabled(_depthTest);
    command->setDepthWriteEnabled(_depthWrite);
    command->setCullFace(GL_BACK);
    command->setCullFaceEnabled(_cullFaceEnabled);
    return command;
}

void FxParticleMeshDraw::setDepthTest(bool enabled)
{
    _depthTest = enabled;
    for (Draw& draw : _draws)
        draw.command->setDepthTestEnabled(enabled);
}

void FxParticleMeshDraw::setDepthWrite(bool enabled)
{
    _depthWrite = enabled;
    for (Draw& draw : _draws)
        draw.command->setDepthWriteEnabled(enabled);
}

void FxParticleMeshDraw::setCullFaceEnabled(bool enabled)
{
    _cullFaceEnabled = enabled;
    for (Draw& draw : _draws)
        draw.command->setCullFaceEnabled(enabled);
}

bool FxParticleMeshDraw::reserve(size_t index, size_t vertexCapacity, size_t indexCapacity)
{
    // Vertex numbers run from 0, so 65,536 vertices end at 65,535, the largest 16-bit index.
    if (vertexCapacity == 0 || indexCapacity == 0 || vertexCapacity > MAX_VERTICES_PER_DRAW)
        return false;
    // Fills the gap up to the index: asking for draw 2 when only draw 0 exists makes draws 1 and
    // 2. The reference below is taken after this loop because growing the vector may move its
    // elements.
    while (_draws.size() <= index) {
        _draws.emplace_back();
        _draws.back().command = makeCommand();
    }
    Draw& draw = _draws[index];
    // A buffer that is large enough is kept, so a smaller request never shrinks it.
    if (!draw.vertexBuffer || static_cast<size_t>(draw.vertexBuffer->getVertexNumber()) < vertexCapacity) {
        VertexBuffer* buffer = VertexBuffer::create(sizeof(VertexInfo), static_cast<int>(vertexCapacity), GL_DYNAMIC_DRAW);
        if (!buffer)
            return false;
        // The new buffer is secured before the old one is let go; had its creation failed, the old
        // one would still be in place.
        buffer->retain();
        KT_SAFE_RELEASE(draw.vertexBuffer);
        draw.vertexBuffer = buffer;
    }
    if (!draw.indexBuffer || static_cast<size_t>(draw.indexBuffer->getIndexNumber()) < indexCapacity) {
        // At 2 bytes an index, this bound keeps the buffer's byte size within a signed 32-bit
        // integer.
        if (indexCapacity > static_cast<size_t>(INT32_MAX / 2))
            return false;
        IndexBuffer* buffer = IndexBuffer::create(IndexBuffer::IndexType::Index16, static_cast<int>(indexCapacity), GL_DYNAMIC_DRAW);
        if (!buffer)
            return false;
        buffer->retain();
        KT_SAFE_RELEASE(draw.indexBuffer);
        draw.indexBuffer = buffer;
    }
    return true;
}

bool FxParticleMeshDraw::queue(size_t index, Renderer* renderer, const Mat4& transform, const BlendFunc& blend,
                               const VertexInfo* vertices, size_t vertexCount, const uint16_t* indices,
                               size_t indexCount)
{
    if (index >= _draws.size() || !_glProgramState || vertexCount == 0 || indexCount == 0)
        return false;
    Draw& draw = _draws[index];
    // The counts are checked against the buffers because the uploads below write from their start
    // and must not run past their end.
    if (!draw.vertexBuffer || !draw.indexBuffer
        || vertexCount > static_cast<size_t>(draw.vertexBuffer->getVertexNumber())
        || indexCount > static_cast<size_t>(draw.indexBuffer->getIndexNumber()))
        return false;
    draw.vertexBuffer->updateVertices(vertices, static_cast<int>(vertexCount), 0);
    draw.indexBuffer->updateIndices(indices, static_cast<int>(indexCount), 0);
    // Draws just the indices uploaded now, so older data further back in the buffers is ignored.
    // Texture name 0 goes with the colour program, and GL_UNSIGNED_SHORT matches the Index16
    // buffers.
    draw.command->init(0.f, _texture ? _texture->getName() : 0, _glProgramState, blend,
                       draw.vertexBuffer->getVBO(), draw.indexBuffer->getVBO(), GL_TRIANGLES, GL_UNSIGNED_SHORT,
                       static_cast<ssize_t>(indexCount), transform, RenderCommand::FLAGS_RENDER_AS_3D);
    draw.command->setTransparent(true);
    // Without a renderer the upload and the command's set-up are still done and the call succeeds.
    if (renderer)
        renderer->addCommand(draw.command);
    return true;
}

MeshCommand* FxParticleMeshDraw::getMeshCommand(size_t index) const
{
    return index < _draws.size() ? _draws[index].command : nullptr;
}

VertexBuffer* FxParticleMeshDraw::getVertexBuffer(size_t index) const
{
    // Null both for an index past the end and for a draw that has not yet been given its buffer.
    return index < _draws.size() ? _draws[index].vertexBuffer : nullptr;
}

IndexBuffer* FxParticleMeshDraw::getIndexBuffer(size_t index) const
{
    return index < _draws.size() ? _draws[index].indexBuffer : nullptr;
}

} // namespace kite
