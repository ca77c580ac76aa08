// A sprite drawn by a batch node follows its physics body like any other
// node: the batch's draw pulls the body's position into the sprite.

#include "kite/2d/sprite/Sprite.h"
#include "kite/2d/sprite/SpriteBatchNode.h"
#include "tests/physics/PhysicsTestSupport.h"

#include <gtest/gtest.h>

namespace kite {
namespace {

class PhysicsSpriteBatchTest : public PhysicsFixture
{
};

TEST_F(PhysicsSpriteBatchTest, BatchedSpriteFollowsItsBody)
{
    Texture2D* texture = quadrantTexture(8, 8, kUpright);
    ASSERT_NE(nullptr, texture);
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
    ASSERT_NE(nullptr, batch);
    scene->addChild(batch);
    Sprite* sprite = Sprite::createWithTexture(texture);
    sprite->setPosition(Vec2(100, 200));
    PhysicsBody* body = PhysicsBody::createCircle(4);
    sprite->setPhysicsBody(body);
    batch->addChild(sprite);

    frames(30);
    const float fallen = body->getPosition().y;
    ASSERT_LT(fallen, 195.0f);
    drawFrame(scene);
    EXPECT_NEAR(fallen, sprite->getPosition().y, 1e-3f);
    EXPECT_NEAR(100.0f, sprite->getPosition().x, 1e-3f);
}

} // namespace
} // namespace kite
