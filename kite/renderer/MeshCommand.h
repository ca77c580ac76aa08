#pragma once
// Draws one indexed 3D mesh from GL buffers its owner keeps. Carries its own
// cull-face, depth-test and depth-write settings, applied around its draw and
// undone after; feeds the shader the display colour, an optional skinning
// matrix palette and the lights the scene loop hands over. Consecutive meshes with one
// material id are drawn as a batch that binds texture, blend and vertex layout
// once (preBatchDraw, then batchDraw per mesh, then postBatchDraw).

#include <GLES2/gl2.h>
#include <sys/types.h>

#include <vector>

#include "kite/base/Types.h"
#include "kite/math/Mat4.h"
#include "kite/math/Vec4.h"
#include "kite/renderer/MeshLight.h"
#include "kite/renderer/RenderCommand.h"

namespace kite {

class GLProgram;
class GLProgramState;
struct Uniform;

class MeshCommand : public RenderCommand
{
public:
    // Fills `lights` with the lights meshes are lit by now (the running
    // scene's). The scene loop installs it; with none, meshes are unlit.
    using LightSource = void (*)(std::vector<MeshLight>* lights);
    static void setLightSource(LightSource source);

    MeshCommand();
    ~MeshCommand() override;

    // Always 3D; the depth is taken only with the render-as-3D flag.
    void init(float globalZOrder, GLuint textureID, GLProgramState* glProgramState, BlendFunc blendType,
              GLuint vertexBuffer, GLuint indexBuffer, GLenum primitive, GLenum indexFormat, ssize_t indexCount,
              const Mat4& mv, uint32_t flags);

    void setCullFaceEnabled(bool enable);
    void setCullFace(GLenum cullFace);
    void setDepthTestEnabled(bool enable);
    // Forces the depth-write setting, so that setTransparent keeps it.
    void setDepthWriteEnabled(bool enable);
    void setDisplayColor(const Vec4& color);
    void setMatrixPalette(const Vec4* matrixPalette);
    void setMatrixPaletteSize(int size);
    void setLightMask(unsigned int lightmask);
    // Transparent meshes skip batching and write depth only when forced.
    void setTransparent(bool value);

    // The key batching compares: XXH32 of texture, program state address,
    // buffers and blend function (stable only within one run).
    void genMaterialID(GLuint texID, void* glProgramState, GLuint vertexBuffer, GLuint indexBuffer,
                       const BlendFunc& blend);
    uint32_t getMaterialID() const { return _materialID; }

    void preBatchDraw();
    void batchDraw();
    void postBatchDraw();
    // Draws alone with the whole set-up and restore.
    void execute();

    void releaseVAO();

protected:
    void buildVAO();
    void applyRenderState();
    void restoreRenderState();
    // The lights of the installed source; nothing is sent when there are none.
    void setLightUniforms();
    // Sends the lights of `lights` that this mesh takes: with a normal
    // attribute as per-kind arrays plus the ambient sum, without one folded
    // into "u_color". The program must be current.
    void setLightUniforms(const std::vector<MeshLight>& lights);
    void resetLightUniformValues();
    void MatrixPalleteCallBack(GLProgram* glProgram, Uniform* uniform);

    GLuint _textureID;
    GLProgramState* _glProgramState;
    BlendFunc _blendType;

    Vec4 _displayColor;
    const Vec4* _matrixPalette;
    int _matrixPaletteSize;

    uint32_t _materialID;

    GLuint _vao;
    GLuint _vertexBuffer;
    GLuint _indexBuffer;
    GLenum _primitive;
    GLenum _indexFormat;
    ssize_t _indexCount;

    bool _cullFaceEnabled;
    GLenum _cullFace;
    bool _depthTestEnabled;
    bool _depthWriteEnabled;
    bool _forceDepthWrite;

    // GL state found by applyRenderState, put back by restoreRenderState.
    bool _renderStateCullFaceEnabled;
    bool _renderStateDepthTest;
    GLboolean _renderStateDepthWrite;
    GLenum _renderStateCullFace;

    Mat4 _mv;

    unsigned int _lightMask;
};

} // namespace kite
