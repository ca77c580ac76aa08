#pragma once
// A scene that stands between two scenes while an animated change from one
// to the other plays. It holds the scene being left (the out scene, the
// Director's running scene when the transition is made) and the scene being
// entered (the in scene), draws both itself, hands them the enter and exit
// calls in the order a direct change would, keeps event dispatch off while
// it runs, and when its effect calls finish() puts the in scene in its place
// in the Director.
//
// Concrete transitions override onEnter (calling this one first) and run
// actions on the two scenes through runTransitionAction; exactly one chain
// ends by calling finish().

#include <cstdint>
#include <new>

#include "kite/2d/Scene.h"
#include "kite/base/Vector.h"

namespace kite {

class Action;
class ActionInterval;

class TransitionScene : public Scene
{
public:
    // The direction of the flip transitions' turn.
    enum class Orientation : int32_t
    {
        LEFT_OVER = 0,
        RIGHT_OVER = 1,
        UP_OVER = 0,
        DOWN_OVER = 1,
    };

    // Null for a null scene or for the scene that is running now.
    static TransitionScene* create(float t, Scene* scene);

    // Puts both scenes at rest (position 0, scale 1, no rotation or additional
    // transform), the in scene shown and the out scene hidden, and hands the
    // in scene to the Director in a later frame.
    void finish();
    // In scene shown, out scene hidden.
    void hideOutShowIn();

    Scene* getInScene() const { return _inScene; }
    Scene* getOutScene() const { return _outScene; }
    float getDuration() const { return _duration; }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void onEnter() override;
    void onExit() override;
    void cleanup() override;

    // A negative or NaN duration counts as 0. False for a null scene and for
    // the Director's running scene, which cannot be left for itself. Called
    // again, it lets the scenes of the last initialisation go.
    bool initWithDuration(float t, Scene* scene);

protected:
    TransitionScene();
    ~TransitionScene() override;

    // Draw order: true (here) draws the in scene over the out scene.
    virtual void sceneOrder();

    // Runs the action on one of the two scenes (or a helper node) and keeps
    // it, so that the transition's own actions can be stopped when it leaves
    // the Director early, and never call back into a transition that is gone.
    Action* runTransitionAction(Node* node, Action* action);

    // The one-shot callback that finish() schedules.
    void setNewScene(float dt);

    Scene* _inScene;
    Scene* _outScene;
    float _duration;
    bool _isInSceneOnTop;
    bool _isSendCleanupToScene;

private:
    // The Director marks the hand-over when it switches to the in scene.
    friend class Director;

    // Both scenes at rest; the in scene shown, the out scene as given.
    void resetScenes(bool outVisible);
    void stopTransitionActions();

    // The Director took the in scene from this transition (setNewScene ran).
    bool _handedOver;
    // finish() ran: the scenes are at rest.
    bool _finished;
    Vector<Action*> _transitionActions;
    // Their targets, held: a target may leave the scene graph (the fade's
    // picture) before the actions are stopped, and actions do not hold it.
    Vector<Node*> _transitionTargets;
};

// A transition whose effect turns one of two ways.
class TransitionSceneOriented : public TransitionScene
{
public:
    static TransitionSceneOriented* create(float t, Scene* scene, Orientation orientation);

    using TransitionScene::initWithDuration;
    bool initWithDuration(float t, Scene* scene, Orientation orientation);

protected:
    TransitionSceneOriented();
    ~TransitionSceneOriented() override;

    Orientation _orientation;
};

// The transitions that wrap their main action in an ease.
class TransitionEaseScene
{
public:
    virtual ~TransitionEaseScene() {}
    virtual ActionInterval* easeActionWithAction(ActionInterval* action) = 0;
};

// The creator every kind of transition shares: a new T initialised with its
// duration and in scene, autoreleased; null when it cannot be.
template <class T>
T* ktCreateTransition(float t, Scene* scene)
{
    return createAutoreleased(new (std::nothrow) T(),
                              [&](T* transition) { return transition->initWithDuration(t, scene); });
}

} // namespace kite
