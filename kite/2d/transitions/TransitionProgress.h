#pragma once
// The scene transitions that take a picture of one scene when they start and
// wipe it away (or in) with a ProgressTimer driven by a ProgressFromTo:
// radially counter-clockwise or clockwise, as a horizontal or vertical bar,
// or from or to the centre. The picture is drawn once into a RenderTexture of
// the window's size; later changes of that scene do not reach it. The
// progress node is the transition's child (Z order 2, tag kSceneRadial) and
// is drawn over both scenes.
//
// A transition without a progress node (TransitionProgress itself, or a
// window too small for a picture) shows the in scene and still finishes after
// its duration.

#include "kite/2d/transitions/TransitionScene.h"

namespace kite {

class Node;
class ProgressTimer;
class RenderTexture;

class TransitionProgress : public TransitionScene
{
public:
    // The tag of the progress node among the transition's children.
    static constexpr int kSceneRadial = 0xC001;

    // Null for a null scene or the running scene.
    static TransitionProgress* create(float t, Scene* scene);

    void onEnter() override;
    void onExit() override;

protected:
    template <class T>
    friend T* ktCreateTransition(float, Scene*);
    TransitionProgress();
    ~TransitionProgress() override;

    // The in scene is drawn first, under the out scene.
    void sceneOrder() override;

    // The node that shows the picture; null here.
    virtual ProgressTimer* progressTimerNodeWithRenderTexture(RenderTexture* texture);
    // Wipes the out scene's picture from 100 to 0 percent.
    virtual void setupTransition();

    float _to;
    float _from;
    // The scene drawn into the picture; not retained.
    Scene* _sceneToBeModified;
};

// Counter-clockwise radial wipe of the out scene.
class TransitionProgressRadialCCW : public TransitionProgress
{
public:
    static TransitionProgressRadialCCW* create(float t, Scene* scene);

protected:
    template <class T>
    friend T* ktCreateTransition(float, Scene*);
    TransitionProgressRadialCCW() = default;

    ProgressTimer* progressTimerNodeWithRenderTexture(RenderTexture* texture) override;
};

// Clockwise radial wipe of the out scene.
class TransitionProgressRadialCW : public TransitionProgress
{
public:
    static TransitionProgressRadialCW* create(float t, Scene* scene);

protected:
    template <class T>
    friend T* ktCreateTransition(float, Scene*);
    TransitionProgressRadialCW() = default;

    ProgressTimer* progressTimerNodeWithRenderTexture(RenderTexture* texture) override;
};

// The out scene's picture shrinks horizontally towards its right edge.
class TransitionProgressHorizontal : public TransitionProgress
{
public:
    static TransitionProgressHorizontal* create(float t, Scene* scene);

protected:
    template <class T>
    friend T* ktCreateTransition(float, Scene*);
    TransitionProgressHorizontal() = default;

    ProgressTimer* progressTimerNodeWithRenderTexture(RenderTexture* texture) override;
};

// The out scene's picture shrinks vertically towards its bottom edge.
class TransitionProgressVertical : public TransitionProgress
{
public:
    static TransitionProgressVertical* create(float t, Scene* scene);

protected:
    template <class T>
    friend T* ktCreateTransition(float, Scene*);
    TransitionProgressVertical() = default;

    ProgressTimer* progressTimerNodeWithRenderTexture(RenderTexture* texture) override;
};

// The in scene's picture grows from the centre over the out scene.
class TransitionProgressInOut : public TransitionProgress
{
public:
    static TransitionProgressInOut* create(float t, Scene* scene);

protected:
    template <class T>
    friend T* ktCreateTransition(float, Scene*);
    TransitionProgressInOut() = default;

    ProgressTimer* progressTimerNodeWithRenderTexture(RenderTexture* texture) override;
    void sceneOrder() override;
    // Wipes the in scene's picture from 0 to 100 percent.
    void setupTransition() override;
};

// The out scene's picture shrinks towards the centre.
class TransitionProgressOutIn : public TransitionProgress
{
public:
    static TransitionProgressOutIn* create(float t, Scene* scene);

protected:
    template <class T>
    friend T* ktCreateTransition(float, Scene*);
    TransitionProgressOutIn() = default;

    ProgressTimer* progressTimerNodeWithRenderTexture(RenderTexture* texture) override;
};

} // namespace kite
