// Animation frames, animations and the animation cache with both animation
// list formats, including lists that name missing frames or sheets.

#include "kite/2d/actions/animation/AnimationCache.h"

#include "tests/2d/sprite/SheetTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kite;
using kite::test::SheetFixture;
using kite::test::simpleSheet;

namespace {

// Wraps plain names as the array of strings that format 1 "frames" and the "spritesheets" entry
// both use.
ValueVector strings(const std::vector<std::string>& items)
{
    ValueVector out;
    for (const std::string& item : items)
        out.push_back(Value(item));
    return out;
}

// Builds one frame entry of format 2. The default null Value leaves the "notification" key out
// altogether, while any other value is written as given, even one that is not a map.
ValueMap format2Frame(const std::string& name, float units, const Value& notification = Value())
{
    ValueMap frame {{"spriteframe", Value(name)}, {"delayUnits", Value(units)}};
    if (!notification.isNull())
        frame["notification"] = notification;
    return frame;
}

// Fixture that puts the frames a, b and c into the shared sprite frame cache. Tests hand animation
// lists to an animation cache, which looks sprite frames up by name, and then inspect the
// animations stored under their names.
class AnimationCacheTest : public SheetFixture
{
protected:
    void SetUp() override
    {
        SheetFixture::SetUp();
        if (HasFatalFailure())
            return;
        // Image and sheet must both be on disk before the sheet is loaded below.
        writePng("sheet.png");
        writePlist("sheet.plist", simpleSheet({"a", "b", "c"}));
        SpriteFrameCache::getInstance()->addSpriteFramesWithFile("sheet.plist");
        // Stops here if the sheet did not load, instead of letting each test fail later on frames
        // that look missing.
        ASSERT_NE(nullptr, frame("a"));
    }

    static SpriteFrame* frame(const std::string& name)
    {
        return SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
    }

    // Fetches the instance on every call instead of keeping a pointer, so it stays usable after a
    // test has destroyed the cache.
    static AnimationCache* cache() { return AnimationCache::getInstance(); }

    // The sprite frames an animation shows, as names ("?" for an unknown one).
    static std::vector<std::string> names(Animation* animation)
    {
        std::vector<std::string> out;
        // Matches by pointer against the cached frames. A frame from another sheet, or one made
        // directly from a texture, therefore comes out as "?".
        for (AnimationFrame* f : animation->getFrames()) {
            std::string name = "?";
            for (const char* candidate : {"a", "b", "c"})
                if (f->getSpriteFrame() == frame(candidate))
                    name = candidate;
            out.push_back(name);
        }
        return out;
    }
};

TEST_F(AnimationCacheTest, Format1GivesEachFoundFrameOneUnit)
{
    const struct
    {
        const char* what;
        std::vector<std::string> frameNames;
        std::vector<std::string> expected; // empty: no animation stored
    } cases[] = {
        {"all cached", {"a", "b", "c"}, {"a", "b", "c"}},
        {"the second not cached", {"a", "missing", "c"}, {"a", "c"}},
        {"none cached", {"x", "y"}, {}},
        {"no frames", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the previous case's result; otherwise the cases that expect nothing would find
        // the "walk" stored before them.
        cache()->removeAnimation("walk");
        // The list has no "properties" entry, which makes the cache read it as format 1.
        const ValueMap list {{"animations", Value(ValueMap {{"walk", Value(ValueMap {{"frames", Value(strings(c.frameNames))}, {"delay", Value(0.1)}})}})}};
        cache()->addAnimationsWithDictionary(list, "anims.plist");
        Animation* walk = cache()->getAnimation("walk");
        if (c.expected.empty()) {
            EXPECT_EQ(nullptr, walk);
            continue;
        }
        ASSERT_NE(nullptr, walk);
        EXPECT_EQ(c.expected, names(walk));
        EXPECT_FLOAT_EQ(float(c.expected.size()), walk->getTotalDelayUnits());
        // A frame that was not found takes no time: with "missing" left out, two units of 0.1 s
        // give 0.2 s, not 0.3.
        EXPECT_FLOAT_EQ(0.1f * c.expected.size(), walk->getDuration());
        EXPECT_EQ(1u, walk->getLoops());
        EXPECT_FALSE(walk->getRestoreOriginalFrame());
        for (AnimationFrame* f : walk->getFrames()) {
            EXPECT_EQ(1.0f, f->getDelayUnits());
            EXPECT_TRUE(f->getUserInfo().empty());
        }
    }
}

TEST_F(AnimationCacheTest, Format2ReadsUnitsLoopsRestoreAndNotifications)
{
    // Only a map is accepted as user info. Frame b carries this one, while frame c carries a
    // string and ends up with empty user info.
    const ValueMap notice {{"sound", Value("step.wav")}, {"volume", Value(3)}};
    const ValueMap animations {
        {"full", Value(ValueMap {{"frames", Value(ValueVector {Value(format2Frame("a", 1)), Value(format2Frame("missing", 5)), Value(format2Frame("b", 2, Value(notice))), Value(format2Frame("c", 1, Value("not a map")))})}, {"delayPerUnit", Value(0.25)}, {"loops", Value(3)}, {"restoreOriginalFrame", Value(true)}})},
        {"noLoops", Value(ValueMap {{"frames", Value(ValueVector {Value(format2Frame("a", 1))})}})},
        {"zeroLoops", Value(ValueMap {{"frames", Value(ValueVector {Value(format2Frame("a", 1))})}, {"loops", Value(0)}})},
        {"nothingFound", Value(ValueMap {{"frames", Value(ValueVector {Value(format2Frame("x", 1))})}})},
        {"emptyFrames", Value(ValueMap {{"frames", Value(ValueVector {})}})},
    };
    const ValueMap list {{"animations", Value(animations)},
                         {"properties", Value(ValueMap {{"format", Value(2)}})}};
    cache()->addAnimationsWithDictionary(list, "anims.plist");

    Animation* full = cache()->getAnimation("full");
    ASSERT_NE(nullptr, full);
    EXPECT_EQ((std::vector<std::string> {"a", "b", "c"}), names(full));
    // Units 1, 2 and 1 of the frames that were found; the 5 units of "missing" are not counted.
    EXPECT_FLOAT_EQ(4.0f, full->getTotalDelayUnits());
    // 4 units of 0.25 s make 1 s. The duration is that of one loop, although this animation has
    // three.
    EXPECT_FLOAT_EQ(1.0f, full->getDuration());
    EXPECT_EQ(3u, full->getLoops());
    EXPECT_TRUE(full->getRestoreOriginalFrame());
    EXPECT_TRUE(full->getFrames().at(0)->getUserInfo().empty());
    EXPECT_EQ("step.wav", full->getFrames().at(1)->getUserInfo().at("sound").asString());
    EXPECT_TRUE(full->getFrames().at(2)->getUserInfo().empty());

    ASSERT_NE(nullptr, cache()->getAnimation("noLoops"));
    // A missing "loops" entry means one loop, whereas the explicit 0 of "zeroLoops" further down
    // is stored as 0.
    EXPECT_EQ(1u, cache()->getAnimation("noLoops")->getLoops());
    EXPECT_FALSE(cache()->getAnimation("noLoops")->getRestoreOriginalFrame());
    ASSERT_NE(nullptr, cache()->getAnimation("zeroLoops"));
    EXPECT_EQ(0u, cache()->getAnimation("zeroLoops")->getLoops());
    // Format 2 stores an animation whose frames were all missing; empty lists are skipped.
    ASSERT_NE(nullptr, cache()->getAnimation("nothingFound"));
    EXPECT_TRUE(cache()->getAnimation("nothingFound")->getFrames().empty());
    EXPECT_EQ(nullptr, cache()->getAnimation("emptyFrames"));
}

TEST_F(AnimationCacheTest, ListsWithoutAnimationsOrWithAnotherFormatAddNothing)
{
    // This entry would be stored from a proper format 1 list, so where a case uses it, the null
    // result comes from what surrounds it.
    const ValueMap walk {{"frames", Value(strings({"a"}))}, {"delay", Value(1)}};
    const struct
    {
        const char* what;
        ValueMap list;
    } cases[] = {
        {"no animations key", {{"walk", Value(walk)}}},
        {"animations is an array", {{"animations", Value(ValueVector {Value(walk)})}}},
        {"format 3", {{"animations", Value(ValueMap {{"walk", Value(walk)}})}, {"properties", Value(ValueMap {{"format", Value(3)}})}}},
        {"properties without a format", {{"animations", Value(ValueMap {{"walk", Value(walk)}})}, {"properties", Value(ValueMap {})}}},
        {"an animation that is a string", {{"animations", Value(ValueMap {{"walk", Value("a")}})}}},
    };
    // Leaving out "properties" altogether selects format 1, but a "properties" map without a
    // format stores nothing. No case stores "walk", so nothing needs removing between them.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        cache()->addAnimationsWithDictionary(c.list, "anims.plist");
        EXPECT_EQ(nullptr, cache()->getAnimation("walk"));
    }
    // An absent file and one cut off in the middle are both put up with: the calls return and the
    // cache stays as it was.
    cache()->addAnimationsWithFile("absent.plist");
    writeText("broken.plist", "<plist><dict><key>animations</key>");
    cache()->addAnimationsWithFile("broken.plist");
    EXPECT_EQ(nullptr, cache()->getAnimation("walk"));
}

TEST_F(AnimationCacheTest, SheetsNamedByTheListLoadFirstRelativeToIt)
{
    writePng("anims/hero.png");
    // These names are not in the sheet from SetUp, so the animation can find its frames only if
    // the list's own sheet is loaded before the animations are read.
    writePlist("anims/hero.plist", simpleSheet({"hero_1", "hero_2"}));
    const ValueMap list {
        {"properties", Value(ValueMap {{"format", Value(1)}, {"spritesheets", Value(strings({"hero.plist"}))}})},
        {"animations",
         Value(ValueMap {{"run", Value(ValueMap {{"frames", Value(strings({"hero_1", "hero_2"}))}, {"delay", Value(0.5f)}})}})},
    };
    writePlist("anims/hero_anim.plist", list);

    cache()->addAnimationsWithFile("anims/hero_anim.plist");
    // The list names just "hero.plist"; the sheet is registered under "anims/hero.plist", the path
    // taken from the folder of the list.
    EXPECT_TRUE(SpriteFrameCache::getInstance()->isSpriteFramesWithFileLoaded("anims/hero.plist"));
    Animation* run = cache()->getAnimation("run");
    ASSERT_NE(nullptr, run);
    ASSERT_EQ(2, run->getFrames().size());
    // Compared directly because names() knows only a, b and c.
    EXPECT_EQ(frame("hero_1"), run->getFrames().at(0)->getSpriteFrame());
    EXPECT_FLOAT_EQ(1.0f, run->getDuration());
}

TEST_F(AnimationCacheTest, AnimationsAreStoredReplacedAndRemovedByName)
{
    Animation* first = Animation::create();
    Animation* second = Animation::create();
    first->retain();
    second->retain();
    // Drops the pool's references, leaving each animation with the one retained here. From now on
    // a count of 2 means the test and the cache, and 1 means the test alone.
    drainPool();

    cache()->addAnimation(first, "idle");
    EXPECT_EQ(2u, first->getReferenceCount());
    // Storing the same animation again must leave its count at 2, with no reference added or lost,
    // and a null animation must not displace the stored one.
    cache()->addAnimation(first, "idle");
    cache()->addAnimation(nullptr, "idle");
    EXPECT_EQ(2u, first->getReferenceCount());
    EXPECT_EQ(first, cache()->getAnimation("idle"));

    cache()->addAnimation(second, "idle");
    // Replacing an entry releases the old animation, which takes its count from 2 back to 1.
    EXPECT_EQ(1u, first->getReferenceCount());
    EXPECT_EQ(second, cache()->getAnimation("idle"));

    // An empty name is accepted for storing but ignored by removeAnimation(), so this entry stays
    // until the whole cache is destroyed.
    cache()->addAnimation(first, "");
    cache()->removeAnimation("");
    EXPECT_EQ(first, cache()->getAnimation(""));
    cache()->removeAnimation("idle");
    cache()->removeAnimation("never stored");
    EXPECT_EQ(nullptr, cache()->getAnimation("idle"));
    EXPECT_EQ(1u, second->getReferenceCount());

    AnimationCache::destroyInstance();
    // Destroying the cache gives up the reference held under the empty name.
    EXPECT_EQ(1u, first->getReferenceCount());
    // cache() creates a new instance here, and it starts out empty.
    EXPECT_EQ(nullptr, cache()->getAnimation(""));
    first->release();
    second->release();
}

TEST_F(AnimationCacheTest, ACacheOfItsOwnKeepsWhatItsListsAdd)
{
    const ValueMap walk1 {{"frames", Value(strings({"a"}))}, {"delay", Value(1)}};
    const ValueMap walk2 {{"frames", Value(ValueVector {Value(format2Frame("a", 1))})}};
    // Both formats are tried, so neither may store its result in the shared cache in place of the
    // one it was called on.
    for (int format : {1, 2}) {
        SCOPED_TRACE(format);
        const ValueMap list {{"animations", Value(ValueMap {{"walk", Value(format == 1 ? walk1 : walk2)}})},
                             {"properties", Value(ValueMap {{"format", Value(format)}})}};
        // Created with new, so the test owns its single reference and releases it at the end of
        // each round.
        AnimationCache* own = new AnimationCache();
        own->addAnimationsWithDictionary(list, "anims.plist");
        ASSERT_NE(nullptr, own->getAnimation("walk"));
        EXPECT_EQ((std::vector<std::string> {"a"}), names(own->getAnimation("walk")));
        // The shared cache must stay untouched by a list that was given to another one.
        EXPECT_EQ(nullptr, cache()->getAnimation("walk"));
        own->release();
    }
}

TEST_F(AnimationCacheTest, AnimationsCountTheirDelayUnits)
{
    Vector<SpriteFrame*> four;
    for (const char* name : {"a", "b", "c", "a"})
        four.pushBack(frame(name));
    // Each sprite frame gets one unit, and "a" counts twice because it is listed twice: 4 units of
    // 0.25 s make 1 s.
    Animation* fromSpriteFrames = Animation::createWithSpriteFrames(four, 0.25f);
    EXPECT_FLOAT_EQ(1.0f, fromSpriteFrames->getDuration());
    EXPECT_EQ(1u, fromSpriteFrames->getLoops());

    Animation* empty = Animation::create();
    EXPECT_EQ(1u, empty->getLoops());
    EXPECT_EQ(0.0f, empty->getDuration());
    empty->addSpriteFrame(frame("a"));
    Texture2D* tex = texture("sheet.png");
    empty->addSpriteFrameWithTexture(tex, Rect(0, 0, 4, 4));
    empty->addSpriteFrameWithFile("sheet.png");
    // A file that cannot be loaded adds neither a frame nor a unit, which is why the count below
    // is 3 after four calls.
    empty->addSpriteFrameWithFile("missing.png");
    ASSERT_EQ(3, empty->getFrames().size());
    EXPECT_EQ(3.0f, empty->getTotalDelayUnits());
    // A frame added from a file covers the whole texture, unlike the one above it, which was given
    // its own rectangle.
    EXPECT_TRUE(empty->getFrames().at(2)->getSpriteFrame()->getRect().equals(Rect(0, 0, tex->getContentSize().width, tex->getContentSize().height)));

    // setFrames replaces the frames only.
    empty->setFrames(Vector<AnimationFrame*>());
    // The total is a running sum kept by the add calls, so it still reads 3 although the list is
    // now empty.
    EXPECT_EQ(3.0f, empty->getTotalDelayUnits());
}

TEST_F(AnimationCacheTest, ClonesShareAnimationFramesButNotTheirTotals)
{
    Vector<AnimationFrame*> frames;
    frames.pushBack(AnimationFrame::create(frame("a"), 1, ValueMap()));
    frames.pushBack(AnimationFrame::create(frame("b"), 3, ValueMap {{"hit", Value(true)}}));
    Animation* original = Animation::create(frames, 0.5f, 2);
    original->setRestoreOriginalFrame(true);
    // Units 1 and 3 make 4, times 0.5 s is 2 s; the two loops are not part of it.
    EXPECT_FLOAT_EQ(2.0f, original->getDuration());

    Animation* copy = original->clone();
    EXPECT_NE(original, copy);
    // The copy has its own list, but the entries are the same objects, so a change made through
    // one animation shows in the other.
    EXPECT_EQ(original->getFrames().at(1), copy->getFrames().at(1));
    EXPECT_EQ(2u, copy->getLoops());
    EXPECT_TRUE(copy->getRestoreOriginalFrame());
    copy->getFrames().at(0)->setDelayUnits(10);
    EXPECT_EQ(10.0f, original->getFrames().at(0)->getDelayUnits());
    // Changing a frame's delay does not update the total of either animation. Both keep the 4 from
    // before the change, although the frames now add up to 13.
    EXPECT_EQ(4.0f, original->getTotalDelayUnits());
    EXPECT_EQ(4.0f, copy->getTotalDelayUnits());

    // An animation frame's clone copies its sprite frame and user info.
    AnimationFrame* second = original->getFrames().at(1);
    AnimationFrame* frameCopy = second->clone();
    // Cloning a single animation frame goes deeper than cloning an animation: the sprite frame is
    // duplicated too, with an equal rectangle.
    EXPECT_NE(second->getSpriteFrame(), frameCopy->getSpriteFrame());
    EXPECT_TRUE(frameCopy->getSpriteFrame()->getRectInPixels().equals(second->getSpriteFrame()->getRectInPixels()));
    EXPECT_EQ(3.0f, frameCopy->getDelayUnits());
    EXPECT_TRUE(frameCopy->getUserInfo().at("hit").asBool());
    // Without a sprite frame there is nothing to duplicate, and the clone keeps the null.
    EXPECT_EQ(nullptr, AnimationFrame::create(nullptr, 1, ValueMap())->clone()->getSpriteFrame());
}

} // namespace
