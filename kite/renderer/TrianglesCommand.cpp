#include "renderer/TrianglesCommand.h"

#include "renderer/GLProgramState.h"
#include "renderer/QuadCommand.h"
#include "renderer/ktGLStateCache.h"

namespace kite {

TrianglesCommand::TrianglesCommand()
    : _materialID(0)
    , _textureID(0)
    , _glProgramState(nullptr)
    , _blendType(BlendFunc::DISABLE)
{
    _type = Type::Triangles;
}

TrianglesCommand::~TrianglesCommand() = default;

void TrianglesCommand::init(float globalOrder, GLuint textureID, GLProgramState* glProgramState, BlendFunc blendType,
                            const Triangles& triangles, const Mat4& mv, uint32_t flags)
{
    RenderCommand::init(globalOrder, mv, flags);
    _triangles = triangles;
    if (_triangles.indexCount % 3 != 0)
        _triangles.indexCount -= _triangles.indexCount % 3;
    _mv = mv;

    if (_textureID != textureID || _blendType.src != blendType.src || _blendType.dst != blendType.dst
        || _glProgramState != glProgramState) {
        _textureID = textureID;
        _blendType = blendType;
        _glProgramState = glProgramState;
        generateMaterialID();
    }
}

void TrianglesCommand::generateMaterialID()
{
    _materialID = ktBatchMaterialID(_glProgramState, _textureID, _blendType);
}

void TrianglesCommand::useMaterial() const
{
    GL::bindTexture2D(_textureID);
    GL::blendFunc(_blendType.src, _blendType.dst);
    if (_glProgramState)
        _glProgramState->apply(_mv);
}

} // namespace kite
