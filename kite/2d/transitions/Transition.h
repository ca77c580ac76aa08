#pragma once
// The scene transitions that animate the two scenes with ordinary node
// actions: a spinning zoom, a jumping zoom, four move-ins, four slide-ins, a
// shrink-and-grow, a fade through a colour, a cross-fade of two still
// pictures, and the flips that turn the scenes like a card with an orbiting
// camera. Each one's onEnter places the scenes and runs the actions; one
// chain ends by calling finish(). All are made with create(duration, scene)
// and are null for a null scene.

#include "kite/2d/transitions/TransitionScene.h"
#include "kite/base/Types.h"

namespace kite {

class Scene;

// Builds, initialises and autoreleases a transition of class T; null when
// the initialisation fails.
// The out scene spins twice while shrinking to nothing in the first half; the
// in scene grows back while spinning the other way in the second.
class TransitionRotoZoom : public TransitionScene
{
public:
    static TransitionRotoZoom* create(float t, Scene* scene);
    void onEnter() override;

protected:
    template <class T>
    friend T* ktCreateTransition(float, Scene*);
    TransitionRotoZoom() = default;
};

// The out scene shrinks to half and jumps off to the left; the in scene, at
// half size, jumps in from the right and grows back.
class TransitionJumpZoom : public TransitionScene
{
public:
    static TransitionJumpZoom* create(float t, Scene* scene);
    void onEnter() override;

protected:
    template <class T>
    friend T* ktCreateTransition(float, Scene*);
    TransitionJumpZoom() = default;
};

// The in scene moves in over the still out scene from just off the left edge.
class TransitionMoveInL : public TransitionScene, public TransitionEaseScene
{
public:
    static TransitionMoveInL* create(float t, Scene* scene);
    void onEnter() override;

    // The movement: to (0, 0) over the duration.
    virtual ActionInterval* action();
    // EaseOut at rate 2.
    ActionInterval* easeActionWithAction(ActionInterval* action) override;

protected:
    template <class T>
    friend T* ktCreateTransition(float, Scene*);
    TransitionMoveInL() = default;

    // Puts the in scene at its start position.
    virtual void initScenes();
};

// From just off the right edge.
class TransitionMoveInR : public TransitionMoveInL
{
public:
    static TransitionMoveInR* create(float t, Scene* scene);

protected:
    template <class T>
    friend T* ktCreateTransition(float, Scene*);
    TransitionMoveInR() = default;
    void initScenes() override;
};

// From just off the top edge.
class TransitionMoveInT : public TransitionMoveInL
{
public:
    static TransitionMoveInT* create(float t, Scene* scene);

protected:
    template <class T>
    friend T* ktCreateTransition(float, Scene*);
    TransitionMoveInT() = default;
    void initScenes() override;
};

// From just off the bottom edge.
class TransitionMoveInB : public TransitionMoveInL
{
public:
    static TransitionMoveInB* create(float t, Scene* scene);

protected:
    template <class T>
    friend T* ktCreateTransition(float, Scene*);
    TransitionMoveInB() = default;
    void initScenes() override;
};

// The in scene pushes the out scene off to the right, coming in from the left.
// The two overlap by half a point so that no seam shows between them.
class TransitionSlideInL : public TransitionScene, public TransitionEaseScene
{
public:
    static TransitionSlideInL* create(float t, Scene* scene);
    void onEnter() override;

    // EaseOut at rate 2.
    ActionInterval* easeActionWithAction(ActionInterval* action) override;
    // The movement both scenes make, a new action at each call.
    virtual ActionInterval* action();

protected:
    template <class T>
    friend T* ktCreateTransition(float, Scene*);
    TransitionSlideInL() = default;

    // The out scene is drawn over the in scene.
    void sceneOrder() override;
    virtual void initScenes();
};

// Coming in from the right, drawn over the out scene.
class TransitionSlideInR : public TransitionSlideInL
{
public:
    static TransitionSlideInR* create(float t, Scene* scene);
    ActionInterval* action() override;

protected:
    template <class T>
    friend T* ktCreateTransition(float, Scene*);
    TransitionSlideInR() = default;
    void sceneOrder() override;
    void initScenes() override;
};

// Coming in from the top, drawn under the out scene.
class TransitionSlideInT : public TransitionSlideInL
{
public:
    static TransitionSlideInT* create(float t, Scene* scene);
    ActionInterval* action() override;

protected:
    template <class T>
    friend T* ktCreateTransition(float, Scene*);
    TransitionSlideInT() = default;
    void sceneOrder() override;
    void initScenes() override;
};

// Coming in from the bottom, drawn over the out scene.
class TransitionSlideInB : public TransitionSlideInL
{
public:
    static TransitionSlideInB* create(float t, Scene* scene);
    ActionInterval* action() override;

protected:
    template <class T>
    friend T* ktCreateTransition(float, Scene*);
    TransitionSlideInB() = default;
    void sceneOrder() override;
    void initScenes() override;
};

// The out scene shrinks about the point at a third of the width while the in
// scene grows about the point at two thirds.
class TransitionShrinkGrow : public TransitionScene, public TransitionEaseScene
{
public:
    static TransitionShrinkGrow* create(float t, Scene* scene);
    void onEnter() override;
    // EaseOut at rate 2.
    ActionInterval* easeActionWithAction(ActionInterval* action) override;

protected:
    template <class T>
    friend T* ktCreateTransition(float, Scene*);
    TransitionShrinkGrow() = default;
};

// The screen fades to a colour over the out scene, the scenes change while
// it is covered, and the colour fades away from the in scene.
class TransitionFade : public TransitionScene
{
public:
    // Through black.
    static TransitionFade* create(float duration, Scene* scene);
    // Through the colour; only its red, green and blue are kept.
    static TransitionFade* create(float duration, Scene* scene, const Color3B& color);

    void onEnter() override;
    void onExit() override;

    bool initWithDuration(float t, Scene* scene, const Color3B& color);

protected:
    template <class T>
    friend T* ktCreateTransition(float, Scene*);
    TransitionFade();

    Color4B _color;
};

// Blends a still picture of the out scene into one of the in scene, taken
// when the transition starts. Without pictures (no render texture could be
// made) the out scene stays shown for the duration and the change is a cut.
class TransitionCrossFade : public TransitionScene
{
public:
    static TransitionCrossFade* create(float t, Scene* scene);

    void onEnter() override;
    void onExit() override;
    // Only the pictures are drawn while they exist.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    template <class T>
    friend T* ktCreateTransition(float, Scene*);
    TransitionCrossFade();

    bool _hasPictures;
};

// ---- flips ---------------------------------------------------------------------------
// The out scene turns away until edge-on in the first half of the duration
// and is hidden; the in scene turns from edge-on to face the viewer in the
// second. The orientation chooses the direction of the turn; the zoom flips
// also shrink the out scene to half size and grow the in scene back.

// About the vertical axis. Made without an orientation: RIGHT_OVER.
class TransitionFlipX : public TransitionSceneOriented
{
public:
    static TransitionFlipX* create(float t, Scene* scene, Orientation orientation);
    static TransitionFlipX* create(float t, Scene* scene);
    void onEnter() override;

protected:
    template <class T>
    friend T* ktCreateTransition(float, Scene*);
    TransitionFlipX() = default;
};

// About the horizontal axis. Made without an orientation: UP_OVER.
class TransitionFlipY : public TransitionSceneOriented
{
public:
    static TransitionFlipY* create(float t, Scene* scene, Orientation orientation);
    static TransitionFlipY* create(float t, Scene* scene);
    void onEnter() override;

protected:
    template <class T>
    friend T* ktCreateTransition(float, Scene*);
    TransitionFlipY() = default;
};

// About a diagonal. Made without an orientation: RIGHT_OVER.
class TransitionFlipAngular : public TransitionSceneOriented
{
public:
    static TransitionFlipAngular* create(float t, Scene* scene, Orientation orientation);
    static TransitionFlipAngular* create(float t, Scene* scene);
    void onEnter() override;

protected:
    template <class T>
    friend T* ktCreateTransition(float, Scene*);
    TransitionFlipAngular() = default;
};

class TransitionZoomFlipX : public TransitionSceneOriented
{
public:
    static TransitionZoomFlipX* create(float t, Scene* scene, Orientation orientation);
    static TransitionZoomFlipX* create(float t, Scene* scene);
    void onEnter() override;

protected:
    template <class T>
    friend T* ktCreateTransition(float, Scene*);
    TransitionZoomFlipX() = default;
};

class TransitionZoomFlipY : public TransitionSceneOriented
{
public:
    static TransitionZoomFlipY* create(float t, Scene* scene, Orientation orientation);
    static TransitionZoomFlipY* create(float t, Scene* scene);
    void onEnter() override;

protected:
    template <class T>
    friend T* ktCreateTransition(float, Scene*);
    TransitionZoomFlipY() = default;
};

class TransitionZoomFlipAngular : public TransitionSceneOriented
{
public:
    static TransitionZoomFlipAngular* create(float t, Scene* scene, Orientation orientation);
    static TransitionZoomFlipAngular* create(float t, Scene* scene);
    void onEnter() override;

protected:
    template <class T>
    friend T* ktCreateTransition(float, Scene*);
    TransitionZoomFlipAngular() = default;
};

} // namespace kite
