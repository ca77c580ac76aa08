// The picture a varied sprite scene draws, byte for byte: three textures
// (one with soft, premultiplied edges), sprites at fractional positions, tinted,
// faded, rotated, scaled and flipped, in the premultiplied, straight-alpha and
// additive blends, interleaved so batches break, and a label over them. The
// hash was taken from the drawing before the sprite path was tuned for speed;
// any change in what the frame shows changes it.

#include "kite/2d/label/Label.h"
#include "kite/2d/sprite/Sprite.h"
#include "tests/2d/sprite/SpriteTestSupport.h"

#include <cstdint>
#include <vector>

using namespace kite;

namespace {

// FNV-1a over the bytes.
uint64_t hashBytes(const std::vector<uint8_t>& bytes)
{
    uint64_t h = 14695981039346656037ull;
    for (uint8_t b : bytes) {
        h ^= b;
        h *= 1099511628211ull;
    }
    return h;
}

class SpritePictureTest : public SpriteFixture
{
protected:
    // A w x h disc of the colour fading out to a clear ground, premultiplied.
    Texture2D* softDiscTexture(int w, int h, Color3B colour)
    {
        std::vector<uint8_t> pixels;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const float dx = (x + 0.5f - w / 2.0f) / (w / 2.0f), dy = (y + 0.5f - h / 2.0f) / (h / 2.0f);
                const float d = dx * dx + dy * dy;
                const int a = d >= 1 ? 0 : static_cast<int>((1 - d) * 255);
                pixels.insert(pixels.end(), {static_cast<uint8_t>(colour.r * a / 255), static_cast<uint8_t>(colour.g * a / 255), static_cast<uint8_t>(colour.b * a / 255), static_cast<uint8_t>(a)});
            }
        }
        auto* texture = new Texture2D();
        EXPECT_TRUE(texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()),
                                          Texture2D::PixelFormat::RGBA8888, w, h, Size(w, h)));
        textures.push_back(texture);
        return texture;
    }
};

TEST_F(SpritePictureTest, AVariedSpriteSceneDrawsTheSamePicture)
{
    Texture2D* quadrants = quadrantTexture(16, 16, kUpright);
    Texture2D* disc = softDiscTexture(20, 14, Color3B(250, 180, 40));
    Texture2D* wide = quadrantTexture(40, 10, kStoredRotated);
    Texture2D* kinds[3] = {quadrants, disc, wide};
    const BlendFunc blends[3] = {BlendFunc::ALPHA_PREMULTIPLIED, BlendFunc::ALPHA_NON_PREMULTIPLIED, BlendFunc::ADDITIVE};

    Node* root = Node::create();
    for (int i = 0; i < 60; ++i) {
        Sprite* sprite = Sprite::createWithTexture(kinds[i % 3]);
        ASSERT_NE(nullptr, sprite);
        sprite->setPosition(8.3f + (i * 37) % 240 + i * 0.13f, 10.7f + (i * 53) % 230 + i * 0.29f);
        if (i % 4 == 1)
            sprite->setColor(Color3B(static_cast<uint8_t>(255 - i * 3), 200, static_cast<uint8_t>(i * 4)));
        if (i % 5 == 2)
            sprite->setOpacity(static_cast<uint8_t>(90 + i));
        if (i % 6 == 3)
            sprite->setRotation(i * 7.5f);
        if (i % 7 == 4)
            sprite->setScale(1.75f, 0.6f);
        if (i % 9 == 5)
            sprite->setFlippedX(true);
        if (i % 8 >= 6)
            sprite->setBlendFunc(blends[(i / 8) % 3]);
        root->addChild(sprite, i % 3);
    }
    Label* label = Label::createWithTTF("Kite 2D", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 22);
    ASSERT_NE(nullptr, label);
    label->setPosition(128.4f, 131.6f);
    label->setColor(Color3B(120, 230, 255));
    root->addChild(label, 5);

    drawFrame(root);
    const std::vector<uint8_t> pixels = GLTestContext::readPixels(0, 0, GLTestContext::kWidth, GLTestContext::kHeight);
    // Something of each kind reached the screen: the scene is not blank.
    int lit = 0;
    for (size_t i = 0; i < pixels.size(); i += 4)
        lit += pixels[i] + pixels[i + 1] + pixels[i + 2] > 0;
    EXPECT_GT(lit, 5000);
    EXPECT_EQ(12563976680734518597ull, hashBytes(pixels));
}

} // namespace
