// The nine-slice sprite drawn and read back: every pixel of the node's box
// against a model of nine-slicing (corners unscaled, edges stretched along
// one axis, the centre both ways) over the picture of tests/data/ui/ (see
// tools/gen_ui_fixtures.py), from a file, a texture rectangle, a batch node's
// texture and each kind of sprite-sheet frame.

#include "kite/2d/Layer.h"
#include "kite/2d/sprite/SpriteBatchNode.h"
#include "kite/2d/sprite/SpriteFrame.h"
#include "kite/2d/sprite/SpriteFrameCache.h"
#include "kite/2d/sprite/Sprite.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramState.h"
#include "kite/ui/UIScale9Sprite.h"
#include "tests/2d/sprite/SpriteTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>

namespace kite {
namespace {

using ui::Scale9Sprite;

const std::string kScale9Data = std::string(KITE_TEST_DATA_DIR) + "/ui/";
const std::string kScale9File = kScale9Data + "slice9.png";
const std::string kScale9Sheet = kScale9Data + "slice9-sheet.plist";

// The picture's slices, as the generator paints them, rows top first: a
// letter a colour.
const char* const kScale9Picture[3] = {"RGB", "YWM", "COV"};
const float kScale9Columns[3] = {8, 24, 8};
const float kScale9Rows[3] = {6, 12, 6};

// The picture on the sheet: a transparent margin around the slices.
struct Scale9Margins
{
    float left, right, top, bottom;
};
const Scale9Margins kScale9NoMargins = {0, 0, 0, 0};
const Scale9Margins kScale9SheetMargins = {2, 4, 1, 3};
// Cap insets cutting along the slices' own edges.
const Rect kScale9FileCaps(8, 6, 24, 12);
const Rect kScale9SheetCaps(10, 7, 24, 12);

// The colours on screen: black where nothing is drawn, then the slices'.
const struct
{
    char letter;
    uint8_t r, g, b;
} kScale9Colours[] = {{'K', 0, 0, 0}, {'R', 255, 0, 0}, {'G', 0, 255, 0}, {'B', 0, 0, 255}, {'Y', 255, 255, 0}, {'W', 255, 255, 255}, {'M', 255, 0, 255}, {'C', 0, 255, 255}, {'O', 255, 128, 0}, {'V', 128, 0, 255}};

Color4B scale9ColourOf(char letter)
{
    for (const auto& c : kScale9Colours) {
        if (c.letter == letter)
            return Color4B(c.r, c.g, c.b, 255);
    }
    return Color4B(0, 0, 0, 255);
}

// What a picture shows at (u, v) points from its top-left corner.
char scale9PictureAt(const Scale9Margins& m, float u, float v)
{
    u -= m.left;
    v -= m.top;
    const auto band = [](const float* sizes, float at) {
        for (int i = 0; i < 3; ++i) {
            if (at >= 0 && at < sizes[i])
                return i;
            at -= sizes[i];
        }
        return -1;
    };
    const int column = u < 0 ? -1 : band(kScale9Columns, u);
    const int row = v < 0 ? -1 : band(kScale9Rows, v);
    return column < 0 || row < 0 ? 'K' : kScale9Picture[row][column];
}

// Where a point `at` of an axis of `length` points shows the picture's axis
// of `original` points cut at [cut, cut + centre): corners unscaled, the
// centre stretched over the room between them. -1 where nothing is drawn.
float scale9Unstretched(float at, float length, float original, float cut, float centre)
{
    const float far = original - cut - centre;
    if (at < 0 || at >= length)
        return -1;
    if (at < cut)
        return at;
    if (at >= length - far)
        return at - (length - original);
    if (centre <= 0)
        return -1;
    return cut + (at - cut) * centre / (length - cut - far);
}

class Scale9SpriteTest : public SpriteFixture
{
protected:
    void SetUp() override
    {
        SpriteFixture::SetUp();
        if (HasFatalFailure())
            return;
        SpriteFrameCache::getInstance()->addSpriteFramesWithFile(kScale9Sheet);
    }

    void TearDown() override
    {
        SpriteFrameCache::getInstance()->removeSpriteFramesFromFile(kScale9Sheet);
        SpriteFixture::TearDown();
    }

    // Centred on the screen, texels sampled nearest so that every pixel
    // shows one slice colour.
    static Scale9Sprite* placed(Scale9Sprite* node)
    {
        if (!node)
            return nullptr;
        node->setPosition(Vec2(GLTestContext::kWidth / 2, GLTestContext::kHeight / 2));
        if (node->getSprite())
            node->getSprite()->getTexture()->setAliasTexParameters();
        return node;
    }

    // The nearest slice colour, or 'K' for black and '?' for none of them.
    static char scale9LetterAt(int x, int y)
    {
        const std::array<uint8_t, 4> p = GLTestContext::readPixel(x, y);
        for (const auto& c : kScale9Colours) {
            if (std::abs(p[0] - c.r) < 40 && std::abs(p[1] - c.g) < 40 && std::abs(p[2] - c.b) < 40)
                return c.letter;
        }
        return '?';
    }

    // Every pixel of a w x h box centred on the screen, and one pixel round
    // it, against `expected` (a letter for a point from the box's top-left
    // corner). The mismatches, described; empty when there are none.
    static std::string scale9Mismatches(float w, float h, const std::function<char(float, float)>& expected)
    {
        const int left = static_cast<int>(GLTestContext::kWidth / 2 - w / 2);
        const int bottom = static_cast<int>(GLTestContext::kHeight / 2 - h / 2);
        std::ostringstream out;
        int count = 0;
        for (int y = bottom - 1; y <= bottom + static_cast<int>(h); ++y) {
            for (int x = left - 1; x <= left + static_cast<int>(w); ++x) {
                const float u = x + 0.5f - left;
                const float v = bottom + h - (y + 0.5f);
                const bool inside = u >= 0 && u < w && v >= 0 && v < h;
                const char want = inside ? expected(u, v) : 'K';
                const char got = scale9LetterAt(x, y);
                if (got != want && count++ < 8)
                    out << "(" << u << "," << v << ") shows " << got << " not " << want << "; ";
            }
        }
        if (count)
            out << count << " pixels differ";
        return out.str();
    }

    // The nine-slice model over a picture of `original` size cut by `caps`.
    static std::function<char(float, float)> scale9Model(const Size& size, const Size& original, const Rect& caps,
                                                         const Scale9Margins& margins)
    {
        return [=](float u, float v) {
            const float pu = scale9Unstretched(u, size.width, original.width, caps.origin.x, caps.size.width);
            const float pv = scale9Unstretched(v, size.height, original.height, caps.origin.y, caps.size.height);
            return pu < 0 || pv < 0 ? 'K' : scale9PictureAt(margins, pu, pv);
        };
    }
};

// Each source stretched to several preferred sizes; every frame kind, trimmed
// and rotated included, shows what the plain frame shows.
TEST_F(Scale9SpriteTest, StretchesCornersNotEdgesAlongOneAxisCentreBoth)
{
    const Rect trimmedOnSheet(48, 0, 40, 24);
    struct Source
    {
        const char* name;
        std::function<Scale9Sprite*()> make;
        Size original;
        Rect caps;
        Scale9Margins margins;
    };
    const Source sources[] = {
        {"file", [] { return Scale9Sprite::create(kScale9File, Rect::ZERO, kScale9FileCaps); }, Size(40, 24),
         kScale9FileCaps, kScale9NoMargins},
        {"file, caps first", [] { return Scale9Sprite::create(kScale9FileCaps, kScale9File); }, Size(40, 24),
         kScale9FileCaps, kScale9NoMargins},
        {"texture rectangle of the sheet",
         [&] { return Scale9Sprite::create(kScale9Data + "slice9-sheet.png", trimmedOnSheet, kScale9FileCaps); },
         Size(40, 24), kScale9FileCaps, kScale9NoMargins},
        {"batch node's texture",
         [&] {
             Scale9Sprite* s = Scale9Sprite::create();
             s->initWithBatchNode(SpriteBatchNode::create(kScale9Data + "slice9-sheet.png"), trimmedOnSheet,
                                  kScale9FileCaps);
             return s;
         },
         Size(40, 24), kScale9FileCaps, kScale9NoMargins},
        {"plain frame", [] { return Scale9Sprite::createWithSpriteFrameName("slice9-plain.png", kScale9SheetCaps); },
         Size(46, 28), kScale9SheetCaps, kScale9SheetMargins},
        {"trimmed frame",
         [] { return Scale9Sprite::createWithSpriteFrameName("slice9-trimmed.png", kScale9SheetCaps); }, Size(46, 28),
         kScale9SheetCaps, kScale9SheetMargins},
        {"rotated frame",
         [] { return Scale9Sprite::createWithSpriteFrameName("slice9-rotated.png", kScale9SheetCaps); }, Size(46, 28),
         kScale9SheetCaps, kScale9SheetMargins},
        {"rotated trimmed frame",
         [] {
             SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName("slice9-rotated-trimmed.png");
             return Scale9Sprite::createWithSpriteFrame(frame, kScale9SheetCaps);
         },
         Size(46, 28), kScale9SheetCaps, kScale9SheetMargins},
        // A centre reaching into the margin: cut to the trimmed image and
        // moved back to where the untrimmed centre's part of it lies.
        {"trimmed frame, centre over the margin",
         [] { return Scale9Sprite::createWithSpriteFrameName("slice9-trimmed.png", Rect(1, 0, 44, 27)); },
         Size(46, 28), Rect(1, 0, 44, 27), kScale9SheetMargins},
        {"rotated trimmed frame, centre over the margin",
         [] { return Scale9Sprite::createWithSpriteFrameName("slice9-rotated-trimmed.png", Rect(1, 0, 44, 27)); },
         Size(46, 28), Rect(1, 0, 44, 27), kScale9SheetMargins},
    };
    // No texel edge of a stretched slice falls on a pixel centre at these sizes.
    const Size sizes[] = {Size(0, 0), Size(118, 60), Size(198, 36), Size(62, 200)};
    for (const Source& source : sources) {
        for (Size size : sizes) {
            SCOPED_TRACE(std::string(source.name) + " at " + std::to_string(size.width) + " x " + std::to_string(size.height));
            Scale9Sprite* node = placed(source.make());
            ASSERT_NE(nullptr, node);
            EXPECT_TRUE(node->getOriginalSize().equals(source.original));
            if (size.equals(Size::ZERO))
                size = source.original;
            else
                node->setPreferredSize(size);
            EXPECT_TRUE(node->getPreferredSize().equals(size));
            drawFrame(node);
            EXPECT_EQ("", scale9Mismatches(size.width, size.height, scale9Model(size, source.original, source.caps, source.margins)));
        }
    }
}

// Zero cap insets cut the original size in thirds; the stored insets stay zero.
TEST_F(Scale9SpriteTest, ZeroCapInsetsCutInThirds)
{
    Scale9Sprite* node = placed(Scale9Sprite::create(kScale9File));
    ASSERT_NE(nullptr, node);
    EXPECT_TRUE(node->getCapInsets().equals(Rect::ZERO));
    const Size size(120, 60);
    node->setPreferredSize(size);
    drawFrame(node);
    const Size original(40, 24);
    EXPECT_EQ("", scale9Mismatches(size.width, size.height, scale9Model(size, original, Rect(40.0f / 3, 8, 40.0f / 3, 8), kScale9NoMargins)));
}

// Cap insets and the four insets say the same cut; both keep the content size.
TEST_F(Scale9SpriteTest, InsetsRecutAndKeepTheContentSize)
{
    Scale9Sprite* node = placed(Scale9Sprite::create(kScale9File));
    ASSERT_NE(nullptr, node);
    const Size size(120, 60);
    node->setPreferredSize(size);
    node->setCapInsets(kScale9FileCaps);
    EXPECT_TRUE(node->getContentSize().equals(size));
    EXPECT_EQ(8, node->getInsetLeft());
    EXPECT_EQ(6, node->getInsetTop());
    EXPECT_EQ(8, node->getInsetRight());
    EXPECT_EQ(6, node->getInsetBottom());
    drawFrame(node);
    EXPECT_EQ("", scale9Mismatches(size.width, size.height, scale9Model(size, Size(40, 24), kScale9FileCaps, kScale9NoMargins)));

    // A wider left column: the cap insets follow the insets.
    node->setInsetLeft(12);
    EXPECT_TRUE(node->getCapInsets().equals(Rect(12, 6, 20, 12)));
    EXPECT_TRUE(node->getContentSize().equals(size));
    drawFrame(node);
    EXPECT_EQ("", scale9Mismatches(size.width, size.height, scale9Model(size, Size(40, 24), Rect(12, 6, 20, 12), kScale9NoMargins)));
}

// Scale9 off draws the source sprite whole, at its own size on the anchor,
// scaled only as the node is; back on, it is cut again at the original size.
TEST_F(Scale9SpriteTest, Scale9OffScalesThePictureWhole)
{
    Scale9Sprite* node = placed(Scale9Sprite::create(kScale9File, Rect::ZERO, kScale9FileCaps));
    ASSERT_NE(nullptr, node);
    node->setPreferredSize(Size(120, 60));
    node->setScale9Enabled(false);
    EXPECT_FALSE(node->isScale9Enabled());
    const auto plain = [](float w, float h) {
        return [=](float u, float v) { return scale9PictureAt(kScale9NoMargins, u * 40 / w, v * 24 / h); };
    };
    drawFrame(node);
    EXPECT_EQ("", scale9Mismatches(40, 24, plain(40, 24)));

    node->setScale(2.5f, 3.0f);
    drawFrame(node);
    EXPECT_EQ("", scale9Mismatches(100, 72, plain(100, 72)));

    node->setScale(1.0f);
    node->setScale9Enabled(true);
    EXPECT_TRUE(node->getContentSize().equals(Size(40, 24)));
    EXPECT_TRUE(node->getPreferredSize().equals(Size(40, 24)));
    node->setPreferredSize(Size(120, 60));
    drawFrame(node);
    EXPECT_EQ("", scale9Mismatches(120, 60, scale9Model(Size(120, 60), Size(40, 24), kScale9FileCaps, kScale9NoMargins)));
}

// Flips mirror the drawing while the scales read back unflipped.
TEST_F(Scale9SpriteTest, FlipsMirrorTheStretchedPicture)
{
    const struct
    {
        bool x, y;
    } flips[] = {{true, false}, {false, true}, {true, true}};
    const Size size(120, 60);
    for (const auto& flip : flips) {
        SCOPED_TRACE(std::string("flipped ") + (flip.x ? "x" : "") + (flip.y ? "y" : ""));
        Scale9Sprite* node = placed(Scale9Sprite::create(kScale9File, Rect::ZERO, kScale9FileCaps));
        ASSERT_NE(nullptr, node);
        node->setPreferredSize(size);
        node->setScale(2.0f);
        node->setFlippedX(flip.x);
        node->setFlippedY(flip.y);
        node->setScale(0.5f);
        EXPECT_EQ(flip.x, node->isFlippedX());
        EXPECT_EQ(flip.y, node->isFlippedY());
        EXPECT_EQ(0.5f, node->getScaleX());
        EXPECT_EQ(0.5f, node->getScaleY());
        EXPECT_EQ(0.5f, node->getScale());
        node->setScale(1.0f);
        drawFrame(node);
        const auto upright = scale9Model(size, Size(40, 24), kScale9FileCaps, kScale9NoMargins);
        EXPECT_EQ("", scale9Mismatches(size.width, size.height, [&](float u, float v) {
                      return upright(flip.x ? size.width - u : u, flip.y ? size.height - v : v);
                  }));
    }
}

// The grey state draws luminance with the grey program; normal puts the
// colours back. A value that is no state keeps what is drawn, and a rebuild
// comes back in colour.
TEST_F(Scale9SpriteTest, GreyStateDrawsLuminance)
{
    Scale9Sprite* node = placed(Scale9Sprite::create(kScale9File, Rect::ZERO, kScale9FileCaps));
    ASSERT_NE(nullptr, node);
    const Size size(120, 60);
    node->setPreferredSize(size);
    const auto colour = scale9Model(size, Size(40, 24), kScale9FileCaps, kScale9NoMargins);
    const int left = GLTestContext::kWidth / 2 - 60, top = GLTestContext::kHeight / 2 + 30;
    // One pixel in each slice: luminance of its colour, grey on all channels.
    const auto greyEverywhere = [&] {
        std::string wrong;
        for (float u : {4.0f, 60.0f, 116.0f}) {
            for (float v : {3.0f, 30.0f, 57.0f}) {
                const Color4B c = scale9ColourOf(colour(u, v));
                const float grey = 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
                const std::array<uint8_t, 4> p = GLTestContext::readPixel(left + static_cast<int>(u), top - 1 - static_cast<int>(v));
                for (int i = 0; i < 3; ++i) {
                    if (std::abs(p[i] - grey) > 3)
                        wrong += std::string(1, colour(u, v)) + " channel " + std::to_string(i) + " is " + std::to_string(p[i]) + "; ";
                }
            }
        }
        return wrong;
    };

    node->setState(Scale9Sprite::State::GRAY);
    EXPECT_EQ(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_GRAYSCALE),
              node->getSprite()->getGLProgramState());
    drawFrame(node);
    EXPECT_EQ("", greyEverywhere());

    node->setState(static_cast<Scale9Sprite::State>(7));
    ASSERT_NE(nullptr, node->getSprite()->getGLProgramState());
    drawFrame(node);
    EXPECT_EQ("", greyEverywhere());

    node->setState(Scale9Sprite::State::NORMAL);
    drawFrame(node);
    EXPECT_EQ("", scale9Mismatches(size.width, size.height, colour));

    node->setState(Scale9Sprite::State::GRAY);
    node->setCapInsets(kScale9FileCaps);
    drawFrame(node);
    EXPECT_EQ("", scale9Mismatches(size.width, size.height, colour));
}

// Colour and opacity reach every slice, also from a cascading parent.
TEST_F(Scale9SpriteTest, ColourAndOpacityReachTheSlices)
{
    Scale9Sprite* node = placed(Scale9Sprite::create(kScale9File, Rect::ZERO, kScale9FileCaps));
    ASSERT_NE(nullptr, node);
    node->setPreferredSize(Size(120, 60));
    Node* parent = Node::create();
    parent->setCascadeOpacityEnabled(true);
    parent->setCascadeColorEnabled(true);
    parent->addChild(node);
    const int x = GLTestContext::kWidth / 2, y = GLTestContext::kHeight / 2;
    const int cornerX = x - 56, cornerY = y + 26;
    struct Case
    {
        const char* what;
        std::function<void()> apply;
        std::array<uint8_t, 3> centre, corner;
    };
    const Case cases[] = {
        {"red tint", [&] { node->setColor(Color3B(255, 0, 0)); }, {255, 0, 0}, {255, 0, 0}},
        {"half opacity", [&] { node->setOpacity(128); }, {128, 0, 0}, {128, 0, 0}},
        {"parent's opacity", [&] { parent->setOpacity(128); }, {64, 0, 0}, {64, 0, 0}},
        {"a rebuild", [&] { node->setCapInsets(kScale9FileCaps); }, {64, 0, 0}, {64, 0, 0}},
        {"parent's colour", [&] {
             node->setOpacity(255);
             parent->setOpacity(255);
             node->setColor(Color3B::WHITE);
             parent->setColor(Color3B(0, 255, 0));
         },
         {0, 255, 0},
         {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.apply();
        drawFrame(parent);
        const std::array<uint8_t, 4> centre = GLTestContext::readPixel(x, y);
        const std::array<uint8_t, 4> corner = GLTestContext::readPixel(cornerX, cornerY);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(c.centre[i], centre[i], 2) << "centre channel " << i;
            EXPECT_NEAR(c.corner[i], corner[i], 2) << "corner channel " << i;
        }
    }
    parent->removeAllChildren();
}

// Ordinary children of negative z go under the slices, the others over them.
TEST_F(Scale9SpriteTest, ChildrenDrawAroundTheSlicesByZ)
{
    Scale9Sprite* node = placed(Scale9Sprite::create(kScale9File, Rect::ZERO, kScale9FileCaps));
    ASSERT_NE(nullptr, node);
    node->setPreferredSize(Size(120, 60));
    LayerColor* under = LayerColor::create(Color4B(0, 0, 255, 255), 20, 20);
    LayerColor* over = LayerColor::create(Color4B(0, 0, 255, 255), 20, 20);
    under->setPosition(Vec2(20, 20));
    over->setPosition(Vec2(80, 20));
    node->addChild(under, -1);
    node->addChild(over, 1);
    drawFrame(node);
    const int left = GLTestContext::kWidth / 2 - 60, bottom = GLTestContext::kHeight / 2 - 30;
    EXPECT_EQ('W', scale9LetterAt(left + 30, bottom + 30));
    EXPECT_EQ('B', scale9LetterAt(left + 90, bottom + 30));
}

// An empty node draws nothing; a null sprite frame makes no node and leaves a
// built one as it was.
TEST_F(Scale9SpriteTest, EmptyNodesAndNullFramesStayDrawable)
{
    Scale9Sprite* empty = placed(Scale9Sprite::create());
    ASSERT_NE(nullptr, empty);
    empty->setPreferredSize(Size(50, 50));
    empty->setCapInsets(Rect(1, 1, 2, 2));
    EXPECT_TRUE(empty->getContentSize().equals(Size(50, 50)));
    EXPECT_TRUE(empty->getCapInsets().equals(Rect::ZERO));
    EXPECT_EQ(BlendFunc::ALPHA_NON_PREMULTIPLIED, empty->getBlendFunc());
    empty->setState(Scale9Sprite::State::GRAY);
    EXPECT_EQ(0, drawFrame(empty));

    EXPECT_EQ(nullptr, Scale9Sprite::createWithSpriteFrame(nullptr));
    EXPECT_EQ(nullptr, Scale9Sprite::createWithSpriteFrame(nullptr, kScale9FileCaps));
    EXPECT_EQ(nullptr, Scale9Sprite::createWithSpriteFrameName("no-such-frame.png"));
    EXPECT_EQ(nullptr, Scale9Sprite::createWithSpriteFrameName("no-such-frame.png", kScale9FileCaps));

    Scale9Sprite* node = placed(Scale9Sprite::create(kScale9File, Rect::ZERO, kScale9FileCaps));
    ASSERT_NE(nullptr, node);
    node->setPreferredSize(Size(120, 60));
    node->setSpriteFrame(nullptr, kScale9SheetCaps);
    EXPECT_TRUE(node->getCapInsets().equals(kScale9FileCaps));
    drawFrame(node);
    EXPECT_EQ("", scale9Mismatches(120, 60, scale9Model(Size(120, 60), Size(40, 24), kScale9FileCaps, kScale9NoMargins)));
}

// A centre of zero width or height has no slice: the others are placed
// without dividing by it, the far corners still at the far edges.
TEST_F(Scale9SpriteTest, CentreOfZeroSizeLeavesTheOtherSlicesInPlace)
{
    const Rect cuts[] = {Rect(8, 6, 0, 12), Rect(8, 6, 24, 0), Rect(8, 6, 0, 0)};
    const Size size(120, 60);
    for (const Rect& caps : cuts) {
        SCOPED_TRACE("caps " + std::to_string(caps.size.width) + " x " + std::to_string(caps.size.height));
        Scale9Sprite* node = placed(Scale9Sprite::create(kScale9File, Rect::ZERO, caps));
        ASSERT_NE(nullptr, node);
        node->setPreferredSize(size);
        drawFrame(node);
        EXPECT_EQ("", scale9Mismatches(size.width, size.height, scale9Model(size, Size(40, 24), caps, kScale9NoMargins)));
    }
}

// A copy with other cap insets shares the source sprite and cuts anew.
TEST_F(Scale9SpriteTest, ResizableCopyCutsTheSameSpriteAnew)
{
    Scale9Sprite* node = placed(Scale9Sprite::createWithSpriteFrameName("slice9-trimmed.png"));
    ASSERT_NE(nullptr, node);
    Scale9Sprite* copy = placed(node->resizableSpriteWithCapInsets(kScale9SheetCaps));
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(node->getSprite(), copy->getSprite());
    EXPECT_TRUE(copy->getOriginalSize().equals(Size(46, 28)));
    copy->setPreferredSize(Size(120, 60));
    drawFrame(copy);
    EXPECT_EQ("", scale9Mismatches(120, 60, scale9Model(Size(120, 60), Size(46, 28), kScale9SheetCaps, kScale9SheetMargins)));
}

} // namespace
} // namespace kite
