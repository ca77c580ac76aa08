#pragma once
// What the node tree reaches of the frame loop that runs it, besides the
// renderer's part: its action manager and event dispatcher, the running scene
// and the hand-over to the next one, the window size and the projection. The
// frame loop (the Director) implements it and installs itself when it starts.

#include "kite/math/Geometry.h"
#include "kite/renderer/RendererContext.h"

namespace kite {

class ActionManager;
class EventDispatcher;
class Scene;

class NodeContext : public RendererContext
{
public:
    // Sent (with the context as user data) after each change of projection.
    static const char* EVENT_PROJECTION_CHANGED;

    enum class Projection : int
    {
        _2D = 0,
        _3D = 1,
        CUSTOM = 2,
        DEFAULT = _3D,
    };

    // The installed context; the first call before there is one makes the
    // frame loop (see BaseContext::current).
    static NodeContext* current();
    // Installs it as the renderer's and the foundation's context too.
    static void install(NodeContext* context);

    virtual ActionManager* getActionManager() const = 0;
    virtual EventDispatcher* getEventDispatcher() const = 0;

    virtual Scene* getRunningScene() const = 0;
    // Makes `scene` the running scene at the next safe point of the frame.
    virtual void replaceScene(Scene* scene) = 0;
    // Whether the scene being left is cleaned up when the next one runs.
    virtual bool isSendCleanupToScene() const = 0;

    // The design size in points, and in pixels.
    virtual const Size& getWinSize() const = 0;
    virtual Size getWinSizeInPixels() const = 0;

    virtual Projection getProjection() const = 0;
    virtual void setProjection(Projection projection) = 0;
    // The eye distance of the 3D projection.
    virtual float getZEye() const = 0;

protected:
    NodeContext() = default;
    ~NodeContext() = default;
};

} // namespace kite
