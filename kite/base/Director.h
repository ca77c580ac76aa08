#pragma once
// The process-wide owner of the frame's managers: the Scheduler, the action
// manager, the event dispatcher, the texture cache, the Renderer, and the
// three matrix stacks.

#include "base/MatrixStacks.h"
#include "base/Ref.h"
#include "math/Geometry.h"
#include "math/Vec2.h"

namespace kite {

class Scheduler;
class ActionManager;
class EventDispatcher;
class Scene;
class Renderer;
class TextureCache;

class Director : public Ref
{
public:
    // Creates the Director on first use; it lives until the process ends.
    static Director* getInstance();

    Scheduler* getScheduler() const { return _scheduler; }
    ActionManager* getActionManager() const { return _actionManager; }
    EventDispatcher* getEventDispatcher() const { return _eventDispatcher; }
    TextureCache* getTextureCache() const { return _textureCache; }
    Renderer* getRenderer() const { return _renderer; }

    // Names of the Director's custom events; each carries the Director.
    static const char* EVENT_PROJECTION_CHANGED;
    static const char* EVENT_AFTER_DRAW;
    static const char* EVENT_AFTER_VISIT;
    static const char* EVENT_AFTER_UPDATE;

    // The window size in points. Without a GL view it is the cameras'
    // window stand-in (0 x 0 until set).
    const Size& getWinSize() const;
    // No scene runs yet.
    Scene* getRunningScene() const { return nullptr; }

    // Frames drawn and the seconds between frames; the frame loop advances
    // the count.
    unsigned int getTotalFrames() const { return _totalFrames; }
    double getAnimationInterval() const { return _animationInterval; }

    // View to GL coordinates. Without a GL view (and its design size) there is
    // nothing to map against, so points pass unchanged.
    Vec2 convertToGL(const Vec2& point) const { return point; }

    // Matrix stacks: a type other than the three known ones is ignored,
    // except by getMatrix, which then answers the model-view top.
    void initMatrixStack();
    void resetMatrixStack();
    void pushMatrix(MATRIX_STACK_TYPE type);
    void popMatrix(MATRIX_STACK_TYPE type);
    void loadIdentityMatrix(MATRIX_STACK_TYPE type);
    void loadMatrix(MATRIX_STACK_TYPE type, const Mat4& mat);
    void multiplyMatrix(MATRIX_STACK_TYPE type, const Mat4& mat);
    const Mat4& getMatrix(MATRIX_STACK_TYPE type) const;

protected:
    Director();
    ~Director() override;
    Director(const Director&) = delete;
    Director& operator=(const Director&) = delete;

    // Creates the Scheduler, the action manager (its update registered at
    // the system priority, not paused), the event dispatcher, the texture
    // cache and the Renderer.
    virtual bool init();

    Scheduler* _scheduler;
    ActionManager* _actionManager;
    EventDispatcher* _eventDispatcher;
    TextureCache* _textureCache;
    Renderer* _renderer;
    MatrixStacks _matrixStacks;
    double _animationInterval;
    unsigned int _totalFrames;
};

} // namespace kite
