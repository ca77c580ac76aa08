#pragma once
// Draws a whole texture atlas with one program, blend function and
// model-view; never merged with other commands.

#include <GLES2/gl2.h>

#include "kite/base/Types.h"
#include "kite/renderer/RenderCommand.h"

namespace kite {

class GLProgram;
class TextureAtlas;

class BatchCommand : public RenderCommand
{
public:
    BatchCommand();
    ~BatchCommand() override;

    void init(float globalOrder, GLProgram* shader, BlendFunc blendType, TextureAtlas* textureAtlas,
              const Mat4& modelViewTransform, uint32_t flags);
    void execute();

protected:
    GLuint _textureID;
    GLProgram* _shader;
    BlendFunc _blendType;
    TextureAtlas* _textureAtlas;
    Mat4 _mv;
};

} // namespace kite
