#include "renderer/RenderCommand.h"

#include "2d/Camera.h"
#include "2d/Node.h"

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

} // namespace kite
