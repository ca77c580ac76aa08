// Sprite frames at a content scale of 2: points and pixels, the setters that
// change one form or both, texture- and file-backed frames and their clones.

#include "kite/2d/sprite/SpriteFrame.h"

#include "tests/2d/sprite/SheetTestSupport.h"

#include <gtest/gtest.h>

using namespace kite;
using kite::test::SheetFixture;

namespace {

// These tests run with one point worth two pixels and check that a SpriteFrame keeps its
// rectangle, offset and original size in both units. The scale belongs to the shared Director, so
// SetUp() saves and replaces it and TearDown() puts it back. Conversion happens when a value is
// set or a frame is made, not when it is read, which the last test shows by changing the scale in
// between.
class SpriteFrameTest : public SheetFixture
{
protected:
    void SetUp() override
    {
        SheetFixture::SetUp();
        // Read after the base SetUp(), so the value restored later is the one the base fixture
        // left.
        _savedScale = Director::getInstance()->getContentScaleFactor();
        Director::getInstance()->setContentScaleFactor(2.0f);
    }

    void TearDown() override
    {
        // Restored before the base TearDown(), the reverse of SetUp(). Without it a scale of 2, or
        // the 4 set by the last test, would leak into later tests.
        Director::getInstance()->setContentScaleFactor(_savedScale);
        SheetFixture::TearDown();
    }

    float _savedScale = 1.0f;
};

TEST_F(SpriteFrameTest, CreatorsConvertBetweenPointsAndPixels)
{
    writePng("frame.png", 128, 128);
    // This creator takes points, so at scale 2 the rectangle (10, 20, 30, 40) must read as (20,
    // 40, 60, 80) in pixels. The original size falls back to the rectangle's size.
    SpriteFrame* fromFile = SpriteFrame::create("frame.png", Rect(10, 20, 30, 40));
    ASSERT_NE(nullptr, fromFile);
    EXPECT_TRUE(fromFile->getRect().equals(Rect(10, 20, 30, 40)));
    EXPECT_TRUE(fromFile->getRectInPixels().equals(Rect(20, 40, 60, 80)));
    EXPECT_TRUE(fromFile->getOriginalSize().equals(Size(30, 40)));
    EXPECT_TRUE(fromFile->getOriginalSizeInPixels().equals(Size(60, 80)));
    EXPECT_TRUE(fromFile->getOffset().equals(Vec2::ZERO));
    EXPECT_FALSE(fromFile->isRotated());
    // File-backed: each call asks the texture cache, which loaded the file once.
    Texture2D* loaded = fromFile->getTexture();
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(loaded, texture("frame.png"));
    EXPECT_EQ(loaded, fromFile->getTexture());

    // The long form takes pixels instead, so its values are halved for points: an offset of (4,
    // -2) reads as (2, -1).
    SpriteFrame* inPixels = SpriteFrame::createWithTexture(loaded, Rect(20, 40, 60, 80), true, Vec2(4, -2),
                                                           Size(100, 100));
    EXPECT_TRUE(inPixels->getRect().equals(Rect(10, 20, 30, 40)));
    EXPECT_TRUE(inPixels->getOffset().equals(Vec2(2, -1)));
    EXPECT_TRUE(inPixels->getOriginalSize().equals(Size(50, 50)));
    EXPECT_TRUE(inPixels->isRotated());
    EXPECT_EQ(loaded, inPixels->getTexture());
}

TEST_F(SpriteFrameTest, SettersChangeOneFormOrBoth)
{
    // A frame without a texture is enough here, as only the geometry is checked.
    SpriteFrame* frame = SpriteFrame::createWithTexture(nullptr, Rect(0, 0, 10, 10));
    const Size pixelsBefore = frame->getOriginalSizeInPixels();
    // The original size is the exception: setting it in one unit leaves the other alone, while the
    // rectangle and offset setters below update both.
    frame->setOriginalSize(Size(7, 7));
    EXPECT_TRUE(frame->getOriginalSize().equals(Size(7, 7)));
    EXPECT_TRUE(frame->getOriginalSizeInPixels().equals(pixelsBefore));
    frame->setOriginalSizeInPixels(Size(3, 3));
    EXPECT_TRUE(frame->getOriginalSize().equals(Size(7, 7)));

    frame->setRect(Rect(1, 2, 3, 4));
    EXPECT_TRUE(frame->getRectInPixels().equals(Rect(2, 4, 6, 8)));
    frame->setRectInPixels(Rect(10, 10, 4, 4));
    EXPECT_TRUE(frame->getRect().equals(Rect(5, 5, 2, 2)));
    frame->setOffset(Vec2(1, -3));
    EXPECT_TRUE(frame->getOffsetInPixels().equals(Vec2(2, -6)));
    frame->setOffsetInPixels(Vec2(8, 8));
    EXPECT_TRUE(frame->getOffset().equals(Vec2(4, 4)));
}

TEST_F(SpriteFrameTest, TexturesAreHeldOnceAndClonesShareThem)
{
    writePng("frame.png", 16, 16);
    Texture2D* tex = texture("frame.png");
    ASSERT_NE(nullptr, tex);
    // Taken as a baseline, so the checks count only what the frames add, whatever number of
    // holders the texture has already.
    const unsigned int cacheOnly = tex->getReferenceCount();

    SpriteFrame* backed = SpriteFrame::createWithTexture(tex, Rect(0, 0, 4, 4));
    EXPECT_EQ(cacheOnly + 1, tex->getReferenceCount());
    // Setting the texture it already has must neither add a reference nor lose one.
    backed->setTexture(tex);
    EXPECT_EQ(cacheOnly + 1, tex->getReferenceCount());

    // A separate frame that shares the texture, which adds the second reference counted further
    // down.
    SpriteFrame* copy = backed->clone();
    ASSERT_NE(nullptr, copy);
    EXPECT_NE(backed, copy);
    EXPECT_EQ(tex, copy->getTexture());
    EXPECT_TRUE(copy->getRectInPixels().equals(backed->getRectInPixels()));

    SpriteFrame* fileBacked = SpriteFrame::create("frame.png", Rect(0, 0, 2, 2));
    SpriteFrame* fileCopy = fileBacked->clone();
    EXPECT_EQ("frame.png", fileCopy->getTextureFilename());
    EXPECT_EQ(cacheOnly + 2, tex->getReferenceCount()); // the clone holds no texture

    // Dropping the texture makes a frame file-backed again, its name kept.
    backed->setTexture(nullptr);
    // Null, because this frame was made from a texture and has no file name to load one by. The
    // file-backed frame below gets its texture back through its name.
    EXPECT_EQ(nullptr, backed->getTexture());
    fileBacked->setTexture(tex);
    fileBacked->setTexture(nullptr);
    EXPECT_EQ(tex, fileBacked->getTexture());

    // Neither texture nor file name; a file that is not there.
    EXPECT_EQ(nullptr, SpriteFrame::createWithTexture(nullptr, Rect(0, 0, 1, 1))->getTexture());
    EXPECT_EQ(nullptr, SpriteFrame::create("missing.png", Rect(0, 0, 1, 1))->getTexture());
}

// 8 pixels made at scale 2 are 4 points and stay 4 when the scale becomes 4. The clone is built
// from the pixel values at the new scale, so it has 8 / 4 = 2 points and an offset of 2 / 4 = 0.5.
TEST_F(SpriteFrameTest, PointsAreComputedWithTheScaleOfTheirMoment)
{
    SpriteFrame* early = SpriteFrame::createWithTexture(nullptr, Rect(0, 0, 8, 8), false, Vec2(2, 2), Size(8, 8));
    Director::getInstance()->setContentScaleFactor(4.0f);
    EXPECT_TRUE(early->getRect().equals(Rect(0, 0, 4, 4)));
    SpriteFrame* copy = early->clone();
    EXPECT_TRUE(copy->getRect().equals(Rect(0, 0, 2, 2)));
    EXPECT_TRUE(copy->getOffset().equals(Vec2(0.5f, 0.5f)));
    EXPECT_TRUE(copy->getRectInPixels().equals(Rect(0, 0, 8, 8)));
}

} // namespace
