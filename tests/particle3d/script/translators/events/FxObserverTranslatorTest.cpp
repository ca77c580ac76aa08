// Observer and handler sections of particle scripts: the type translators'
// keywords and bad values, the properties every observer has, names, and
// sections the translators drop.

#include "kite/particle3d/script/translators/events/FxObserverTranslator.h"

#include "kite/particle3d/events/FxDoAffectorEventHandler.h"
#include "kite/particle3d/events/FxDoEnableComponentEventHandler.h"
#include "kite/particle3d/events/FxDoPlacementParticleEventHandler.h"
#include "kite/particle3d/events/FxDoScaleEventHandler.h"
#include "kite/particle3d/events/FxEventHandlerManager.h"
#include "kite/particle3d/script/translators/events/FxEventHandlerTranslator.h"
#include "kite/particle3d/events/FxObserverManager.h"
#include "kite/particle3d/events/FxOnEventFlagObserver.h"
#include "kite/particle3d/events/FxOnPositionObserver.h"
#include "kite/particle3d/events/FxOnTimeObserver.h"
#include "kite/particle3d/events/FxOnVelocityObserver.h"
#include "kite/particle3d/script/compiler/FxScriptCompiler.h"
#include "kite/particle3d/script/FxTranslateManager.h"
#include "tests/particle3d/Particle3DTestSupport.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

using namespace kite;
using namespace kite::test;

namespace {

// Works at two levels. section() gives a single compiled node, so that one type translator can be
// tried by itself on an object the test makes. translated() runs the full translation, which also
// picks types, sets names and drops sections. Nothing is started or updated here: the tests read
// what the translators have set.
class FxObserverTranslatorTest : public Particle3DFixture
{
protected:
    // The compiled top-level nodes of a script (compiled trees are cached by
    // file name, so every script gets a file of its own).
    const FxAbstractNodeList* compile(const std::string& text)
    {
        const std::string path = _scratch.write("s" + std::to_string(_files++) + ".pu", text);
        // The compiler needs this flag to write to; the tests have no use for its value.
        bool first = false;
        return FxScriptCompiler::Instance()->compile(path, first);
    }

    // The first top-level section of the script, or null if the text gave none. The node stays in
    // the compiler's cache, so a caller that sets its context has to clear it again.
    FxObjectAbstractNode* section(const std::string& text)
    {
        const FxAbstractNodeList* nodes = compile(text);
        // The node type has to be known before the static_cast below, which checks nothing itself.
        if (!nodes || nodes->empty() || nodes->front()->type != FxAbstractNodeType::Object)
            return nullptr;
        return static_cast<FxObjectAbstractNode*>(nodes->front());
    }

    // A system translated from the script.
    FxParticleSystem3D* translated(const std::string& text)
    {
        // The system isn't put on a scheduler, since its tests read properties and never run a
        // frame.
        FxParticleSystem3D* system = FxParticleSystem3D::create();
        FxTranslateManager::Instance()->translateParticleSystem(system, compile(text));
        return system;
    }


private:
    ScratchFolder _scratch {"/tmp/kite-fxobserver-XXXXXX"};
    int _files = 0;
};

// One row: a section of the given class and type with a single property line, the answer expected
// from the type's translator, and a look at the object afterwards.
struct FxObserverTranslatorCase
{
    const char* cls; // "observer" or "handler"
    // The name under which the managers know the type. The same text makes the object and finds
    // its translator.
    const char* type;
    const char* line;
    bool handled;
    // Empty where the answer alone matters. Where it is set it runs for refused lines too, and
    // shows what a bad value left behind.
    std::function<bool(Ref*)> check;
};

// Narrows a check on one class to the Ref pointer the table holds. An object of another class
// fails the check. T is deduced here, so the argument must already be a std::function and not a
// bare lambda.
template <typename T>
std::function<bool(Ref*)> fxObserverTranslatorCheck(std::function<bool(T*)> check)
{
    return [check](Ref* object) {
        auto* typed = dynamic_cast<T*>(object);
        return typed && check(typed);
    };
}

// The object and the translator both come from the managers, so a row also shows that the two go
// together under one type name.
TEST_F(FxObserverTranslatorTest, TypeKeywordsSetTheirValuesAndBadValuesAreRefused)
{
    using Velocity = std::function<bool(FxOnVelocityObserver*)>;
    using Position = std::function<bool(FxOnPositionObserver*)>;
    using Time = std::function<bool(FxOnTimeObserver*)>;
    using Flag = std::function<bool(FxOnEventFlagObserver*)>;
    using Scale = std::function<bool(FxDoScaleEventHandler*)>;
    using Enable = std::function<bool(FxDoEnableComponentEventHandler*)>;
    using Placement = std::function<bool(FxDoPlacementParticleEventHandler*)>;
    using Affector = std::function<bool(FxDoAffectorEventHandler*)>;
    using V = FxOnVelocityObserver;
    using P = FxOnPositionObserver;
    using T = FxOnTimeObserver;
    using E = FxDoEnableComponentEventHandler;
    // These helpers give a row's lambda its std::function type, from which the template can deduce
    // the class. They keep the rows short.
    auto velocity = [](Velocity f) { return fxObserverTranslatorCheck(f); };
    // The position checks look at the set marks as well, because an axis takes part only once its
    // number has been read. "position_z greater_than far" changes the comparison but leaves the
    // axis unset, so it is still not compared.
    auto position = [](Position f) { return fxObserverTranslatorCheck(f); };
    // A word that isn't a truth value is no error for a yes-or-no keyword: "since_start_system
    // yes" is handled and gives false. With no value at all the line is refused.
    auto time = [](Time f) { return fxObserverTranslatorCheck(f); };
    // Scale types match exactly, with or without the st_ prefix. "Velocity" with a capital is
    // refused and leaves the default, time to live. The default fraction is 0.2, as the refused
    // "half" shows.
    auto scale = [](Scale f) { return fxObserverTranslatorCheck(f); };
    // enable_component needs exactly three values. With two or four nothing is read, so the kind,
    // the empty name and the enabled state all keep their defaults.
    auto enable = [](Enable f) { return fxObserverTranslatorCheck(f); };
    // The inherit keywords each set one switch of their own, so every row asks the getter that
    // belongs to it. The number of particles stays at 1 when the value isn't a number.
    auto placement = [](Placement f) { return fxObserverTranslatorCheck(f); };

    // The comparison keywords look at the number of values first. "velocity_threshold equals 1 2"
    // has one too many, so nothing is read and the comparison stays at less than. With a value
    // missing or wrong, the word is read before the number fails: "equals fast" is refused, yet
    // the comparison is now equals and the threshold still 0. A refusal therefore doesn't promise
    // an unchanged object, and the checks record which parts did change.
    const FxObserverTranslatorCase cases[] = {
        {"observer", "OnVelocity", "velocity_threshold greater_than 10", true, velocity([](V* o) { return o->getCompare() == V::CO_GREATER_THAN && o->getThreshold() == 10.f; })},
        {"observer", "OnVelocity", "velocity_threshold equals 2.5", true, velocity([](V* o) { return o->getCompare() == V::CO_EQUALS && o->getThreshold() == 2.5f; })},
        // An unknown word keeps the comparison; the number is still taken.
        {"observer", "OnVelocity", "velocity_threshold above 4", true, velocity([](V* o) { return o->getCompare() == V::CO_LESS_THAN && o->getThreshold() == 4.f; })},
        // The word alone, or a word and no number: only the word is read.
        {"observer", "OnVelocity", "velocity_threshold greater_than", false, velocity([](V* o) { return o->getCompare() == V::CO_GREATER_THAN && o->getThreshold() == 0.f; })},
        {"observer", "OnVelocity", "velocity_threshold equals fast", false, velocity([](V* o) { return o->getCompare() == V::CO_EQUALS && o->getThreshold() == 0.f; })},
        {"observer", "OnVelocity", "velocity_threshold 10", false, velocity([](V* o) { return o->getThreshold() == 0.f; })},
        {"observer", "OnVelocity", "velocity_threshold equals 1 2", false, velocity([](V* o) { return o->getCompare() == V::CO_LESS_THAN && o->getThreshold() == 0.f; })},
        {"observer", "OnVelocity", "velocity_threshold", false, nullptr},
        {"observer", "OnVelocity", "on_time greater_than 1", false, nullptr},

        {"observer", "OnPosition", "position_x greater_than 3", true, position([](P* o) { return o->isComparePositionXSet() && !o->isComparePositionYSet() && o->getComparePositionX() == P::CO_GREATER_THAN && o->getPositionThreshold().x == 3.f; })},
        {"observer", "OnPosition", "position_y equals -2", true, position([](P* o) { return o->isComparePositionYSet() && !o->isComparePositionXSet() && o->getComparePositionY() == P::CO_EQUALS && o->getPositionThreshold().y == -2.f; })},
        {"observer", "OnPosition", "position_z less_than 7", true, position([](P* o) { return o->isComparePositionZSet() && o->getComparePositionZ() == P::CO_LESS_THAN && o->getPositionThreshold().z == 7.f; })},
        {"observer", "OnPosition", "position_z greater_than far", false, position([](P* o) { return !o->isComparePositionZSet() && o->getComparePositionZ() == P::CO_GREATER_THAN; })},
        {"observer", "OnPosition", "position 1 2 3", false, nullptr},

        {"observer", "OnEventFlag", "event_flag 4", true, fxObserverTranslatorCheck(Flag([](FxOnEventFlagObserver* o) { return o->getEventFlag() == 4u; }))},
        {"observer", "OnEventFlag", "event_flag collided", false, fxObserverTranslatorCheck(Flag([](FxOnEventFlagObserver* o) { return o->getEventFlag() == 0u; }))},
        {"observer", "OnEventFlag", "event_flag 1 2", false, nullptr},

        {"observer", "OnTime", "on_time less_than 0.5", true, time([](T* o) { return o->getCompare() == T::CO_LESS_THAN && o->getThreshold() == 0.5f; })},
        {"observer", "OnTime", "since_start_system true", true, time([](T* o) { return o->isSinceStartSystem(); })},
        {"observer", "OnTime", "since_start_system yes", true, time([](T* o) { return !o->isSinceStartSystem(); })},
        {"observer", "OnTime", "since_start_system", false, nullptr},
        {"observer", "OnTime", "on_time 3", false, time([](T* o) { return o->getCompare() == T::CO_GREATER_THAN && o->getThreshold() == 0.f; })},

        // Types without keywords of their own.
        {"observer", "OnExpire", "event_flag 4", false, nullptr},
        {"observer", "OnCollision", "velocity_threshold equals 1", false, nullptr},
        {"observer", "OnQuota", "on_time greater_than 1", false, nullptr},
        {"observer", "OnClear", "position_x less_than 0", false, nullptr},
        {"observer", "OnEmission", "since_start_system true", false, nullptr},
        {"handler", "DoStopSystem", "scale_fraction 0.5", false, nullptr},
        {"handler", "DoFreeze", "enable_component emitter_component e false", false, nullptr},
        {"handler", "DoExpire", "force_affector wind", false, nullptr},

        {"handler", "DoScale", "scale_fraction 0.5", true, scale([](FxDoScaleEventHandler* h) { return h->getScaleFraction() == 0.5f; })},
        {"handler", "DoScale", "scale_fraction half", false, scale([](FxDoScaleEventHandler* h) { return h->getScaleFraction() == 0.2f; })},
        {"handler", "DoScale", "scale_fraction 1 2", false, nullptr},
        {"handler", "DoScale", "scale_type velocity", true, scale([](FxDoScaleEventHandler* h) { return h->getScaleType() == FxDoScaleEventHandler::ST_VELOCITY; })},
        {"handler", "DoScale", "scale_type st_velocity", true, scale([](FxDoScaleEventHandler* h) { return h->getScaleType() == FxDoScaleEventHandler::ST_VELOCITY; })},
        {"handler", "DoScale", "scale_type time_to_live", true, scale([](FxDoScaleEventHandler* h) { return h->getScaleType() == FxDoScaleEventHandler::ST_TIME_TO_LIVE; })},
        {"handler", "DoScale", "scale_type st_time_to_live", true, scale([](FxDoScaleEventHandler* h) { return h->getScaleType() == FxDoScaleEventHandler::ST_TIME_TO_LIVE; })},
        {"handler", "DoScale", "scale_type Velocity", false, scale([](FxDoScaleEventHandler* h) { return h->getScaleType() == FxDoScaleEventHandler::ST_TIME_TO_LIVE; })},

        {"handler", "DoEnableComponent", "enable_component observer_component watcher false", true, enable([](E* h) { return h->getComponentType() == E::CT_OBSERVER && h->getComponentName() == "watcher" && !h->isComponentEnabled(); })},
        {"handler", "DoEnableComponent", "enable_component affector_component wind true", true, enable([](E* h) { return h->getComponentType() == E::CT_AFFECTOR && h->getComponentName() == "wind" && h->isComponentEnabled(); })},
        {"handler", "DoEnableComponent", "enable_component technique_component smoke false", true, enable([](E* h) { return h->getComponentType() == E::CT_TECHNIQUE && h->getComponentName() == "smoke"; })},
        {"handler", "DoEnableComponent", "enable_component emitter_component e false", true, enable([](E* h) { return h->getComponentType() == E::CT_EMITTER && !h->isComponentEnabled(); })},
        // An unknown kind keeps the emitter kind but takes the name and state.
        {"handler", "DoEnableComponent", "enable_component render_component e false", true, enable([](E* h) { return h->getComponentType() == E::CT_EMITTER && h->getComponentName() == "e" && !h->isComponentEnabled(); })},
        {"handler", "DoEnableComponent", "enable_component observer_component watcher", false, enable([](E* h) { return h->getComponentType() == E::CT_EMITTER && h->getComponentName().empty() && h->isComponentEnabled(); })},
        {"handler", "DoEnableComponent", "enable_component observer_component a false b", false, enable([](E* h) { return h->getComponentType() == E::CT_EMITTER && h->getComponentName().empty(); })},

        {"handler", "DoPlacementParticle", "force_emitter sparks", true, placement([](FxDoPlacementParticleEventHandler* h) { return h->getForceEmitterName() == "sparks"; })},
        {"handler", "DoPlacementParticle", "force_emitter a b", false, placement([](FxDoPlacementParticleEventHandler* h) { return h->getForceEmitterName().empty(); })},
        {"handler", "DoPlacementParticle", "number_of_particles 5", true, placement([](FxDoPlacementParticleEventHandler* h) { return h->getNumberOfParticles() == 5u; })},
        {"handler", "DoPlacementParticle", "number_of_particles many", false, placement([](FxDoPlacementParticleEventHandler* h) { return h->getNumberOfParticles() == 1u; })},
        {"handler", "DoPlacementParticle", "inherit_position false", true, placement([](FxDoPlacementParticleEventHandler* h) { return !h->isInheritPosition(); })},
        {"handler", "DoPlacementParticle", "inherit_direction true", true, placement([](FxDoPlacementParticleEventHandler* h) { return h->isInheritDirection(); })},
        {"handler", "DoPlacementParticle", "inherit_orientation true", true, placement([](FxDoPlacementParticleEventHandler* h) { return h->isInheritOrientation(); })},
        {"handler", "DoPlacementParticle", "inherit_time_to_live true", true, placement([](FxDoPlacementParticleEventHandler* h) { return h->isInheritTimeToLive(); })},
        {"handler", "DoPlacementParticle", "inherit_mass true", true, placement([](FxDoPlacementParticleEventHandler* h) { return h->isInheritMass(); })},
        {"handler", "DoPlacementParticle", "inherit_texture_coord true", true, placement([](FxDoPlacementParticleEventHandler* h) { return h->isInheritTextureCoordinate(); })},
        {"handler", "DoPlacementParticle", "inherit_colour true", true, placement([](FxDoPlacementParticleEventHandler* h) { return h->isInheritColour(); })},
        {"handler", "DoPlacementParticle", "inherit_width true", true, placement([](FxDoPlacementParticleEventHandler* h) { return h->isInheritParticleWidth(); })},
        {"handler", "DoPlacementParticle", "inherit_height true", true, placement([](FxDoPlacementParticleEventHandler* h) { return h->isInheritParticleHeight(); })},
        {"handler", "DoPlacementParticle", "inherit_depth true", true, placement([](FxDoPlacementParticleEventHandler* h) { return h->isInheritParticleDepth(); })},
        {"handler", "DoPlacementParticle", "inherit_depth", false, nullptr},
        {"handler", "DoPlacementParticle", "inherit_color true", false, nullptr},

        {"handler", "DoAffector", "force_affector wind", true, fxObserverTranslatorCheck(Affector([](FxDoAffectorEventHandler* h) { return h->getAffectorName() == "wind"; }))},
        {"handler", "DoAffector", "pre_post true", true, fxObserverTranslatorCheck(Affector([](FxDoAffectorEventHandler* h) { return h->getPrePost(); }))},
        {"handler", "DoAffector", "pre_post", false, nullptr},
        {"handler", "DoAffector", "force_emitter wind", false, nullptr},
    };

    for (const FxObserverTranslatorCase& c : cases) {
        SCOPED_TRACE(std::string(c.type) + ": " + c.line);
        // For OnTime and "on_time 3" this gives an observer section of type OnTime that holds the
        // one property.
        FxObjectAbstractNode* object = section(std::string(c.cls) + " " + c.type + "\n{\n    " + c.line + "\n}\n");
        ASSERT_NE(nullptr, object);
        // The row's line must have become one child, since front() is used on the list below.
        ASSERT_EQ(1u, object->children.size());
        const bool observer = std::string(c.cls) == "observer";
        // Both branches are cast to Ref because the conditional operator needs one common type.
        // The observer and handler pointers have none of their own.
        Ref* made = observer ? static_cast<Ref*>(FxObserverManager::Instance()->createObserver(c.type))
                             : static_cast<Ref*>(FxEventHandlerManager::Instance()->createEventHandler(c.type));
        // The manager keeps the translator and hands the same one out again, so rows of one type
        // share it, and the test must not delete it.
        FxScriptTranslator* translator = observer ? FxObserverManager::Instance()->getTranslator(c.type)
                                                  : FxEventHandlerManager::Instance()->getTranslator(c.type);
        ASSERT_NE(nullptr, made);
        ASSERT_NE(nullptr, translator);
        // The translator gets the property node alone and reaches the object through the section
        // that holds it.
        object->context = made;
        // Called directly on the type's translator, so the properties common to all observers play
        // no part here.
        EXPECT_EQ(c.handled, translator->translateChildProperty(FxScriptCompiler::Instance(), object->children.front()));
        if (c.check)
            EXPECT_TRUE(c.check(made));
        // Another section's object, or none, is left alone.
        object->context = nullptr;
        // The same line again, now without an object: even one that was handled a moment ago must
        // be refused. Clearing the context also keeps the cached tree from pointing at an object
        // that may go away.
        EXPECT_FALSE(translator->translateChildProperty(FxScriptCompiler::Instance(), object->children.front()));
        // The section itself, offered as a child object, has to be turned down as well.
        EXPECT_FALSE(translator->translateChildObject(FxScriptCompiler::Instance(), object));
    }
}

// Guards the tables inside the managers: a type that can be made but has no translator would leave
// its script properties unread.
TEST_F(FxObserverTranslatorTest, ManagersHaveATranslatorForEveryTypeTheyMake)
{
    // This list and the one for handlers are written by hand. A type added to a manager has to be
    // added here too, as the test can't notice one that isn't listed.
    const char* observerTypes[] = {"OnClear", "OnCollision", "OnCount", "OnEmission", "OnEventFlag", "OnExpire",
                                   "OnPosition", "OnQuota", "OnRandom", "OnTime", "OnVelocity"};
    for (const char* type : observerTypes) {
        FxScriptTranslator* translator = FxObserverManager::Instance()->getTranslator(type);
        ASSERT_NE(nullptr, translator) << type;
        // typeid gives the class of the object and not of the pointer. Its name may be decorated,
        // so the test looks for the class name inside it, such as FxOnTimeObserverTranslator for
        // OnTime.
        EXPECT_NE(std::string::npos, std::string(typeid(*translator).name()).find(std::string("Fx") + type + "ObserverTranslator")) << type;
        // A second request must give the same object: the manager owns one translator for a type
        // and doesn't make a new one for each caller.
        EXPECT_EQ(translator, FxObserverManager::Instance()->getTranslator(type));
    }
    const char* handlerTypes[] = {"DoAffector", "DoEnableComponent", "DoExpire", "DoFreeze",
                                  "DoPlacementParticle", "DoScale", "DoStopSystem"};
    for (const char* type : handlerTypes) {
        FxScriptTranslator* translator = FxEventHandlerManager::Instance()->getTranslator(type);
        ASSERT_NE(nullptr, translator) << type;
        // Handler translators have a longer ending than observer ones, so DoScale has to give
        // FxDoScaleEventHandlerTranslator.
        EXPECT_NE(std::string::npos, std::string(typeid(*translator).name()).find(std::string("Fx") + type + "EventHandlerTranslator")) << type;
    }
    // Names must match to the letter. A small first letter, a trailing space and an empty name
    // find nothing, and a handler type is unknown to the observer manager.
    for (const char* type : {"onExpire", "OnExpire ", "", "DoScale"})
        EXPECT_EQ(nullptr, FxObserverManager::Instance()->getTranslator(type)) << type;
    // The same the other way round: an observer type is unknown to the handler manager.
    for (const char* type : {"doScale", "", "OnExpire"})
        EXPECT_EQ(nullptr, FxEventHandlerManager::Instance()->getTranslator(type)) << type;
}

// Good and bad sections stand side by side in one script, so the test also shows that dropping one
// leaves its neighbours whole.
TEST_F(FxObserverTranslatorTest, ScriptsGiveNamedObserversWithTheirCommonPropertiesAndHandlers)
{
    // The observer called late sets every common property to something other than its default, so
    // a value that was skipped would show. The unnamed one after it gives the same properties bad
    // or missing values. The rest are sections in the wrong place, of a misspelt type or of no
    // type, and none of them may leave anything behind.
    FxParticleSystem3D* system = translated(R"(system watched
{
    technique main
    {
        observer OnTime late
        {
            enabled false
            observe_particle_type emitter_particle
            observe_interval 0.5
            observe_until_event true
            on_time greater_than 3
            since_start_system true
            handler DoScale grow
            {
                scale_fraction 0.5
                scale_type velocity
            }
            handler DoFreeze
            {
            }
        }
        observer OnExpire
        {
            observe_particle_type wobbly_particle
            observe_interval soon
            enabled
            event_flag 4
            handler DoNothing ignored
            {
                scale_fraction 2
            }
            handler DoExpire gone
            {
            }
        }
        observer onExpire lower
        {
            handler DoExpire lost
            {
            }
        }
        observer
        {
        }
        handler DoExpire stray
        {
        }
        technique inner
        {
            observer OnExpire hidden
            {
            }
        }
    }
    observer OnExpire outside
    {
    }
}
)");
    FxParticleSystem3D* main = techniqueNamed(system, "main");
    ASSERT_NE(nullptr, main);
    FxObserver* late = main->getObserver("late");
    ASSERT_NE(nullptr, late);
    // The class is checked as well as the reported type name, because the time getters below need
    // the real object.
    auto* time = dynamic_cast<FxOnTimeObserver*>(late);
    ASSERT_NE(nullptr, time);
    EXPECT_EQ("OnTime", late->getObserverType());
    // The observer belongs to the technique it was written in, not to the loaded system around it.
    EXPECT_EQ(main, late->getParticleSystem());
    EXPECT_FALSE(late->isEnabled());
    EXPECT_EQ(FxParticle3D::PT_EMITTER, late->getParticleTypeToObserve());
    // Exact comparison works, as 0.5 has an exact binary form.
    EXPECT_EQ(0.5f, late->getObserverInterval());
    EXPECT_TRUE(late->getObserveUntilEvent());
    EXPECT_EQ(FxOnTimeObserver::CO_GREATER_THAN, time->getCompare());
    EXPECT_EQ(3.f, time->getThreshold());
    EXPECT_TRUE(time->isSinceStartSystem());
    // Starting restores the state the script gave.
    late->setEnabled(true);
    // Called by hand, because the system is never started in this test.
    late->notifyStart();
    EXPECT_FALSE(late->isEnabled());

    // The handlers keep the order of the script, so index 0 is DoScale and index 1 is DoFreeze.
    // The assertion comes first because both indexes are used below.
    ASSERT_EQ(2u, late->getEventHandlers().size());
    auto* grow = dynamic_cast<FxDoScaleEventHandler*>(late->getEventHandlers()[0]);
    ASSERT_NE(nullptr, grow);
    EXPECT_EQ("grow", grow->getName());
    EXPECT_EQ("DoScale", grow->getEventHandlerType());
    // The link back to the observer is set during translation, without any further call from the
    // test.
    EXPECT_EQ(late, grow->getParentObserver());
    EXPECT_EQ(0.5f, grow->getScaleFraction());
    EXPECT_EQ(FxDoScaleEventHandler::ST_VELOCITY, grow->getScaleType());
    // A handler without a name in the script gets an empty one, not the name of its type.
    EXPECT_EQ("", late->getEventHandlers()[1]->getName());
    EXPECT_EQ("DoFreeze", late->getEventHandlers()[1]->getEventHandlerType());

    // An unnamed observer: bad common values and another type's keyword
    // are skipped; an unknown handler type is dropped with its block.
    FxObserver* expire = main->getObserver("");
    ASSERT_NE(nullptr, expire);
    // The section without a type has no name either. The type shows that the empty name leads to
    // the OnExpire observer and that the other one was dropped.
    EXPECT_EQ("OnExpire", expire->getObserverType());
    // "enabled" with no value is skipped, so the observer stays on.
    EXPECT_TRUE(expire->isEnabled());
    // "wobbly_particle" is no known kind, so the default, visual particles, stays.
    EXPECT_EQ(FxParticle3D::PT_VISUAL, expire->getParticleTypeToObserve());
    // "soon" isn't a number, so the default interval of 0.05 stays.
    EXPECT_EQ(0.05f, expire->getObserverInterval());
    // Two handler sections were written, but DoNothing is no known type, so DoExpire comes first.
    // The fraction inside the dropped block must not reach anything else.
    ASSERT_EQ(1u, expire->getEventHandlers().size());
    EXPECT_EQ("gone", expire->getEventHandlers()[0]->getName());

    // Types are matched exactly; observers belong in techniques and handlers
    // in observers; nested techniques are no techniques.
    for (const char* name : {"lower", "hidden", "outside", "stray", "lost"})
        EXPECT_EQ(nullptr, main->getObserver(name)) << name;
    // Asked of the loaded system as well: the technique wouldn't have this observer even if the
    // translator had hung it on the system that encloses it.
    EXPECT_EQ(nullptr, system->getObserver("outside"));
    // The inner technique isn't created at all, which is why its observer can't be found either.
    EXPECT_EQ(nullptr, techniqueNamed(main, "inner"));
}

} // namespace
