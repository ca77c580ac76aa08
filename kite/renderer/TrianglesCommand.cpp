/*
 * Loads a reusable triangle command: init passes order, transform and flags to the base class,
 * copies the geometry record and stores the material. The material id is derived from program
 * state, texture and blend pair, and is computed again only when storeMaterial returns true.
 */
#include "kite/renderer/TrianglesCommand.h"

#include "kite/renderer/QuadCommand.h"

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
    // Drops the indices of an incomplete last triangle: 8 becomes 6, and 2 becomes 0. Only the
    // command's copy of the count changes, not the caller's record.
    if (_triangles.indexCount % 3 != 0)
        _triangles.indexCount -= _triangles.indexCount % 3;
    _mv = mv;

    if (storeMaterial(_textureID, _glProgramState, _blendType, textureID, glProgramState, blendType))
        generateMaterialID();
}

void TrianglesCommand::generateMaterialID()
{
    _materialID = ktBatchMaterialID(_glProgramState, _textureID, _blendType);
}

void TrianglesCommand::useMaterial() const
{
    applyMaterial(_textureID, _blendType, _glProgramState, _mv);
}

} // namespace kite
