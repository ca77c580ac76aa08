#include "kite/renderer/QuadCommand.h"

#include <xxhash.h>

#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramState.h"

namespace kite {

uint32_t ktBatchMaterialID(const GLProgramState* glProgramState, GLuint textureID, const BlendFunc& blend)
{
    // A state with its own uniforms cannot share a draw with another one.
    if (!glProgramState || !glProgramState->getGLProgram() || glProgramState->getUniformCount() > 0)
        return 0;
    const uint32_t key[4] = {
        static_cast<uint32_t>(glProgramState->getGLProgram()->getProgram()),
        static_cast<uint32_t>(textureID),
        static_cast<uint32_t>(blend.src),
        static_cast<uint32_t>(blend.dst),
    };
    return XXH32(key, sizeof(key), 0);
}

QuadCommand::QuadCommand()
    : _materialID(0)
    , _textureID(0)
    , _glProgramState(nullptr)
    , _blendType(BlendFunc::DISABLE)
    , _quads(nullptr)
    , _quadsCount(0)
{
    _type = Type::Quad;
}

QuadCommand::~QuadCommand() = default;

void QuadCommand::init(float globalOrder, GLuint textureID, GLProgramState* glProgramState, const BlendFunc& blendType,
                       V3F_C4B_T2F_Quad* quads, ssize_t quadCount, const Mat4& mv, uint32_t flags)
{
    RenderCommand::init(globalOrder, mv, flags);
    _quads = quads;
    _quadsCount = quadCount;
    _mv = mv;

    if (storeMaterial(_textureID, _glProgramState, _blendType, textureID, glProgramState, blendType))
        generateMaterialID();
}

void QuadCommand::generateMaterialID()
{
    _materialID = ktBatchMaterialID(_glProgramState, _textureID, _blendType);
}

void QuadCommand::useMaterial() const
{
    applyMaterial(_textureID, _blendType, _glProgramState, _mv);
}

} // namespace kite
