// ParallaxNode: children placed at offset + p * ratio - p for the node's
// accumulated position p, once when added and again whenever p changes.

#include "kite/2d/ParallaxNode.h"
#include "kite/base/AutoreleasePool.h"
#include "kite/base/ktCArray.h"

#include <gtest/gtest.h>

namespace kite {
namespace {

class ParallaxNodeTest : public ::testing::Test
{
protected:
    // Releases the nodes that create() left in the current pool, so that none live on into the
    // next test.
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }

    // Only the repositioning of visit is looked at: plain nodes draw nothing.
    static void visit(Node* node) { node->visit(nullptr, Mat4::IDENTITY, 0); }
};

TEST_F(ParallaxNodeTest, ChildrenMoveByTheirRatios)
{
    Node* root = Node::create();
    // The parent's 60 and the parallax node's own 40 add up to the accumulated p = (100, 0).
    root->setPosition(60, 0);
    ParallaxNode* parallax = ParallaxNode::create();
    parallax->setPosition(40, 0);
    root->addChild(parallax);

    Node* half = Node::create();
    Node* with = Node::create();
    Node* still = Node::create();
    parallax->addChild(half, 1, Vec2(0.5f, 1), Vec2(10, 20));
    parallax->addChild(with, 2, Vec2(1, 1), Vec2(5, 5));
    parallax->addChild(still, 3, Vec2(0, 0), Vec2(0, 0));
    // p = (100, 0): 10 + 50 - 100.
    EXPECT_EQ(Vec2(-40, 20), half->getPosition());
    // With ratio 1 the two p terms cancel, so this child keeps its offset (5, 5). Ratio 0 leaves 0
    // - 100 = -100, which cancels the node's movement.
    EXPECT_EQ(Vec2(5, 5), with->getPosition());
    EXPECT_EQ(Vec2(-100, 0), still->getPosition());
    EXPECT_EQ(1, half->getLocalZOrder());

    // Now p = (200, 0): the half child goes to 10 + 100 - 200 = -90. The new place is only
    // computed during the visit.
    root->setPosition(160, 0);
    visit(root);
    EXPECT_EQ(Vec2(-90, 20), half->getPosition());
    EXPECT_EQ(Vec2(5, 5), with->getPosition());
    EXPECT_EQ(Vec2(-200, 0), still->getPosition());

    // Removing one child leaves the others moving.
    parallax->removeChild(half, true);
    EXPECT_EQ(2, parallax->getChildrenCount());
    // p becomes (160 + 140, 10) = (300, 10). The removed child has no entry any more and keeps its
    // last position. It can still be read because the pool holds it until TearDown.
    parallax->setPosition(140, 10);
    visit(root);
    EXPECT_EQ(Vec2(-300, -10), still->getPosition());
    EXPECT_EQ(Vec2(-90, 20), half->getPosition());
}

TEST_F(ParallaxNodeTest, OnlyTheRatioFormAddsChildren)
{
    ParallaxNode* parallax = ParallaxNode::create();
    Node* child = Node::create();
    child->setTag(9);
    child->setName("kept");
    // These plain forms must leave the child without a parent and its tag and name unchanged,
    // otherwise the valid add further down would fail.
    parallax->addChild(child, 0, 5);
    parallax->addChild(child, 0, std::string("name"));
    parallax->addChild(child);
    parallax->addChild(nullptr, 0, Vec2(1, 1), Vec2::ZERO);
    EXPECT_EQ(0, parallax->getChildrenCount());
    EXPECT_EQ(0, parallax->getParallaxArray()->count);

    parallax->addChild(child, 0, Vec2(1, 1), Vec2::ZERO);
    EXPECT_EQ(9, child->getTag());
    EXPECT_EQ("kept", child->getName());
    // A node that already has a parent gets no entry.
    Node* other = Node::create();
    other->addChild(Node::create());
    // Refused, so the count stays at the one entry made for child.
    parallax->addChild(other->getChildren().at(0), 0, Vec2(1, 1), Vec2::ZERO);
    EXPECT_EQ(1, parallax->getParallaxArray()->count);

    parallax->removeAllChildrenWithCleanup(true);
    EXPECT_EQ(0, parallax->getChildrenCount());
    EXPECT_EQ(0, parallax->getParallaxArray()->count);
}

TEST_F(ParallaxNodeTest, APositionEqualToTheStartingOneKeepsTheChildren)
{
    ParallaxNode* parallax = ParallaxNode::create();
    // Equals the value the node starts with as its last seen position, so the first visit finds no
    // change.
    parallax->setPosition(-100, -100);
    Node* child = Node::create();
    parallax->addChild(child, 0, Vec2(0.5f, 0.5f), Vec2::ZERO);
    // Overwrites the place computed by addChild, so that any repositioning during the visit would
    // show.
    child->setPosition(1, 2);
    visit(parallax);
    EXPECT_EQ(Vec2(1, 2), child->getPosition());
    // A change in Y alone is enough to reposition both axes: X is -50 + 100 = 50 and Y is -49 + 98
    // = 49.
    parallax->setPosition(-100, -98);
    visit(parallax);
    EXPECT_EQ(Vec2(50, 49), child->getPosition());
}

} // namespace
} // namespace kite
