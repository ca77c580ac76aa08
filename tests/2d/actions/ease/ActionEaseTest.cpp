// The ease actions: the eased progress each hands its inner action, reverse
// and clone rules, stepping, ownership and refusals.

#include "kite/2d/actions/ease/ActionEase.h"
#include "kite/2d/actions/ActionManager.h"
#include "kite/2d/actions/ease/EaseBack.h"
#include "kite/2d/actions/ease/EaseBezierAction.h"
#include "kite/2d/actions/ease/EaseBounce.h"
#include "kite/2d/actions/ease/EaseCircleAction.h"
#include "kite/2d/actions/ease/EaseCubicAction.h"
#include "kite/2d/actions/ease/EaseElastic.h"
#include "kite/2d/actions/ease/EaseExponential.h"
#include "kite/2d/actions/ease/EaseQuadraticAction.h"
#include "kite/2d/actions/ease/EaseQuarticAction.h"
#include "kite/2d/actions/ease/EaseQuinticAction.h"
#include "kite/2d/actions/ease/EaseRateAction.h"
#include "kite/2d/actions/ease/EaseSine.h"
#include "kite/2d/Node.h"
#include "kite/base/AutoreleasePool.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

namespace kite {
namespace {

// What the recording actions saw, in order.
struct Journal
{
    // Progress values go to updates and not here, so a test can compare the order of starts, stops
    // and steps separately from the eased numbers.
    std::vector<std::string> events;
    std::vector<float> updates;
    // The ease around the recorder: its target is noted at the recorder's
    // start and stop, which shows the order of the two.
    const Action* outer = nullptr;
};

// An interval action that only records: its starts, stops and steps as
// events, and every progress its update receives.
class Recorder : public ActionInterval
{
public:
    // The action is autoreleased, so a test that needs it after the pool is cleared must retain
    // it. The journal is held by raw pointer and shared with clones and reverses.
    static Recorder* create(float duration, Journal* journal, bool reversible = true, const std::string& name = "inner")
    {
        auto* action = new Recorder(journal, reversible, name);
        action->initWithDuration(duration);
        action->autorelease();
        return action;
    }

    const std::string& name() const { return _name; }

    // The suffix lets a test tell a copy made by the ease from the original: "inner" becomes
    // "inner clone". The copy writes to the same journal, so its updates follow those already
    // recorded.
    Recorder* clone() const override { return create(_duration, _journal, _reversible, _name + " clone"); }
    // A recorder made with reversible false returns null here, which is how the tests produce an
    // inner action that has no reverse.
    Recorder* reverse() const override
    {
        return _reversible ? create(_duration, _journal, _reversible, _name + " reversed") : nullptr;
    }
    void startWithTarget(Node* target) override
    {
        // Noted before the base class runs, so the entry shows whether the ease already had its
        // target when it started the inner action.
        note("start");
        ActionInterval::startWithTarget(target);
    }
    void stop() override
    {
        // Noted on entry. If the ease cleared its own target before stopping the inner action, the
        // entry would lack its "(ease running)" suffix.
        note("stop");
        ActionInterval::stop();
    }
    void step(float dt) override
    {
        // No step entry is expected under an ease, which calls update directly. An "inner step"
        // event would make the exact event comparisons fail.
        note("step");
        ActionInterval::step(dt);
    }
    // Stores the value as received and does not call the base class, so progress below 0 or above
    // 1 stays visible to the tests.
    void update(float time) override { _journal->updates.push_back(time); }

private:
    Recorder(Journal* journal, bool reversible, const std::string& name)
        : _journal(journal)
        , _reversible(reversible)
        , _name(name)
    {
    }

    // Adds "(ease running)" when outer is set and has a target: "inner start (ease running)" with
    // a started ease, plain "inner start" when outer is null. The target is read at the moment of
    // the call, so outer must point to a live action or be null.
    void note(const char* what)
    {
        bool outerHasTarget = _journal->outer && _journal->outer->getTarget();
        _journal->events.push_back(_name + " " + what + (outerHasTarget ? " (ease running)" : ""));
    }

    Journal* _journal;
    bool _reversible;
    std::string _name;
};

// Runs init() on construction. Tests create it with new and release it themselves, as it is not
// autoreleased.
class NodeProbe : public Node
{
public:
    NodeProbe() { init(); }
};

// Tells paramOf which getter to use, and so which class it may cast the ease to.
enum class Param
{
    None,
    Rate,
    Period
};

// This template and the two after it bring the different create signatures down to one function
// pointer type, so a single table can build each ease from just an inner action.
template <class Ease>
ActionEase* plain(ActionInterval* action)
{
    return Ease::create(action);
}

// The 2.5 is repeated in madeParam and is the basis of the table's numbers for rate eases, so all
// three must change together.
template <class Ease>
ActionEase* rate(ActionInterval* action)
{
    return Ease::create(action, 2.5f);
}

// The 0.35 differs from the default period of 0.3, so an ease that lost its period on clone or
// reverse would be noticed.
template <class Ease>
ActionEase* period(ActionInterval* action)
{
    return Ease::create(action, 0.35f);
}

// Control values can only be set on an existing ease, so a refused creation must be passed on as
// null before the setter is reached. The null test calls this with no inner action.
ActionEase* bezier(ActionInterval* action)
{
    EaseBezierAction* ease = EaseBezierAction::create(action);
    if (ease)
        ease->setBezierParamer(0.1f, 0.2f, 0.7f, 0.9f);
    return ease;
}

// The casts are unchecked: kind must come from the same table row as the ease or its reverse.
// Param::None gives 0, and the tests skip the comparison for it.
float paramOf(ActionEase* ease, Param kind)
{
    if (kind == Param::Rate)
        return static_cast<EaseRateAction*>(ease)->getRate();
    if (kind == Param::Period)
        return static_cast<EaseElastic*>(ease)->getPeriod();
    return 0.0f;
}

// One table row, used by the progress, reverse, clone and refusal tests alike. A new ease class
// needs a row here to be covered by all four.
struct EaseCase
{
    // Added to the failure messages, since the loops run many classes through the same assertions.
    const char* name;
    ActionEase* (*make)(ActionInterval*);
    const std::type_info* type;
    // Differs from type where In and Out swap on reversal, as in the sine eases. It equals type
    // where the class reverses into itself, as the quadratic to cubic action classes do, even
    // their In and Out forms.
    const std::type_info* reverseType;
    Param kind;
    // The parameter made with (rate 2.5, period 0.35) and the one the reverse carries.
    float reverseParam;
    // The progress handed to the inner action at 0.25 and 0.75.
    float at25;
    float at75;
};

// Worked values: EaseIn with rate 2.5 gives 0.25^2.5 = 0.03125, and EaseOut uses the inverse
// exponent, 0.25^0.4 = 0.574. Reversing either inverts the rate, 1 / 2.5 = 0.4, while EaseInOut
// keeps 2.5. Elastic and back rows go below 0 or above 1 because those curves overshoot.
const EaseCase kEases[] = {
    {"EaseIn", rate<EaseIn>, &typeid(EaseIn), &typeid(EaseIn), Param::Rate, 0.4f, 0.03125f, 0.487139285f},
    {"EaseOut", rate<EaseOut>, &typeid(EaseOut), &typeid(EaseOut), Param::Rate, 0.4f, 0.574349165f, 0.891301215f},
    {"EaseInOut", rate<EaseInOut>, &typeid(EaseInOut), &typeid(EaseInOut), Param::Rate, 2.5f, 0.0883883461f, 0.911611676f},
    {"EaseExponentialIn", plain<EaseExponentialIn>, &typeid(EaseExponentialIn), &typeid(EaseExponentialOut), Param::None, 0.0f, 0.00452427147f, 0.17577669f},
    {"EaseExponentialOut", plain<EaseExponentialOut>, &typeid(EaseExponentialOut), &typeid(EaseExponentialIn), Param::None, 0.0f, 0.823223293f, 0.994475722f},
    {"EaseExponentialInOut", plain<EaseExponentialInOut>, &typeid(EaseExponentialInOut), &typeid(EaseExponentialInOut), Param::None, 0.0f, 0.015625f, 0.984375f},
    {"EaseSineIn", plain<EaseSineIn>, &typeid(EaseSineIn), &typeid(EaseSineOut), Param::None, 0.0f, 0.0761204958f, 0.617316604f},
    {"EaseSineOut", plain<EaseSineOut>, &typeid(EaseSineOut), &typeid(EaseSineIn), Param::None, 0.0f, 0.382683456f, 0.923879504f},
    {"EaseSineInOut", plain<EaseSineInOut>, &typeid(EaseSineInOut), &typeid(EaseSineInOut), Param::None, 0.0f, 0.146446615f, 0.853553414f},
    {"EaseElasticIn", period<EaseElasticIn>, &typeid(EaseElasticIn), &typeid(EaseElasticOut), Param::Period, 0.35f, 0.00344432937f, -0.0393364169f},
    {"EaseElasticOut", period<EaseElasticOut>, &typeid(EaseElasticOut), &typeid(EaseElasticIn), Param::Period, 0.35f, 1.03933656f, 0.996555686f},
    {"EaseElasticInOut", period<EaseElasticInOut>, &typeid(EaseElasticInOut), &typeid(EaseElasticInOut), Param::Period, 0.35f, -0.0140776355f, 1.01407766f},
    {"EaseBounceIn", plain<EaseBounceIn>, &typeid(EaseBounceIn), &typeid(EaseBounceOut), Param::None, 0.0f, 0.02734375f, 0.52734375f},
    {"EaseBounceOut", plain<EaseBounceOut>, &typeid(EaseBounceOut), &typeid(EaseBounceIn), Param::None, 0.0f, 0.47265625f, 0.97265625f},
    {"EaseBounceInOut", plain<EaseBounceInOut>, &typeid(EaseBounceInOut), &typeid(EaseBounceInOut), Param::None, 0.0f, 0.1171875f, 0.8828125f},
    {"EaseBackIn", plain<EaseBackIn>, &typeid(EaseBackIn), &typeid(EaseBackOut), Param::None, 0.0f, -0.0641365647f, 0.182590306f},
    {"EaseBackOut", plain<EaseBackOut>, &typeid(EaseBackOut), &typeid(EaseBackIn), Param::None, 0.0f, 0.817409694f, 1.06413651f},
    {"EaseBackInOut", plain<EaseBackInOut>, &typeid(EaseBackInOut), &typeid(EaseBackInOut), Param::None, 0.0f, -0.0996818393f, 1.09968185f},
    {"EaseBezierAction", bezier, &typeid(EaseBezierAction), &typeid(EaseBezierAction), Param::None, 0.0f, 0.239062488f, 0.704687476f},
    {"EaseQuadraticActionIn", plain<EaseQuadraticActionIn>, &typeid(EaseQuadraticActionIn), &typeid(EaseQuadraticActionIn), Param::None, 0.0f, 0.0625f, 0.5625f},
    {"EaseQuadraticActionOut", plain<EaseQuadraticActionOut>, &typeid(EaseQuadraticActionOut), &typeid(EaseQuadraticActionOut), Param::None, 0.0f, 0.4375f, 0.9375f},
    {"EaseQuadraticActionInOut", plain<EaseQuadraticActionInOut>, &typeid(EaseQuadraticActionInOut), &typeid(EaseQuadraticActionInOut), Param::None, 0.0f, 0.125f, 0.875f},
    {"EaseQuarticActionIn", plain<EaseQuarticActionIn>, &typeid(EaseQuarticActionIn), &typeid(EaseQuarticActionIn), Param::None, 0.0f, 0.00390625f, 0.31640625f},
    {"EaseQuarticActionOut", plain<EaseQuarticActionOut>, &typeid(EaseQuarticActionOut), &typeid(EaseQuarticActionOut), Param::None, 0.0f, 0.68359375f, 0.99609375f},
    {"EaseQuarticActionInOut", plain<EaseQuarticActionInOut>, &typeid(EaseQuarticActionInOut), &typeid(EaseQuarticActionInOut), Param::None, 0.0f, 0.03125f, 0.96875f},
    {"EaseQuinticActionIn", plain<EaseQuinticActionIn>, &typeid(EaseQuinticActionIn), &typeid(EaseQuinticActionIn), Param::None, 0.0f, 0.0009765625f, 0.237304688f},
    {"EaseQuinticActionOut", plain<EaseQuinticActionOut>, &typeid(EaseQuinticActionOut), &typeid(EaseQuinticActionOut), Param::None, 0.0f, 0.762695312f, 0.999023438f},
    {"EaseQuinticActionInOut", plain<EaseQuinticActionInOut>, &typeid(EaseQuinticActionInOut), &typeid(EaseQuinticActionInOut), Param::None, 0.0f, 0.015625f, 0.984375f},
    {"EaseCircleActionIn", plain<EaseCircleActionIn>, &typeid(EaseCircleActionIn), &typeid(EaseCircleActionIn), Param::None, 0.0f, 0.0317541622f, 0.338562161f},
    {"EaseCircleActionOut", plain<EaseCircleActionOut>, &typeid(EaseCircleActionOut), &typeid(EaseCircleActionOut), Param::None, 0.0f, 0.661437809f, 0.968245864f},
    {"EaseCircleActionInOut", plain<EaseCircleActionInOut>, &typeid(EaseCircleActionInOut), &typeid(EaseCircleActionInOut), Param::None, 0.0f, 0.0669872984f, 0.933012724f},
    {"EaseCubicActionIn", plain<EaseCubicActionIn>, &typeid(EaseCubicActionIn), &typeid(EaseCubicActionIn), Param::None, 0.0f, 0.015625f, 0.421875f},
    {"EaseCubicActionOut", plain<EaseCubicActionOut>, &typeid(EaseCubicActionOut), &typeid(EaseCubicActionOut), Param::None, 0.0f, 0.578125f, 0.984375f},
    {"EaseCubicActionInOut", plain<EaseCubicActionInOut>, &typeid(EaseCubicActionInOut), &typeid(EaseCubicActionInOut), Param::None, 0.0f, 0.0625f, 0.9375f},
};

// The parameter each ease was built with, to compare with paramOf on the original and on its
// clone.
float madeParam(Param kind)
{
    return kind == Param::Rate ? 2.5f : kind == Param::Period ? 0.35f
                                                              : 0.0f;
}

class ActionEaseTest : public ::testing::Test
{
protected:
    // Collects the autoreleased actions of a test, so tests release only what they made with new
    // or retained. Clearing it in mid-test destroys actions that nobody else holds.
    AutoreleasePool _pool {"ActionEaseTest"};
    Journal journal;
};

TEST_F(ActionEaseTest, EveryEaseHandsItsInnerActionTheEasedProgress)
{
    // Guards against a row being dropped unnoticed. Adding or removing an ease means changing this
    // count too.
    ASSERT_EQ(sizeof(kEases) / sizeof(kEases[0]), 34u);
    for (const EaseCase& c : kEases) {
        // The journal is shared by all rows, so it is emptied to make entries 0 and 1 belong to
        // this ease.
        journal.updates.clear();
        ActionEase* ease = c.make(Recorder::create(2.0f, &journal));
        ASSERT_NE(ease, nullptr) << c.name;
        // Applied to the dereferenced pointer, typeid yields the class of the object itself and
        // not ActionEase, the pointer's type.
        EXPECT_EQ(typeid(*ease), *c.type) << c.name;
        EXPECT_EQ(ease->getDuration(), 2.0f) << c.name;
        // update is called without a start or a step, so only the curve is tested and no clock
        // takes part.
        ease->update(0.25f);
        ease->update(0.75f);
        ASSERT_EQ(journal.updates.size(), 2u) << c.name;
        EXPECT_FLOAT_EQ(journal.updates[0], c.at25) << c.name;
        EXPECT_FLOAT_EQ(journal.updates[1], c.at75) << c.name;
    }
}

TEST_F(ActionEaseTest, ReverseFollowsEachClassRuleAroundTheInnerReverse)
{
    for (const EaseCase& c : kEases) {
        auto* inner = Recorder::create(2.0f, &journal);
        ActionEase* ease = c.make(inner);
        ActionEase* reversed = ease->reverse();
        ASSERT_NE(reversed, nullptr) << c.name;
        EXPECT_EQ(typeid(*reversed), *c.reverseType) << c.name;
        EXPECT_EQ(reversed->getDuration(), 2.0f) << c.name;
        if (c.kind != Param::None) {
            EXPECT_FLOAT_EQ(paramOf(reversed, c.kind), c.reverseParam) << c.name;
        }
        // The reverse must wrap the inner action's own reverse. The name proves it: had the ease
        // reused the inner action as it was, it would still read "inner".
        auto* reversedInner = dynamic_cast<Recorder*>(reversed->getInnerAction());
        ASSERT_NE(reversedInner, nullptr) << c.name;
        EXPECT_EQ(reversedInner->name(), "inner reversed") << c.name;
        // The original keeps its own inner action and parameter.
        EXPECT_EQ(ease->getInnerAction(), inner) << c.name;
        if (c.kind != Param::None) {
            EXPECT_FLOAT_EQ(paramOf(ease, c.kind), madeParam(c.kind)) << c.name;
        }
    }
}

TEST_F(ActionEaseTest, CloneIsTheSameClassAroundACloneOfTheInnerAction)
{
    for (const EaseCase& c : kEases) {
        journal.updates.clear();
        ActionEase* ease = c.make(Recorder::create(2.0f, &journal));
        // Set so that the check below can show that a clone starts with no tag and does not take
        // over the 7.
        ease->setTag(7);
        ActionEase* copy = static_cast<ActionEase*>(ease->clone());
        ASSERT_NE(copy, nullptr) << c.name;
        EXPECT_EQ(typeid(*copy), *c.type) << c.name;
        EXPECT_EQ(copy->getTag(), Action::INVALID_TAG) << c.name;
        EXPECT_EQ(copy->getDuration(), 2.0f) << c.name;
        auto* copiedInner = dynamic_cast<Recorder*>(copy->getInnerAction());
        ASSERT_NE(copiedInner, nullptr) << c.name;
        // Two eases on one inner action would share its target and state, so the clone needs an
        // inner action of its own.
        EXPECT_NE(copiedInner, ease->getInnerAction()) << c.name;
        EXPECT_EQ(copiedInner->name(), "inner clone") << c.name;
        if (c.kind != Param::None) {
            EXPECT_FLOAT_EQ(paramOf(copy, c.kind), madeParam(c.kind)) << c.name;
        }
        // Same parameters, so the same eased progress (the Bezier values included).
        copy->update(0.25f);
        copy->update(0.75f);
        ASSERT_EQ(journal.updates.size(), 2u) << c.name;
        EXPECT_FLOAT_EQ(journal.updates[0], c.at25) << c.name;
        EXPECT_FLOAT_EQ(journal.updates[1], c.at75) << c.name;
    }
}

TEST_F(ActionEaseTest, NullInnerActionsAndMissingReversesGiveNull)
{
    for (const EaseCase& c : kEases) {
        EXPECT_EQ(c.make(nullptr), nullptr) << c.name;
        // The last argument makes the recorder irreversible. The ease itself is created normally,
        // and only its reverse is refused, since there would be nothing to wrap.
        ActionEase* ease = c.make(Recorder::create(1.0f, &journal, false));
        ASSERT_NE(ease, nullptr) << c.name;
        EXPECT_EQ(ease->reverse(), nullptr) << c.name;
    }
    // The table's elastic rows go through the creator with a period. The Out and InOut calls here
    // use the one without, which must refuse null as well.
    EXPECT_EQ(EaseElasticIn::create(nullptr, 0.5f), nullptr);
    EXPECT_EQ(EaseElasticOut::create(nullptr), nullptr);
    EXPECT_EQ(EaseElasticInOut::create(nullptr), nullptr);
}

TEST_F(ActionEaseTest, BezierReverseCarriesTheControlValuesBackwards)
{
    EaseBezierAction* ease = EaseBezierAction::create(Recorder::create(1.0f, &journal));
    // Until set, all four control values are 0.
    ease->update(0.5f);
    // Set after creation and after a first update, so the values must take effect on an ease that
    // has already been used.
    ease->setBezierParamer(0.1f, 0.2f, 0.7f, 0.9f);
    EaseBezierAction* reversed = ease->reverse();
    ASSERT_NE(reversed, nullptr);
    // Drops the value recorded before the control values were set, leaving just the four from the
    // reverse.
    journal.updates.clear();
    // The reverse at t matches the original at 1 - t: 0.7047 at 0.25 is the original's value at
    // 0.75. At 0 and 1 the curve equals its first and last control value, 0.9 and 0.1, so it does
    // not run from 0 to 1.
    for (float t : {0.0f, 0.25f, 0.75f, 1.0f})
        reversed->update(t);
    // The curve of (0.9, 0.7, 0.2, 0.1).
    const std::vector<float> expected = {0.9f, 0.704687417f, 0.239062503f, 0.1f};
    ASSERT_EQ(journal.updates.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_FLOAT_EQ(journal.updates[i], expected[i]) << i;
}

TEST_F(ActionEaseTest, ElasticWithoutAPeriodUsesPointThree)
{
    Recorder* inner = Recorder::create(1.0f, &journal);
    // The three eases can share one inner action because none of them is started.
    EaseElastic* made[] = {EaseElasticIn::create(inner), EaseElasticOut::create(inner), EaseElasticInOut::create(inner)};
    for (EaseElastic* ease : made) {
        EXPECT_FLOAT_EQ(ease->getPeriod(), 0.3f);
        // The reverse must carry the default period too, although In turns into Out and Out into
        // In.
        auto* reversed = static_cast<EaseElastic*>(ease->reverse());
        EXPECT_FLOAT_EQ(reversed->getPeriod(), 0.3f);
    }
}

TEST_F(ActionEaseTest, BaseEaseHasNoCopyOrReverseAndPassesProgressUnchanged)
{
    // Overrides nothing, so the calls below reach the base class's own initWithAction, clone,
    // reverse and update.
    class BareEase : public ActionEase
    {
    };
    BareEase* ease = new BareEase();
    // A refused initialisation leaves the object usable: the next line initialises the same ease
    // with a real inner action.
    EXPECT_FALSE(ease->initWithAction(nullptr));
    ASSERT_TRUE(ease->initWithAction(Recorder::create(0.5f, &journal)));
    EXPECT_EQ(ease->clone(), nullptr);
    EXPECT_EQ(ease->reverse(), nullptr);
    // Values on both sides of 0..1 show that the base class neither eases nor clamps.
    for (float t : {-0.5f, 0.3f, 1.75f})
        ease->update(t);
    EXPECT_EQ(journal.updates, (std::vector<float> {-0.5f, 0.3f, 1.75f}));
    // Made with new and not autoreleased, so the test gives up the reference itself.
    ease->release();
}

// Stepped like any interval action: the ease's own clock makes the progress,
// the inner action is only updated (never stepped) with the eased value,
// which leaves 0..1 unclamped, and stopping stops the inner action first.
TEST_F(ActionEaseTest, SteppingDrivesOnlyTheInnerUpdateWithTheUnclampedEasedProgress)
{
    NodeProbe* node = new NodeProbe();
    Recorder* inner = Recorder::create(2.0f, &journal);
    EaseBackIn* ease = EaseBackIn::create(inner);
    // Set before the start, since the recorder looks at the ease's target when its own start is
    // noted.
    journal.outer = ease;

    ease->startWithTarget(node);
    EXPECT_EQ(ease->getTarget(), node);
    EXPECT_EQ(inner->getTarget(), node);
    ease->step(0.3f); // the first delta after a start is dropped
    // One second of two is progress 0.5, for which the back curve gives -0.0877. Negative progress
    // has to reach the inner action unchanged.
    ease->step(1.0f);
    EXPECT_FALSE(ease->isDone());
    // The clock reaches the full 2 s here, which makes the ease done at progress 1.
    ease->step(1.0f);
    EXPECT_TRUE(ease->isDone());
    EXPECT_FALSE(inner->isDone()) << "the inner action's own clock never ran";
    ease->stop();

    ASSERT_EQ(journal.updates.size(), 3u);
    EXPECT_EQ(journal.updates[0], 0.0f);
    EXPECT_FLOAT_EQ(journal.updates[1], -0.087697506f);
    EXPECT_EQ(journal.updates[2], 1.0f);
    // The absence of "inner step" shows that only update was called. The suffix on the stop shows
    // that the ease still had its target at that point.
    EXPECT_EQ(journal.events, (std::vector<std::string> {"inner start (ease running)", "inner stop (ease running)"}));
    EXPECT_EQ(ease->getTarget(), nullptr);
    EXPECT_EQ(inner->getTarget(), nullptr);
    node->release();
}

TEST_F(ActionEaseTest, TheActionManagerFinishesTheEaseAndStopsItsInnerAction)
{
    ActionManager* manager = new ActionManager();
    NodeProbe* node = new NodeProbe();
    EaseExponentialIn* ease = EaseExponentialIn::create(Recorder::create(1.0f, &journal));
    journal.outer = ease;
    manager->addAction(ease, node, false);
    // The first frame gives progress 0, the next two 0.5 and 1. The eased values are 2^-5 - 0.001
    // = 0.03025 and 1 - 0.001 = 0.999, so the end is decided by the ease's clock and not by the
    // eased value reaching 1.
    for (int frame = 0; frame < 3; ++frame)
        manager->update(0.5f);

    // An exponential-in move ends at 99.9 % of the way.
    EXPECT_EQ(journal.updates, (std::vector<float> {0.0f, 0.0302499998f, 0.999f}));
    EXPECT_EQ(journal.events, (std::vector<std::string> {"inner start (ease running)", "inner stop (ease running)"}));
    // The manager has dropped the finished ease without being asked to remove it.
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);
    journal.outer = nullptr;
    node->release();
    manager->release();
}

TEST_F(ActionEaseTest, StoppingAnUnfinishedEaseStopsItsInnerAction)
{
    NodeProbe* node = new NodeProbe();
    EaseSineOut* ease = EaseSineOut::create(Recorder::create(3.0f, &journal));
    ease->startWithTarget(node);
    // Uses up the dropped first delta, so the next step brings the clock to 1 s of 3.
    ease->step(0.0f);
    ease->step(1.0f);
    ease->stop();
    EXPECT_FALSE(ease->isDone());
    // The journal's outer was never set, hence no suffix. The inner stop must come even though the
    // ease is not done.
    EXPECT_EQ(journal.events, (std::vector<std::string> {"inner start", "inner stop"}));
    node->release();
}

TEST_F(ActionEaseTest, TheInnerActionIsHeldForTheEaseLifeAndItsDurationFixedAtCreation)
{
    Recorder* inner = Recorder::create(1.5f, &journal);
    // Keeps the inner action alive through the pool clearing below, so its reference count can
    // still be read.
    inner->retain();
    const uint32_t before = inner->getReferenceCount();
    EaseCubicActionIn* ease = EaseCubicActionIn::create(inner);
    ease->retain();
    // The ease holds exactly one reference. Retaining the ease itself adds none to the inner
    // action.
    EXPECT_EQ(inner->getReferenceCount(), before + 1);

    // The ease took its duration when it was created, so a later change to the inner action leaves
    // it at 1.5.
    inner->setDuration(4.0f);
    EXPECT_EQ(ease->getDuration(), 1.5f);

    ease->release();
    // The pool held the last reference to the ease and one to the inner action. Both go here,
    // which leaves the inner action with the test's own retain.
    _pool.clear();
    EXPECT_EQ(inner->getReferenceCount(), 1u) << "the destroyed ease released its inner action";
    inner->release();

    // An instant-length inner action gives the ease the smallest duration.
    EXPECT_EQ(EaseSineIn::create(Recorder::create(0.0f, &journal))->getDuration(), ActionInterval::MIN_DURATION);
}

} // namespace
} // namespace kite
