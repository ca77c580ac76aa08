#pragma once
// The scene transitions that draw a scene through a NodeGrid proxy and break
// it up with a tiled grid effect: the out scene's tiles switched off in a
// random order over the in scene, the out scene split into three columns or
// rows that slide apart before the in scene's come together, and the out
// scene's tiles shrunk away in a sweep. Every sequence ends by finishing the
// transition and switching the proxy's grid off, so the scenes draw without
// a grid afterwards.
//
// The proxy is made by the constructor and lives as long as the transition;
// it is not a child: the transition draws it and gives it onEnter and onExit
// itself. The turn-off and fade grids have 12 rows and (window width /
// window height) * 12 columns, truncated.

#include "kite/2d/transitions/TransitionScene.h"
#include "kite/math/Geometry.h"

namespace kite {

class NodeGrid;

// What the turn-off and fade transitions share: the out scene, drawn
// through the proxy over the in scene, runs the tiled grid action of the
// kind (actionWithSize, eased by easeActionWithAction) over the window's
// tile grid, then the transition finishes and the grid switches off.
class TransitionOutSceneTiles : public TransitionScene, public TransitionEaseScene
{
public:
    void onEnter() override;
    void onExit() override;
    // The in scene, then the out scene through the proxy.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    // The action itself.
    ActionInterval* easeActionWithAction(ActionInterval* action) override;

    // False also when the proxy could not be made.
    bool initWithDuration(float t, Scene* scene);

protected:
    TransitionOutSceneTiles();
    ~TransitionOutSceneTiles() override;

    // The kind's grid action over the duration, for a tile grid size.
    virtual ActionInterval* actionWithSize(const Size& size) = 0;
    // The in scene underneath.
    void sceneOrder() override;

    NodeGrid* _outSceneProxy;
};

// The out scene's tiles switch off one by one (seed 0: the same order every
// time) and uncover the in scene underneath.
class TransitionTurnOffTiles : public TransitionOutSceneTiles
{
public:
    static TransitionTurnOffTiles* create(float t, Scene* scene);

protected:
    template <class T>
    friend T* ktCreateTransition(float, Scene*);
    TransitionTurnOffTiles() = default;

    // TurnOffTiles over the duration.
    ActionInterval* actionWithSize(const Size& size) override;
};

// The out scene's three columns slide apart; at the midpoint the proxy draws
// the in scene instead, whose columns slide together. The whole split is
// eased in and out at rate 3. Neither scene is drawn except through the
// proxy.
class TransitionSplitCols : public TransitionScene, public TransitionEaseScene
{
public:
    static TransitionSplitCols* create(float t, Scene* scene);

    void onEnter() override;
    void onExit() override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    // SplitCols over half the duration, three columns.
    virtual ActionInterval* action();
    // EaseInOut at rate 3.
    ActionInterval* easeActionWithAction(ActionInterval* action) override;
    // The proxy draws the in scene from now on.
    void switchTargetToInscene();

    bool initWithDuration(float t, Scene* scene);

protected:
    template <class T>
    friend T* ktCreateTransition(float, Scene*);
    TransitionSplitCols();
    ~TransitionSplitCols() override;

    NodeGrid* _gridProxy;
};

// The same with three rows.
class TransitionSplitRows : public TransitionSplitCols
{
public:
    static TransitionSplitRows* create(float t, Scene* scene);

    // SplitRows over half the duration, three rows.
    ActionInterval* action() override;

protected:
    template <class T>
    friend T* ktCreateTransition(float, Scene*);
    TransitionSplitRows() = default;
};

// The out scene's tiles shrink away in a sweep towards the top right,
// uncovering the in scene.
class TransitionFadeTR : public TransitionOutSceneTiles
{
public:
    static TransitionFadeTR* create(float t, Scene* scene);

    // FadeOutTRTiles over the duration.
    ActionInterval* actionWithSize(const Size& size) override;

protected:
    template <class T>
    friend T* ktCreateTransition(float, Scene*);
    TransitionFadeTR() = default;
};

// Towards the bottom left.
class TransitionFadeBL : public TransitionFadeTR
{
public:
    static TransitionFadeBL* create(float t, Scene* scene);
    ActionInterval* actionWithSize(const Size& size) override;

protected:
    template <class T>
    friend T* ktCreateTransition(float, Scene*);
    TransitionFadeBL() = default;
};

// Upwards.
class TransitionFadeUp : public TransitionFadeTR
{
public:
    static TransitionFadeUp* create(float t, Scene* scene);
    ActionInterval* actionWithSize(const Size& size) override;

protected:
    template <class T>
    friend T* ktCreateTransition(float, Scene*);
    TransitionFadeUp() = default;
};

// Downwards.
class TransitionFadeDown : public TransitionFadeTR
{
public:
    static TransitionFadeDown* create(float t, Scene* scene);
    ActionInterval* actionWithSize(const Size& size) override;

protected:
    template <class T>
    friend T* ktCreateTransition(float, Scene*);
    TransitionFadeDown() = default;
};

// The tile grid of the turn-off and fade transitions for a window size:
// (int)((w / h) * 12) columns (at least 1, at most what a tiled grid holds)
// by 12 rows.
Size transitionTileGridSize(const Size& winSize);

} // namespace kite
