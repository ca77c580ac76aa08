// Layouts in a running scene, drawn for real at a fixed 1/60 s and read back:
// nested boxes laid out at visit and only when dirty, stencil and scissor
// clipping nested three deep (and past the stencil buffer's bits) with the GL
// state back for what is drawn after, and the colour backgrounds.

#include "kite/ui/UIHBox.h"
#include "kite/ui/UILayout.h"
#include "kite/ui/UILayoutParameter.h"
#include "kite/ui/UIRelativeBox.h"
#include "kite/ui/UIVBox.h"

#include "kite/2d/sprite/Sprite.h"
#include "kite/base/Log.h"
#include "kite/base/ObjectFactory.h"
#include "tests/ui/UITestKit.h"

#include <gtest/gtest.h>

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

char colourName(const std::array<uint8_t, 4>& p)
{
    const bool r = p[0] > 200, g = p[1] > 200, b = p[2] > 200;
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
        EXPECT_EQ('R', colourAt(82, 82));
        EXPECT_EQ('R', colourAt(174, 174));
        EXPECT_EQ('K', colourAt(78, 120));
        EXPECT_EQ('K', colourAt(120, 178));
        EXPECT_EQ('K', colourAt(200, 200));
        EXPECT_EQ('B', colourAt(150, 20));
        EXPECT_EQ('K', colourAt(200, 20));
        EXPECT_EQ('G', colourAt(4, 4));
        EXPECT_EQ('G', colourAt(250, 8));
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

    EXPECT_EQ('R', colourAt(4, 4));
    EXPECT_EQ('R', colourAt(100, 200));
    EXPECT_EQ('K', colourAt(140, 60));
    EXPECT_EQ('K', colourAt(250, 250));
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
