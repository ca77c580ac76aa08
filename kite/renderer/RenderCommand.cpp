#include "kite/renderer/RenderCommand.h"

#include "kite/2d/Camera.h"
#include "kite/2d/Node.h"
#include "kite/renderer/GLProgramState.h"
#include "kite/renderer/ktGLStateCache.h"

namespace kite {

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
    if (flags & Node::VISIT_RENDER_AS_3D) {
        if (Camera::_visitingCamera)
            _depth = Camera::_visitingCamera->getDepthInView(modelViewTransform);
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
