#pragma once
// The activity indicator as the engine draws it where the platform has no
// indicator view of its own: the phone's large white indicator, twelve
// white spokes round a centre, 37 screen points across, centred on the
// window and drawn over the running scene and any alert, whatever scene
// runs. The brightest spoke steps one place clockwise twelve times a
// second by the frames' time; the spokes behind it fade. It takes no
// touches. Main thread only.

#include "kite/2d/Node.h"
#include "kite/director/Director.h"

namespace kite {

class DrawNode;

class ActivityIndicatorView : public Node
{
public:
    // Autoreleased.
    static ActivityIndicatorView* create();

    ~ActivityIndicatorView() override;

    // From the next frame on it is drawn, in every frame (a scene
    // transition's too), its spokes starting from the top.
    // Nothing when shown already.
    void show();
    // Drawn no more.
    void dismiss();
    bool isShown() const { return _drawHandle != nullptr; }

private:
    ActivityIndicatorView() = default;
    bool init() override;
    // The frame's time passes; the spokes turn to the step it has reached.
    void advance(float seconds);

    DrawNode* _spokes = nullptr;
    double _elapsed = 0;
    Director::AfterVisitHandle _drawHandle;
};

} // namespace kite
