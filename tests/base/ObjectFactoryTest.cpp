#include "kite/base/ObjectFactory.h"
#include "tests/base/RefProbe.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using kite::ObjectFactory;
using kite::Ref;
using kite::test::RefProbe;

namespace {

Ref* makeFirst() { return new RefProbe(1); }
Ref* makeSecond() { return new RefProbe(2); }
Ref* makeThird() { return new RefProbe(3); }

// Registered during static initialisation, before main, in this order: the
// second record under the same name must not replace the first.
ObjectFactory::TInfo s_firstRecord("KtFactoryProbe", &makeFirst);
ObjectFactory::TInfo s_duplicateRecord("KtFactoryProbe", &makeSecond);
ObjectFactory::TInfo s_emptyRecord("KtFactoryEmpty", nullptr);

// Runs the creator registered under the name; -1 when nothing was made.
int createdTag(const std::string& name)
{
    Ref* made = ObjectFactory::getInstance()->createObject(name);
    if (!made)
        return -1;
    int tag = static_cast<RefProbe*>(made)->tag();
    made->release();
    return tag;
}

TEST(ObjectFactoryTest, StaticRecordsRegisterBeforeMainAndTheFirstNameWins)
{
    EXPECT_EQ(ObjectFactory::getInstance(), ObjectFactory::getInstance());
    EXPECT_EQ(createdTag("KtFactoryProbe"), 1);

    // A later registration, at run time, does not win either.
    ObjectFactory::TInfo late("KtFactoryProbe", &makeThird);
    EXPECT_EQ(createdTag("KtFactoryProbe"), 1);
}

TEST(ObjectFactoryTest, UnknownNamesAndRecordsWithoutCreatorMakeNothing)
{
    EXPECT_EQ(createdTag("KtFactoryEmpty"), -1);
    EXPECT_EQ(createdTag("KtNeverRegistered"), -1);
    EXPECT_EQ(createdTag(""), -1);
    // Names are matched whole and case-sensitively.
    EXPECT_EQ(createdTag("ktfactoryprobe"), -1);
    EXPECT_EQ(createdTag("KtFactoryProbe "), -1);
}

TEST(ObjectFactoryTest, RegistryKeepsItsOwnCopyAfterTheRecordIsGone)
{
    {
        auto record = std::make_unique<ObjectFactory::TInfo>("KtFactoryScoped", &makeThird);
        ObjectFactory::TInfo copy(*record);
        EXPECT_EQ(copy.className, "KtFactoryScoped");
        EXPECT_EQ(copy.creator, &makeThird);
        EXPECT_FALSE(copy.creatorFunction);
    }
    EXPECT_EQ(createdTag("KtFactoryScoped"), 3);
}

TEST(ObjectFactoryTest, CallableCreatorServesWhenThereIsNoPlainFunction)
{
    ObjectFactory::TInfo record;
    record.className = "KtFactoryCallable";
    record.creatorFunction = [] { return static_cast<Ref*>(new RefProbe(7)); };
    ObjectFactory::getInstance()->registerType(record);
    EXPECT_EQ(createdTag("KtFactoryCallable"), 7);
}

} // namespace
