// The widget base: touch phases and clicks injected at world points through
// the event dispatcher (following the finger out and back, ending outside,
// refusals by disabled or hidden ancestors and by clipping layouts, the
// top-most widget winning, phases passed up to widget ancestors), percent
// sizes and positions following a parent, the content size against the
// renderer's, flipping, the look hooks, layout parameters and cloning.

#include "kite/2d/Layer.h"
#include "kite/ui/UIHelper.h"
#include "kite/ui/layout/UILayout.h"
#include "kite/ui/UILayoutComponent.h"
#include "kite/ui/UIWidget.h"
#include "tests/ui/UITestKit.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace kite;
using namespace kite::ui;

namespace {

using WidgetLog = std::vector<std::string>;

// Sizes compared and printed as (width, height).
std::pair<float, float> widgetExtent(const Size& size)
{
    // A pair has exact comparison and googletest can print it, so a failed check shows both
    // numbers.
    return {size.width, size.height};
}

const char* widgetTouchName(Widget::TouchEventType type)
{
    switch (type) {
    case Widget::TouchEventType::BEGAN:
        return "began";
    case Widget::TouchEventType::MOVED:
        return "moved";
    case Widget::TouchEventType::ENDED:
        return "ended";
    case Widget::TouchEventType::CANCELLED:
        return "cancelled";
    }
    // Reached only by a value outside the four phases; it gives the function a result on every
    // path.
    return "?";
}

// A widget that records its look hooks and what its descendants tell it,
// and whose renderer has a fixed size.
class ProbeWidget : public Widget
{
public:
    // Builds a probe with a fixed content size. The name is set after init, so hooks that run
    // during init are dropped by record, which ignores nameless probes. The caller gets an
    // autoreleased widget and must add it to a parent or retain it to keep it.
    static ProbeWidget* make(const std::string& name, WidgetLog* log, const Size& size = Size(40, 40))
    {
        auto* widget = new ProbeWidget();
        widget->_log = log;
        widget->init();
        widget->setName(name);
        // This has to come before setContentSize: while the content size is ignored, a requested
        // size is only recorded and the renderer's 30 x 20 is used.
        widget->ignoreContentAdaptWithSize(false);
        widget->setContentSize(size);
        widget->autorelease();
        return widget;
    }

    void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) override
    {
        // Recorded before the base call, which passes the event on to the next widget ancestor, so
        // the log lists the nearest ancestor first.
        record(std::string("intercept ") + widgetTouchName(event) + " " + sender->getName());
        Widget::interceptTouchEvent(event, sender, touch);
    }

    Size getVirtualRendererSize() const override { return rendererSize; }

    // A clone gets its source's value plus one, so a test can tell that the special copy ran, and
    // on which model: a source with 4 gives a copy with 5.
    int specialCopies = 0;
    // Differs from the default content size of 40 x 40, so a check can tell which of the two a
    // widget uses.
    Size rendererSize {30, 20};

protected:
    void onPressStateChangedToNormal() override { record("normal"); }
    void onPressStateChangedToPressed() override { record("pressed"); }
    void onPressStateChangedToDisabled() override { record("disabled"); }
    // The new instance shares the log but has no name yet, so hooks set off while it is still
    // nameless leave no entries.
    Widget* createCloneInstance() override { return make("", _log); }
    void copySpecialProperties(Widget* model) override
    {
        auto* probe = dynamic_cast<ProbeWidget*>(model);
        if (probe)
            specialCopies = probe->specialCopies + 1;
    }

private:
    void record(const std::string& what)
    {
        // A probe without a log or a name records nothing; tests that look only at sizes make such
        // silent ones.
        if (_log && !getName().empty())
            _log->push_back(getName() + " " + what);
    }

    WidgetLog* _log = nullptr;
};

// Puts touch-enabled probes under the scene and collects hooks, touch events and clicks in one
// log, so tests can check how these interleave, not just that each one came.
class WidgetTest : public test::UITestFixture
{
protected:
    // A touch-enabled widget of 40 x 40 centred at (100, 100), under the scene,
    // reporting its touch events and clicks to the log.
    ProbeWidget* touchable(const std::string& name, Node* parent = nullptr, const Vec2& position = Vec2(100, 100))
    {
        ProbeWidget* widget = ProbeWidget::make(name, &log);
        widget->setPosition(position);
        widget->setTouchEnabled(true);
        // The widget is captured as a plain pointer and so is not kept alive by its own listener.
        widget->addTouchEventListener([this, widget](Ref* sender, Widget::TouchEventType type) {
            EXPECT_EQ(widget, sender);
            // The highlight is read while the listener runs, so " lit" shows the state the widget
            // had already taken on before the listener was told of the phase.
            log.push_back(widget->getName() + " " + widgetTouchName(type) + (widget->isHighlighted() ? " lit" : ""));
        });
        widget->addClickEventListener([this, widget](Ref*) { log.push_back(widget->getName() + " click"); });
        (parent ? parent : scene)->addChild(widget);
        return widget;
    }

    WidgetLog log;
};

struct WidgetTouchStep
{
    EventTouch::EventCode code;
    Vec2 at;
};

// One finger's path and the whole log it must leave; an empty expectation means that the widget
// never claimed the touch.
struct WidgetTouchCase
{
    const char* name;
    std::vector<WidgetTouchStep> steps;
    WidgetLog expected;
};

TEST_F(WidgetTest, TouchPhasesFollowTheFingerAndClickOnlyWhenReleasedInside)
{
    using Code = EventTouch::EventCode;
    // The widget covers 80 to 120 in both directions: in lies inside, out is 30 to the right of
    // its edge, and edge is exactly its lower right corner, which still counts as inside.
    const Vec2 in(110, 95), out(150, 100), edge(120, 80);
    // In each case the look changes before the listener hears the phase, and the click comes after
    // "ended". A release outside is reported as cancelled, without a click. Moving in later does
    // not help a touch that began outside.
    const WidgetTouchCase cases[] = {
        {"tap", {{Code::BEGAN, in}, {Code::ENDED, in}}, {"w pressed", "w began lit", "w normal", "w ended", "w click"}},
        {"out and back in",
         {{Code::BEGAN, in}, {Code::MOVED, out}, {Code::MOVED, edge}, {Code::ENDED, edge}},
         {"w pressed", "w began lit", "w normal", "w moved", "w pressed", "w moved lit", "w normal", "w ended",
          "w click"}},
        {"ends outside",
         {{Code::BEGAN, in}, {Code::MOVED, out}, {Code::ENDED, out}},
         {"w pressed", "w began lit", "w normal", "w moved", "w cancelled"}},
        {"cancelled", {{Code::BEGAN, in}, {Code::CANCELLED, in}}, {"w pressed", "w began lit", "w normal", "w cancelled"}},
        {"begins outside", {{Code::BEGAN, out}, {Code::MOVED, in}, {Code::ENDED, in}}, {}},
    };
    for (const WidgetTouchCase& c : cases) {
        SCOPED_TRACE(c.name);
        ProbeWidget* widget = touchable("w");
        // Drops whatever making the widget recorded, so the log holds the touch alone.
        log.clear();
        for (const WidgetTouchStep& step : c.steps)
            touches.send(step.code, step.at, 0);
        EXPECT_EQ(c.expected, log);
        EXPECT_FALSE(widget->isHighlighted());
        // Each case adds its own widget at the same place; one left behind would compete for the
        // next case's touches.
        widget->removeFromParent();
    }
}

TEST_F(WidgetTest, TouchPositionsAreTheLastWorldPointOfEachPhase)
{
    ProbeWidget* widget = touchable("w");
    touches.began(Vec2(90, 91));
    touches.moved(Vec2(95, 96));
    touches.ended(Vec2(101, 102));
    // All three are read after the touch is over, so a later phase must not overwrite the point of
    // an earlier one.
    const std::pair<Vec2, Vec2> phases[] = {{Vec2(90, 91), widget->getTouchBeganPosition()},
                                            {Vec2(95, 96), widget->getTouchMovePosition()},
                                            {Vec2(101, 102), widget->getTouchEndPosition()}};
    for (const auto& phase : phases) {
        EXPECT_NEAR(phase.first.x, phase.second.x, 1e-3);
        EXPECT_NEAR(phase.first.y, phase.second.y, 1e-3);
    }
}

TEST_F(WidgetTest, RefusesTouchesBlockedByAncestorsOrAClippingLayout)
{
    struct RefusalCase
    {
        const char* name;
        // Changes one thing in the finished tree; the arguments run from the outermost ancestor
        // down to the widget itself.
        std::function<void(Widget* grandparent, Node* plain, Layout* clipper, Widget* self)> setUp;
        Vec2 at;
        // Whether the tap leaves any trace in the log; which entries it leaves is not checked
        // here.
        bool claimed;
    };
    // The widget sits at world (100, 100) in a clipping layout of 60 x 60
    // centred at world (80, 80), in a plain node, in a grandparent widget
    // whose lower-left corner is the world origin.
    const RefusalCase cases[] = {
        {"all enabled and shown", [](Widget*, Node*, Layout*, Widget*) {}, Vec2(100, 100), true},
        {"disabled grandparent widget", [](Widget* g, Node*, Layout*, Widget*) { g->setEnabled(false); },
         Vec2(100, 100), false},
        {"hidden plain ancestor", [](Widget*, Node* p, Layout*, Widget*) { p->setVisible(false); }, Vec2(100, 100),
         false},
        {"disabled itself", [](Widget*, Node*, Layout*, Widget* w) { w->setEnabled(false); }, Vec2(100, 100), false},
        {"hidden itself", [](Widget*, Node*, Layout*, Widget* w) { w->setVisible(false); }, Vec2(100, 100), false},
        {"clipped away", [](Widget*, Node*, Layout* l, Widget*) { l->setClippingEnabled(true); }, Vec2(115, 115),
         false},
        {"inside the clip", [](Widget*, Node*, Layout* l, Widget*) { l->setClippingEnabled(true); }, Vec2(105, 105),
         true},
        {"outside but not clipping", [](Widget*, Node*, Layout*, Widget*) {}, Vec2(115, 115), true},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        Widget* grandparent = Widget::create();
        grandparent->setContentSize(Size(256, 256));
        // With its anchor in the middle, 256 x 256 at (128, 128) starts at the world origin, so
        // positions inside it equal world positions.
        grandparent->setPosition(Vec2(128, 128));
        scene->addChild(grandparent);
        Node* plain = Node::create();
        grandparent->addChild(plain);
        Layout* clipper = Layout::create();
        clipper->setContentSize(Size(60, 60));
        // Centred at (80, 80), the layout covers 50 to 110. The widget at (50, 50) inside it is
        // therefore at world (100, 100) and covers 80 to 120. The point (115, 115) is in the
        // widget but outside the layout, while (105, 105) is in both.
        clipper->setAnchorPoint(Vec2(0.5f, 0.5f));
        clipper->setPosition(Vec2(80, 80));
        plain->addChild(clipper);
        ProbeWidget* widget = touchable("w", clipper, Vec2(50, 50));
        c.setUp(grandparent, plain, clipper, widget);
        // Disabling or hiding may itself record a look, so the log is emptied after the set-up;
        // anything in it later comes from the tap.
        log.clear();
        touches.tap(c.at);
        EXPECT_EQ(c.claimed, !log.empty()) << testing::PrintToString(log);
        // Takes the whole tree out of the scene, so the next case starts without this widget.
        grandparent->removeFromParent();
    }
}

TEST_F(WidgetTest, TheTopMostWidgetTakesTheTouchAndSwallowsIt)
{
    ProbeWidget* lower = touchable("lower");
    // It covers x 90 to 130 and the lower one 80 to 120, so a tap at 105 hits both. Added later at
    // the same depth, it is the top-most.
    ProbeWidget* upper = touchable("upper", nullptr, Vec2(110, 100));
    touches.tap(Vec2(105, 100));
    EXPECT_EQ((WidgetLog {"upper pressed", "upper began lit", "upper normal", "upper ended", "upper click"}), log);

    // Not swallowing, both hear it, the upper first; a listener made anew
    // swallows again.
    upper->setSwallowTouches(false);
    log.clear();
    touches.tap(Vec2(105, 100));
    // Five entries from each widget: pressed, began, normal, ended and click.
    EXPECT_EQ(10u, log.size());
    EXPECT_EQ("upper pressed", log.front());
    EXPECT_EQ("lower click", log.back());
    upper->setTouchEnabled(false);
    upper->setTouchEnabled(true);
    EXPECT_TRUE(upper->isSwallowTouches());
    log.clear();
    touches.tap(Vec2(105, 100));
    EXPECT_EQ("upper click", log.back());
    // Only the upper widget's five entries are left, so the lower one heard nothing.
    EXPECT_EQ(5u, log.size());
    (void)lower;
}

// The second finger goes down, lifts and clicks while the first is still held. The first then
// leaves its widget, which covers 30 to 70, and ends at (0, 0), so it is cancelled and does not
// click.
TEST_F(WidgetTest, SeveralTouchIdsAreTrackedApart)
{
    ProbeWidget* left = touchable("left", nullptr, Vec2(50, 50));
    ProbeWidget* right = touchable("right", nullptr, Vec2(200, 200));
    touches.began(Vec2(50, 50), 0);
    touches.began(Vec2(200, 200), 1);
    touches.ended(Vec2(200, 200), 1);
    touches.moved(Vec2(0, 0), 0);
    touches.ended(Vec2(0, 0), 0);
    EXPECT_EQ((WidgetLog {"left pressed", "left began lit", "right pressed", "right began lit", "right normal",
                          "right ended", "right click", "left normal", "left moved", "left cancelled"}),
              log);
    (void)left;
    (void)right;
}

TEST_F(WidgetTest, PhasesClimbThroughEveryWidgetAncestorUnlessPropagationIsOff)
{
    // Both ancestors cover 256 x 256 from the world origin, so the child's (100, 100) is also its
    // world position. Neither is touch-enabled; they hear of the touch only through the child.
    ProbeWidget* grandparent = ProbeWidget::make("g", &log, Size(256, 256));
    grandparent->setPosition(Vec2(128, 128));
    scene->addChild(grandparent);
    ProbeWidget* parent = ProbeWidget::make("p", &log, Size(256, 256));
    parent->setPosition(Vec2(128, 128));
    grandparent->addChild(parent);
    ProbeWidget* child = touchable("c", parent);
    log.clear();

    touches.began(Vec2(100, 100));
    touches.moved(Vec2(101, 101));
    touches.ended(Vec2(101, 101));
    touches.began(Vec2(100, 100));
    // The second touch is cancelled, and the expected list holds only its began: a cancel is not
    // passed up to the ancestors.
    touches.cancelled(Vec2(100, 100));
    WidgetLog heard;
    for (const std::string& line : log) {
        // The child's own entries are checked by other tests; here only what the ancestors heard
        // counts.
        if (line.find("intercept") != std::string::npos)
            heard.push_back(line);
    }
    EXPECT_EQ((WidgetLog {"p intercept began c", "g intercept began c", "p intercept moved c", "g intercept moved c",
                          "p intercept ended c", "g intercept ended c", "p intercept began c", "g intercept began c"}),
              heard);

    child->setPropagateTouchEvents(false);
    log.clear();
    touches.tap(Vec2(100, 100));
    // The full log is compared, so any intercept entry from either ancestor would fail the check.
    EXPECT_EQ((WidgetLog {"c pressed", "c began lit", "c normal", "c ended", "c click"}), log);
}

TEST_F(WidgetTest, ACallbackMayLetGoOfTheWidgetWhileItsEventsAreDelivered)
{
    Widget* widget = touchable("w");
    // The callback clears itself while it runs, then reads what it captured
    // (a text too long to live inside the function object).
    const std::string suffix = " as the callback still running sees it";
    // This replaces the listener that touchable installed, which is why the expected entries carry
    // no widget name for began and ended.
    widget->addTouchEventListener([this, suffix](Ref* sender, Widget::TouchEventType type) {
        auto* self = static_cast<Widget*>(sender);
        if (type == Widget::TouchEventType::ENDED) {
            // The order matters: leaving the parent gives up the scene's reference, then the
            // listener clears itself, and only after both is the captured text read. The widget
            // and the running function must therefore outlive the call.
            self->removeFromParent();
            self->addTouchEventListener(nullptr);
        }
        log.push_back(widgetTouchName(type) + suffix);
    });
    // Told after the removal, the click still has to arrive, with a sender that has no parent any
    // more.
    widget->addClickEventListener([this](Ref* sender) {
        log.push_back(static_cast<Widget*>(sender)->getParent() ? "click in scene" : "click removed");
    });
    // The scene is now the widget's only owner.
    frame();
    // Any further reference would keep the widget alive by itself, and the removal inside the
    // callback would then test nothing.
    ASSERT_EQ(1u, widget->getReferenceCount());
    touches.tap(Vec2(100, 100));
    EXPECT_EQ((WidgetLog {"w pressed", "began" + suffix, "w normal", "ended" + suffix, "click removed"}), log);
}

// Seven calls give five looks. Repeating a highlight and setting the NORMAL style when already
// normal change nothing. While the widget is not bright, ending the highlight shows the disabled
// look again instead of the normal one, and making it bright brings back normal.
TEST_F(WidgetTest, LooksFollowTheBrightAndHighlightedStates)
{
    ProbeWidget* widget = ProbeWidget::make("w", &log);
    log.clear();
    widget->setHighlighted(true);
    widget->setHighlighted(true);
    widget->setBright(false);
    widget->setHighlighted(false);
    widget->setBright(true);
    widget->setBrightStyle(Widget::BrightStyle::NORMAL);
    widget->setBrightStyle(Widget::BrightStyle::HIGHLIGHTED);
    EXPECT_EQ((WidgetLog {"w pressed", "w disabled", "w disabled", "w normal", "w pressed"}), log);
}

TEST_F(WidgetTest, PercentSizesAndPositionsFollowTheParentWidget)
{
    Widget* parent = Widget::create();
    parent->ignoreContentAdaptWithSize(false);
    parent->setContentSize(Size(100, 100));
    scene->addChild(parent);
    // No name and no log: this probe is used for its sizes alone.
    ProbeWidget* child = ProbeWidget::make("", nullptr, Size(10, 10));
    child->setSizeType(Widget::SizeType::PERCENT);
    child->setPositionType(Widget::PositionType::PERCENT);
    child->setSizePercent(Vec2(0.5f, 0.25f));
    child->setPositionPercent(Vec2(0.5f, 1.0f));
    // Not running yet: the percents are only stored.
    EXPECT_EQ(widgetExtent(Size(10, 10)), widgetExtent(child->getContentSize()));
    EXPECT_EQ(widgetExtent(Size(10, 10)), widgetExtent(child->getCustomSize()));
    // The parent is already running, so adding the child makes it enter, and the stored percents
    // take effect: 0.5 and 0.25 of 100 x 100 give 50 x 25, and the position becomes (50, 100).
    parent->addChild(child);
    EXPECT_EQ(widgetExtent(Size(50, 25)), widgetExtent(child->getContentSize()));
    EXPECT_EQ(Vec2(50, 100), child->getPosition());

    // The child follows at once, without a frame: 0.5 of 200 is 100, and 0.25 of 80 is 20.
    parent->setContentSize(Size(200, 80));
    EXPECT_EQ(widgetExtent(Size(100, 20)), widgetExtent(child->getContentSize()));
    EXPECT_EQ(Vec2(100, 80), child->getPosition());
    EXPECT_EQ(Vec2(0.5f, 0.25f), child->getSizePercent());
    // A parent without width measures nothing: the width percent and both
    // position percents become 0 and stay so.
    parent->setContentSize(Size(0, 80));
    EXPECT_EQ(Vec2(0, 0.25f), child->getSizePercent());
    EXPECT_EQ(Vec2(0, 0), child->getPositionPercent());
    parent->setContentSize(Size(40, 40));
    // The lost width percent does not come back with the parent's width: 0 of 40 is 0, while the
    // surviving 0.25 of 40 gives a height of 10.
    EXPECT_EQ(widgetExtent(Size(0, 10)), widgetExtent(child->getContentSize()));

    // An absolute child keeps its size and records its percents; a parent of
    // zero width gives percent 0 in x.
    ProbeWidget* fixed = ProbeWidget::make("", nullptr, Size(10, 20));
    parent->addChild(fixed);
    // Worked out the other way, from size to percent: 10 / 40 and 20 / 40.
    EXPECT_EQ(Vec2(0.25f, 0.5f), fixed->getSizePercent());
    fixed->setPosition(Vec2(20, 10));
    EXPECT_EQ(Vec2(0.5f, 0.25f), fixed->getPositionPercent());
    parent->setContentSize(Size(0, 40));
    EXPECT_EQ(widgetExtent(Size(10, 20)), widgetExtent(fixed->getContentSize()));
    // The height percent is still measured, 20 / 40, although the width has nothing to be measured
    // against.
    EXPECT_EQ(Vec2(0, 0.5f), fixed->getSizePercent());
}

TEST_F(WidgetTest, EnteringRecomputesSizeFromPercentOrPercentFromSize)
{
    Widget* parent = Widget::create();
    parent->ignoreContentAdaptWithSize(false);
    parent->setContentSize(Size(200, 100));
    ProbeWidget* percent = ProbeWidget::make("", nullptr, Size(10, 10));
    percent->setSizeType(Widget::SizeType::PERCENT);
    // Stored only; the child has no running parent to apply it to yet.
    percent->setSizePercent(Vec2(0.5f, 0.5f));
    ProbeWidget* absolute = ProbeWidget::make("", nullptr, Size(50, 10));
    // These percents are meant to be lost: on entering, an absolute widget works them out anew
    // from its size, 50 / 200 and 10 / 100.
    absolute->setSizePercent(Vec2(0.9f, 0.9f));
    parent->addChild(percent);
    parent->addChild(absolute);
    // The children were added while the parent was outside the scene, so this one call makes all
    // three enter and sets off both computations.
    scene->addChild(parent);
    EXPECT_EQ(widgetExtent(Size(100, 50)), widgetExtent(percent->getContentSize()));
    EXPECT_EQ(widgetExtent(Size(50, 10)), widgetExtent(absolute->getContentSize()));
    EXPECT_EQ(Vec2(0.25f, 0.1f), absolute->getSizePercent());
}

TEST_F(WidgetTest, IgnoringTheContentSizeTakesTheRendererSize)
{
    ProbeWidget* widget = ProbeWidget::make("", nullptr, Size(100, 100));
    EXPECT_FALSE(widget->isIgnoreContentAdaptWithSize());
    // On and off again: the renderer's size stays, the one requested before
    // is forgotten.
    widget->ignoreContentAdaptWithSize(true);
    EXPECT_EQ(widgetExtent(Size(30, 20)), widgetExtent(widget->getContentSize()));
    widget->ignoreContentAdaptWithSize(false);
    EXPECT_EQ(widgetExtent(Size(30, 20)), widgetExtent(widget->getContentSize()));

    // While ignoring, a requested size is recorded and the renderer's used,
    // anchored as the renderer's.
    widget->ignoreContentAdaptWithSize(true);
    widget->setPosition(Vec2(100, 100));
    widget->setContentSize(Size(70, 70));
    EXPECT_EQ(widgetExtent(Size(30, 20)), widgetExtent(widget->getContentSize()));
    EXPECT_EQ(widgetExtent(Size(70, 70)), widgetExtent(widget->getCustomSize()));
    // The anchor is the middle of the 30 x 20 in use, not of the 70 x 70 requested: 100 - 15 is 85
    // and 100 - 10 is 90.
    EXPECT_TRUE(widget->getBoundingBox().equals(Rect(85, 90, 30, 20)));
    widget->ignoreContentAdaptWithSize(false);
    // Unlike above, a size was requested while ignoring was on, so turning it off brings that one
    // into use.
    EXPECT_EQ(widgetExtent(Size(70, 70)), widgetExtent(widget->getContentSize()));

    ProbeWidget* unified = ProbeWidget::make("", nullptr, Size(100, 100));
    // With unified sizes on, the request below to ignore the content size has no effect, so both
    // the flag and the 100 x 100 stay.
    unified->setUnifySizeEnabled(true);
    unified->ignoreContentAdaptWithSize(true);
    EXPECT_FALSE(unified->isIgnoreContentAdaptWithSize());
    EXPECT_EQ(widgetExtent(Size(100, 100)), widgetExtent(unified->getContentSize()));
}

TEST_F(WidgetTest, FlipsLiveInTheScaleSignAndDrawMirrored)
{
    Widget* widget = Widget::create();
    widget->setScale(2);
    widget->setFlippedX(true);
    // The widget's own getter hides the flip; the minus sign shows only through the Node base,
    // whose value carries the mirroring.
    EXPECT_EQ(2, widget->getScaleX());
    EXPECT_EQ(-2, widget->Node::getScaleX());
    // A new scale keeps the flip that is in force, so the caller passes a plain 3 and the node
    // gets -3.
    widget->setScaleX(3);
    EXPECT_EQ(3, widget->getScaleX());
    EXPECT_EQ(-3, widget->Node::getScaleX());
    widget->setFlippedY(true);
    widget->setScale(4, 5);
    EXPECT_EQ(-5, widget->Node::getScaleY());
    // With different scales in x and y, the single getter answers with x.
    EXPECT_EQ(4, widget->getScale());
    widget->setFlippedX(false);
    EXPECT_EQ(4, widget->Node::getScaleX());

    // A child drawn to the right of the widget's origin ends up on its left.
    Widget* flipped = Widget::create();
    // The widget has no size, so its origin is at (128, 128) and the mark covers 128 to 148.
    // Mirrored about that origin it covers 108 to 128 in x, which moves the red from the pixel at
    // 138 to the one at 118.
    flipped->setPosition(Vec2(128, 128));
    LayerColor* mark = LayerColor::create(Color4B(255, 0, 0, 255), 20, 20);
    flipped->addChild(mark);
    scene->addChild(flipped);
    frame();
    EXPECT_EQ(255, pixelAt(Vec2(138, 138))[0]);
    EXPECT_EQ(0, pixelAt(Vec2(118, 138))[0]);
    flipped->setFlippedX(true);
    frame();
    EXPECT_EQ(0, pixelAt(Vec2(138, 138))[0]);
    EXPECT_EQ(255, pixelAt(Vec2(118, 138))[0]);
}

TEST_F(WidgetTest, AHiddenWidgetDrawsNothingBelowIt)
{
    Widget* widget = Widget::create();
    // The layer's own visibility is never changed, so it can only vanish because its parent is
    // hidden.
    widget->addChild(LayerColor::create(Color4B(0, 255, 0, 255), 50, 50));
    scene->addChild(widget);
    frame();
    EXPECT_EQ(255, pixelAt(Vec2(25, 25))[1]);
    widget->setVisible(false);
    frame();
    EXPECT_EQ(0, pixelAt(Vec2(25, 25))[1]);
}

TEST_F(WidgetTest, TheLayoutParameterSetLastIsTheCurrentOne)
{
    Widget* widget = Widget::create();
    EXPECT_EQ(nullptr, widget->getLayoutParameter());
    LinearLayoutParameter* linear = LinearLayoutParameter::create();
    RelativeLayoutParameter* relative = RelativeLayoutParameter::create();
    widget->setLayoutParameter(linear);
    widget->setLayoutParameter(relative);
    EXPECT_EQ(relative, widget->getLayoutParameter());
    // Null neither removes a parameter nor changes which one is current.
    widget->setLayoutParameter(nullptr);
    EXPECT_EQ(relative, widget->getLayoutParameter());
    // Taken while the widget already stores the linear one, so setting the same object twice more
    // must leave the count as it is, with no extra reference kept.
    const unsigned linearCount = linear->getReferenceCount();
    widget->setLayoutParameter(linear);
    widget->setLayoutParameter(linear);
    EXPECT_EQ(linear, widget->getLayoutParameter());
    EXPECT_EQ(linearCount, linear->getReferenceCount());
    // A new one of a type replaces the one stored under it.
    LinearLayoutParameter* other = LinearLayoutParameter::create();
    widget->setLayoutParameter(other);
    // The replaced parameter loses exactly the reference the widget held.
    EXPECT_EQ(linearCount - 1, linear->getReferenceCount());
}

// Sets nearly every property to something other than its default, clones, and checks both what is
// carried over and what is deliberately left behind, then taps the copy to see which callbacks
// came along.
TEST_F(WidgetTest, CloneCopiesTheWidgetPropertiesAndItsWidgetChildren)
{
    WidgetLog clicks;
    ProbeWidget* source = ProbeWidget::make("source", nullptr, Size(60, 30));
    source->specialCopies = 4;
    source->setTouchEnabled(true);
    source->setSwallowTouches(false);
    source->setEnabled(false);
    source->setBright(false);
    source->setLocalZOrder(3);
    source->setTag(7);
    source->setActionTag(11);
    source->setPosition(Vec2(12, 13));
    source->setAnchorPoint(Vec2(0.25f, 0.75f));
    source->setScaleX(2);
    source->setFlippedX(true);
    source->setRotation(30);
    source->setColor(Color3B(10, 20, 30));
    source->setOpacity(99);
    source->setSizeType(Widget::SizeType::PERCENT);
    // The source is not in a scene, so the percents are only stored and the copy must still
    // measure 60 x 30.
    source->setSizePercent(Vec2(0.5f, 0.5f));
    source->setPropagateTouchEvents(false);
    source->setFocusEnabled(false);
    source->setUnifySizeEnabled(true);
    source->setLayoutComponentEnabled(true);
    source->setCallbackName("onTap");
    source->setCallbackType("Click");
    source->addClickEventListener([&clicks](Ref*) { clicks.push_back("click"); });
    // Writes to the same log as the click callback, so it would show up in the final comparison
    // had the copy taken it over.
    source->addKTSEventListener([&clicks](Ref*, int) { clicks.push_back("event"); });
    RelativeLayoutParameter* relative = RelativeLayoutParameter::create();
    relative->setRelativeName("r");
    LinearLayoutParameter* linear = LinearLayoutParameter::create();
    linear->setMargin(Margin(1, 2, 3, 4));
    source->setLayoutParameter(relative);
    // Set last, the linear parameter is the source's current one, and the copy has to end up with
    // the same choice.
    source->setLayoutParameter(linear);

    ProbeWidget* first = ProbeWidget::make("first", nullptr);
    first->addChild(ProbeWidget::make("grandchild", nullptr));
    source->addChild(first);
    // Placed between the two widgets to show that dropping it leaves their order intact.
    source->addChild(Node::create());
    source->addChild(ProbeWidget::make("second", nullptr));

    auto* copy = dynamic_cast<ProbeWidget*>(source->clone());
    ASSERT_NE(nullptr, copy);
    // The source's 4 plus one: the special copy ran with the source as its model.
    EXPECT_EQ(5, copy->specialCopies);
    EXPECT_EQ("source", copy->getName());
    EXPECT_FALSE(copy->isEnabled());
    EXPECT_FALSE(copy->isBright());
    EXPECT_TRUE(copy->isTouchEnabled());
    EXPECT_EQ(3, copy->getLocalZOrder());
    EXPECT_EQ(7, copy->getTag());
    EXPECT_EQ(11, copy->getActionTag());
    EXPECT_EQ(widgetExtent(Size(60, 30)), widgetExtent(copy->getContentSize()));
    EXPECT_EQ(Vec2(12, 13), copy->getPosition());
    EXPECT_EQ(Vec2(0.25f, 0.75f), copy->getAnchorPoint());
    EXPECT_EQ(2, copy->getScaleX());
    EXPECT_TRUE(copy->isFlippedX());
    EXPECT_EQ(30, copy->getRotation());
    EXPECT_EQ(Color3B(10, 20, 30), copy->getColor());
    EXPECT_EQ(99, copy->getOpacity());
    EXPECT_EQ(Widget::SizeType::PERCENT, copy->getSizeType());
    EXPECT_FALSE(copy->isPropagateTouchEvents());
    EXPECT_FALSE(copy->isFocusEnabled());
    // Not copied: swallowing, unify size, the component flag, the callback
    // texts and the integer event callback.
    EXPECT_TRUE(copy->isSwallowTouches());
    EXPECT_FALSE(copy->isUnifySizeEnabled());
    EXPECT_FALSE(copy->isLayoutComponentEnabled());
    EXPECT_EQ("", copy->getCallbackName());
    EXPECT_EQ("", copy->getCallbackType());

    // Parameters are fresh copies, the source's current type current again.
    auto* copiedLinear = dynamic_cast<LinearLayoutParameter*>(copy->getLayoutParameter());
    ASSERT_NE(nullptr, copiedLinear);
    EXPECT_NE(linear, copiedLinear);
    // The margin was given as left, top, right and bottom, so top is its second number.
    EXPECT_EQ(2, copiedLinear->getMargin().top);
    copy->setLayoutParameter(RelativeLayoutParameter::create());
    EXPECT_EQ("", dynamic_cast<RelativeLayoutParameter*>(copy->getLayoutParameter())->getRelativeName());

    // Widget children in order, recursively; the plain node is dropped.
    ASSERT_EQ(2, copy->getChildrenCount());
    EXPECT_EQ("first", copy->getChildren().at(0)->getName());
    EXPECT_EQ("second", copy->getChildren().at(1)->getName());
    // The children are clones too, not the source's own moved or shared.
    EXPECT_NE(first, copy->getChildren().at(0));
    ASSERT_EQ(1, copy->getChildren().at(0)->getChildrenCount());
    EXPECT_EQ("grandchild", copy->getChildren().at(0)->getChildren().at(0)->getName());

    // The click callback is shared; the event callback is not.
    copy->setEnabled(true);
    scene->addChild(copy);
    // The copy took over the source's position and anchor; it is moved so that the tap falls on
    // its middle.
    copy->setPosition(Vec2(100, 100));
    copy->setAnchorPoint(Vec2(0.5f, 0.5f));
    touches.tap(Vec2(100, 100));
    // The source never entered the scene, so the single click can only come from the copy.
    EXPECT_EQ((WidgetLog {"click"}), clicks);
}

TEST_F(WidgetTest, DerivedLayoutsCloneAsLayouts)
{
    Layout* layout = Layout::create();
    layout->addChild(Widget::create());
    // clone is declared to return a Widget, so the cast below checks the type of the object
    // actually made.
    Widget* copy = layout->clone();
    ASSERT_NE(nullptr, dynamic_cast<Layout*>(copy));
    EXPECT_EQ("Layout", copy->getDescription());
    EXPECT_EQ(1, copy->getChildrenCount());
    EXPECT_EQ("Widget", Widget::create()->getDescription());
}

TEST_F(WidgetTest, TheLayoutComponentTakesOverPercentWork)
{
    // The parent is a plain node, not a widget, so the component has to measure percents against
    // any node's content size.
    Node* parent = Node::create();
    parent->setContentSize(Size(200, 100));
    scene->addChild(parent);
    ProbeWidget* child = ProbeWidget::make("", nullptr, Size(10, 10));
    // Switched on before any percents are set, so that those calls go to the component.
    child->setLayoutComponentEnabled(true);
    parent->addChild(child);
    child->setSizeType(Widget::SizeType::PERCENT);
    child->setSizePercent(Vec2(0.5f, 0.2f));
    child->setPositionType(Widget::PositionType::PERCENT);
    child->setPositionPercent(Vec2(0.25f, 0.5f));
    // Applied as soon as they are set: 0.5 of 200 and 0.2 of 100 for the size, then 0.25 of 200
    // and 0.5 of 100 for the position.
    EXPECT_EQ(widgetExtent(Size(100, 20)), widgetExtent(child->getContentSize()));
    EXPECT_EQ(Vec2(50, 50), child->getPosition());
    EXPECT_EQ(Vec2(0.5f, 0.2f), child->getSizePercent());
    EXPECT_EQ(Vec2(0.25f, 0.5f), child->getPositionPercent());

    // The component is stored on the node under this name and is found by it.
    auto* component = dynamic_cast<LayoutComponent*>(child->getComponent("__ui_layout"));
    ASSERT_NE(nullptr, component);
    EXPECT_TRUE(component->getUsingPercentContentSize());
    EXPECT_TRUE(component->isPositionPercentXEnabled());
    // The widget's own percent logic stands aside: moving it records no
    // percent of its own, and a parent resize waits for the next refresh.
    child->setPosition(Vec2(10, 10));
    EXPECT_EQ(Vec2(0.25f, 0.5f), child->getPositionPercent());
    parent->setContentSize(Size(100, 50));
    EXPECT_EQ(widgetExtent(Size(100, 20)), widgetExtent(child->getContentSize()));
    // The refresh measures everything against the new 100 x 50: the size becomes 50 x 10, and the
    // position goes to (25, 25), which overrides the (10, 10) set by hand.
    Helper::doLayout(parent);
    EXPECT_EQ(widgetExtent(Size(50, 10)), widgetExtent(child->getContentSize()));
    EXPECT_EQ(Vec2(25, 25), child->getPosition());
}

} // namespace
