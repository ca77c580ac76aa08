#include "renderer/PrimitiveCommand.h"

#include "base/Director.h"
#include "renderer/GLProgramState.h"
#include "renderer/Primitive.h"
#include "renderer/Renderer.h"
#include "renderer/ktGLStateCache.h"

namespace kite {

PrimitiveCommand::PrimitiveCommand()
    : _textureID(0)
    , _glProgramState(nullptr)
    , _blendType(BlendFunc::DISABLE)
    , _primitive(nullptr)
{
    _type = Type::Primitive;
}

PrimitiveCommand::~PrimitiveCommand() = default;

void PrimitiveCommand::init(float globalOrder, GLuint textureID, GLProgramState* glProgramState, BlendFunc blendType,
                            Primitive* primitive, const Mat4& mv, uint32_t flags)
{
    RenderCommand::init(globalOrder, mv, flags);
    _primitive = primitive;
    _mv = mv;
    if (_textureID != textureID || _blendType.src != blendType.src || _blendType.dst != blendType.dst
        || _glProgramState != glProgramState) {
        _textureID = textureID;
        _blendType = blendType;
        _glProgramState = glProgramState;
    }
}

void PrimitiveCommand::execute() const
{
    if (!_primitive || !_glProgramState)
        return;
    GL::bindTexture2D(_textureID);
    GL::blendFunc(_blendType.src, _blendType.dst);
    _glProgramState->apply(_mv);
    _primitive->draw();

    Renderer* renderer = Director::getInstance()->getRenderer();
    renderer->addDrawCalls(1);
    renderer->addDrawnVertexCount(_primitive->getCount());
}

} // namespace kite
