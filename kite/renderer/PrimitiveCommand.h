#pragma once
// Draws one primitive (vertex data with optional indices) with a program
// state, texture and blend function; never merged with other commands.

#include <GLES2/gl2.h>

#include "kite/base/Types.h"
#include "kite/renderer/RenderCommand.h"

namespace kite {

class GLProgramState;
class Primitive;

class PrimitiveCommand : public RenderCommand
{
public:
    PrimitiveCommand();
    ~PrimitiveCommand() override;

    void init(float globalOrder, GLuint textureID, GLProgramState* glProgramState, BlendFunc blendType,
              Primitive* primitive, const Mat4& mv, uint32_t flags);
    void execute() const;

    GLuint getTextureID() const { return _textureID; }
    GLProgramState* getGLProgramState() const { return _glProgramState; }
    BlendFunc getBlendType() const { return _blendType; }
    const Mat4& getModelView() const { return _mv; }

protected:
    GLuint _textureID;
    GLProgramState* _glProgramState;
    BlendFunc _blendType;
    Primitive* _primitive;
    Mat4 _mv;
};

} // namespace kite
