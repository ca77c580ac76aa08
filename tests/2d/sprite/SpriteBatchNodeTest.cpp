// The sprite batch: atlas growth, the atlas kept in drawing order, removal
// and reordering, quads placed by their callers, sprites refused when the
// atlas can't grow, and the whole batch drawn with one call and read back.

#include "kite/2d/sprite/SpriteBatchNode.h"

#include "kite/2d/sprite/Sprite.h"
#include "kite/2d/sprite/SpriteFrame.h"
#include "kite/2d/sprite/SpriteFrameCache.h"
#include "tests/2d/sprite/SpriteTestSupport.h"
#include "kite/renderer/TextureAtlas.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kite;

namespace {

class SpriteBatchNodeTest : public SpriteFixture
{
protected:
    Texture2D* plain() { return quadrantTexture(16, 8, kUpright); }

    // A sheet of 24 x 16 pixels: the upright picture at (0, 0, 16, 8) and the
    // same picture stored rotated at (16, 0, 8, 16); black elsewhere.
    Texture2D* sheet()
    {
        const std::vector<uint8_t> upright = quadrantPixels(16, 8, kUpright);
        const std::vector<uint8_t> rotated = quadrantPixels(8, 16, kStoredRotated);
        std::vector<uint8_t> pixels(24 * 16 * 4, 0);
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 24; ++x) {
                uint8_t* out = &pixels[(y * 24 + x) * 4];
                const uint8_t* in = nullptr;
                if (x < 16 && y < 8)
                    in = &upright[(y * 16 + x) * 4];
                else if (x >= 16)
                    in = &rotated[(y * 8 + (x - 16)) * 4];
                if (in)
                    std::copy(in, in + 4, out);
                else
                    out[3] = 255;
            }
        }
        auto* texture = new Texture2D();
        EXPECT_TRUE(texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()),
                                          Texture2D::PixelFormat::RGBA8888, 24, 16, Size(24, 16)));
        textures.push_back(texture);
        return texture;
    }

    Sprite* sprite(Texture2D* texture, int tag = 0)
    {
        Sprite* s = Sprite::createWithTexture(texture);
        s->setTag(tag);
        return s;
    }

    // The tags of the descendants in atlas order, e.g. "1 2 3".
    static std::string order(SpriteBatchNode* batch)
    {
        std::string text;
        for (Sprite* s : batch->getDescendants())
            text += (text.empty() ? "" : " ") + std::to_string(s->getTag());
        return text;
    }

    // Every descendant's atlas index is its place, and the atlas holds its quad there.
    static void expectAtlasInStep(SpriteBatchNode* batch)
    {
        const std::vector<Sprite*>& descendants = batch->getDescendants();
        ASSERT_EQ(static_cast<ssize_t>(descendants.size()), batch->getTextureAtlas()->getTotalQuads());
        const V3F_C4B_T2F_Quad* quads = batch->getTextureAtlas()->getQuads();
        for (size_t i = 0; i < descendants.size(); ++i) {
            EXPECT_EQ(static_cast<ssize_t>(i), descendants[i]->getAtlasIndex()) << "tag " << descendants[i]->getTag();
            EXPECT_EQ(descendants[i]->getQuad().bl.vertices, quads[i].bl.vertices) << "tag " << descendants[i]->getTag();
            EXPECT_EQ(descendants[i]->getQuad().tr.vertices, quads[i].tr.vertices) << "tag " << descendants[i]->getTag();
        }
    }

    static void expectStandalone(Sprite* s)
    {
        EXPECT_EQ(nullptr, s->getBatchNode());
        EXPECT_EQ(nullptr, s->getTextureAtlas());
        EXPECT_EQ(-1, s->getAtlasIndex());
        // Corners back in the sprite's own space.
        const Vec2& offset = s->getOffsetPosition();
        EXPECT_EQ(Vec3(offset.x, offset.y, 0), s->getQuad().bl.vertices);
        EXPECT_EQ(Vec3(offset.x + s->getTextureRect().size.width, offset.y + s->getTextureRect().size.height, 0),
                  s->getQuad().tr.vertices);
    }
};

TEST_F(SpriteBatchNodeTest, CreatorsAndTheAtlasGrowingByAThirdPlusOne)
{
    EXPECT_EQ(nullptr, SpriteBatchNode::createWithTexture(nullptr));
    EXPECT_EQ(nullptr, SpriteBatchNode::create(quadrantFile("a.png", 2, 2, kUpright) + ".missing"));
    SpriteBatchNode* empty = SpriteBatchNode::create(quadrantFile("b.png", 2, 2, kUpright), 0);
    ASSERT_NE(nullptr, empty);
    EXPECT_EQ(29, empty->getTextureAtlas()->getCapacity());
    EXPECT_EQ("<SpriteBatchNode | tag = -1>", empty->getDescription());

    Texture2D* texture = plain();
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
    ASSERT_NE(nullptr, batch);
    EXPECT_EQ(texture, batch->getTexture());
    EXPECT_EQ(BlendFunc::ALPHA_NON_PREMULTIPLIED, batch->getBlendFunc());
    struct Step
    {
        int sprites;
        ssize_t capacity;
    };
    const Step steps[] = {{29, 29}, {30, 40}, {40, 40}, {41, 54}, {55, 73}};
    int added = 0;
    for (const Step& step : steps) {
        for (; added < step.sprites; ++added)
            batch->addChild(sprite(texture, added));
        EXPECT_EQ(step.capacity, batch->getTextureAtlas()->getCapacity()) << step.sprites << " sprites";
    }
    expectAtlasInStep(batch);
}

TEST_F(SpriteBatchNodeTest, TheAtlasFollowsTheDrawingOrderAtTheNextVisit)
{
    Texture2D* texture = plain();
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
    Sprite* parent = sprite(texture, 1);
    parent->addChild(sprite(texture, 2), -1);
    parent->addChild(sprite(texture, 3), 0);
    batch->addChild(parent);

    // Appended in tree order first, whatever the Z orders.
    EXPECT_EQ("1 2 3", order(batch));
    EXPECT_EQ(batch, parent->getChildren().at(0)->getParent()->getParent());
    drawFrame(batch);
    EXPECT_EQ("2 1 3", order(batch));
    expectAtlasInStep(batch);

    // A child added to the batched parent joins the atlas and its place.
    parent->addChild(sprite(texture, 4), -2);
    EXPECT_EQ("2 1 3 4", order(batch));
    drawFrame(batch);
    EXPECT_EQ("4 2 1 3", order(batch));
    expectAtlasInStep(batch);

    // A non-sprite child of a batched sprite is refused.
    Node* plainNode = Node::create();
    parent->addChild(plainNode);
    EXPECT_EQ(nullptr, plainNode->getParent());
    batch->addChild(plainNode);
    EXPECT_EQ(nullptr, plainNode->getParent());
    EXPECT_EQ(1, batch->getChildrenCount());
}

TEST_F(SpriteBatchNodeTest, IndexQueriesFollowTheTree)
{
    // 1 with children 2 (Z -1) and 3 (Z 0, itself with child 4), then 5.
    Texture2D* texture = plain();
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
    Sprite* s[6] = {};
    for (int tag = 1; tag <= 5; ++tag)
        s[tag] = sprite(texture, tag);
    s[1]->addChild(s[2], -1);
    s[1]->addChild(s[3], 0);
    s[3]->addChild(s[4], 0);
    batch->addChild(s[1]);
    batch->addChild(s[5]);
    drawFrame(batch);
    ASSERT_EQ("2 1 3 4 5", order(batch));

    EXPECT_EQ(3, batch->highestAtlasIndexInChild(s[1]));
    EXPECT_EQ(0, batch->lowestAtlasIndexInChild(s[1]));
    EXPECT_EQ(4, batch->highestAtlasIndexInChild(s[5]));
    EXPECT_EQ(-1, batch->highestAtlasIndexInChild(nullptr));
    struct Case
    {
        int tag;
        int z;
        ssize_t index;
    };
    const Case cases[] = {
        {1, 0, 0}, // first child of the batch
        {5, 0, 4}, // after the whole subtree of 1
        {2, -1, 1}, // first child of 1, negative: 1's own index
        {2, 0, 2}, // first child of 1, not negative: after 1
        {3, 0, 2}, // after a negative sibling: after the parent
        {3, -1, 1}, // after a negative sibling, negative too: after that sibling
        {4, 0, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.index, batch->atlasIndexForChild(s[c.tag], c.z)) << "tag " << c.tag << " z " << c.z;
    EXPECT_EQ(-1, batch->atlasIndexForChild(Sprite::create(), 0));

    // Renumbering without moving quads gives the drawing order again.
    for (Sprite* each : batch->getDescendants())
        each->setAtlasIndex(99);
    EXPECT_EQ(4, batch->rebuildIndexInOrder(s[1], 0));
    EXPECT_EQ(5, batch->rebuildIndexInOrder(s[5], 4));
    const ssize_t expected[6] = {0, 1, 0, 2, 3, 4}; // by tag
    for (int tag = 1; tag <= 5; ++tag)
        EXPECT_EQ(expected[tag], s[tag]->getAtlasIndex()) << "tag " << tag;
}

TEST_F(SpriteBatchNodeTest, ReorderingMovesQuadsAtTheNextVisitOnly)
{
    Texture2D* texture = plain();
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
    Sprite* a = sprite(texture, 1);
    Sprite* b = sprite(texture, 2);
    Sprite* c = sprite(texture, 3);
    for (Sprite* s : {a, b, c})
        batch->addChild(s);
    drawFrame(batch);
    EXPECT_EQ("1 2 3", order(batch));

    batch->reorderChild(a, 0); // the same order: nothing moves
    drawFrame(batch);
    EXPECT_EQ("1 2 3", order(batch));

    batch->reorderChild(a, 5);
    EXPECT_EQ("1 2 3", order(batch));
    drawFrame(batch);
    EXPECT_EQ("2 3 1", order(batch));

    // Through the child's own setter, which stores the order before telling the batch.
    c->setLocalZOrder(-1);
    drawFrame(batch);
    EXPECT_EQ("3 2 1", order(batch));
    expectAtlasInStep(batch);
}

TEST_F(SpriteBatchNodeTest, RemovedSpritesAreStandaloneAgainAndTheRestMoveUp)
{
    Texture2D* texture = plain();
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
    Sprite* a = sprite(texture, 1);
    Sprite* b = sprite(texture, 2);
    Sprite* c = sprite(texture, 3);
    Sprite* grandchild = sprite(texture, 4);
    for (Sprite* s : {a, b, c})
        batch->addChild(s);
    b->addChild(grandchild);
    for (Sprite* s : {a, b, c, grandchild})
        s->setPosition(Vec2(40, 40));
    drawFrame(batch);
    EXPECT_EQ("1 2 4 3", order(batch));

    b->retain();
    batch->removeChild(b, true);
    EXPECT_EQ("1 3", order(batch));
    EXPECT_EQ(1, c->getAtlasIndex());
    expectAtlasInStep(batch);
    expectStandalone(b);
    expectStandalone(grandchild);

    // Out of a batched parent sprite.
    a->addChild(b);
    EXPECT_EQ("1 3 2 4", order(batch));
    b->release();
    a->removeChild(b, true);
    EXPECT_EQ("1 3", order(batch));
    expectStandalone(b);

    // Everything at once.
    batch->removeAllChildrenWithCleanup(true);
    EXPECT_EQ(0, batch->getTextureAtlas()->getTotalQuads());
    EXPECT_TRUE(batch->getDescendants().empty());
    expectStandalone(a);
    expectStandalone(c);
    EXPECT_EQ(0, drawFrame(batch)); // no quads, no command

    // Removing what is not a child does nothing.
    batch->removeChild(nullptr, true);
    batch->removeChild(Sprite::create(), true);
    batch->removeChildAtIndex(3, true);
}

TEST_F(SpriteBatchNodeTest, QuadsPlacedByTheirCallers)
{
    Texture2D* texture = plain();
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture, 2);

    // Inserted directly: batched, not a child, the atlas grown for the index.
    Sprite* tile = sprite(texture, 9);
    tile->setPosition(Vec2(8, 4));
    EXPECT_TRUE(batch->insertQuadFromSprite(tile, 5));
    EXPECT_EQ(batch, tile->getBatchNode());
    EXPECT_EQ(5, tile->getAtlasIndex());
    EXPECT_LE(6, batch->getTextureAtlas()->getCapacity());
    EXPECT_EQ(0, batch->getChildrenCount());
    EXPECT_EQ(Vec3(0, 0, 0), tile->getQuad().bl.vertices); // centred on (8, 4)
    EXPECT_EQ(Vec3(0, 0, 0), batch->getTextureAtlas()->getQuads()[0].bl.vertices);

    // An index no atlas can reach is refused and nothing changes.
    Sprite* far = sprite(texture);
    const ssize_t quads = batch->getTextureAtlas()->getTotalQuads();
    EXPECT_FALSE(batch->insertQuadFromSprite(far, TextureAtlas::MAX_CAPACITY));
    EXPECT_FALSE(batch->insertQuadFromSprite(far, -1));
    EXPECT_EQ(nullptr, far->getBatchNode());
    EXPECT_EQ(quads, batch->getTextureAtlas()->getTotalQuads());

    // Recorded without a quad, between the indices below and above it.
    SpriteBatchNode* layer = SpriteBatchNode::createWithTexture(texture);
    for (int index : {3, 4, 6, 7}) {
        Sprite* s = sprite(texture, index);
        s->setBatchNode(layer);
        layer->addSpriteWithoutQuad(s, index, index);
    }
    Sprite* five = sprite(texture, 5);
    five->setBatchNode(layer);
    EXPECT_EQ(layer, layer->addSpriteWithoutQuad(five, 5, 5));
    EXPECT_EQ("3 4 5 6 7", order(layer));
    EXPECT_EQ(5, five->getAtlasIndex());
    EXPECT_EQ(5, five->getLocalZOrder());
}

TEST_F(SpriteBatchNodeTest, ASpriteTheAtlasCannotHoldIsRefusedWhole)
{
    // The atlas grows up to its largest capacity, the last step cut short.
    Texture2D* texture = plain();
    const ssize_t max = TextureAtlas::MAX_CAPACITY;
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture, max - 100);
    Sprite* parent = sprite(texture);
    batch->addChild(parent);
    for (ssize_t i = 1; i < max - 1; ++i)
        parent->addChild(sprite(texture));
    EXPECT_EQ(max, batch->getTextureAtlas()->getCapacity());
    EXPECT_EQ(max - 1, batch->getTextureAtlas()->getTotalQuads());

    // Two sprites for one free quad: neither is batched nor added.
    Sprite* pair = sprite(texture, 1);
    pair->addChild(sprite(texture, 2));
    batch->addChild(pair);
    EXPECT_EQ(nullptr, pair->getParent());
    parent->addChild(pair);
    EXPECT_EQ(nullptr, pair->getParent());
    EXPECT_EQ(nullptr, pair->getBatchNode());
    EXPECT_EQ(nullptr, static_cast<Sprite*>(pair->getChildren().at(0))->getBatchNode());
    EXPECT_FALSE(batch->appendChild(pair));

    // The last quad is still there to take; after it the atlas is full.
    Sprite* last = sprite(texture, 3);
    batch->addChild(last);
    EXPECT_EQ(batch, last->getParent());
    EXPECT_EQ(max - 1, last->getAtlasIndex());
    Sprite* oneMore = sprite(texture, 4);
    parent->addChild(oneMore);
    EXPECT_EQ(nullptr, oneMore->getParent());
    EXPECT_EQ(-1, oneMore->getAtlasIndex());
    EXPECT_FALSE(batch->increaseAtlasCapacity());
    EXPECT_EQ(max, batch->getTextureAtlas()->getTotalQuads());
    EXPECT_EQ(static_cast<size_t>(max), batch->getDescendants().size());
}

TEST_F(SpriteBatchNodeTest, TheWholeBatchDrawsWithOneCall)
{
    Texture2D* texture = sheet();
    SpriteFrame* upright = SpriteFrame::createWithTexture(texture, Rect(0, 0, 16, 8));
    SpriteFrame* rotated = SpriteFrame::createWithTexture(texture, Rect(16, 0, 16, 8), true, Vec2::ZERO, Size(16, 8));
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
    struct Case
    {
        SpriteFrame* frame;
        bool flippedX, flippedY;
        Vec2 position;
        const char* quadrants;
    };
    const Case cases[] = {
        {upright, false, false, Vec2(64, 64), "RG/BY"},
        {upright, true, false, Vec2(192, 64), "GR/YB"},
        {rotated, false, true, Vec2(64, 192), "BY/RG"},
        {rotated, true, true, Vec2(192, 192), "YB/GR"},
    };
    for (const Case& c : cases) {
        Sprite* s = Sprite::createWithSpriteFrame(c.frame);
        batch->addChild(s);
        s->setScale(4);
        s->setPosition(c.position);
        // Flipped once batched: the batch's texture gives the coordinates.
        s->setFlippedX(c.flippedX);
        s->setFlippedY(c.flippedY);
    }
    EXPECT_EQ(1, drawFrame(batch));
    for (const Case& c : cases)
        EXPECT_EQ(c.quadrants, quadrantsOnScreen(c.position.x, c.position.y, 64, 32)) << c.position.x << "," << c.position.y;

    // Colour and opacity go into the atlas at once.
    Sprite* first = batch->getDescendants()[0];
    first->setColor(Color3B(0, 255, 255));
    EXPECT_EQ(Color4B(0, 255, 255, 255), batch->getTextureAtlas()->getQuads()[first->getAtlasIndex()].tl.colors);
    drawFrame(batch);
    EXPECT_EQ("KG/BG", quadrantsOnScreen(64, 64, 64, 32)); // red, green, blue, yellow tinted cyan

    // An invisible batch queues nothing.
    batch->setVisible(false);
    EXPECT_EQ(0, drawFrame(batch));
}

TEST_F(SpriteBatchNodeTest, SheetFramesByNameDrawAloneAndBatched)
{
    // The sheet's upright picture, its rotated copy, and the red quarter
    // trimmed out of a 16 x 8 original, sitting in its lower right.
    const std::string sheetList = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>frames</key><dict>
  <key>upright.png</key><dict>
    <key>frame</key><string>{{0,0},{16,8}}</string><key>offset</key><string>{0,0}</string>
    <key>rotated</key><false/><key>sourceSize</key><string>{16,8}</string></dict>
  <key>turned.png</key><dict>
    <key>frame</key><string>{{16,0},{16,8}}</string><key>offset</key><string>{0,0}</string>
    <key>rotated</key><true/><key>sourceSize</key><string>{16,8}</string></dict>
  <key>trimmed.png</key><dict>
    <key>frame</key><string>{{0,0},{8,4}}</string><key>offset</key><string>{4,-2}</string>
    <key>rotated</key><false/><key>sourceSize</key><string>{16,8}</string></dict>
</dict>
<key>metadata</key><dict><key>format</key><integer>2</integer></dict>
</dict></plist>)";
    Texture2D* texture = sheet();
    SpriteFrameCache* cache = SpriteFrameCache::getInstance();
    cache->addSpriteFramesWithFileContent(sheetList, texture);

    struct Case
    {
        const char* name;
        Vec2 position;
        const char* quadrants;
    };
    const Case cases[] = {
        {"upright.png", Vec2(64, 64), "RG/BY"},
        {"turned.png", Vec2(192, 64), "RG/BY"},
        {"trimmed.png", Vec2(64, 192), "KK/KR"},
    };
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sprite* alone = Sprite::createWithSpriteFrameName(c.name);
        ASSERT_NE(nullptr, alone);
        EXPECT_TRUE(alone->getContentSize().equals(Size(16, 8)));
        alone->setScale(4);
        alone->setPosition(c.position);
        EXPECT_EQ(1, drawFrame(alone));
        EXPECT_EQ(c.quadrants, quadrantsOnScreen(c.position.x, c.position.y, 64, 32));

        Sprite* batched = Sprite::createWithSpriteFrameName(c.name);
        batch->addChild(batched);
        batched->setScale(4);
        batched->setPosition(c.position);
    }
    EXPECT_EQ(1, drawFrame(batch));
    for (const Case& c : cases)
        EXPECT_EQ(c.quadrants, quadrantsOnScreen(c.position.x, c.position.y, 64, 32)) << c.name;

    for (const Case& c : cases)
        cache->removeSpriteFrameByName(c.name);
}

TEST_F(SpriteBatchNodeTest, AnInvisibleSpriteCollapsesItsQuadAndItsChildren)
{
    Texture2D* texture = plain();
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
    Sprite* parent = sprite(texture, 1);
    Sprite* child = sprite(texture, 2);
    parent->addChild(child);
    batch->addChild(parent);
    parent->setScale(2);
    parent->setPosition(Vec2(64, 64));
    child->setPosition(Vec2(40, 4)); // to the right of the parent, inside its space
    drawFrame(batch);
    const V3F_C4B_T2F_Quad* quads = batch->getTextureAtlas()->getQuads();
    // 32 x 16 around (64, 64); the child, scaled with it, around (128, 64).
    EXPECT_EQ(Vec3(48, 56, 0), quads[0].bl.vertices);
    EXPECT_EQ(Vec3(144, 72, 0), quads[1].tr.vertices);
    EXPECT_EQ('R', letterAt(52, 70));
    EXPECT_EQ('Y', letterAt(136, 60));

    parent->setVisible(false);
    drawFrame(batch);
    for (int i : {0, 1}) {
        EXPECT_EQ(Vec3(0, 0, 0), quads[i].bl.vertices);
        EXPECT_EQ(Vec3(0, 0, 0), quads[i].tr.vertices);
    }
    EXPECT_EQ('K', letterAt(52, 70));
    EXPECT_EQ('K', letterAt(136, 60));

    parent->setVisible(true);
    drawFrame(batch);
    EXPECT_EQ(Vec3(48, 56, 0), quads[0].bl.vertices);
    EXPECT_EQ(Vec3(144, 72, 0), quads[1].tr.vertices);
    EXPECT_EQ('Y', letterAt(136, 60));
}

TEST_F(SpriteBatchNodeTest, ANewAtlasIsTheOneItsSpritesWriteTo)
{
    Texture2D* texture = plain();
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
    Sprite* child = sprite(texture);
    batch->addChild(child);
    drawFrame(batch);
    auto* atlas = new TextureAtlas();
    ASSERT_TRUE(atlas->initWithTexture(texture, 4));
    // The batch held the only reference to its first atlas, which goes now.
    batch->setTextureAtlas(atlas);
    atlas->release();
    EXPECT_EQ(atlas, child->getTextureAtlas());
    EXPECT_EQ(atlas, batch->getTextureAtlas());
}

TEST_F(SpriteBatchNodeTest, SpritesOutlivingTheirBatchAreStandalone)
{
    Texture2D* texture = plain();
    Sprite* kept = sprite(texture);
    kept->retain();
    {
        SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
        batch->addChild(kept);
        EXPECT_EQ(batch, kept->getBatchNode());
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    expectStandalone(kept);
    EXPECT_EQ(1, drawFrame(kept));
    kept->release();
}

} // namespace
