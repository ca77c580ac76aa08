/*
 * Gives commands the keys the renderer sorts by, and a shared way to store and bind a material.
 * init takes a 3D command's depth from one view kept for all commands, so setVisitingView must
 * come before it. The material helpers are static and work on fields the caller passes in.
 */
#include "kite/renderer/RenderCommand.h"

#include "kite/renderer/GLProgramState.h"
#include "kite/renderer/ktGLStateCache.h"

namespace kite {

namespace {
Mat4 renderCommandVisitingView;
// Tells whether the matrix above counts; clearing drops only this flag and leaves the old matrix
// behind.
bool renderCommandHasVisitingView = false;
} // namespace

void RenderCommand::setVisitingView(const Mat4& view)
{
    renderCommandVisitingView = view;
    renderCommandHasVisitingView = true;
}

void RenderCommand::clearVisitingView()
{
    renderCommandHasVisitingView = false;
}

float RenderCommand::depthInView(const Mat4& view, const Mat4& modelViewTransform)
{
    const float* v = view.m;
    const float* t = modelViewTransform.m;
    // Row three of the view times the origin, negated because the eye looks down -z: under an
    // identity view, an origin at z = -5 gives depth 5.
    return -(v[2] * t[12] + v[6] * t[13] + v[10] * t[14] + v[14]);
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
        if (renderCommandHasVisitingView)
            _depth = depthInView(renderCommandVisitingView, modelViewTransform);
        _is3D = true;
    } else {
        _is3D = false;
        _depth = 0.0f;
    }
}

bool RenderCommand::storeMaterial(GLuint& textureID, GLProgramState*& glProgramState, BlendFunc& blendType,
                                  GLuint newTextureID, GLProgramState* newProgramState, const BlendFunc& newBlendType)
{
    // The program state is compared by pointer, so changes inside the same state go unreported.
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
