#include "kite/renderer/RenderCommand.h"

#include "kite/renderer/GLProgramState.h"
#include "kite/renderer/ktGLStateCache.h"

namespace kite {

namespace {
RenderCommand::VisitingDepth renderCommandVisitingDepth = nullptr;
} // namespace

void RenderCommand::setVisitingDepth(VisitingDepth visitingDepth)
{
    renderCommandVisitingDepth = visitingDepth;
}

RenderCommand::RenderCommand()
    : _type(Type::Unknown)
    , _globalOrder(0.0f)
    , _isTransparent(true)
    , _skipBatching(false)
    , _is3D(false)
    , _depth(0.0f)
{
}

RenderCommand::~RenderCommand() = default;

void RenderCommand::init(float globalZOrder, const Mat4& modelViewTransform, uint32_t flags)
{
    _globalOrder = globalZOrder;
    if (flags & FLAGS_RENDER_AS_3D) {
        float depth = 0.0f;
        if (renderCommandVisitingDepth && renderCommandVisitingDepth(modelViewTransform, &depth))
            _depth = depth;
        _is3D = true;
    } else {
        _is3D = false;
        _depth = 0.0f;
    }
}

bool RenderCommand::storeMaterial(GLuint& textureID, GLProgramState*& glProgramState, BlendFunc& blendType,
                                  GLuint newTextureID, GLProgramState* newProgramState, const BlendFunc& newBlendType)
{
    if (textureID == newTextureID && blendType.src == newBlendType.src && blendType.dst == newBlendType.dst
        && glProgramState == newProgramState)
        return false;
    textureID = newTextureID;
    blendType = newBlendType;
    glProgramState = newProgramState;
    return true;
}

void RenderCommand::applyMaterial(GLuint textureID, const BlendFunc& blendType, GLProgramState* glProgramState,
                                  const Mat4& modelView)
{
    GL::bindTexture2D(textureID);
    GL::blendFunc(blendType.src, blendType.dst);
    if (glProgramState)
        glProgramState->apply(modelView);
}

} // namespace kite
