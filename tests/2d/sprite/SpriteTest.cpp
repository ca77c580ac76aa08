// The standalone sprite: the rectangle it shows (corners and texture
// coordinates, rotated and flipped), its colours, the fall-back texture, and
// its quad reaching the screen with its blend function; the creators, trimmed
// and rotated frames, flips and colours read back from the screen.

#include "kite/2d/sprite/Sprite.h"

#include "kite/2d/actions/animation/Animation.h"
#include "kite/2d/actions/animation/AnimationCache.h"
#include "kite/2d/sprite/SpriteFrame.h"
#include "kite/2d/sprite/SpriteFrameCache.h"
#include "tests/2d/sprite/SpriteTestSupport.h"
#include "kite/renderer/TextureAtlas.h"

#include "kite/base/AutoreleasePool.h"
#include "kite/director/Director.h"
#include "kite/renderer/Renderer.h"
#include "kite/renderer/Texture2D.h"
#include "kite/renderer/TextureCache.h"
#include "tests/support/GLTestContext.h"
#include "tests/support/GLTestFixture.h"
#include "tests/support/TestGLView.h"

#include <gtest/gtest.h>
#include <malloc.h>
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#include <sanitizer/allocator_interface.h>
#endif

#include <fstream>
#include <functional>
#include <vector>

using namespace kite;

namespace {

// Drives sprites by hand, without a running scene: a test visits a sprite with the renderer,
// renders the queue and reads pixels back. The fixture owns the textures it makes, while the
// sprites belong to the autorelease pool.
class SpriteTest : public GLTestFixture
{
protected:
    void SetUp() override
    {
        GLTestFixture::SetUp();
        ensureDirectorHasTestView();
        // With the 2D projection a position in points can be read back at the pixel of the same
        // number.
        Director::getInstance()->setProjection(Director::Projection::_2D);
        renderer = Director::getInstance()->getRenderer();
    }

    void TearDown() override
    {
        // The order matters. Queued commands go first because they may refer to sprites and
        // textures, then the fixture's own references, then the pooled sprites. The base comes
        // last, so that GL objects are deleted while their context still exists.
        renderer->clean();
        for (Texture2D* texture : textures)
            texture->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
        GLTestFixture::TearDown();
    }

    // A w x h texture filled with one RGBA colour.
    Texture2D* texture(int w, int h, const Color4B& color)
    {
        // Four bytes a pixel. The cast comes first so that the whole product is computed as size_t
        // and not as int.
        std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
        for (size_t i = 0; i < pixels.size(); i += 4) {
            pixels[i] = color.r;
            pixels[i + 1] = color.g;
            pixels[i + 2] = color.b;
            pixels[i + 3] = color.a;
        }
        // Starts with one reference, which the list below takes over and TearDown releases. The
        // content size passed is w x h, so points equal pixels.
        auto* tex = new Texture2D();
        EXPECT_TRUE(tex->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()),
                                      Texture2D::PixelFormat::RGBA8888, w, h, Size(w, h)));
        textures.push_back(tex);
        return tex;
    }

    Renderer* renderer = nullptr;
    // Owned references, one for each texture made by the helper.
    std::vector<Texture2D*> textures;
};

TEST_F(SpriteTest, ShowsTheWholeTextureCentredOnItsAnchor)
{
    // Without a rectangle a null texture gives no sprite. With one it falls back to white, as a
    // later test shows.
    EXPECT_EQ(nullptr, Sprite::createWithTexture(nullptr));

    Texture2D* tex = texture(64, 32, Color4B::WHITE);
    Sprite* sprite = Sprite::createWithTexture(tex);
    ASSERT_NE(nullptr, sprite);
    EXPECT_EQ(tex, sprite->getTexture());
    EXPECT_TRUE(sprite->getContentSize().equals(Size(64, 32)));
    EXPECT_TRUE(sprite->getTextureRect().equals(Rect(0, 0, 64, 32)));
    EXPECT_TRUE(sprite->getAnchorPoint().equals(Vec2(0.5f, 0.5f)));

    // The corners are in the sprite's own space, starting at (0, 0). The anchor does not move
    // them, it acts when the sprite is placed.
    const V3F_C4B_T2F_Quad& quad = sprite->getQuad();
    EXPECT_EQ(Vec3(0, 0, 0), quad.bl.vertices);
    EXPECT_EQ(Vec3(64, 32, 0), quad.tr.vertices);
    EXPECT_EQ(Vec3(0, 32, 0), quad.tl.vertices);
    EXPECT_EQ(Vec3(64, 0, 0), quad.br.vertices);
    // v grows down the image: the bottom corners take the last row.
    EXPECT_FLOAT_EQ(0, quad.tl.texCoords.u);
    EXPECT_FLOAT_EQ(0, quad.tl.texCoords.v);
    EXPECT_FLOAT_EQ(1, quad.br.texCoords.u);
    EXPECT_FLOAT_EQ(1, quad.br.texCoords.v);

    // Straight-alpha textures blend with source alpha and keep their colours.
    EXPECT_EQ(BlendFunc::ALPHA_NON_PREMULTIPLIED, sprite->getBlendFunc());
    EXPECT_FALSE(sprite->isOpacityModifyRGB());
}

TEST_F(SpriteTest, TextureCoordinatesFollowTheRectangleRotationAndFlip)
{
    struct Case
    {
        Rect rect;
        bool rotated;
        bool flippedY;
        Tex2F bottomLeft;
        Tex2F topRight;
    };
    // In a 128 x 128 texture the origin (32, 64) is (0.25, 0.5). Rotated, the 10 x 20 rectangle
    // covers 20 across and 10 down, so the far edges are 52 / 128 = 0.40625 and 74 / 128 =
    // 0.578125. Upright, 16 x 32 ends at 48 / 128 = 0.375 and 96 / 128 = 0.75.
    const Case cases[] = {
        {Rect(32, 64, 10, 20), true, false, Tex2F(0.25f, 0.5f), Tex2F(0.40625f, 0.578125f)},
        // Rotated, a vertical flip swaps left and right.
        {Rect(32, 64, 10, 20), true, true, Tex2F(0.40625f, 0.5f), Tex2F(0.25f, 0.578125f)},
        {Rect(32, 64, 16, 32), false, false, Tex2F(0.25f, 0.75f), Tex2F(0.375f, 0.5f)},
        {Rect(32, 64, 16, 32), false, true, Tex2F(0.25f, 0.5f), Tex2F(0.375f, 0.75f)},
    };
    Texture2D* tex = texture(128, 128, Color4B::WHITE);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rotated " << c.rotated << " flipped " << c.flippedY);
        Sprite* sprite = Sprite::createWithTexture(tex, c.rect, c.rotated);
        ASSERT_NE(nullptr, sprite);
        sprite->setFlippedY(c.flippedY);
        const V3F_C4B_T2F_Quad& quad = sprite->getQuad();
        // Two opposite corners are enough to pin both ends of u and of v.
        EXPECT_FLOAT_EQ(c.bottomLeft.u, quad.bl.texCoords.u);
        EXPECT_FLOAT_EQ(c.bottomLeft.v, quad.bl.texCoords.v);
        EXPECT_FLOAT_EQ(c.topRight.u, quad.tr.texCoords.u);
        EXPECT_FLOAT_EQ(c.topRight.v, quad.tr.texCoords.v);
        // The corners stay where they were: only the image turns.
        EXPECT_EQ(Vec3(0, 0, 0), quad.bl.vertices);
        EXPECT_EQ(Vec3(c.rect.size.width, c.rect.size.height, 0), quad.tr.vertices);
    }
}

TEST_F(SpriteTest, FlippingTwiceRestoresTheCoordinatesAndRepeatsChangeNothing)
{
    Sprite* sprite = Sprite::createWithTexture(texture(8, 8, Color4B::WHITE), Rect(2, 2, 4, 4));
    // A copy and not a reference, so the flips below cannot change what is compared against.
    const V3F_C4B_T2F_Quad before = sprite->getQuad();

    sprite->setFlippedY(true);
    const V3F_C4B_T2F_Quad flipped = sprite->getQuad();
    // Setting the same value again must not flip back. The coordinates swap only when the state
    // changes.
    sprite->setFlippedY(true);
    EXPECT_TRUE(sprite->isFlippedY());
    EXPECT_FLOAT_EQ(flipped.bl.texCoords.v, sprite->getQuad().bl.texCoords.v);
    // Top and bottom exchange v. The rectangle spans rows 2 to 6 of 8, so the bottom goes from
    // 0.75 to 0.25 and the top the other way.
    EXPECT_FLOAT_EQ(before.tl.texCoords.v, flipped.bl.texCoords.v);
    EXPECT_FLOAT_EQ(before.bl.texCoords.v, flipped.tl.texCoords.v);

    sprite->setFlippedY(false);
    EXPECT_FLOAT_EQ(before.tl.texCoords.v, sprite->getQuad().tl.texCoords.v);
    EXPECT_FLOAT_EQ(before.bl.texCoords.v, sprite->getQuad().bl.texCoords.v);
    EXPECT_FLOAT_EQ(before.tr.texCoords.u, sprite->getQuad().tr.texCoords.u);
}

TEST_F(SpriteTest, ColoursAreMultipliedByOpacityOnlyWhenAsked)
{
    struct Case
    {
        uint8_t opacity;
        bool modify;
        Color4B expected;
    };
    // With opacity 128 the colour (255, 200, 100) becomes 255 x 128 / 255 = 128, 200 x 128 / 255 =
    // 100.4 and 100 x 128 / 255 = 50.2, cut to 100 and 50. With opacity 1, green is 200 / 255 =
    // 0.78 and comes out as 0: fractions are dropped, not rounded.
    const Case cases[] = {
        {128, true, Color4B(128, 100, 50, 128)},
        {1, true, Color4B(1, 0, 0, 1)},
        {128, false, Color4B(255, 200, 100, 128)},
    };
    for (const Case& c : cases) {
        Sprite* sprite = Sprite::createWithTexture(texture(2, 2, Color4B::WHITE));
        sprite->setOpacityModifyRGB(c.modify);
        sprite->setColor(Color3B(255, 200, 100));
        sprite->setOpacity(c.opacity);
        // All four corners carry their own colour, so a change has to reach each of them.
        for (const V3F_C4B_T2F* corner :
             {&sprite->getQuad().tl, &sprite->getQuad().bl, &sprite->getQuad().tr, &sprite->getQuad().br}) {
            EXPECT_EQ(c.expected, corner->colors) << "opacity " << int(c.opacity) << " modify " << c.modify;
        }
    }
}

TEST_F(SpriteTest, NoTextureFallsBackToOneSharedWhiteTexture)
{
    Sprite* first = Sprite::createWithTexture(nullptr, Rect(0, 0, 10, 10));
    Sprite* second = Sprite::createWithTexture(nullptr, Rect(0, 0, 4, 4));
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    ASSERT_NE(nullptr, first->getTexture());
    EXPECT_EQ(first->getTexture(), second->getTexture());
    // The texture is registered in the texture cache under a fixed key, which is how separate
    // sprites come to share it.
    EXPECT_EQ(first->getTexture(), Director::getInstance()->getTextureCache()->getTextureForKey("/kt_2x2_white_image"));
    EXPECT_EQ(2, first->getTexture()->getPixelsWide());
    // The size follows the requested rectangle and not the 2 x 2 texture.
    EXPECT_TRUE(first->getContentSize().equals(Size(10, 10)));
}

TEST_F(SpriteTest, DrawsItsQuadWithItsBlendFunctionAndCullsOffScreen)
{
    // Half-transparent red: blended over black it is half red, unblended full red.
    Texture2D* tex = texture(2, 2, Color4B(255, 0, 0, 128));
    struct Case
    {
        BlendFunc blend;
        int red;
    };
    // Over black the blended red is 255 x 128 / 255 = 128. With blending disabled the texture's
    // alpha is ignored and the full 255 is written.
    const Case cases[] = {{BlendFunc::ALPHA_NON_PREMULTIPLIED, 128}, {BlendFunc::DISABLE, 255}};
    for (const Case& c : cases) {
        renderer->setClearColor(Color4F(0, 0, 0, 1));
        renderer->clear();
        // The rectangle is far larger than the 2 x 2 texture. That does no harm here, because the
        // texture has one colour throughout.
        Sprite* sprite = Sprite::createWithTexture(tex, Rect(0, 0, 40, 20));
        sprite->setBlendFunc(c.blend);
        // The anchor is the centre, so the quad covers x from 40 to 80 and y from 20 to 40. The
        // probes at y = 45 and x = 85 lie 5 points outside.
        sprite->setPosition(Vec2(60, 30));
        // Visited directly, with no parent to pass flags down, so the sprite is told that its
        // transform has changed.
        sprite->visit(renderer, Mat4::IDENTITY, Node::VISIT_TRANSFORM_DIRTY);
        renderer->render();

        EXPECT_NEAR(c.red, GLTestContext::readPixel(60, 30)[0], 1);
        EXPECT_EQ(0, GLTestContext::readPixel(60, 45)[0]); // above the 20-point-high quad
        EXPECT_EQ(0, GLTestContext::readPixel(85, 30)[0]); // right of the 40-point-wide quad
    }

    // Moved out of the window: culled, nothing queued.
    renderer->clear();
    Sprite* away = Sprite::createWithTexture(tex, Rect(0, 0, 10, 10));
    away->setPosition(Vec2(-500, -500));
    // Reset just before the visit, so that the draws counted above do not hide the culling.
    renderer->resetDrawCounters();
    away->visit(renderer, Mat4::IDENTITY, Node::VISIT_TRANSFORM_DIRTY);
    renderer->render();
    EXPECT_EQ(0, renderer->getDrawCallCount());
}

// ---- drawn and read back -------------------------------------------------------------

class SpriteDrawTest : public SpriteFixture
{
protected:
    // The sprite four times as large, centred in the window, drawn alone.
    std::string drawnQuadrants(Sprite* sprite)
    {
        // Enlarged so that each quadrant covers many pixels and can be read away from its edges: a
        // 16 x 8 picture fills 64 x 32. The scale and position stay changed after the call.
        sprite->setScale(4);
        sprite->setPosition(Vec2(128, 128));
        // Exactly one draw call, so a sprite that was culled or split into several draws fails
        // here, before its colours are looked at.
        EXPECT_EQ(1, drawFrame(sprite));
        const Size& size = sprite->getContentSize();
        // The content size does not include the scale, so it is multiplied here by the same
        // factor.
        return quadrantsOnScreen(128, 128, size.width * 4, size.height * 4);
    }
};

TEST_F(SpriteDrawTest, EveryCreatorShowsItsImageOrFailsCleanly)
{
    const std::string upright = quadrantFile("upright.png", 16, 8, kUpright);
    const std::string broken = folder + "broken.png";
    // The temporary stream is closed at the end of this statement, so the text is on disk before a
    // creator opens the file.
    std::ofstream(broken, std::ios::binary) << "not a picture";
    Texture2D* texture = quadrantTexture(16, 8, kUpright);
    SpriteFrame* frame = SpriteFrame::createWithTexture(texture, Rect(0, 0, 16, 8));

    struct Case
    {
        const char* what;
        // Called inside the loop, so a sprite is made only when its own row is reached and under
        // that row's trace.
        std::function<Sprite*()> make;
        const char* quadrants; // null: the creator returns null
        Size contentSize;
    };
    // Letters read the top row, then the bottom row. Rectangles count down from the image's top,
    // so (8, 4, 8, 4) is the lower right quarter and shows only yellow.
    const Case cases[] = {
        {"file", [&] { return Sprite::create(upright); }, "RG/BY", Size(16, 8)},
        // The top-left quarter of the picture: all red.
        {"file and rect", [&] { return Sprite::create(upright, Rect(0, 0, 8, 4)); }, "RR/RR", Size(8, 4)},
        {"texture", [&] { return Sprite::createWithTexture(texture); }, "RG/BY", Size(16, 8)},
        {"texture and rect", [&] { return Sprite::createWithTexture(texture, Rect(8, 4, 8, 4)); }, "YY/YY", Size(8, 4)},
        {"frame", [&] { return Sprite::createWithSpriteFrame(frame); }, "RG/BY", Size(16, 8)},
        {"missing file", [&] { return Sprite::create(folder + "missing.png"); }, nullptr, Size()},
        {"broken file", [&] { return Sprite::create(broken); }, nullptr, Size()},
        {"broken file and rect", [&] { return Sprite::create(broken, Rect(0, 0, 1, 1)); }, nullptr, Size()},
        {"null texture", [&] { return Sprite::createWithTexture(nullptr); }, nullptr, Size()},
        {"null frame", [&] { return Sprite::createWithSpriteFrame(nullptr); }, nullptr, Size()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sprite* sprite = c.make();
        if (!c.quadrants) {
            EXPECT_EQ(nullptr, sprite);
            // Failure rows end here: there is no sprite to measure or draw.
            continue;
        }
        ASSERT_NE(nullptr, sprite);
        EXPECT_TRUE(sprite->getContentSize().equals(c.contentSize));
        // A sprite that is not in a batch has no place in an atlas, which is reported as -1.
        EXPECT_EQ(-1, sprite->getAtlasIndex());
        EXPECT_EQ(c.quadrants, drawnQuadrants(sprite));
    }
}

TEST_F(SpriteDrawTest, CreateWithoutAnythingIsAnEmptyWhiteSprite)
{
    Sprite* first = Sprite::create();
    Sprite* second = Sprite::create();
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    ASSERT_NE(nullptr, first->getTexture());
    EXPECT_EQ(first->getTexture(), second->getTexture());
    EXPECT_EQ(2, first->getTexture()->getPixelsWide());
    // The white texture is 2 x 2, but the sprite takes nothing from it: its rectangle and size
    // stay empty until a rectangle is set.
    EXPECT_TRUE(first->getTextureRect().equals(Rect::ZERO));
    EXPECT_TRUE(first->getContentSize().equals(Size::ZERO));
    EXPECT_EQ(BlendFunc::ALPHA_NON_PREMULTIPLIED, first->getBlendFunc());
    EXPECT_FALSE(first->isOpacityModifyRGB());

    // Given a rectangle it draws white.
    first->setTextureRect(Rect(0, 0, 2, 2));
    // The size now follows the rectangle, so there is an area to draw, and white comes from the
    // shared texture.
    EXPECT_EQ("WW/WW", drawnQuadrants(first));
}

TEST_F(SpriteDrawTest, FlipsMirrorUprightAndRotatedPicturesAlike)
{
    // The same picture, once upright (16 x 8) and once stored rotated (8 x 16).
    Texture2D* upright = quadrantTexture(16, 8, kUpright);
    // The pixels lie turned in an 8 x 16 texture. The rectangle passed below is still 16 x 8, the
    // size as shown, and the rotated flag tells the sprite how to read it.
    Texture2D* rotated = quadrantTexture(8, 16, kStoredRotated);
    struct Case
    {
        bool flippedX, flippedY;
        const char* quadrants;
    };
    // Starting from RG/BY, a horizontal flip swaps the letters within each row and a vertical flip
    // swaps the rows. Rotated storage must give the same letters, although there the flips work on
    // the other texture axis.
    const Case cases[] = {
        {false, false, "RG/BY"},
        {true, false, "GR/YB"},
        {false, true, "BY/RG"},
        {true, true, "YB/GR"},
    };
    for (const Case& c : cases) {
        for (bool stored : {false, true}) {
            SCOPED_TRACE(testing::Message() << "flipped " << c.flippedX << c.flippedY << " rotated " << stored);
            Sprite* sprite = Sprite::createWithTexture(stored ? rotated : upright, Rect(0, 0, 16, 8), stored);
            sprite->setFlippedX(c.flippedX);
            sprite->setFlippedY(c.flippedY);
            EXPECT_EQ(c.flippedX, sprite->isFlippedX());
            EXPECT_TRUE(sprite->getContentSize().equals(Size(16, 8)));
            EXPECT_EQ(c.quadrants, drawnQuadrants(sprite));

            // Flipping back restores the first picture.
            sprite->setFlippedX(false);
            sprite->setFlippedY(false);
            // Drawn again and not only compared by flags, so coordinates left over from the first
            // drawing would show.
            EXPECT_EQ("RG/BY", drawnQuadrants(sprite));
        }
    }
}

TEST_F(SpriteDrawTest, ATrimmedFrameSitsAtItsOffsetAndFlipsMirrorTheOffset)
{
    // A 20 x 20 picture whose red top-left 10 x 10 is the trimmed frame, its
    // centre (5, -3) from the middle of a 20 x 20 original.
    Texture2D* texture = quadrantTexture(20, 20, kUpright);
    SpriteFrame* frame = SpriteFrame::createWithTexture(texture, Rect(0, 0, 10, 10), false, Vec2(5, -3), Size(20, 20));
    struct Case
    {
        bool flippedX, flippedY;
        Vec2 offset;
    };
    // The lower-left corner of the trimmed part is (20 - 10) / 2 = 5 plus the frame's offset: 5 +
    // 5 = 10 and 5 - 3 = 2. A flip negates the offset on its axis, giving 5 - 5 = 0 for x or 5 + 3
    // = 8 for y.
    const Case cases[] = {
        {false, false, Vec2(10, 2)},
        {true, false, Vec2(0, 2)},
        {false, true, Vec2(10, 8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flipped " << c.flippedX << c.flippedY);
        Sprite* sprite = Sprite::createWithSpriteFrame(frame);
        ASSERT_NE(nullptr, sprite);
        sprite->setFlippedX(c.flippedX);
        sprite->setFlippedY(c.flippedY);
        // The content size stays that of the untrimmed original, so trimming does not shift the
        // anchor or the layout.
        EXPECT_TRUE(sprite->getContentSize().equals(Size(20, 20)));
        EXPECT_TRUE(sprite->getOffsetPosition().equals(c.offset));

        // Four times as large at (128, 128): the content box starts at 88.
        drawnQuadrants(sprite);
        // The box starts at 128 - 20 x 4 / 2 = 88, and the offset is enlarged by the same 4.
        const int x1 = 88 + static_cast<int>(c.offset.x) * 4, y1 = 88 + static_cast<int>(c.offset.y) * 4;
        EXPECT_EQ('R', letterAt(x1 + 2, y1 + 2));
        // The trimmed part is 10 x 4 = 40 pixels wide and high, so 37 is still inside and 42 is
        // outside. Together the six probes fix all four edges to within a few pixels.
        EXPECT_EQ('R', letterAt(x1 + 37, y1 + 37));
        EXPECT_EQ('K', letterAt(x1 - 2, y1 + 20));
        EXPECT_EQ('K', letterAt(x1 + 42, y1 + 20));
        EXPECT_EQ('K', letterAt(x1 + 20, y1 - 2));
        EXPECT_EQ('K', letterAt(x1 + 20, y1 + 42));
    }
}

TEST_F(SpriteDrawTest, FramesAreKeptComparedAndDescribed)
{
    Texture2D* first = quadrantTexture(16, 8, kUpright);
    Texture2D* second = quadrantTexture(8, 16, kStoredRotated);
    SpriteFrame* shown = SpriteFrame::createWithTexture(first, Rect(0, 0, 8, 8), false, Vec2(1, 2), Size(12, 12));
    SpriteFrame* rotated = SpriteFrame::createWithTexture(second, Rect(0, 0, 16, 8), true, Vec2::ZERO, Size(16, 8));

    Sprite* sprite = Sprite::createWithSpriteFrame(shown);
    ASSERT_NE(nullptr, sprite);
    // The sprite keeps the frame alive.
    EXPECT_EQ(2u, shown->getReferenceCount());
    EXPECT_TRUE(sprite->isFrameDisplayed(shown));
    EXPECT_FALSE(sprite->isFrameDisplayed(rotated));
    EXPECT_FALSE(sprite->isFrameDisplayed(nullptr));
    sprite->setFlippedX(true);
    // Flipping belongs to the sprite and not to the frame, so the same frame still counts as
    // displayed.
    EXPECT_TRUE(sprite->isFrameDisplayed(shown));

    // Two descriptions of what is shown: new frames, equal to each other.
    SpriteFrame* a = sprite->getSpriteFrame();
    SpriteFrame* b = sprite->getSpriteFrame();
    ASSERT_NE(nullptr, a);
    EXPECT_NE(a, b);
    EXPECT_NE(shown, a);
    for (SpriteFrame* described : {a, b}) {
        EXPECT_EQ(first, described->getTexture());
        EXPECT_TRUE(described->getRect().equals(Rect(0, 0, 8, 8)));
        EXPECT_TRUE(described->getOffset().equals(Vec2(1, 2)));
        EXPECT_TRUE(described->getOriginalSize().equals(Size(12, 12)));
        EXPECT_FALSE(described->isRotated());
        // The comparison goes by what the frame describes and not by its pointer, since these
        // objects are new.
        EXPECT_TRUE(sprite->isFrameDisplayed(described));
    }

    // Null changes nothing; another frame takes its texture and lets the old frame go.
    sprite->setSpriteFrame(nullptr);
    EXPECT_TRUE(sprite->isFrameDisplayed(shown));
    // Turned back first, so that the letters read at the end are those of the plain picture.
    sprite->setFlippedX(false);
    sprite->setDisplayFrame(rotated);
    // Only the autorelease pool's reference is left. A count of 2 here would mean that the sprite
    // had not let the old frame go.
    EXPECT_EQ(1u, shown->getReferenceCount());
    EXPECT_EQ(second, sprite->getTexture());
    EXPECT_TRUE(sprite->isTextureRectRotated());
    EXPECT_TRUE(sprite->isFrameDisplayed(rotated));
    EXPECT_TRUE(sprite->getDisplayFrame()->isRotated());
    // The frame brings its texture, its rectangle and its rotation together. If any of them stayed
    // from the old frame, the quadrants would come out wrong.
    EXPECT_EQ("RG/BY", drawnQuadrants(sprite));
}

TEST_F(SpriteDrawTest, ColourAndOpacityReachTheScreen)
{
    Texture2D* white = quadrantTexture(2, 2, {'W', 'W', 'W', 'W'});
    struct Case
    {
        Color3B colour;
        uint8_t opacity;
        std::array<uint8_t, 3> pixel; // over black, straight alpha
    };
    // Over black each channel is colour x opacity / 255: with 128, red is 255 x 128 / 255 = 128
    // and green is 128 x 128 / 255 = 64. Opacity 0 leaves the background.
    const Case cases[] = {
        {Color3B(255, 128, 0), 255, {255, 128, 0}},
        {Color3B(255, 128, 0), 128, {128, 64, 0}},
        {Color3B(0, 0, 255), 0, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        Sprite* sprite = Sprite::createWithTexture(white, Rect(0, 0, 2, 2));
        sprite->setColor(c.colour);
        sprite->setOpacity(c.opacity);
        drawnQuadrants(sprite);
        // The 2 x 2 sprite drawn four times as large covers 8 x 8 pixels around this point, so the
        // pixel is well inside it.
        const std::array<uint8_t, 4> p = GLTestContext::readPixel(128, 128);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(c.pixel[i], p[i], 1) << "opacity " << int(c.opacity) << " channel " << i;
    }
}

TEST_F(SpriteDrawTest, CullingIsDecidedInTheFrameOfAMoveAndKeptWhileStill)
{
    Node* root = Node::create();
    Sprite* sprite = Sprite::createWithTexture(quadrantTexture(16, 8, kUpright));
    root->addChild(sprite);
    sprite->setPosition(Vec2(128, 128));

    // The root is visited with no flags, so only the sprite's own move can mark its transform as
    // changed. The counter is reset each time, and the result is the draws of that frame alone.
    const auto frame = [&] {
        renderer->resetDrawCounters();
        root->visit(renderer, Mat4::IDENTITY, 0);
        renderer->render();
        return renderer->getDrawCallCount();
    };
    EXPECT_EQ(1, frame());
    EXPECT_EQ(1, frame());
    sprite->setPosition(Vec2(-300, 128));
    EXPECT_EQ(0, frame()); // the frame of the move
    EXPECT_EQ(0, frame()); // still, the result is kept
    sprite->setPosition(Vec2(128, 128));
    // Coming back must be noticed in the same frame, or the kept off-screen result would hide a
    // visible sprite.
    EXPECT_EQ(1, frame());
}

// The heap in use by the process: the sanitizer's allocator where one
// replaces glibc's.
size_t liveHeapBytes()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return __sanitizer_get_current_allocated_bytes();
#else
    // Both fields are needed: glibc serves large blocks by mapping them separately, and those are
    // counted in hblkhd and not in uordblks.
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

TEST_F(SpriteDrawTest, APlainSpriteTakesAtMostAKilobyteOfHeapThroughItsFrames)
{
    // Enough sprites to be visited side by side, as a scene of many is. What
    // few sprites use (names, callbacks, user data, the extra matrices, the
    // batch's matrix) is kept aside until used, so a sprite that is only
    // placed and drawn costs its object and its slot in the child list
    // (the goal: 2 KB a sprite in a game, the driver's and Lua's share
    // included). The renderer's own arrays grow with the first set of
    // sprites; the second is measured over them.
    const int count = 4096;
    Texture2D* bunny = quadrantTexture(4, 6, kUpright);
    // Builds, enters and draws a full set of sprites and returns the root with a reference that
    // the caller has to give back through the function below.
    const auto scene = [&] {
        Node* root = Node::create();
        for (int i = 0; i < count; ++i) {
            Sprite* sprite = Sprite::createWithTexture(bunny);
            // The two remainders spread the sprites inside the window, so they are drawn and not
            // culled.
            sprite->setPosition(Vec2(static_cast<float>(i % 250), static_cast<float>(i % 190)));
            root->addChild(sprite);
        }
        // Retained before the pool is cleared, which would otherwise free the root. The sprites
        // then live only as its children, without a pool entry that would count towards their
        // cost.
        root->retain();
        PoolManager::getInstance()->getCurrentPool()->clear();
        // No director runs this scene, so the enter calls are made by hand.
        root->onEnter();
        root->onEnterTransitionDidFinish();
        // Each frame ended as a swap ends it: the driver keeps no frame's
        // triangles past the next.
        for (int frame = 0; frame < 2; ++frame) {
            drawFrame(root);
            glFinish();
        }
        return root;
    };
    // Undoes the set-up in reverse order. The release matches the retain, and freeing the root
    // frees its sprites.
    const auto end = [](Node* root) {
        root->onExitTransitionDidStart();
        root->onExit();
        root->cleanup();
        root->release();
    };
    // A full run is made and thrown away, so that buffers which grow once and are kept already
    // have their size when the first reading is taken.
    end(scene());
    const size_t before = liveHeapBytes();
    Node* measured = scene();
    // Read while the second set is still alive. After it was ended the difference would say
    // nothing about the sprites.
    const size_t after = liveHeapBytes();
    end(measured);
    // Subtracted as doubles, because the heap may also have shrunk and an unsigned difference
    // would then wrap to a huge number. The root and shared growth are spread over the 4096
    // sprites.
    const double perSprite = (static_cast<double>(after) - static_cast<double>(before)) / count;
    EXPECT_LE(perSprite, 1024.0) << "a sprite is " << sizeof(Sprite) << " bytes";
}

TEST_F(SpriteDrawTest, FramesAndAnimationsAreFoundByName)
{
    Texture2D* texture = quadrantTexture(16, 8, kUpright);
    SpriteFrame* whole = SpriteFrame::createWithTexture(texture, Rect(0, 0, 16, 8));
    SpriteFrame* red = SpriteFrame::createWithTexture(texture, Rect(0, 0, 8, 4));
    SpriteFrame* yellow = SpriteFrame::createWithTexture(texture, Rect(8, 4, 8, 4));
    SpriteFrameCache* frames = SpriteFrameCache::getInstance();
    frames->addSpriteFrame(whole, "whole.png");
    frames->addSpriteFrame(red, "red.png");
    Vector<SpriteFrame*> sequence;
    // The order fixes the indices used below: 0 is red, 1 is yellow and 2 is the whole picture.
    // The yellow frame is not added to the frame cache, so by name it is reached only through the
    // animation.
    for (SpriteFrame* frame : {red, yellow, whole})
        sequence.pushBack(frame);
    AnimationCache::getInstance()->addAnimation(Animation::createWithSpriteFrames(sequence, 0.1f), "colours");

    EXPECT_EQ(nullptr, Sprite::createWithSpriteFrameName("nothing.png"));
    Sprite* sprite = Sprite::createWithSpriteFrameName("whole.png");
    ASSERT_NE(nullptr, sprite);
    EXPECT_TRUE(sprite->isFrameDisplayed(whole));
    EXPECT_EQ("RG/BY", drawnQuadrants(sprite));

    sprite->setSpriteFrame("red.png");
    EXPECT_TRUE(sprite->isFrameDisplayed(red));
    sprite->setSpriteFrame("nothing.png");
    // An unknown name leaves the frame as it was, while the creator above returns null for one.
    EXPECT_TRUE(sprite->isFrameDisplayed(red));
    EXPECT_EQ("RR/RR", drawnQuadrants(sprite));

    struct Case
    {
        const char* animation;
        ssize_t index;
        SpriteFrame* shown; // the frame shown afterwards
    };
    // One sprite goes through all the rows, so each result depends on the row before. Yellow is
    // shown first, and the three rows that must change nothing are expected to leave it there.
    const Case cases[] = {
        {"colours", 1, yellow},
        {"colours", 3, yellow}, // the frame count: nothing changes
        {"colours", -1, yellow}, // neither does a negative index
        {"nothing", 0, yellow},
        {"colours", 2, whole},
        {"colours", 0, red},
    };
    for (const Case& c : cases) {
        sprite->setDisplayFrameWithAnimationName(c.animation, c.index);
        EXPECT_TRUE(sprite->isFrameDisplayed(c.shown)) << c.animation << " " << c.index;
    }
    EXPECT_EQ("RR/RR", drawnQuadrants(sprite));

    // Both caches are singletons, so entries left behind would be found by later tests under the
    // same names.
    frames->removeSpriteFrameByName("whole.png");
    frames->removeSpriteFrameByName("red.png");
    AnimationCache::getInstance()->removeAnimation("colours");
}

} // namespace
