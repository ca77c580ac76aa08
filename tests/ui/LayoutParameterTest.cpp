// Layout parameters and margins: the type each class carries, what clone and
// copyProperties take across kinds, and the placed flag a clone starts without.

#include "kite/ui/UILayoutParameter.h"

#include "kite/base/AutoreleasePool.h"

#include <gtest/gtest.h>

#include <functional>
#include <typeinfo>

using namespace kite;
using namespace kite::ui;

namespace {

// Reads the relative layout manager's working flag.
struct RelativePlacedAccess : RelativeLayoutParameter
{
    static bool& placed(RelativeLayoutParameter* parameter)
    {
        // The member pointer is named through the derived class, which grants access to the
        // protected field. Its type still belongs to the base, so it applies to a plain
        // RelativeLayoutParameter without a cast.
        return parameter->*(&RelativePlacedAccess::_placed);
    }
};

// Takes the values in the order of Margin's constructor: left, top, right, bottom.
void expectMargin(const Margin& margin, float left, float top, float right, float bottom)
{
    EXPECT_EQ(left, margin.left);
    EXPECT_EQ(top, margin.top);
    EXPECT_EQ(right, margin.right);
    EXPECT_EQ(bottom, margin.bottom);
}

class LayoutParameterTest : public ::testing::Test
{
protected:
    // Parameters from create and clone are autoreleased, so the pool has to be in place before a
    // test body makes them.
    AutoreleasePool pool {"layout parameter test pool"};
};

TEST_F(LayoutParameterTest, MarginsKeepTheirFourValuesInOrder)
{
    expectMargin(Margin(), 0, 0, 0, 0);
    expectMargin(Margin::ZERO, 0, 0, 0, 0);
    // Four different values, so two swapped fields would show.
    const Margin margin(1, 2, 3, 4);
    expectMargin(margin, 1, 2, 3, 4);
    expectMargin(Margin(margin), 1, 2, 3, 4);
}

TEST_F(LayoutParameterTest, EachClassCarriesItsTypeAndClonesToItsOwnClass)
{
    struct KindCase
    {
        const char* name;
        // Returns the base pointer, so the loop reaches clone and getLayoutType through virtual
        // dispatch, as a caller that does not know the kind would.
        std::function<LayoutParameter*()> create;
        int type;
    };
    const KindCase kinds[] = {
        {"plain", [] { return LayoutParameter::create(); }, 0},
        {"linear", [] { return LinearLayoutParameter::create(); }, 1},
        {"relative", [] { return RelativeLayoutParameter::create(); }, 2},
    };
    for (const KindCase& kind : kinds) {
        SCOPED_TRACE(kind.name);
        LayoutParameter* parameter = kind.create();
        ASSERT_NE(nullptr, parameter);
        EXPECT_EQ(kind.type, parameter->getLayoutType());
        expectMargin(parameter->getMargin(), 0, 0, 0, 0);
        // Set to something other than the default zeros; otherwise a clone that dropped its margin
        // would still pass.
        parameter->setMargin(Margin(5, 6, 7, 8));
        LayoutParameter* copy = parameter->clone();
        ASSERT_NE(nullptr, copy);
        EXPECT_NE(parameter, copy);
        // Compares the dynamic classes behind the two base pointers. The type number alone would
        // not reveal a clone made as another class that reports the same number.
        EXPECT_EQ(typeid(*parameter), typeid(*copy));
        EXPECT_EQ(kind.type, copy->getLayoutType());
        expectMargin(copy->getMargin(), 5, 6, 7, 8);
        // Autoreleased: the pool holds the only reference.
        EXPECT_EQ(1u, copy->getReferenceCount());
    }
    // A new parameter asks for no gravity and no alignment until one is set.
    EXPECT_EQ(LinearLayoutParameter::LinearGravity::NONE, LinearLayoutParameter::create()->getGravity());
    EXPECT_EQ(RelativeLayoutParameter::RelativeAlign::NONE, RelativeLayoutParameter::create()->getAlign());
}

TEST_F(LayoutParameterTest, ACloneOfARelativeParameterKeepsAlignAndNamesButIsNotPlaced)
{
    RelativeLayoutParameter* source = RelativeLayoutParameter::create();
    source->setAlign(RelativeLayoutParameter::RelativeAlign::BELOW_ALIGN_RIGHT);
    source->setRelativeName("me");
    source->setRelativeToWidgetName("sibling");
    // Raised on the source first, so that a false flag on the copy proves the clone did not take
    // it over.
    RelativePlacedAccess::placed(source) = true;

    // clone returns the base type; the cast gives access to the relative fields and fails with
    // null if the class was lost.
    auto* copy = dynamic_cast<RelativeLayoutParameter*>(source->clone());
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(RelativeLayoutParameter::RelativeAlign::BELOW_ALIGN_RIGHT, copy->getAlign());
    EXPECT_EQ("me", copy->getRelativeName());
    EXPECT_EQ("sibling", copy->getRelativeToWidgetName());
    EXPECT_FALSE(RelativePlacedAccess::placed(copy));

    // Copying onto an existing one leaves its placed flag as it was.
    RelativeLayoutParameter* target = RelativeLayoutParameter::create();
    target->copyProperties(source);
    // The source's flag is still true here, so copyProperties leaves it out while it takes the
    // names.
    EXPECT_FALSE(RelativePlacedAccess::placed(target));
    EXPECT_EQ("me", target->getRelativeName());
}

// copyProperties accepts a source of another kind. The margin, which all kinds share, is copied;
// gravity, align and the target's own type stay as they were.
TEST_F(LayoutParameterTest, CopyingAcrossKindsTakesOnlyTheMargin)
{
    LinearLayoutParameter* linear = LinearLayoutParameter::create();
    linear->setGravity(LinearLayoutParameter::LinearGravity::MIDDLE_HORIZONTAL);
    linear->setMargin(Margin(1, 2, 3, 4));
    RelativeLayoutParameter* relative = RelativeLayoutParameter::create();
    relative->setAlign(RelativeLayoutParameter::RelativeAlign::IN_PARENT_CENTER);
    relative->setRelativeName("r");
    relative->setMargin(Margin(9, 9, 9, 9));

    LinearLayoutParameter* linearTarget = LinearLayoutParameter::create();
    // RIGHT differs from the default NONE, so the check below would catch a copy that reset the
    // gravity as well as one that overwrote it.
    linearTarget->setGravity(LinearLayoutParameter::LinearGravity::RIGHT);
    linearTarget->copyProperties(relative);
    expectMargin(linearTarget->getMargin(), 9, 9, 9, 9);
    EXPECT_EQ(LinearLayoutParameter::LinearGravity::RIGHT, linearTarget->getGravity());
    EXPECT_EQ(1, linearTarget->getLayoutType());

    RelativeLayoutParameter* relativeTarget = RelativeLayoutParameter::create();
    relativeTarget->copyProperties(linear);
    expectMargin(relativeTarget->getMargin(), 1, 2, 3, 4);
    // This target was never given an align, so NONE shows that the linear source's gravity did not
    // end up in it.
    EXPECT_EQ(RelativeLayoutParameter::RelativeAlign::NONE, relativeTarget->getAlign());
    EXPECT_EQ(2, relativeTarget->getLayoutType());

    // The base class as target: it takes the margin from a derived source and remains type 0.
    LayoutParameter* plain = LayoutParameter::create();
    plain->copyProperties(linear);
    expectMargin(plain->getMargin(), 1, 2, 3, 4);
    EXPECT_EQ(0, plain->getLayoutType());
}

} // namespace
