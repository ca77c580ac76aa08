#pragma once
// A scene transition that curls the out scene away like a book page and
// uncovers the in scene, or, backwards, lays the in scene down over the out
// scene. Both scenes are drawn only through two NodeGrid proxies, made by
// the constructor and living as long as the transition; they are not
// children: the transition draws them and gives them onEnter and onExit
// itself. The curl's grid is 16 x 12 for a landscape window, else 12 x 16.

#include "kite/2d/transitions/TransitionScene.h"
#include "kite/math/Geometry.h"

namespace kite {

class NodeGrid;

class TransitionPageTurn : public TransitionScene
{
public:
    // Null for a null scene, the running scene, or when the proxies could
    // not be made.
    static TransitionPageTurn* create(float t, Scene* scene, bool backwards);

    // Sets backwards before the base initialisation, which reads it through
    // sceneOrder.
    bool initWithDuration(float t, Scene* scene, bool backwards);

    // PageTurn3D over the duration, played backwards when backwards is set.
    ActionInterval* actionWithSize(const Size& gridSize);

    void onEnter() override;
    void onExit() override;
    // The two proxies, the one of the scene on top last.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    // The curl's grid for a window size in points.
    static Size gridSizeForWindow(const Size& winSize);

protected:
    TransitionPageTurn();
    ~TransitionPageTurn() override;

    // In scene on top when turning backwards.
    void sceneOrder() override;

    NodeGrid* _inSceneProxy;
    NodeGrid* _outSceneProxy;
    bool _back;
};

} // namespace kite
