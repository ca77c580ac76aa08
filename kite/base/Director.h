#pragma once
// The process-wide owner of the frame's managers: the Scheduler, the action
// manager and the event dispatcher, and the three matrix stacks.

#include "base/MatrixStacks.h"
#include "base/Ref.h"
#include "math/Vec2.h"

namespace kite {

class Scheduler;
class ActionManager;
class EventDispatcher;
class Scene;

class Director : public Ref
{
public:
    // Creates the Director on first use; it lives until the process ends.
    static Director* getInstance();

    Scheduler* getScheduler() const { return _scheduler; }
    ActionManager* getActionManager() const { return _actionManager; }
    EventDispatcher* getEventDispatcher() const { return _eventDispatcher; }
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
    // the system priority, not paused) and the event dispatcher.
    virtual bool init();

    Scheduler* _scheduler;
    ActionManager* _actionManager;
    EventDispatcher* _eventDispatcher;
    MatrixStacks _matrixStacks;
    double _animationInterval;
    unsigned int _totalFrames;
};

} // namespace kite
