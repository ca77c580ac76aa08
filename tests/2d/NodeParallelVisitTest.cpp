// Children that are all plain leaves (bare sprites, nodes and cameras) are
// visited side by side on the WorkerGroup's threads: the same picture and
// the same draw order as the visit one after another, frame after frame,
// with sprites moving, hidden, culled, turned and on other global orders;
// and the batches' vertices filled side by side as one after another. Which
// children are plain leaves is known, not looked for every frame: it is
// looked at afresh only when a child's children or batch node change.

#include "kite/2d/Layer.h"
#include "kite/2d/label/Label.h"
#include "kite/2d/sprite/Sprite.h"
#include "kite/2d/sprite/SpriteBatchNode.h"
#include "kite/base/WorkerGroup.h"
#include "tests/2d/sprite/SpriteTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kite;

namespace {

class NodeParallelVisitTest : public SpriteFixture
{
protected:
    static constexpr int kSprites = 3000;

    // Overlapping sprites whose colours and places change with i, so that
    // any change of draw order shows; some turned, scaled, skewed, hidden,
    // off the window or on another global order.
    static void addSprites(Node* root, Texture2D* texture, std::vector<Sprite*>* sprites)
    {
        for (int i = 0; i < kSprites; ++i) {
            Sprite* sprite = i % 3 ? Sprite::createWithTexture(texture) : Sprite::create();
            if (i % 3 == 0)
                sprite->setTextureRect(Rect(0, 0, 9, 7));
            sprite->setPosition(Vec2(static_cast<float>((i * 37) % 250), static_cast<float>((i * 53) % 250)));
            sprite->setColor(Color3B(static_cast<uint8_t>(i * 7), static_cast<uint8_t>(i * 13), static_cast<uint8_t>(i)));
            if (i % 5 == 0)
                sprite->setRotation(static_cast<float>(i % 360));
            if (i % 7 == 0)
                sprite->setScale(1.5f, 0.75f);
            if (i % 11 == 0)
                sprite->setSkewX(20);
            if (i % 13 == 0)
                sprite->setVisible(false);
            if (i % 17 == 0)
                sprite->setPosition(Vec2(900, 900));
            if (i % 19 == 0)
                sprite->setGlobalZOrder(i % 2 ? 1.0f : -1.0f);
            if (i % 23 == 0)
                sprite->setBlendFunc(BlendFunc::ADDITIVE);
            root->addChild(sprite, i % 4 == 0 ? 1 : 0);
            sprites->push_back(sprite);
        }
        root->addChild(Node::create());
    }

    // Frames drawn while every third sprite moves: the pictures and the
    // draw calls of each.
    std::vector<std::vector<uint8_t>> drawFrames(Node* root, const std::vector<Sprite*>& sprites, int64_t* draws)
    {
        std::vector<std::vector<uint8_t>> frames;
        *draws = 0;
        for (int frame = 0; frame < 3; ++frame) {
            for (size_t i = 0; i < sprites.size(); i += 3)
                sprites[i]->setPosition(sprites[i]->getPosition() + Vec2(1, static_cast<float>(frame)));
            *draws += drawFrame(root);
            frames.push_back(GLTestContext::readPixels(0, 0, 256, 256));
        }
        return frames;
    }
};

TEST_F(NodeParallelVisitTest, SideBySideVisitsDrawWhatVisitsOneAfterAnotherDraw)
{
    // The ranges given to the worker group tell which path the visits and the
    // fills took, with or without workers to share them.
    Texture2D* texture = quadrantTexture(8, 8, kUpright);

    Node* together = Node::create();
    std::vector<Sprite*> togetherSprites;
    addSprites(together, texture, &togetherSprites);
    // The batches' vertices are filled side by side too.
    renderer->setParallelFillQuads(512);
    const uint64_t before = WorkerGroup::shared().givenRanges();
    int64_t togetherDraws = 0;
    const auto sideBySide = drawFrames(together, togetherSprites, &togetherDraws);
    EXPECT_GT(WorkerGroup::shared().givenRanges(), before);

    // A layer among the children is no plain leaf: they are visited one
    // after another, and here the vertices filled one command after another.
    renderer->setParallelFillQuads(0);
    Node* apart = Node::create();
    std::vector<Sprite*> apartSprites;
    addSprites(apart, texture, &apartSprites);
    apart->addChild(Layer::create());
    const uint64_t beforeApart = WorkerGroup::shared().givenRanges();
    int64_t apartDraws = 0;
    const auto oneAfterAnother = drawFrames(apart, apartSprites, &apartDraws);
    // No range given: that the layer is no plain leaf is known.
    EXPECT_EQ(beforeApart, WorkerGroup::shared().givenRanges());
    renderer->setParallelFillQuads(Renderer::kDefaultParallelFillQuads);

    EXPECT_EQ(apartDraws, togetherDraws);
    ASSERT_EQ(oneAfterAnother.size(), sideBySide.size());
    for (size_t frame = 0; frame < sideBySide.size(); ++frame)
        EXPECT_TRUE(sideBySide[frame] == oneAfterAnother[frame]) << "frame " << frame;
}

TEST_F(NodeParallelVisitTest, QuadsTheVisitsMovedOneAfterAnotherAreDrawnWhereTheyLie)
{
    // More quads than the renderer fills side by side: a batch filled again
    // after the visits would share a second range.
    Texture2D* texture = quadrantTexture(8, 8, kUpright);
    Node* root = Node::create();
    std::vector<Sprite*> sprites;
    for (int i = 0; i < Renderer::kDefaultParallelFillQuads + 1000; ++i) {
        Sprite* sprite = Sprite::createWithTexture(texture);
        sprite->setPosition(Vec2(static_cast<float>((i * 37) % 250), static_cast<float>((i * 53) % 250)));
        root->addChild(sprite);
        sprites.push_back(sprite);
    }
    const uint64_t before = WorkerGroup::shared().givenRanges();
    drawFrame(root);
    EXPECT_EQ(before + 1, WorkerGroup::shared().givenRanges()) << "the visit's range only";
    const std::vector<uint8_t> whole = GLTestContext::readPixels(0, 0, 256, 256);

    // A hidden sprite leaves a gap: the moved quads are copied into the batch.
    sprites[10]->setVisible(false);
    const uint64_t gap = WorkerGroup::shared().givenRanges();
    drawFrame(root);
    EXPECT_EQ(gap + 2, WorkerGroup::shared().givenRanges()) << "the visit's range and the batch's fill";
    sprites[10]->setVisible(true);

    // One after another (a layer among them), the same picture.
    root->addChild(Layer::create());
    drawFrame(root);
    EXPECT_TRUE(whole == GLTestContext::readPixels(0, 0, 256, 256));
}

TEST_F(NodeParallelVisitTest, ARunOfMoreQuadsThanABatchHoldsDrawsAsOneAfterAnother)
{
    // The side-by-side visits' run is taken into as many batches as it
    // fills, each as full as it goes: its last quads (coloured apart, in a
    // corner of their own) are drawn, and the picture and the draws are
    // those of the visits one after another.
    Texture2D* texture = quadrantTexture(8, 8, kUpright);
    const int count = Renderer::VBO_SIZE / 4 + 300;
    Node* root = Node::create();
    for (int i = 0; i < count; ++i) {
        Sprite* sprite = Sprite::createWithTexture(texture);
        const bool tail = i >= count - 200;
        sprite->setPosition(tail ? Vec2(static_cast<float>(200 + i % 40), static_cast<float>(200 + i % 30))
                                 : Vec2(static_cast<float>((i * 37) % 150), static_cast<float>((i * 53) % 150)));
        sprite->setColor(tail ? Color3B::GREEN : Color3B(static_cast<uint8_t>(i), 40, 90));
        root->addChild(sprite);
    }
    const int64_t sideBySideDraws = drawFrame(root);
    const std::vector<uint8_t> sideBySide = GLTestContext::readPixels(0, 0, 256, 256);
    // The last quads, in the last batch: green where their texture has green.
    bool tailDrawn = false;
    for (int y = 196; y < 240 && !tailDrawn; ++y) {
        for (int x = 196; x < 250 && !tailDrawn; ++x) {
            const size_t at = (static_cast<size_t>(y) * 256 + x) * 4;
            tailDrawn = sideBySide[at] == 0 && sideBySide[at + 1] > 200 && sideBySide[at + 2] == 0;
        }
    }
    EXPECT_TRUE(tailDrawn);
    root->addChild(Layer::create());
    EXPECT_EQ(sideBySideDraws, drawFrame(root));
    EXPECT_TRUE(sideBySide == GLTestContext::readPixels(0, 0, 256, 256));
}

TEST_F(NodeParallelVisitTest, ATintedSpriteInARunOfUntintedOnesKeepsItsTint)
{
    // Opaque white sprites of one white texture, side by side, and one
    // green among them, alone at (200, 200): the run draws texture-only only
    // when every quad of it is untinted, wherever the tinted one stands.
    Texture2D* texture = quadrantTexture(8, 8, {'W', 'W', 'W', 'W'});
    const int count = 3000;
    const struct
    {
        const char* name;
        int tinted;
    } cases[] = {
        {"the first", 0},
        {"in the middle", count / 2},
        {"the last but one", count - 2},
        {"the last", count - 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Node* root = Node::create();
        for (int i = 0; i < count; ++i) {
            Sprite* sprite = Sprite::createWithTexture(texture);
            if (i == c.tinted) {
                sprite->setPosition(Vec2(200, 200));
                sprite->setColor(Color3B::GREEN);
            } else {
                sprite->setPosition(Vec2(static_cast<float>(8 + (i * 37) % 150), static_cast<float>(8 + (i * 53) % 150)));
            }
            root->addChild(sprite);
        }
        const uint64_t before = WorkerGroup::shared().givenRanges();
        EXPECT_EQ(1, drawFrame(root));
        EXPECT_GT(WorkerGroup::shared().givenRanges(), before) << "visited side by side";
        EXPECT_EQ('G', letterAt(200, 200));
        EXPECT_EQ('W', letterAt(8, 8));
    }
}

// Laid-out labels among the sprites are visited side by side too; one whose
// text changes in the frame, one with a shadow and one in a colour of its
// own are visited on the calling thread in their places: the same pictures
// as one after another.
TEST_F(NodeParallelVisitTest, LabelsAmongSpritesDrawWhatVisitsOneAfterAnotherDraw)
{
    Texture2D* texture = quadrantTexture(8, 8, kUpright);
    auto makeScene = [&](std::vector<Sprite*>* sprites, std::vector<Label*>* labels) {
        Node* root = Node::create();
        addSprites(root, texture, sprites);
        for (int i = 0; i < 60; ++i) {
            Label* label = Label::createWithTTF(_ttfConfig("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 10),
                                                "Kite " + std::to_string(i));
            if (!label)
                return root;
            label->setPosition(Vec2(static_cast<float>((i * 41) % 240), static_cast<float>((i * 29) % 250)));
            if (i == 7)
                label->enableShadow(Color4B::BLACK, Size(2, -2));
            if (i == 9)
                label->setTextColor(Color4B(250, 120, 10, 255));
            root->addChild(label, i % 2);
            labels->push_back(label);
        }
        return root;
    };
    auto frames = [&](Node* root, const std::vector<Sprite*>& sprites, const std::vector<Label*>& labels) {
        std::vector<std::vector<uint8_t>> pictures;
        for (int frame = 0; frame < 3; ++frame) {
            labels[3]->setString("frame " + std::to_string(frame));
            int64_t draws = 0;
            std::vector<std::vector<uint8_t>> one = drawFrames(root, sprites, &draws);
            pictures.push_back(one.back());
        }
        return pictures;
    };
    std::vector<Sprite*> togetherSprites, apartSprites;
    std::vector<Label*> togetherLabels, apartLabels;
    Node* together = makeScene(&togetherSprites, &togetherLabels);
    ASSERT_EQ(60u, togetherLabels.size()) << "no font";
    EXPECT_TRUE(togetherLabels[0]->isPlainLeaf());
    const uint64_t before = WorkerGroup::shared().givenRanges();
    const auto sideBySide = frames(together, togetherSprites, togetherLabels);
    EXPECT_GT(WorkerGroup::shared().givenRanges(), before);

    Node* apart = makeScene(&apartSprites, &apartLabels);
    apart->addChild(Layer::create());
    const auto oneAfterAnother = frames(apart, apartSprites, apartLabels);
    ASSERT_EQ(oneAfterAnother.size(), sideBySide.size());
    for (size_t frame = 0; frame < sideBySide.size(); ++frame)
        EXPECT_TRUE(sideBySide[frame] == oneAfterAnother[frame]) << "frame " << frame;
}

TEST_F(NodeParallelVisitTest, OnlyBareSpritesNodesAndCamerasArePlainLeaves)
{
    Sprite* sprite = Sprite::create();
    EXPECT_TRUE(sprite->isPlainLeaf());
    Node* child = Node::create();
    sprite->addChild(child);
    EXPECT_FALSE(sprite->isPlainLeaf());
    sprite->removeChild(child);
    EXPECT_TRUE(sprite->isPlainLeaf());
    sprite->addChild(Node::create());
    sprite->removeAllChildren();
    EXPECT_TRUE(sprite->isPlainLeaf());

    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(sprite->getTexture());
    Sprite* batched = Sprite::createWithTexture(sprite->getTexture());
    batched->setBatchNode(batch);
    EXPECT_FALSE(batched->isPlainLeaf());
    batched->setBatchNode(nullptr);
    EXPECT_TRUE(batched->isPlainLeaf());

    EXPECT_TRUE(Node::create()->isPlainLeaf());
    EXPECT_FALSE(Layer::create()->isPlainLeaf());
}

TEST_F(NodeParallelVisitTest, AChildThatStopsOrStartsBeingAPlainLeafIsSeenInTheNextFrame)
{
    Texture2D* texture = quadrantTexture(8, 8, kUpright);
    // The vertices filled one command after another: each frame shares one
    // range, the visit, when its children are visited side by side.
    renderer->setParallelFillQuads(0);
    Node* root = Node::create();
    std::vector<Sprite*> sprites;
    addSprites(root, texture, &sprites);
    Sprite* parent = sprites[kSprites / 2];
    Sprite* grandchild = Sprite::createWithTexture(texture);
    grandchild->setPosition(Vec2(40, 40));

    // Each step changes the children or not and says whether the frame
    // after it is visited side by side.
    const struct
    {
        const char* step;
        bool sideBySide;
    } steps[] = {
        {"first frame", true},
        {"nothing changed", true},
        {"a child gained a child", false},
        {"nothing changed", false},
        {"the child lost it", true},
        {"a child added", true},
        {"a layer added", false},
        {"the layer removed", true},
    };
    Layer* layer = Layer::create();
    layer->retain();
    for (const auto& step : steps) {
        const std::string name = step.step;
        if (name == "a child gained a child")
            parent->addChild(grandchild);
        else if (name == "the child lost it")
            parent->removeChild(grandchild);
        else if (name == "a child added")
            root->addChild(Sprite::createWithTexture(texture));
        else if (name == "a layer added")
            root->addChild(layer);
        else if (name == "the layer removed")
            root->removeChild(layer);
        const uint64_t before = WorkerGroup::shared().givenRanges();
        drawFrame(root);
        EXPECT_EQ(before + (step.sideBySide ? 1 : 0), WorkerGroup::shared().givenRanges()) << step.step;
    }
    layer->release();
    renderer->setParallelFillQuads(Renderer::kDefaultParallelFillQuads);
}

} // namespace
