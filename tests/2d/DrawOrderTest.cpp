// Equal orders draw in the order they came, frame after frame: many sprites
// of one local Z order under a node, of one global Z order in the renderer,
// and of one local Z order in a batch, while other sprites keep moving
// around them and force a re-sort every frame.

#include "kite/2d/sprite/Sprite.h"
#include "kite/2d/sprite/SpriteBatchNode.h"
#include "tests/2d/sprite/SpriteTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kite;

namespace {

class DrawOrderTest : public SpriteFixture
{
protected:
    static constexpr int kCount = 100;

    // Sprite i: 10 x 10 from (10 + 2i, 20), red 50 + 2i. Each covers the four
    // before it in part, so the pixel at column 11 + 2i shows whichever of
    // sprites i - 4 ... i was drawn last.
    static Sprite* staircaseSprite(int i)
    {
        Sprite* sprite = Sprite::create();
        sprite->setTextureRect(Rect(0, 0, 10, 10));
        sprite->setAnchorPoint(Vec2::ZERO);
        sprite->setPosition(Vec2(10 + 2 * i, 20));
        sprite->setColor(Color3B(static_cast<uint8_t>(50 + 2 * i), 0, 0));
        return sprite;
    }

    // Other sprites, added between the equal ones, drawn away from them.
    static Sprite* movingSprite(int i)
    {
        Sprite* sprite = Sprite::create();
        sprite->setTextureRect(Rect(0, 0, 4, 4));
        sprite->setPosition(Vec2(10 + 5 * i, 200));
        return sprite;
    }

    // Draws `frames` frames; before each, `shake` changes the other sprites'
    // orders. Every column must show the last sprite of its stair.
    void expectArrivalOrder(Node* root, const std::function<void(int)>& shake, int frames = 20)
    {
        for (int frame = 0; frame < frames; ++frame) {
            shake(frame);
            drawFrame(root);
            const std::vector<uint8_t> row = GLTestContext::readPixels(0, 25, 256, 1);
            for (int i = 0; i < kCount; ++i) {
                const int x = 11 + 2 * i;
                ASSERT_EQ(50 + 2 * i, row[x * 4]) << "frame " << frame << ": column " << x << " shows sprite "
                                                  << (row[x * 4] - 50) / 2 << " over sprite " << i;
            }
        }
    }
};

TEST_F(DrawOrderTest, EqualOrdersDrawInTheOrderTheyCame)
{
    // Equal local Z order under a plain node.
    {
        Node* root = Node::create();
        std::vector<Sprite*> others;
        for (int i = 0; i < kCount; ++i) {
            root->addChild(staircaseSprite(i), 0);
            if (i % 10 == 0) {
                others.push_back(movingSprite(i));
                root->addChild(others.back(), i % 20 ? 1 : -1);
            }
        }
        SCOPED_TRACE("local Z");
        expectArrivalOrder(root, [&](int frame) {
            for (size_t k = 0; k < others.size(); ++k)
                others[k]->setLocalZOrder((frame + static_cast<int>(k)) % 3 - 1);
        });
    }
    // Equal global Z order, sorted by the renderer.
    {
        Node* root = Node::create();
        std::vector<Sprite*> others;
        for (int i = 0; i < kCount; ++i) {
            Sprite* sprite = staircaseSprite(i);
            sprite->setGlobalZOrder(5);
            root->addChild(sprite, 0);
            if (i % 10 == 0) {
                others.push_back(movingSprite(i));
                root->addChild(others.back(), 0);
            }
        }
        SCOPED_TRACE("global Z");
        expectArrivalOrder(root, [&](int frame) {
            for (size_t k = 0; k < others.size(); ++k)
                others[k]->setGlobalZOrder(static_cast<float>((frame + k) % 3) * 5);
        });
    }
    // Equal local Z order in a batch, whose sort renumbers the atlas.
    {
        Sprite* any = Sprite::create();
        SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(any->getTexture(), kCount + 20);
        std::vector<Sprite*> others;
        for (int i = 0; i < kCount; ++i) {
            batch->addChild(staircaseSprite(i), 0);
            if (i % 10 == 0) {
                others.push_back(movingSprite(i));
                batch->addChild(others.back(), i % 20 ? 1 : -1);
            }
        }
        SCOPED_TRACE("batch");
        expectArrivalOrder(batch, [&](int frame) {
            for (size_t k = 0; k < others.size(); ++k)
                others[k]->setLocalZOrder((frame + static_cast<int>(k)) % 3 - 1);
        });
        EXPECT_EQ(1, renderer->getDrawCallCount());
    }
}

} // namespace
