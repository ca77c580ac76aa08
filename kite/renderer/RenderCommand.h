#pragma once
// The base of every render command: a small record a node fills while the
// scene is visited and hands to Renderer::addCommand. The renderer sorts the
// commands by global order into its queue groups and then batches or
// executes them. Commands belong to the nodes that issue them; the renderer
// never owns or frees one, so a command and what it points to must live until
// the render that consumes it has ended.

#include <GLES2/gl2.h>

#include <cstdint>

#include "kite/base/Types.h"
#include "kite/math/Mat4.h"

namespace kite {

class GLProgramState;

class RenderCommand
{
public:
    enum class Type : int32_t
    {
        Unknown = 0,
        Quad = 1,
        Custom = 2,
        Batch = 3,
        Group = 4,
        Mesh = 5,
        Primitive = 6,
        Triangles = 7,
        // Filed by the renderer's side-by-side visits only (QuadRunCommand).
        QuadRun = 8,
    };

    virtual ~RenderCommand();

    // The visit flag of init() that makes a command 3D (the nodes'
    // VISIT_RENDER_AS_3D).
    static constexpr uint32_t FLAGS_RENDER_AS_3D = 8;

    // The view (world to eye) of the camera being visited, in which a 3D
    // command takes its depth. The scene hands it over once per camera it
    // visits, since the renderer knows no cameras; cleared after the visit.
    static void setVisitingView(const Mat4& view);
    static void clearVisitingView();
    // How far in front of the eye of `view` the origin of `modelViewTransform` lies.
    static float depthInView(const Mat4& view, const Mat4& modelViewTransform);

    // Stores the global order. With the render-as-3D visit flag the command
    // is 3D and takes its depth from the visiting camera (kept when no camera
    // visits); without it, it is 2D with depth 0.
    void init(float globalZOrder, const Mat4& modelViewTransform, uint32_t flags);

    Type getType() const { return _type; }
    float getGlobalOrder() const { return _globalOrder; }
    bool isTransparent() const { return _isTransparent; }
    void setTransparent(bool isTransparent) { _isTransparent = isTransparent; }
    bool isSkipBatching() const { return _skipBatching; }
    void setSkipBatching(bool value) { _skipBatching = value; }
    bool is3D() const { return _is3D; }
    void set3D(bool value) { _is3D = value; }
    float getDepth() const { return _depth; }

protected:
    RenderCommand();

    // Stores texture, program state and blend function when any of them
    // differs from the stored ones; true when something changed.
    static bool storeMaterial(GLuint& textureID, GLProgramState*& glProgramState, BlendFunc& blendType,
                              GLuint newTextureID, GLProgramState* newProgramState, const BlendFunc& newBlendType);
    // Binds the texture, sets the blend function and applies the program
    // state (when there is one) with the model-view.
    static void applyMaterial(GLuint textureID, const BlendFunc& blendType, GLProgramState* glProgramState,
                              const Mat4& modelView);

    Type _type;
    float _globalOrder;
    bool _isTransparent;
    bool _skipBatching;
    bool _is3D;
    float _depth;
};

} // namespace kite
