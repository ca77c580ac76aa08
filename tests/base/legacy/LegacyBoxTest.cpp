/*
 * Checks the boxed value classes and the visitor dispatch that the legacy types share. The box
 * tests run one templated helper per value type, which creates a box, clones it and follows the
 * reference counts of both through a clear of the current autorelease pool. The visitor test
 * passes seven kinds of object to a visitor that overrides each typed visit, then four of them to
 * one that overrides only the generic visit. Boxes come from create() and clone() without a
 * reference of the caller's own, so a test that needs one past a clear must retain it first.
 */
#include "kite/base/AutoreleasePool.h"
#include "kite/base/legacy/DataVisitor.h"
#include "kite/base/legacy/ktArray.h"
#include "kite/base/legacy/ktBool.h"
#include "kite/base/legacy/ktDictionary.h"
#include "kite/base/legacy/ktDouble.h"
#include "kite/base/legacy/ktFloat.h"
#include "kite/base/legacy/ktInteger.h"
#include "kite/base/legacy/ktString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kite;

namespace {

class LegacyBoxTest : public ::testing::Test
{
protected:
    // Drops what the test left in the current pool, so no autoreleased box lives on into the next
    // test.
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }
};

// Records which visit each object chose, and the object it was given.
class RecordingVisitor : public DataVisitor
{
public:
    void visitObject(const Ref* p) override { record("object", p); }
    void visit(const __Bool* p) override { record("bool", p); }
    void visit(const __Integer* p) override { record("integer", p); }
    void visit(const __Float* p) override { record("float", p); }
    void visit(const __Double* p) override { record("double", p); }
    void visit(const __String* p) override { record("string", p); }
    void visit(const __Array* p) override { record("array", p); }
    void visit(const __Dictionary* p) override { record("dictionary", p); }

    // The two vectors grow together, so kinds[i] names the visit that received objects[i].
    void record(const char* kind, const Ref* p)
    {
        kinds.push_back(kind);
        objects.push_back(p);
    }

    std::vector<std::string> kinds;
    std::vector<const Ref*> objects;
};

// Overrides nothing but the generic operation.
class GenericVisitor : public DataVisitor
{
public:
    void visitObject(const Ref* p) override { objects.push_back(p); }
    std::vector<const Ref*> objects;
};

// T is deduced from the argument while Box is given explicitly, so the literal at the call must
// have the box's own value type, such as 2.5f for __Float.
template <class Box, class T>
void expectBoxBehaviour(T value)
{
    Box* box = Box::create(value);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getValue(), value);
    Box* copy = box->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, box);
    EXPECT_EQ(copy->getValue(), value);
    // Both are autoreleased: the pool holds their only reference.
    EXPECT_EQ(box->getReferenceCount(), 1u);
    EXPECT_EQ(copy->getReferenceCount(), 1u);
    // Lifts the count from 1 to 2, so the clear takes away the pool's reference and leaves 1. The
    // box itself is not retained and must not be touched after the clear.
    copy->retain();
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(copy->getReferenceCount(), 1u);
    copy->release();
}

} // namespace

TEST_F(LegacyBoxTest, CreateHoldsTheValueAndCloneCopiesIt)
{
    expectBoxBehaviour<__Bool>(true);
    expectBoxBehaviour<__Bool>(false);
    // The smallest int is written as a subtraction because 2147483648 does not fit an int, so
    // negating that literal would give a wider type.
    expectBoxBehaviour<__Integer>(-2147483647 - 1);
    expectBoxBehaviour<__Double>(0.1);
    expectBoxBehaviour<__Float>(2.5f);
}

TEST_F(LegacyBoxTest, CloneThroughTheClonableInterface)
{
    Clonable* clonable = __Integer::create(12);
    // The clone arrives as a base pointer, and the dynamic_cast gives null if it is not really an
    // __Integer.
    auto* copy = dynamic_cast<__Integer*>(clonable->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getValue(), 12);
}

TEST(DataVisitorTest, EachObjectCallsTheVisitOfItsOwnClass)
{
    std::vector<Ref*> objects;
    RecordingVisitor recorder;
    GenericVisitor generic;
    {
        // This test has no fixture to clear a pool, so it brings its own. The checks stay inside
        // the block because the pool's end releases the objects.
        AutoreleasePool pool("visitor test");
        __Bool* boolean = __Bool::create(true);
        __Integer* integer = __Integer::create(1);
        __Float* real = __Float::create(1.0f);
        __Double* dbl = __Double::create(1.0);
        __String* text = __String::create("t");
        __Array* array = __Array::create();
        __Dictionary* dict = __Dictionary::create();
        objects = {boolean, integer, real, dbl, text, array, dict};

        boolean->acceptVisitor(recorder);
        integer->acceptVisitor(recorder);
        real->acceptVisitor(recorder);
        dbl->acceptVisitor(recorder);
        text->acceptVisitor(recorder);
        array->acceptVisitor(recorder);
        dict->acceptVisitor(recorder);

        boolean->acceptVisitor(generic);
        text->acceptVisitor(generic);
        array->acceptVisitor(generic);
        dict->acceptVisitor(generic);

        EXPECT_EQ(recorder.kinds, (std::vector<std::string> {"bool", "integer", "float", "double", "string", "array", "dictionary"}));
        EXPECT_EQ(recorder.objects, std::vector<const Ref*>(objects.begin(), objects.end()));
        // Typed visits that are not overridden fall back to the generic one.
        EXPECT_EQ(generic.objects, (std::vector<const Ref*> {boolean, text, array, dict}));
    }
}
