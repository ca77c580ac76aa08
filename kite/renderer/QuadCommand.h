#pragma once
// Draws quads (sprites, labels): the renderer copies them into its quad batch,
// transformed by the model-view on the CPU, and merges neighbours with the
// same nonzero material id into one draw call.

#include <GLES2/gl2.h>
#include <sys/types.h>

#include "kite/base/Types.h"
#include "kite/base/VertexTypes.h"
#include "kite/renderer/RenderCommand.h"

namespace kite {

class GLProgramState;

class QuadCommand : public RenderCommand
{
public:
    QuadCommand();
    ~QuadCommand() override;

    // The quads are the caller's and must stay alive until the frame is
    // rendered. The material id is recomputed only when the texture, blend
    // function or program state changed.
    void init(float globalOrder, GLuint textureID, GLProgramState* glProgramState, const BlendFunc& blendType,
              V3F_C4B_T2F_Quad* quads, ssize_t quadCount, const Mat4& mv, uint32_t flags);
    // As init, for a model-view that stays where it is and as it is until the
    // frame is rendered (a node's own, which only its next visit changes):
    // the command reads it there instead of keeping a copy.
    void initWithModelViewAt(float globalOrder, GLuint textureID, GLProgramState* glProgramState,
                             const BlendFunc& blendType, V3F_C4B_T2F_Quad* quads, ssize_t quadCount, const Mat4& mv,
                             uint32_t flags);

    // Binds the texture, sets the blend function and applies the program state.
    void useMaterial() const;

    // For programs that transform by the modelview themselves (the label
    // programs): the renderer hands them vertices already in view space, so
    // the program is applied with the identity. A colour uniform the program
    // reads (colorLocation >= 0) becomes part of the material: quads of
    // different colours never share a draw.
    void setModelViewProgram(GLint colorLocation, const Vec4& color);

    // The colour uniform's value set by setModelViewProgram, or null when
    // the command has none.
    const Vec4* getProgramColor() const { return _modelViewProgram && _colorLocation >= 0 ? &_color : nullptr; }

    uint32_t getMaterialID() const { return _materialID; }
    GLuint getTextureID() const { return _textureID; }
    V3F_C4B_T2F_Quad* getQuads() const { return _quads; }
    ssize_t getQuadCount() const { return _quadsCount; }
    GLProgramState* getGLProgramState() const { return _glProgramState; }
    BlendFunc getBlendType() const { return _blendType; }
    const Mat4& getModelView() const { return _mvAt ? *_mvAt : _mv; }

protected:
    void generateMaterialID();
    void initQuads(float globalOrder, GLuint textureID, GLProgramState* glProgramState, const BlendFunc& blendType,
                   V3F_C4B_T2F_Quad* quads, ssize_t quadCount, const Mat4& mv, uint32_t flags);

    uint32_t _materialID;
    GLuint _textureID;
    GLProgramState* _glProgramState;
    BlendFunc _blendType;
    V3F_C4B_T2F_Quad* _quads;
    ssize_t _quadsCount;
    // The model-view read where it is (initWithModelViewAt), else null and
    // the copy in _mv.
    const Mat4* _mvAt;
    Mat4 _mv;
    bool _modelViewProgram;
    GLint _colorLocation;
    Vec4 _color;
};

// Material id of a program state, texture and blend: 0 (never merged) when
// the state carries uniforms of its own, else XXH32 (seed 0) of the program
// name, texture, blend source and destination.
uint32_t ktBatchMaterialID(const GLProgramState* glProgramState, GLuint textureID, const BlendFunc& blend);

} // namespace kite
