/*
 * Carries a primitive, its material and its model-view from init to execute, which applies the
 * material, draws and then adds to the renderer's counters. The primitive is kept as a plain
 * pointer without a retain, so it has to stay alive until execute has run.
 */
#include "kite/renderer/PrimitiveCommand.h"

#include "kite/renderer/RendererContext.h"
#include "kite/renderer/GLProgramState.h"
#include "kite/renderer/Primitive.h"
#include "kite/renderer/Renderer.h"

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
    // A copy, so the caller may change its matrix once init returns.
    _mv = mv;
    storeMaterial(_textureID, _glProgramState, _blendType, textureID, glProgramState, blendType);
}

void PrimitiveCommand::execute() const
{
    if (!_primitive || !_glProgramState)
        return;
    applyMaterial(_textureID, _blendType, _glProgramState, _mv);
    _primitive->draw();

    Renderer* renderer = RendererContext::current()->getRenderer();
    renderer->addDrawCalls(1);
    renderer->addDrawnVertexCount(_primitive->getCount());
}

} // namespace kite
