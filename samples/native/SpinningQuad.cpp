/*
 * Draws one tinted square and turns it with the frame clock. init builds the texture and the four
 * vertices once; from then on update changes just the node's rotation, and draw queues the same
 * quad under the transform it receives. Updates are scheduled from onEnter to onExit.
 */
#include "samples/native/SpinningQuad.h"

#include <new>

#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramState.h"
#include "kite/renderer/Renderer.h"
#include "kite/renderer/Texture2D.h"

using namespace kite;

namespace sample {

SpinningQuad* SpinningQuad::create(float side, const Color4B& color, float degreesPerSecond)
{
    return createAutoreleased(new (std::nothrow) SpinningQuad(),
                              [&](SpinningQuad* quad) { return quad->init(side, color, degreesPerSecond); });
}

bool SpinningQuad::init(float side, const Color4B& color, float degreesPerSecond)
{
    if (!Node::init())
        return false;
    const uint8_t white[4] = {255, 255, 255, 255};
    _texture = new (std::nothrow) Texture2D();
    if (!_texture || !_texture->initWithData(white, sizeof(white), Texture2D::PixelFormat::RGBA8888, 1, 1, Size(1, 1)))
        return false;

    setContentSize(Size(side, side));
    setAnchorPoint(Vec2(0.5f, 0.5f));
    _quad.bl = {Vec3(0, 0, 0), color, Tex2F(0, 1)};
    _quad.br = {Vec3(side, 0, 0), color, Tex2F(1, 1)};
    // Texture v runs from 1 at the bottom to 0 at the top, against the node's upward y.
    _quad.tl = {Vec3(0, side, 0), color, Tex2F(0, 0)};
    _quad.tr = {Vec3(side, side, 0), color, Tex2F(1, 0)};
    _degreesPerSecond = degreesPerSecond;
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
    return true;
}

SpinningQuad::~SpinningQuad()
{
    // Null when init gave up before or at the texture's allocation.
    if (_texture)
        _texture->release();
}

void SpinningQuad::onEnter()
{
    Node::onEnter();
    scheduleUpdate();
}

void SpinningQuad::onExit()
{
    unscheduleUpdate();
    Node::onExit();
}

void SpinningQuad::update(float delta)
{
    // At 90 degrees per second a 1/60 s step adds 1.5 degrees.
    setRotation(getRotation() + _degreesPerSecond * delta);
}

void SpinningQuad::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    _command.init(getGlobalZOrder(), _texture->getName(), getGLProgramState(), BlendFunc::ALPHA_NON_PREMULTIPLIED,
                  &_quad, 1, transform, flags);
    // Both the command and the quad it points to are members, so they outlive this call.
    renderer->addCommand(&_command);
}

} // namespace sample
