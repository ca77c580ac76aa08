// The standalone sprite: the rectangle it shows (corners and texture
// coordinates, rotated and flipped), its colours, the fall-back texture, and
// its quad reaching the screen with its blend function.

#include "2d/Sprite.h"

#include "base/AutoreleasePool.h"
#include "base/Director.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "support/GLTestContext.h"
#include "support/GLTestFixture.h"
#include "support/TestGLView.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kite;

namespace {

// Builds sprites from small textures made in memory and checks them at two levels: the quad each
// sprite computes, and pixels read back after the quad was drawn. Sprites come from the
// autorelease pool, while the textures belong to the fixture, which releases them in TearDown.
// Drawing goes through the Director's own renderer: a visit queues the sprite's command and a
// separate render call executes it. That renderer is shared, so TearDown empties it before the
// sprites and textures are let go.
class SpriteTest : public GLTestFixture
{
protected:
    void SetUp() override
    {
        GLTestFixture::SetUp();
        ensureDirectorHasTestView();
        // With this projection a sprite placed at (60, 30) is read back at pixel (60, 30), which
        // the drawing test relies on.
        Director::getInstance()->setProjection(Director::Projection::_2D);
        renderer = Director::getInstance()->getRenderer();
    }

    void TearDown() override
    {
        // Done first, so that no queued command is left pointing at a sprite the pool is about to
        // free.
        renderer->clean();
        for (Texture2D* texture : textures)
            texture->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
        GLTestFixture::TearDown();
    }

    // A w x h texture filled with one RGBA colour.
    Texture2D* texture(int w, int h, const Color4B& color)
    {
        // Four bytes per pixel, so 64 x 32 needs 8192 bytes. The cast makes the whole product a
        // size_t instead of an int.
        std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
        for (size_t i = 0; i < pixels.size(); i += 4) {
            pixels[i] = color.r;
            pixels[i + 1] = color.g;
            pixels[i + 2] = color.b;
            pixels[i + 3] = color.a;
        }
        auto* tex = new Texture2D();
        // EXPECT and not ASSERT, because an ASSERT can only be used in a function that returns
        // void. A failed texture is still recorded below and released.
        EXPECT_TRUE(tex->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()),
                                      Texture2D::PixelFormat::RGBA8888, w, h, Size(w, h)));
        textures.push_back(tex);
        return tex;
    }

    Renderer* renderer = nullptr;
    std::vector<Texture2D*> textures;
};

TEST_F(SpriteTest, ShowsTheWholeTextureCentredOnItsAnchor)
{
    // This overload refuses a null texture, unlike the one that also takes a rectangle, which
    // falls back to a white texture.
    EXPECT_EQ(nullptr, Sprite::createWithTexture(nullptr));

    // Width and height differ so that swapping them would show.
    Texture2D* tex = texture(64, 32, Color4B::WHITE);
    Sprite* sprite = Sprite::createWithTexture(tex);
    ASSERT_NE(nullptr, sprite);
    EXPECT_EQ(tex, sprite->getTexture());
    EXPECT_TRUE(sprite->getContentSize().equals(Size(64, 32)));
    EXPECT_TRUE(sprite->getTextureRect().equals(Rect(0, 0, 64, 32)));
    EXPECT_TRUE(sprite->getAnchorPoint().equals(Vec2(0.5f, 0.5f)));

    const V3F_C4B_T2F_Quad& quad = sprite->getQuad();
    // Vertices are counted from the sprite's own bottom left corner. The centred anchor does not
    // shift them to (-32, -16).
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
    // The texture is 128 x 128. Unrotated, 16 x 32 at (32, 64) gives u from 32/128 = 0.25 to
    // 48/128 = 0.375 and v from 64/128 = 0.5 to 96/128 = 0.75. Rotated, 10 x 20 covers 20 across
    // and 10 down in the texture, so u runs from 0.25 to 52/128 = 0.40625 and v from 0.5 to 74/128
    // = 0.578125.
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
        // Set after creation, so the coordinates must be worked out again for an existing sprite.
        sprite->setFlippedY(c.flippedY);
        const V3F_C4B_T2F_Quad& quad = sprite->getQuad();
        EXPECT_FLOAT_EQ(c.bottomLeft.u, quad.bl.texCoords.u);
        EXPECT_FLOAT_EQ(c.bottomLeft.v, quad.bl.texCoords.v);
        EXPECT_FLOAT_EQ(c.topRight.u, quad.tr.texCoords.u);
        EXPECT_FLOAT_EQ(c.topRight.v, quad.tr.texCoords.v);
        // The corners stay where they were: only the image turns.
        EXPECT_EQ(Vec3(0, 0, 0), quad.bl.vertices);
        // Also holds for the rotated cases: the quad is 10 wide and 20 high although its area in
        // the texture is 20 by 10.
        EXPECT_EQ(Vec3(c.rect.size.width, c.rect.size.height, 0), quad.tr.vertices);
    }
}

TEST_F(SpriteTest, FlippingTwiceRestoresTheCoordinatesAndRepeatsChangeNothing)
{
    Sprite* sprite = Sprite::createWithTexture(texture(8, 8, Color4B::WHITE), Rect(2, 2, 4, 4));
    // A copy, because getQuad refers to the sprite's own quad, which changes with each flip. With
    // 4 x 4 at (2, 2) in an 8 x 8 texture, v lies between 0.25 and 0.75.
    const V3F_C4B_T2F_Quad before = sprite->getQuad();

    sprite->setFlippedY(true);
    const V3F_C4B_T2F_Quad flipped = sprite->getQuad();
    // Setting the same value again must not toggle: the coordinates stay flipped.
    sprite->setFlippedY(true);
    EXPECT_TRUE(sprite->isFlippedY());
    EXPECT_FLOAT_EQ(flipped.bl.texCoords.v, sprite->getQuad().bl.texCoords.v);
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
    // With the colour (255, 200, 100) and opacity 128, 200 * 128 / 255 = 100.4 becomes 100 and 100
    // * 128 / 255 = 50.2 becomes 50. Opacity 1 shows that fractions are cut off, not rounded: 200
    // / 255 = 0.78 becomes 0. Without the multiplication only alpha takes the opacity.
    const Case cases[] = {
        {128, true, Color4B(128, 100, 50, 128)},
        {1, true, Color4B(1, 0, 0, 1)},
        {128, false, Color4B(255, 200, 100, 128)},
    };
    for (const Case& c : cases) {
        Sprite* sprite = Sprite::createWithTexture(texture(2, 2, Color4B::WHITE));
        // Set before the colour and the opacity, so both setters run with the mode under test.
        sprite->setOpacityModifyRGB(c.modify);
        sprite->setColor(Color3B(255, 200, 100));
        sprite->setOpacity(c.opacity);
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
    // The fall-back is found in the Director's cache under this key, which is how separate sprites
    // come to share it.
    EXPECT_EQ(first->getTexture(), Director::getInstance()->getTextureCache()->getTextureForKey("/kt_2x2_white_image"));
    EXPECT_EQ(2, first->getTexture()->getPixelsWide());
    // The size comes from the rectangle, not from the 2 x 2 texture.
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
    // Blended over black, red is 255 * 128 / 255 = 128. With blending disabled the source is
    // written as it is, giving 255.
    const Case cases[] = {{BlendFunc::ALPHA_NON_PREMULTIPLIED, 128}, {BlendFunc::DISABLE, 255}};
    for (const Case& c : cases) {
        renderer->setClearColor(Color4F(0, 0, 0, 1));
        // Each case starts from black again; otherwise the second would be drawn over the first.
        renderer->clear();
        // The rectangle is larger than the 2 x 2 texture, which does not matter here because its
        // texels have one colour.
        Sprite* sprite = Sprite::createWithTexture(tex, Rect(0, 0, 40, 20));
        sprite->setBlendFunc(c.blend);
        // Centred on (60, 30), the quad covers x from 40 to 80 and y from 20 to 40, so the outside
        // samples at y 45 and x 85 miss it by 5.
        sprite->setPosition(Vec2(60, 30));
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
    // The counter would otherwise still hold the draws of the cases above.
    renderer->resetDrawCounters();
    away->visit(renderer, Mat4::IDENTITY, Node::VISIT_TRANSFORM_DIRTY);
    renderer->render();
    EXPECT_EQ(0, renderer->getDrawCallCount());
}

} // namespace
