// Layouts in a running scene, drawn for real at a fixed 1/60 s and read back:
// nested boxes laid out at visit and only when dirty, stencil and scissor
// clipping nested three deep (and past the stencil buffer's bits) with the GL
// state back for what is drawn after, and the colour backgrounds.

#include "kite/ui/layout/UIHBox.h"
#include "kite/ui/layout/UILayout.h"
#include "kite/ui/UILayoutParameter.h"
#include "kite/ui/layout/UIRelativeBox.h"
#include "kite/ui/layout/UIVBox.h"

#include "kite/2d/draw/ClippingNode.h"
#include "kite/2d/draw/DrawNode.h"
#include "kite/2d/sprite/Sprite.h"
#include "kite/2d/sprite/SpriteFrameCache.h"
#include "kite/base/Log.h"
#include "kite/base/ObjectFactory.h"
#include "tests/ui/UITestKit.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

using namespace kite;
using namespace kite::ui;

namespace {

using Align = RelativeLayoutParameter::RelativeAlign;

// A vertical box that counts its layout passes.
class CountingVBox : public VBox
{
public:
    static CountingVBox* create(const Size& size)
    {
        auto* box = new CountingVBox();
        box->initWithSize(size);
        box->autorelease();
        return box;
    }

    LayoutManager* createLayoutManager() override
    {
        ++passes;
        return VBox::createLayoutManager();
    }

    int passes = 0;
};

Widget* block(const Size& size)
{
    Widget* widget = Widget::create();
    widget->ignoreContentAdaptWithSize(false);
    widget->setContentSize(size);
    widget->setAnchorPoint(Vec2::ZERO);
    return widget;
}

// A layout filled with one solid colour.
Layout* solid(const Rect& rect, const Color3B& color)
{
    Layout* layout = Layout::create();
    layout->setPosition(rect.origin);
    layout->setContentSize(rect.size);
    layout->setBackGroundColorType(Layout::BackGroundColorType::SOLID);
    layout->setBackGroundColor(color);
    return layout;
}

const std::string kLayoutData = std::string(KITE_TEST_DATA_DIR) + "/ui/";

// Primaries, black, and the slice picture's white centre (W) and violet
// bottom-right corner (V).
char colourName(const std::array<uint8_t, 4>& p)
{
    const bool r = p[0] > 200, g = p[1] > 200, b = p[2] > 200;
    if (r && g && b)
        return 'W';
    if (p[0] > 100 && p[0] < 160 && p[1] < 30 && b)
        return 'V';
    if (r && !g && !b)
        return 'R';
    if (!r && g && !b)
        return 'G';
    if (!r && !g && b)
        return 'B';
    if (!r && !g && !b && p[0] < 30 && p[1] < 30 && p[2] < 30)
        return 'K';
    return '?';
}

// The state clipping changes, as it stands between frames.
struct ClipState
{
    GLboolean stencilTest, scissorTest, depthMask;
    GLint stencilFunc, stencilRef, stencilWriteMask;
    GLint scissorBox[4];

    static ClipState take()
    {
        ClipState s {};
        s.stencilTest = glIsEnabled(GL_STENCIL_TEST);
        s.scissorTest = glIsEnabled(GL_SCISSOR_TEST);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &s.depthMask);
        glGetIntegerv(GL_STENCIL_FUNC, &s.stencilFunc);
        glGetIntegerv(GL_STENCIL_REF, &s.stencilRef);
        glGetIntegerv(GL_STENCIL_WRITEMASK, &s.stencilWriteMask);
        glGetIntegerv(GL_SCISSOR_BOX, s.scissorBox);
        return s;
    }

    std::string text() const
    {
        return std::to_string(stencilTest) + " " + std::to_string(scissorTest) + " " + std::to_string(depthMask)
            + " " + std::to_string(stencilFunc) + " " + std::to_string(stencilRef) + " "
            + std::to_string(stencilWriteMask & 0xFF) + " " + std::to_string(scissorBox[0]) + " "
            + std::to_string(scissorBox[1]) + " " + std::to_string(scissorBox[2]) + " "
            + std::to_string(scissorBox[3]);
    }
};

std::vector<std::string>& loggedLines()
{
    static std::vector<std::string> lines;
    return lines;
}

void recordLogLine(const char* text)
{
    loggedLines().push_back(text);
}

class LayoutTest : public test::UITestFixture
{
protected:
    char colourAt(float x, float y) const { return colourName(pixelAt(Vec2(x, y))); }
    // One letter a point.
    std::string coloursAt(std::initializer_list<Vec2> points) const
    {
        std::string names;
        for (const Vec2& point : points)
            names += colourAt(point.x, point.y);
        return names;
    }
};

TEST_F(LayoutTest, NestedBoxesLayOutAtVisitOnlyWhenDirty)
{
    // A relative box holding a horizontal box at its top right, which holds
    // a counting vertical box after a 40-point block.
    RelativeBox* root = RelativeBox::create(Size(256, 256));
    HBox* row = HBox::create(Size(120, 100));
    auto* rowParameter = RelativeLayoutParameter::create();
    rowParameter->setAlign(Align::IN_PARENT_TOP_RIGHT);
    row->setLayoutParameter(rowParameter);
    CountingVBox* column = CountingVBox::create(Size(50, 100));
    Widget* lead = block(Size(40, 100));
    Widget* top = block(Size(50, 30));
    Widget* below = block(Size(50, 20));
    root->addChild(row);
    row->addChild(lead);
    row->addChild(column);
    column->addChild(top);
    column->addChild(below);
    scene->addChild(root);

    // Nothing is placed before the layouts are drawn.
    EXPECT_EQ(Vec2::ZERO, row->getPosition());
    EXPECT_EQ(0, column->passes);
    frame();
    EXPECT_EQ(Vec2(136, 156), row->getPosition());
    EXPECT_EQ(Vec2(40, 0), column->getPosition());
    EXPECT_EQ(Vec2(0, 70), top->getPosition());
    EXPECT_EQ(Vec2(0, 50), below->getPosition());
    EXPECT_EQ(1, column->passes);

    // Clean frames run no pass; a parameter change waits for a request.
    frames(2);
    auto* pushed = LinearLayoutParameter::create();
    pushed->setMargin(Margin(5, 0, 0, 0));
    top->setLayoutParameter(pushed);
    frame();
    EXPECT_EQ(1, column->passes);
    EXPECT_EQ(Vec2(0, 70), top->getPosition());
    column->requestDoLayout();
    EXPECT_EQ(Vec2(0, 70), top->getPosition());
    frame();
    EXPECT_EQ(2, column->passes);
    EXPECT_EQ(Vec2(5, 70), top->getPosition());

    // A hidden layout runs no pass until shown; a child added marks it.
    column->setVisible(false);
    column->addChild(block(Size(50, 10)));
    frames(2);
    EXPECT_EQ(2, column->passes);
    column->setVisible(true);
    frame();
    EXPECT_EQ(3, column->passes);
    frame();
    EXPECT_EQ(3, column->passes);
}

struct ClipCase
{
    const char* name;
    // The clipping of the outer, middle and inner layouts.
    Layout::ClippingType types[3];
};

// Three nested clipping layouts, each 160 points square and 32 points
// further up and right: the innermost content, far larger, shows only in
// the intersection [80, 176] on both axes. A blue child of the outer layout
// drawn after the inner ones is still clipped by the outer rectangle, and a
// green sprite drawn after all of them, outside every rectangle, shows.
TEST_F(LayoutTest, NestedClippingThreeDeepRestoresTheStateForWhatFollows)
{
    using Clip = Layout::ClippingType;
    const std::vector<ClipCase> cases = {
        {"stencil", {Clip::STENCIL, Clip::STENCIL, Clip::STENCIL}},
        {"scissor", {Clip::SCISSOR, Clip::SCISSOR, Clip::SCISSOR}},
        {"scissor in stencil", {Clip::STENCIL, Clip::SCISSOR, Clip::STENCIL}},
        {"stencil in scissor", {Clip::SCISSOR, Clip::STENCIL, Clip::SCISSOR}},
    };
    const ClipState before = ClipState::take();
    for (const ClipCase& c : cases) {
        SCOPED_TRACE(c.name);
        Layout* levels[3];
        Node* parent = scene;
        for (int i = 0; i < 3; ++i) {
            levels[i] = Layout::create();
            levels[i]->setPosition(i == 0 ? Vec2(16, 16) : Vec2(32, 32));
            levels[i]->setContentSize(Size(160, 160));
            levels[i]->setClippingEnabled(true);
            levels[i]->setClippingType(c.types[i]);
            parent->addChild(levels[i]);
            parent = levels[i];
        }
        levels[2]->addChild(solid(Rect(-200, -200, 600, 600), Color3B::RED));
        levels[0]->addChild(solid(Rect(100, -50, 200, 60), Color3B::BLUE));
        Sprite* after = Sprite::create();
        after->setTextureRect(Rect(0, 0, 256, 12));
        after->setAnchorPoint(Vec2::ZERO);
        after->setColor(Color3B::GREEN);
        scene->addChild(after);

        frame();
        EXPECT_EQ("RRKKKBKGG", coloursAt({Vec2(82, 82), Vec2(174, 174), Vec2(78, 120), Vec2(120, 178), Vec2(200, 200), Vec2(150, 20), Vec2(200, 20), Vec2(4, 4), Vec2(250, 8)}));
        EXPECT_EQ(before.text(), ClipState::take().text());
        EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());

        // The scissor rectangles are the intersections, in world points.
        if (c.types[2] == Clip::SCISSOR && c.types[1] == Clip::SCISSOR) {
            EXPECT_TRUE(Rect(80, 80, 96, 96).equals(levels[2]->getClippingRect()));
        }
        scene->removeAllChildren();
    }
}

// Nine nested stencil layouts: the outermost keeps the left half, the next
// seven the whole view, the ninth (past the eight stencil bits) a small
// corner square. The ninth says so once and does not clip; the outer ones
// still do, and the state is back after the frame.
TEST_F(LayoutTest, StencilNestingPastTheStencilBitsIsCappedWithOneLogLine)
{
    GLint bits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &bits);
    ASSERT_EQ(8, bits);

    Node* parent = scene;
    for (int level = 0; level < 9; ++level) {
        Layout* layout = Layout::create();
        layout->setContentSize(level == 0 ? Size(128, 256) : level < 8 ? Size(256, 256)
                                                                       : Size(16, 16));
        layout->setClippingEnabled(true);
        parent->addChild(layout);
        parent = layout;
    }
    parent->addChild(solid(Rect(0, 0, 256, 256), Color3B::RED));

    const LogConsoleSink previous = getLogConsoleSink();
    loggedLines().clear();
    setLogConsoleSink(&recordLogLine);
    const ClipState before = ClipState::take();
    frames(3);
    setLogConsoleSink(previous);

    EXPECT_EQ("RRKK", coloursAt({Vec2(4, 4), Vec2(100, 200), Vec2(140, 60), Vec2(250, 250)}));
    EXPECT_EQ(before.text(), ClipState::take().text());
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
    int stencilLines = 0;
    for (const std::string& line : loggedLines())
        stencilLines += line.find("stencil") != std::string::npos;
    EXPECT_EQ(1, stencilLines);
}

TEST_F(LayoutTest, ColourBackgroundsFillTheLayout)
{
    using BG = Layout::BackGroundColorType;
    Layout* layout = Layout::create();
    layout->setPosition(Vec2(64, 64));
    layout->setContentSize(Size(128, 128));
    layout->setBackGroundColor(Color3B::RED);
    layout->setBackGroundColor(Color3B::BLUE, Color3B::GREEN);
    scene->addChild(layout);

    struct Case
    {
        BG type;
        GLubyte opacity;
        char top, bottom;
    };
    // The gradient runs from the start colour at the top to the end colour
    // at the bottom; a switch replaces the layer of the type before.
    const Case cases[] = {
        {BG::SOLID, 255, 'R', 'R'},
        {BG::GRADIENT, 255, 'B', 'G'},
        {BG::NONE, 255, 'K', 'K'},
        {BG::GRADIENT, 0, 'K', 'K'},
        {BG::SOLID, 0, 'K', 'K'},
        {BG::SOLID, 255, 'R', 'R'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        layout->setBackGroundColorType(c.type);
        layout->setBackGroundColorOpacity(c.opacity);
        frame();
        EXPECT_EQ(c.top, colourAt(128, 190));
        EXPECT_EQ(c.bottom, colourAt(128, 66));
        EXPECT_EQ('K', colourAt(60, 128));
    }
    // The layer follows the layout's size.
    layout->setContentSize(Size(160, 160));
    frame();
    EXPECT_EQ('R', colourAt(220, 220));
}

// A clipping node inside a stencil layout takes the next stencil bit, so
// the layout's later children stay clipped to the layout.
TEST_F(LayoutTest, ClippingNodesInsideStencilLayoutsTakeTheNextStencilBit)
{
    Layout* layout = Layout::create();
    layout->setContentSize(Size(128, 256));
    layout->setClippingEnabled(true);
    scene->addChild(layout);
    DrawNode* everywhere = DrawNode::create();
    const Vec2 corners[4] = {Vec2(0, 0), Vec2(256, 0), Vec2(256, 256), Vec2(0, 256)};
    everywhere->drawPolygon(corners, 4, Color4F::WHITE, 0, Color4F::WHITE);
    ClippingNode* clip = ClippingNode::create(everywhere);
    clip->addChild(solid(Rect(0, 0, 256, 128), Color3B::GREEN));
    layout->addChild(clip);
    layout->addChild(solid(Rect(0, 128, 256, 128), Color3B::RED));

    frame();
    EXPECT_EQ("GKRK", coloursAt({Vec2(60, 60), Vec2(200, 60), Vec2(60, 200), Vec2(200, 200)}));
}

// A 128-point layout with a blue colour under the 40 x 24 slice picture.
TEST_F(LayoutTest, TheBackgroundImageShowsOverTheColourWholeOrNineSliced)
{
    const std::string picture = kLayoutData + "slice9.png";
    Layout* layout = solid(Rect(64, 64, 128, 128), Color3B::BLUE);
    scene->addChild(layout);

    layout->setBackGroundImage("");
    layout->setBackGroundImage(picture);
    frame();
    EXPECT_TRUE(Size(40, 24).equals(layout->getBackGroundImageTextureSize()));
    EXPECT_EQ("WRB", coloursAt({Vec2(128, 128), Vec2(110, 138), Vec2(70, 70)}));

    // Tinted, then transparent.
    layout->setBackGroundImageColor(Color3B::RED);
    frame();
    EXPECT_EQ('R', colourAt(128, 128));
    layout->setBackGroundImageOpacity(0);
    frame();
    EXPECT_EQ('B', colourAt(128, 128));
    layout->removeBackGroundImage();
    EXPECT_TRUE(Size::ZERO.equals(layout->getBackGroundImageTextureSize()));
    layout->setBackGroundImageColor(Color3B::WHITE);
    layout->setBackGroundImageOpacity(255);

    // Nine-slicing asked for before the image: the image takes the layout's
    // size, corners kept; so does a sprite-frame image, and a clone.
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile(kLayoutData + "slice9-sheet.plist");
    Layout* framed = solid(Rect(64, 64, 128, 128), Color3B::BLUE);
    framed->setBackGroundImageScale9Enabled(true);
    framed->setBackGroundImageCapInsets(Rect(8, 6, 24, 12));
    framed->setBackGroundImage("slice9-trimmed.png", Widget::TextureResType::SPRITE_FRAME);
    layout->setBackGroundImageScale9Enabled(true);
    layout->setBackGroundImageCapInsets(Rect(8, 6, 24, 12));
    layout->setBackGroundImage(picture);
    Layout* copy = dynamic_cast<Layout*>(layout->clone());
    ASSERT_NE(nullptr, copy);
    // Kept while they come off and on the scene in turn.
    Vector<Layout*> kept;
    kept.pushBack(layout);
    kept.pushBack(framed);
    kept.pushBack(copy);
    for (Layout* nineSliced : kept) {
        scene->removeAllChildren();
        scene->addChild(nineSliced);
        frame();
        EXPECT_EQ("RVWW", coloursAt({Vec2(68, 188), Vec2(186, 68), Vec2(128, 128), Vec2(80, 176)}));
    }
}

TEST_F(LayoutTest, TheFactoryMakesLayoutsAndClonesKeepTheirSettings)
{
    Ref* made = ObjectFactory::getInstance()->createObject("Layout");
    auto* layout = dynamic_cast<Layout*>(made);
    ASSERT_NE(nullptr, layout);
    EXPECT_EQ("Layout", layout->getDescription());
    EXPECT_EQ(Vec2::ZERO, layout->getAnchorPoint());

    VBox* box = VBox::create(Size(40, 60));
    box->setClippingType(Layout::ClippingType::SCISSOR);
    box->setClippingEnabled(true);
    box->setBackGroundColorType(Layout::BackGroundColorType::GRADIENT);
    box->setBackGroundColor(Color3B::RED, Color3B::BLUE);
    box->setBackGroundColorVector(Vec2(1, 0));
    box->addChild(block(Size(10, 10)));
    auto* copy = dynamic_cast<Layout*>(box->clone());
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ("Layout", copy->getDescription());
    EXPECT_EQ(Layout::Type::VERTICAL, copy->getLayoutType());
    EXPECT_TRUE(copy->isClippingEnabled());
    EXPECT_EQ(Layout::ClippingType::SCISSOR, copy->getClippingType());
    EXPECT_EQ(Layout::BackGroundColorType::GRADIENT, copy->getBackGroundColorType());
    EXPECT_EQ(Color3B::BLUE, copy->getBackGroundEndColor());
    EXPECT_EQ(Vec2(1, 0), copy->getBackGroundColorVector());
    EXPECT_TRUE(Size(40, 60).equals(copy->getContentSize()));
    ASSERT_EQ(1, copy->getChildrenCount());
    // The cloned child got the layout's linear parameter.
    auto* child = dynamic_cast<Widget*>(copy->getChildren().at(0));
    ASSERT_NE(nullptr, child);
    EXPECT_NE(nullptr, dynamic_cast<LinearLayoutParameter*>(child->getLayoutParameter()));

    // A type change gives every widget child a parameter of the new kind.
    copy->setLayoutType(Layout::Type::RELATIVE);
    EXPECT_NE(nullptr, dynamic_cast<RelativeLayoutParameter*>(child->getLayoutParameter()));
}

} // namespace
