/*
 * Turns a texture atlas into a deferred draw: init records program, blend function, atlas and
 * model-view, and execute replays them on the GL.
 */
#include "kite/renderer/BatchCommand.h"

#include "kite/renderer/GLProgram.h"
#include "kite/renderer/Texture2D.h"
#include "kite/renderer/TextureAtlas.h"
#include "kite/renderer/ktGLStateCache.h"

namespace kite {

BatchCommand::BatchCommand()
    : _textureID(0)
    , _shader(nullptr)
    , _blendType(BlendFunc::DISABLE)
    , _textureAtlas(nullptr)
{
    _type = Type::Batch;
}

BatchCommand::~BatchCommand() = default;

void BatchCommand::init(float globalOrder, GLProgram* shader, BlendFunc blendType, TextureAtlas* textureAtlas,
                        const Mat4& modelViewTransform, uint32_t flags)
{
    RenderCommand::init(globalOrder, modelViewTransform, flags);
    Texture2D* texture = textureAtlas ? textureAtlas->getTexture() : nullptr;
    // The GL name is read now, so a texture given to the atlas after init is not the one execute
    // binds.
    _textureID = texture ? texture->getName() : 0;
    _blendType = blendType;
    _shader = shader;
    _textureAtlas = textureAtlas;
    _mv = modelViewTransform;
}

void BatchCommand::execute()
{
    if (!_shader || !_textureAtlas)
        return;
    // The program must be in use before the uniforms, since glUniform writes to the current one.
    _shader->use();
    _shader->setUniformsForBuiltins(_mv);
    GL::bindTexture2D(_textureID);
    GL::blendFunc(_blendType.src, _blendType.dst);
    _textureAtlas->drawQuads();
}

} // namespace kite
