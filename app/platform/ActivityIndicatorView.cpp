#include "app/platform/ActivityIndicatorView.h"

#include <cmath>
#include <limits>

#include "kite/2d/draw/DrawNode.h"
#include "kite/director/Director.h"
#include "app/platform/ScreenUnits.h"

namespace kite {

namespace {

// The phone's large white indicator, in screen points: twelve spokes with
// round ends from the inner to the outer radius, 37 points across.
constexpr int kSpokes = 12;
constexpr float kSpokeInner = 10.5f;
constexpr float kSpokeOuter = 16.5f;
constexpr float kSpokeHalfWidth = 2.0f;
// Steps a second: one turn a second.
constexpr double kStepsPerSecond = 12;
// The spoke just passed is nearly as bright as the head; the one before the
// head the faintest.
constexpr float kFaintest = 0.3f;

// After every other drawing over the scene, the alert's too.
constexpr int kIndicatorDrawOrder = std::numeric_limits<int>::max();

} // namespace

ActivityIndicatorView* ActivityIndicatorView::create()
{
    auto* view = new (std::nothrow) ActivityIndicatorView();
    if (view && view->init()) {
        view->autorelease();
        return view;
    }
    delete view;
    return nullptr;
}

ActivityIndicatorView::~ActivityIndicatorView()
{
    dismiss();
}

bool ActivityIndicatorView::init()
{
    if (!Node::init())
        return false;
    _spokes = DrawNode::create();
    if (!_spokes)
        return false;
    // Spoke 0 at the top is the head; going round against the clock, each
    // one is fainter (the colours premultiplied, as the node draws them).
    const float unit = screenUnits().point;
    for (int i = 0; i < kSpokes; ++i) {
        const float angle = float(M_PI / 2 - 2 * M_PI * i / kSpokes);
        const Vec2 direction(std::cos(angle), std::sin(angle));
        const int behind = (kSpokes - i) % kSpokes;
        const float alpha = 1.0f - (1.0f - kFaintest) * float(behind) / float(kSpokes - 1);
        _spokes->drawSegment(direction * (kSpokeInner * unit), direction * (kSpokeOuter * unit),
                             kSpokeHalfWidth * unit, Color4F(alpha, alpha, alpha, alpha));
    }
    // Centred on the window.
    Director* director = Director::getInstance();
    const Size visible = director->getVisibleSize();
    const Vec2 origin = director->getVisibleOrigin();
    _spokes->setPosition(Vec2(origin.x + visible.width / 2, origin.y + visible.height / 2));
    addChild(_spokes);
    return true;
}

void ActivityIndicatorView::advance(float seconds)
{
    if (std::isfinite(seconds) && seconds > 0)
        _elapsed += seconds;
    // A hair over, so that a step reached in whole frames is not missed by
    // the sum's rounding.
    const int step = int(std::fmod(std::floor(_elapsed * kStepsPerSecond + 1e-6), double(kSpokes)));
    _spokes->setRotation(float(step * 360 / kSpokes));
}

void ActivityIndicatorView::show()
{
    if (isShown())
        return;
    _elapsed = 0;
    _spokes->setRotation(0);
    // After the scene has queued its commands, before the frame is drawn,
    // whether or not the event dispatcher is on; the first frame shows the
    // spokes as they start.
    bool first = true;
    _drawHandle = Director::getInstance()->addAfterVisitCallback(kIndicatorDrawOrder, [this, first]() mutable {
        Director* director = Director::getInstance();
        advance(first ? 0.0f : director->getDeltaTime());
        first = false;
        visit(director->getRenderer(), Mat4::IDENTITY, 0);
    });
}

void ActivityIndicatorView::dismiss()
{
    if (!isShown())
        return;
    _drawHandle.reset();
}

} // namespace kite
