// The translator base: value readers, the validation kinds, and which
// translator the manager picks for an object by its class and its parent's.

#include "kite/math/Quaternion.h"
#include "kite/math/Vec2.h"
#include "kite/math/Vec3.h"
#include "kite/math/Vec4.h"
#include "kite/particle3d/script/compiler/FxAbstractNode.h"
#include "kite/particle3d/script/translators/FxScriptTranslator.h"
#include "kite/particle3d/script/FxTranslateManager.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>

namespace {

using kite::FxAbstractNode;
using kite::FxAbstractNodeType;
using kite::FxAtomAbstractNode;
using kite::FxObjectAbstractNode;
using kite::FxPropertyAbstractNode;
using kite::FxScriptTranslator;
using kite::FxTranslateManager;

// Gives a text to the readers without compiling a script. The atom has no parent, so the returned
// pointer is its sole owner.
std::unique_ptr<FxAtomAbstractNode> fxScriptTranslatorTestAtom(const std::string& text)
{
    auto atom = std::make_unique<FxAtomAbstractNode>(nullptr);
    atom->value = text;
    return atom;
}

// A property whose values are atoms of the given texts.
std::unique_ptr<FxPropertyAbstractNode> fxScriptTranslatorTestProperty(std::initializer_list<const char*> values)
{
    auto property = std::make_unique<FxPropertyAbstractNode>(nullptr);
    property->name = "test";
    for (const char* text : values) {
        // Naming the property as parent does not list the atom, which is why it is pushed by hand
        // below. With no texts the loop does not run and the property has zero values, a case the
        // validators are tested with.
        auto* atom = new FxAtomAbstractNode(property.get());
        atom->value = text;
        property->values.push_back(atom);
    }
    return property;
}

// Runs the three number readers over the same atom and compares what they return with what they
// leave in the result. Blanks before a number and junk after it are accepted, so a reader's
// success does not mean that the whole text was a number.
TEST(FxScriptTranslatorTest, NumberReadersFollowScanf)
{
    struct Case
    {
        const char* text;
        bool readsFloat;
        float asFloat;
        bool readsInt;
        int asInt;
    };
    // The integer readers stop at the first character that cannot continue an integer: "7.25e1" is
    // 72.5 as a float but 7 as an int, the exponent being out of reach behind the point. ".5" has
    // no digit before the point, so it reads as a float and fails as an int.
    const Case cases[] = {
        {"1.5", true, 1.5f, true, 1},
        {"  -2", true, -2.f, true, -2},
        {"3abc", true, 3.f, true, 3},
        {"7.25e1", true, 72.5f, true, 7},
        {"abc", false, 0.f, false, 0},
        {"", false, 0.f, false, 0},
        {".5", true, 0.5f, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto atom = fxScriptTranslatorTestAtom(c.text);
        // No row expects 99, so a failed read that wrote to its result would show, and so would a
        // successful read that did not.
        float f = 99.f;
        int i = 99;
        unsigned int u = 99;
        EXPECT_EQ(c.readsFloat, FxScriptTranslator::getFloat(*atom, &f));
        EXPECT_FLOAT_EQ(c.readsFloat ? c.asFloat : 99.f, f);
        EXPECT_EQ(c.readsInt, FxScriptTranslator::getInt(*atom, &i));
        EXPECT_EQ(c.readsInt ? c.asInt : 99, i);
        // Unsigned succeeds in the same rows as signed, even for "-2", so a true return does not
        // promise that the text was not negative. Only the return is compared; what ends up in u
        // is left open.
        EXPECT_EQ(c.readsInt, FxScriptTranslator::getUInt(*atom, &u));
    }

    // Only atoms read; a failed read leaves the result alone.
    FxObjectAbstractNode object(nullptr);
    // A class name that would read as a number shows that the refusal comes from the node's type
    // and not from its text.
    object.cls = "1";
    float f = 4.f;
    std::string s = "kept";
    bool b = true;
    EXPECT_FALSE(FxScriptTranslator::getFloat(object, &f));
    EXPECT_FALSE(FxScriptTranslator::getString(object, &s));
    EXPECT_FALSE(FxScriptTranslator::getBoolean(object, &b));
    EXPECT_EQ(4.f, f);
    EXPECT_EQ("kept", s);
    EXPECT_TRUE(b);
}

// getBoolean succeeds for each word in the table but gives true for the exact, lower-case "true"
// alone; "yes" and "1" come out as false without an error. A caller thus cannot learn from the
// return value that a word was misspelt.
TEST(FxScriptTranslatorTest, OnlyTrueReadsAsTrue)
{
    const std::pair<const char*, bool> cases[] = {{"true", true}, {"false", false}, {"yes", false}, {"True", false}, {"1", false}};
    for (const auto& c : cases) {
        bool value = !c.second;
        EXPECT_TRUE(FxScriptTranslator::getBoolean(*fxScriptTranslatorTestAtom(c.first), &value)) << c.first;
        EXPECT_EQ(c.second, value) << c.first;
    }
    std::string text;
    EXPECT_TRUE(FxScriptTranslator::getString(*fxScriptTranslatorTestAtom("Fx/Spark"), &text));
    EXPECT_EQ("Fx/Spark", text);
}

// Each row builds a property from its values and validates it against one kind. The number and
// vector kinds count the values and also read them, while the boolean and colour kinds go by the
// count.
TEST(FxScriptTranslatorTest, ValidationKinds)
{
    using V = FxScriptTranslator::ValidationType;
    struct Case
    {
        V kind;
        // An initializer_list only refers to its array. Filling the table with braces keeps the
        // arrays alive as long as `cases`, but a list copied out of a Case must not outlive the
        // table.
        std::initializer_list<const char*> values;
        bool passes;
    };
    // VAL_COLOR takes three or four values of whatever text, so {"a", "b", "c"} passes and the
    // reader of the colour must cope with words. VAL_REAL needs exactly one value that starts as a
    // number: "2x" passes, "x2" does not. A kind outside the enumeration, here 42, accepts the
    // values it is given but still refuses an empty property.
    const Case cases[] = {
        {FxScriptTranslator::VAL_REAL, {"0.5"}, true},
        {FxScriptTranslator::VAL_REAL, {"2x"}, true},
        {FxScriptTranslator::VAL_REAL, {"x2"}, false},
        {FxScriptTranslator::VAL_REAL, {"1", "2"}, false},
        {FxScriptTranslator::VAL_REAL, {}, false},
        {FxScriptTranslator::VAL_BOOL, {"yes"}, true},
        {FxScriptTranslator::VAL_BOOL, {"true", "false"}, false},
        {FxScriptTranslator::VAL_BOOL, {}, false},
        {FxScriptTranslator::VAL_UINT, {"12"}, true},
        {FxScriptTranslator::VAL_UINT, {"many"}, false},
        {FxScriptTranslator::VAL_INT, {"-12"}, true},
        {FxScriptTranslator::VAL_INT, {"-"}, false},
        {FxScriptTranslator::VAL_STRING, {"word"}, true},
        {FxScriptTranslator::VAL_STRING, {"two", "words"}, false},
        {FxScriptTranslator::VAL_STRING, {}, false},
        {FxScriptTranslator::VAL_VECTOR2, {"1", "2"}, true},
        {FxScriptTranslator::VAL_VECTOR2, {"1"}, false},
        {FxScriptTranslator::VAL_VECTOR3, {"1", "2", "3"}, true},
        {FxScriptTranslator::VAL_VECTOR3, {"1", "2"}, false},
        {FxScriptTranslator::VAL_VECTOR3, {"1", "2", "3", "4"}, false},
        {FxScriptTranslator::VAL_VECTOR3, {"1", "up", "3"}, false},
        {FxScriptTranslator::VAL_VECTOR4, {"1", "2", "3", "4"}, true},
        {FxScriptTranslator::VAL_VECTOR4, {"1", "2", "3"}, false},
        {FxScriptTranslator::VAL_COLOR, {"a", "b", "c"}, true},
        {FxScriptTranslator::VAL_COLOR, {"1", "1", "1", "1"}, true},
        {FxScriptTranslator::VAL_COLOR, {"1", "1"}, false},
        {FxScriptTranslator::VAL_COLOR, {"1", "1", "1", "1", "1"}, false},
        {FxScriptTranslator::VAL_QUATERNION, {"1", "0", "0", "0"}, true},
        {FxScriptTranslator::VAL_QUATERNION, {"1", "0", "0"}, false},
        {V(42), {"anything", "at", "all"}, true},
        {V(42), {}, false},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(row++);
        auto property = fxScriptTranslatorTestProperty(c.values);
        EXPECT_EQ(c.passes, FxScriptTranslator::passValidateProperty(nullptr, property.get(), "test", c.kind));
    }
    EXPECT_FALSE(FxScriptTranslator::passValidateProperty(nullptr, nullptr, "test", FxScriptTranslator::VAL_STRING));
}

TEST(FxScriptTranslatorTest, ValueCountValidators)
{
    auto none = fxScriptTranslatorTestProperty({});
    auto two = fxScriptTranslatorTestProperty({"a", "b"});
    // True means that the property has values; the empty one fails.
    EXPECT_FALSE(FxScriptTranslator::passValidatePropertyNoValues(nullptr, none.get(), "test"));
    EXPECT_TRUE(FxScriptTranslator::passValidatePropertyNoValues(nullptr, two.get(), "test"));
    // The number is an upper limit, not an exact count: zero and two values both pass for 2, and
    // two fail for 1.
    EXPECT_TRUE(FxScriptTranslator::passValidatePropertyNumberOfValues(nullptr, none.get(), "test", 2));
    EXPECT_TRUE(FxScriptTranslator::passValidatePropertyNumberOfValues(nullptr, two.get(), "test", 2));
    EXPECT_FALSE(FxScriptTranslator::passValidatePropertyNumberOfValues(nullptr, two.get(), "test", 1));
    EXPECT_TRUE(FxScriptTranslator::passValidatePropertyNumberOfValuesRange(nullptr, two.get(), "test", 1, 2));
    EXPECT_FALSE(FxScriptTranslator::passValidatePropertyNumberOfValuesRange(nullptr, two.get(), "test", 3, 4));
    EXPECT_FALSE(FxScriptTranslator::passValidatePropertyNumberOfValuesRange(nullptr, none.get(), "test", 1, 4));

    EXPECT_TRUE(FxScriptTranslator::passValidatePropertyValidVector3(nullptr, fxScriptTranslatorTestProperty({"1", "2", "3"}).get()));
    EXPECT_FALSE(FxScriptTranslator::passValidatePropertyValidVector3(nullptr, fxScriptTranslatorTestProperty({"1", "2"}).get()));
    EXPECT_TRUE(FxScriptTranslator::passValidatePropertyValidVector4(nullptr, fxScriptTranslatorTestProperty({"1", "2", "3", "4"}).get()));
    EXPECT_FALSE(FxScriptTranslator::passValidatePropertyValidVector4(nullptr, fxScriptTranslatorTestProperty({"1", "2", "z", "4"}).get()));
    EXPECT_TRUE(FxScriptTranslator::passValidatePropertyValidQuaternion(nullptr, fxScriptTranslatorTestProperty({"1", "0", "0", "0"}).get()));
    EXPECT_FALSE(FxScriptTranslator::passValidatePropertyValidQuaternion(nullptr, none.get()));
}

TEST(FxScriptTranslatorTest, VectorReadersHonourTheirCount)
{
    auto two = fxScriptTranslatorTestProperty({"1", "2"});
    kite::Vec3 v(7.f, 7.f, 7.f);
    // Two numbers do not make a vector3, but a count of 2 reads just x and y.
    EXPECT_FALSE(FxScriptTranslator::getVector3(two->values.begin(), two->values.end(), &v));
    // The failed call may have stored x and y before it ran out of values, so the vector is set
    // back before the next one.
    v = kite::Vec3(7.f, 7.f, 7.f);
    EXPECT_TRUE(FxScriptTranslator::getVector3(two->values.begin(), two->values.end(), &v, 2));
    EXPECT_EQ(kite::Vec3(1.f, 2.f, 7.f), v);

    // A value that does not read fails at once; earlier components stay.
    auto broken = fxScriptTranslatorTestProperty({"5", "six", "7", "8"});
    kite::Vec4 w(0.f, 0.f, 0.f, 0.f);
    // 5 is stored first, "six" stops the read, and the 7 and 8 behind it are not reached although
    // they are numbers. Callers that need all or nothing must read into a copy.
    EXPECT_FALSE(FxScriptTranslator::getVector4(broken->values.begin(), broken->values.end(), &w));
    EXPECT_EQ(kite::Vec4(5.f, 0.f, 0.f, 0.f), w);

    // More values than asked for: only the first ones are read.
    auto five = fxScriptTranslatorTestProperty({"1", "2", "3", "4", "junk"});
    kite::Vec2 p;
    EXPECT_TRUE(FxScriptTranslator::getVector2(five->values.begin(), five->values.end(), &p));
    EXPECT_EQ(kite::Vec2(1.f, 2.f), p);

    // A quaternion's values come as w, x, y, z.
    kite::Quaternion q;
    // The fourth value is the last one read, so "junk" does no harm. The same numbers given to
    // getVector4 would put 1 in the first component, x, whereas here it goes to w.
    EXPECT_TRUE(FxScriptTranslator::getQuaternion(five->values.begin(), five->values.end(), &q));
    EXPECT_EQ(1.f, q.w);
    EXPECT_EQ(2.f, q.x);
    EXPECT_EQ(3.f, q.y);
    EXPECT_EQ(4.f, q.z);
}

// Builds an object under a parent of the wanted class and asks the manager for its kind. Both
// class words count: a technique has a kind inside a system or alias, but none inside another
// technique or at the top level.
TEST(FxScriptTranslatorTest, TranslatorKindByClassAndParent)
{
    using K = FxTranslateManager::TranslatorKind;
    struct Case
    {
        const char* cls;
        const char* parent; // null: top level
        K kind;
    };
    // Words are compared with their case, so "Emitter" has no kind where "emitter" would.
    // "velocity_scale" is a section that an affector's own translator reads, and the manager has
    // no kind for it.
    const Case cases[] = {
        {"system", nullptr, K::System},
        {"system", "technique", K::System},
        {"material", nullptr, K::Material},
        {"technique", "system", K::Technique},
        {"technique", "alias", K::Technique},
        {"technique", "technique", K::None},
        {"technique", nullptr, K::None},
        {"renderer", "technique", K::Renderer},
        {"emitter", "alias", K::Emitter},
        {"emitter", "system", K::None},
        {"affector", "technique", K::Affector},
        {"behaviour", "technique", K::Behaviour},
        {"observer", "technique", K::Observer},
        {"observer", nullptr, K::None},
        {"handler", "observer", K::Handler},
        {"handler", "alias", K::Handler},
        {"handler", "technique", K::None},
        {"alias", nullptr, K::None},
        {"Emitter", "technique", K::None},
        {"velocity_scale", "affector", K::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cls) + " in " + (c.parent ? c.parent : "(top)"));
        FxObjectAbstractNode parent(nullptr);
        parent.cls = c.parent ? c.parent : "";
        FxObjectAbstractNode node(c.parent ? &parent : nullptr);
        node.cls = c.cls;
        EXPECT_EQ(c.kind, FxTranslateManager::translatorKind(&node));
        if (c.kind == K::None)
            EXPECT_EQ(nullptr, FxTranslateManager::Instance()->getTranslator(&node));
    }

    // Only objects have translators, and a parent that is not an object is
    // no parent class.
    auto property = fxScriptTranslatorTestProperty({"1"});
    property->name = "system";
    EXPECT_EQ(K::None, FxTranslateManager::translatorKind(property.get()));
    EXPECT_EQ(K::None, FxTranslateManager::translatorKind(nullptr));
    FxObjectAbstractNode underProperty(property.get());
    // A technique under an object of class system would have a kind; under a property named system
    // it has none.
    underProperty.cls = "technique";
    EXPECT_EQ(K::None, FxTranslateManager::translatorKind(&underProperty));
    EXPECT_EQ(nullptr, FxTranslateManager::Instance()->getTranslator(property.get()));
}

TEST(FxScriptTranslatorTest, BaseDefaultsHandleNothing)
{
    FxScriptTranslator translator;
    auto property = fxScriptTranslatorTestProperty({"1"});
    FxObjectAbstractNode object(nullptr);
    // A class for which the manager has no translator, as the table above shows, so processNode
    // finds nothing to run.
    object.cls = "alias";
    translator.translate(nullptr, &object);
    EXPECT_FALSE(translator.translateChildProperty(nullptr, property.get()));
    EXPECT_FALSE(translator.translateChildObject(nullptr, &object));
    EXPECT_FALSE(translator.isParticleSystemTranslator());
    // Nodes without a translator are skipped, whatever their kind.
    FxScriptTranslator::processNode(nullptr, &object);
    FxScriptTranslator::processNode(nullptr, property.get());
    FxScriptTranslator::processNode(nullptr, nullptr);
    // An affector's translator stores what it makes in the node's context, so null here means that
    // nothing was made for the object.
    EXPECT_EQ(nullptr, object.context);
    // The manager tolerates a missing list.
    FxTranslateManager::Instance()->translateParticleSystem(nullptr, nullptr);
    FxTranslateManager::Instance()->translateMaterialSystem(nullptr, nullptr);
}

} // namespace
