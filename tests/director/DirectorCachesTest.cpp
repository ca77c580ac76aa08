// The Director's restart empties the caches of content it cannot reach
// through a scene: bitmap-font descriptions, animations and sprite frames,
// and shuts FreeType down. Run in a fresh process: a reset tears down the
// engine's singletons, which the other tests of this binary keep using.

#include "kite/2d/actions/animation/Animation.h"
#include "kite/2d/actions/animation/AnimationCache.h"
#include "kite/2d/sprite/SpriteFrame.h"
#include "kite/2d/sprite/SpriteFrameCache.h"
#include "kite/2d/label/BMFontConfiguration.h"
#include "kite/director/Director.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace kite;

namespace {

const std::string kFnt = std::string(KITE_TEST_DATA_DIR) + "/2d/fonts/basic.fnt";

// Exits 0 only when every cache was emptied by the restart. _Exit skips the
// exit-time leak report of the sanitizer build: a reset leaves the engine
// half torn down on purpose.
void restartAndCheckCaches()
{
    Director* director = Director::getInstance();
    BMFontConfiguration* description = FNTConfigLoadFile(kFnt);
    if (!description)
        std::_Exit(2);
    description->retain();
    AnimationCache::getInstance()->addAnimation(Animation::create(), "walk");
    SpriteFrameCache::getInstance()->addSpriteFrame(SpriteFrame::create("frame.png", Rect(0, 0, 4, 4)), "frame");
    if (!AnimationCache::getInstance()->getAnimation("walk") || !SpriteFrameCache::getInstance()->getSpriteFrameByName("frame"))
        std::_Exit(3);

    director->restart();
    static_cast<DisplayLinkDirector*>(director)->mainLoop();

    // The description cache let go of its entry: loading again reads anew.
    BMFontConfiguration* again = FNTConfigLoadFile(kFnt);
    if (!again || again == description)
        std::_Exit(4);
    if (AnimationCache::getInstance()->getAnimation("walk"))
        std::_Exit(5);
    if (SpriteFrameCache::getInstance()->getSpriteFrameByName("frame"))
        std::_Exit(6);
    std::_Exit(0);
}

TEST(DirectorCachesTest, RestartEmptiesFontAnimationAndSpriteFrameCaches)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(restartAndCheckCaches(), ::testing::ExitedWithCode(0), "");
}

} // namespace
