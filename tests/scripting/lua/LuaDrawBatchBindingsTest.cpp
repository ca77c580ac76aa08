// The script classes "kt.DrawNode", "kt.LabelAtlas" and "kt.SpriteBatchNode":
// a script builds them, draws or changes them with the bound methods and
// reads them back; what a draw node collects reaches the screen; misuse
// raises the error texts (matched as the end of the message).

#include "tests/scripting/lua/LuaViewBindingFixture.h"

#include "kite/2d/draw/DrawNode.h"
#include "kite/2d/label/LabelAtlas.h"
#include "kite/2d/sprite/Sprite.h"
#include "kite/2d/sprite/SpriteBatchNode.h"
#include "kite/math/Mat4.h"
#include "kite/renderer/TextureAtlas.h"
#include "tests/support/GLTestContext.h"

#include <gtest/gtest.h>

#include <string>

namespace kite {
namespace test {
namespace {

// A character map of ten digits, 40 x 64 each, from '0' on.
const std::string kDrawBatchFonts = std::string(KITE_TEST_DATA_DIR) + "/2d/fonts/";

// Runs short Lua snippets against the bound draw and batch classes and checks the outcome from
// both sides. Values the script can see are compared as text through expectValues, while buffers,
// atlases and pixels are read from the C++ objects behind the script's globals. Globals carry the
// state: SetUp publishes the image and map paths, each test builds its objects into named globals,
// and later snippets and C++ lookups reach them by those names. Within a test the order matters,
// since many checks read what the row or snippet before them left behind.
class LuaDrawBatchBindingsTest : public LuaViewBindingFixture
{
protected:
    void SetUp() override
    {
        // The base goes first because setText needs the Lua state. A fatal assertion inside it
        // returns from that function alone, so the check after it keeps this SetUp from going on
        // with a half-built fixture.
        LuaViewBindingFixture::SetUp();
        if (HasFatalFailure())
            return;
        // As globals the paths reach the scripts as they are, with no quoting or escaping inside a
        // Lua string literal.
        setText("digitsMap", kDrawBatchFonts + "digits.plist");
        setText("digitsImage", kDrawBatchFonts + "digits.png");
    }

    // The push and lua_setglobal balance, so the Lua stack is as high afterwards as before. Lua
    // keeps its own copy of the text, which lets callers pass a temporary string.
    void setText(const char* name, const std::string& text)
    {
        lua_pushstring(lua.state(), text.c_str());
        lua_setglobal(lua.state(), name);
    }

    // Gives -1 both when the global yields no batch node and when the node has no atlas, so a
    // broken setup shows as a failed comparison with the expected capacity and not as a crash.
    ssize_t capacityOf(const char* name)
    {
        SpriteBatchNode* batch = global<SpriteBatchNode>(name, "kt.SpriteBatchNode");
        return batch && batch->getTextureAtlas() ? batch->getTextureAtlas()->getCapacity() : -1;
    }
};

TEST_F(LuaDrawBatchBindingsTest, DrawNodeCollectsWhatTheScriptDraws)
{
    // These are globals without "local", so the points and the colour stay available to the
    // snippets run later in this test.
    ASSERT_EQ("", lua.run(R"(
        d = kt.DrawNode:create()
        red = {r = 1, g = 0, b = 0, a = 1}
        o, x, y = {x = 0, y = 0}, {x = 10, y = 0}, {x = 0, y = 10}
    )"));
    // This is the very object the script calls d, so the vertex counts read through it follow each
    // later script call without another lookup.
    DrawNode* d = global<DrawNode>("d", "kt.DrawNode");
    ASSERT_NE(nullptr, d);
    // rawequal compares identity, so 'self' comes back only if the method returned its own
    // receiver; otherwise the text would be "false". That return value is what lets the scripts
    // chain calls.
    expectValues({
        {"tolua.type(d)", "kt.DrawNode"},
        {"rawequal(d:drawDot(o, 2, red), d) and 'self'", "self"},
        {"rawequal(d:clear():drawDot(o, 2, red), d) and 'chained'", "chained"},
        {"blendText(d:setBlendFunc({src = 1, dst = 771}):getBlendFunc())", "1 771"},
    });
    // Still counts the dot from the chained row above, which cleared the node and drew once more;
    // setting the blend function has not emptied the buffer.
    EXPECT_GT(d->getTriangleVertexCount(), 0);
    // Triangles, lines and points each land in their own buffer.
    struct DrawCase
    {
        const char* statement;
        // Flags, not vertex counts: 1 means the buffer must hold something, 0 that it must stay
        // empty.
        int triangles, lines, points;
    };
    // Methods with two forms appear once for each, such as drawRect with four corners or with two.
    // Some shapes here are flat, as o and x both lie at y = 0, which does not matter because
    // vertices are counted and not area.
    const DrawCase cases[] = {
        {"d:drawDot(o, 2, red)", 1, 0, 0},
        {"d:drawSegment(o, x, 1, red)", 1, 0, 0},
        {"d:drawTriangle(o, x, y, red)", 1, 0, 0},
        {"d:drawSolidRect(o, x, red)", 1, 0, 0},
        {"d:drawSolidCircle(o, 5, 0, 8, red)", 1, 0, 0},
        {"d:drawSolidCircle(o, 5, 0, 8, 2, 1, red)", 1, 0, 0},
        {"d:drawLine(o, x, red)", 0, 1, 0},
        {"d:drawRect(o, x, y, o, red)", 0, 1, 0},
        {"d:drawRect(o, x, red)", 0, 1, 0},
        {"d:drawCircle(o, 5, 0, 8, true, red)", 0, 1, 0},
        {"d:drawCircle(o, 5, 0, 8, false, 1, 2, red)", 0, 1, 0},
        {"d:drawQuadBezier(o, x, y, 4, red)", 0, 1, 0},
        {"d:drawCubicBezier(o, x, y, o, 4, red)", 0, 1, 0},
        {"d:drawPoint(o, 3, red)", 0, 0, 1},
    };
    for (const DrawCase& c : cases) {
        // Clearing first makes each row independent; otherwise the vertices of an earlier row
        // would keep its buffer above zero. A statement that fails ends the test, since the counts
        // would then say nothing about it.
        ASSERT_EQ("", lua.run(std::string("d:clear() ") + c.statement)) << c.statement;
        // The comparison turns the count into true or false and matches it with the flag. For
        // drawLine that means 0 triangles, some lines and 0 points, so a shape that also spills
        // into a wrong buffer fails.
        EXPECT_EQ(c.triangles, d->getTriangleVertexCount() > 0) << c.statement;
        EXPECT_EQ(c.lines, d->getLineVertexCount() > 0) << c.statement;
        EXPECT_EQ(c.points, d->getPointVertexCount() > 0) << c.statement;
    }
    // A colour without "a" is transparent.
    ASSERT_EQ("", lua.run("d:clear():drawDot(o, 2, {r = 1, g = 1, b = 1})"));
    // Must be fatal: the next check reads element 0, which an empty buffer does not have.
    ASSERT_GT(d->getTriangleVertexCount(), 0);
    EXPECT_EQ(0, d->getTriangleVertices()[0].colors.a);
}

// Calls the draw methods straight from the script, with no scene or running frame, and reads the
// result back from the framebuffer.
TEST_F(LuaDrawBatchBindingsTest, DrawNodeOnDrawPutsItsTrianglesOnScreen)
{
    // A rectangle far larger than the view covers every pixel whatever the
    // projection; after clear nothing is drawn.
    ASSERT_EQ("", lua.run(R"(
        d = kt.DrawNode:create():drawSolidRect({x = -4000, y = -4000}, {x = 4000, y = 4000}, {r = 1, g = 0, b = 0, a = 1})
        identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}
    )"));
    // The middle pixel is enough, as the rectangle reaches 4000 units to each side of the origin.
    const int cx = GLTestContext::kWidth / 2, cy = GLTestContext::kHeight / 2;
    // Removes whatever was drawn earlier, so that red at the centre can come only from the onDraw
    // call that follows.
    glClear(GL_COLOR_BUFFER_BIT);
    // The 16 numbers in "identity" become the transform matrix; a table that is no matrix is
    // refused, as DrawNodeErrors checks with {}.
    ASSERT_EQ("", lua.run("d:onDraw(identity, 0)"));
    const auto drawn = GLTestContext::readPixel(cx, cy);
    EXPECT_EQ(255, drawn[0]);
    EXPECT_EQ(0, drawn[1]);
    EXPECT_EQ(0, drawn[2]);
    // Without this second clear the red of the first draw would still be there and the last check
    // would read 255. The check also relies on a clear colour that has no red.
    glClear(GL_COLOR_BUFFER_BIT);
    // Runs all three draw methods on empty buffers in one chain, which works because each call
    // hands back the node.
    ASSERT_EQ("", lua.run("d:clear():onDraw(identity, 0):onDrawGLLine(identity, 0):onDrawGLPoint(identity, 0)"));
    EXPECT_EQ(0, GLTestContext::readPixel(cx, cy)[0]);
}

TEST_F(LuaDrawBatchBindingsTest, DrawNodeErrors)
{
    // "node" is a plain kt.Node, used below as a receiver of the wrong class.
    ASSERT_EQ("", lua.run("d = kt.DrawNode:create() node = kt.Node:create() o = {x = 0, y = 0} c = {r = 1, g = 1, b = 1, a = 1}"));
    // A method with one form checks the count first, then the types: drawLine(o, o) reports a
    // count, drawDot(o, 'wide', c) invalid arguments. Where there are several forms, a type
    // mismatch ends in the count message too, hence "3, was expecting 3" for drawRect(o, o, 'c').
    // The receiver is not counted, so kt.DrawNode.create(), called with a dot and nothing on the
    // stack, reports 0 - 1 = -1.
    expectErrors({
        {"d:drawLine(o, o)", "kt.DrawNode:drawLine has wrong number of arguments: 2, was expecting 3 \n"},
        {"d:drawDot(o, 'wide', c)", "invalid arguments in function 'lua_kite_DrawNode_drawDot'"},
        {"kt.DrawNode.create()", "kt.DrawNode:create has wrong number of arguments: -1, was expecting 0\n "},
        {"d:drawRect(o, o, o, c)", "kt.DrawNode:drawRect has wrong number of arguments: 4, was expecting 3 \n"},
        {"d:drawRect(o, o, 'c')", "kt.DrawNode:drawRect has wrong number of arguments: 3, was expecting 3 \n"},
        {"d:drawSolidCircle(o, 1, 0, 8, 1, c)",
         "kt.DrawNode:drawSolidCircle has wrong number of arguments: 6, was expecting 7 \n"},
        {"d:drawCircle(o, 1, 0, 8, true, 1, c)",
         "kt.DrawNode:drawCircle has wrong number of arguments: 7, was expecting 8 \n"},
        {"d:setBlendFunc(1)", "invalid arguments in function 'lua_kite_DrawNode_setBlendFunc'"},
        {"d:onDraw({}, 0)", "invalid arguments in function 'lua_kite_DrawNode_onDraw'"},
        {"d:getBlendFunc(1)", "kt.DrawNode:getBlendFunc has wrong number of arguments: 1, was expecting 0 \n"},
        // Receivers of another class, or none.
        {"kt.DrawNode.clear(node)", "invalid arguments in function 'lua_kite_DrawNode_clear'"},
        {"kt.DrawNode.drawDot(nil, o, 1, c)", "invalid arguments in function 'lua_kite_DrawNode_drawDot'"},
    });
}

TEST_F(LuaDrawBatchBindingsTest, SpriteBatchNodesTakeAndIndexSprites)
{
    // Covers creation from an image, from a texture with a capacity, and from a texture alone. The
    // capacities read below show that 29 applies when none is given and that a given 10 is used as
    // it is.
    ASSERT_EQ("", lua.run(R"(
        b = kt.SpriteBatchNode:create(digitsImage)
        t = kt.SpriteBatchNode:createWithTexture(b:getTexture(), 10)
        u = kt.SpriteBatchNode:createWithTexture(b:getTexture())
    )"));
    SpriteBatchNode* b = global<SpriteBatchNode>("b", "kt.SpriteBatchNode");
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(29, capacityOf("b"));
    EXPECT_EQ(10, capacityOf("t"));
    EXPECT_EQ(29, capacityOf("u"));
    Sprite* first = Sprite::createWithTexture(b->getTexture());
    Sprite* second = Sprite::createWithTexture(b->getTexture());
    // The order of these two calls decides the atlas positions: first gets index 0 and second
    // index 1, which the rows below depend on.
    b->addChild(first);
    b->addChild(second);
    // The type name given here is what the bound methods check their arguments against, so it has
    // to be the sprite class.
    setGlobal("first", first, "kt.Sprite");
    setGlobal("second", second, "kt.Sprite");
    // Neither sprite has children, so the lowest and the highest index of each is its own.
    // rebuildIndexInOrder(first, 5) returns 6, the next index after the one it was given. In the
    // atlas row select('#', ...) tells one nil result from no result at all, giving "1nil".
    expectValues({
        {"tolua.type(b) .. ' ' .. tolua.type(b:getTexture())", "kt.SpriteBatchNode kt.Texture2D"},
        {"rawequal(b:getTexture(), t:getTexture()) and 'shared'", "shared"},
        {"tostring(kt.SpriteBatchNode:create('no such picture.png'))", "nil"},
        {"tostring(kt.SpriteBatchNode:createWithTexture(nil))", "nil"},
        {"first:getAtlasIndex() .. ' ' .. second:getAtlasIndex()", "0 1"},
        {"rawequal(first:getBatchNode(), b) and 'batched'", "batched"},
        {"b:lowestAtlasIndexInChild(second) .. ' ' .. b:highestAtlasIndexInChild(first)", "1 0"},
        {"b:lowestAtlasIndexInChild(nil)", "-1"},
        {"b:atlasIndexForChild(second, 0)", "1"},
        {"b:rebuildIndexInOrder(first, 5)", "6"},
        {"blendText(b:setBlendFunc({src = 1, dst = 0}):getBlendFunc())", "1 0"},
        // Module "kt" has no class for texture atlases.
        {"select('#', b:getTextureAtlas()) .. tostring(b:getTextureAtlas())", "1nil"},
        {"rawequal(b:reorderBatch(true):setTexture(t:getTexture()), b) and 'self'", "self"},
    });
    // A child taken out of the atlas goes back in by appendChild or at an index.
    ASSERT_EQ("", lua.run("b:removeSpriteFromAtlas(second)"));
    // Leaving the atlas cuts the link to the batch and takes the quads from 2 to 1. The sprite can
    // still be put back below, whereas one outside the batch's tree is refused, as the error test
    // shows with "loose".
    EXPECT_EQ(nullptr, second->getBatchNode());
    EXPECT_EQ(1, b->getTextureAtlas()->getTotalQuads());
    // appendChild(nil) is accepted and changes nothing: the chain goes on, and the count checked
    // below is 2, not 3.
    EXPECT_EQ("self", lua.eval("rawequal(b:appendChild(second):appendChild(nil), b) and 'self'"));
    EXPECT_EQ(b, second->getBatchNode());
    EXPECT_EQ(2, b->getTextureAtlas()->getTotalQuads());
    // With one quad left, index 1 is the place just behind it, so the sprite returns to the end of
    // the atlas.
    ASSERT_EQ("", lua.run("b:removeSpriteFromAtlas(second):insertQuadFromSprite(second, 1)"));
    EXPECT_EQ(b, second->getBatchNode());
    EXPECT_EQ(2, b->getTextureAtlas()->getTotalQuads());
    // Emptying the batch prepares the index rows that follow: first becomes the one child, index 0
    // drops it, and index 5, past the end, changes nothing. The capacity grows from 29 to 40
    // although no quad needs the room.
    ASSERT_EQ("", lua.run("b:removeAllChildrenWithCleanup(true):increaseAtlasCapacity()"));
    EXPECT_EQ(0, b->getTextureAtlas()->getTotalQuads());
    EXPECT_EQ(40, capacityOf("b"));
    // A sprite added without its quad, then dropped by its index.
    expectValues({
        {"rawequal(b:addSpriteWithoutQuad(first, 0, 7), b) and b:getChildrenCount()", "1"},
        {"b:removeChildAtIndex(0, true):getChildrenCount()", "0"},
        {"b:removeChildAtIndex(5, true):getChildrenCount()", "0"},
    });
}

TEST_F(LuaDrawBatchBindingsTest, SpriteBatchNodeErrorsAndRefusedAtlases)
{
    // A bare type stands in for texture atlases, so that an atlas object can
    // be handed to the setter (the getter has none to give).
    declareStandInClasses(lua.state(), {{"kt.TextureAtlas", "kt.Ref"}});
    ASSERT_EQ("", lua.run("b = kt.SpriteBatchNode:create(digitsImage) other = kt.SpriteBatchNode:create(digitsImage) "
                          "node = kt.Node:create()"));
    SpriteBatchNode* b = global<SpriteBatchNode>("b", "kt.SpriteBatchNode");
    SpriteBatchNode* other = global<SpriteBatchNode>("other", "kt.SpriteBatchNode");
    ASSERT_NE(nullptr, b);
    ASSERT_NE(nullptr, other);
    // Has to come after declareStandInClasses, which makes the type name known. The getter still
    // gives nil with the type declared, as the first row below checks.
    setGlobal("otherAtlas", other->getTextureAtlas(), "kt.TextureAtlas");
    expectValues({
        {"tostring(other:getTextureAtlas())", "nil"},
        {"rawequal(b:setTextureAtlas(otherAtlas), b) and 'self'", "self"},
    });
    // From here both batch nodes use one atlas, while their children and descendants stay
    // separate. The checks at the end therefore look at both nodes.
    EXPECT_EQ(other->getTextureAtlas(), b->getTextureAtlas());
    // Taken after the swap and before the misuse, as the reference for the checks that no refused
    // call replaced the atlas or the texture.
    TextureAtlas* atlas = b->getTextureAtlas();
    Texture2D* texture = b->getTexture();
    // The two sprites stand for opposite cases: drawn is already a child of b, loose has no
    // parent.
    Sprite* drawn = Sprite::createWithTexture(texture);
    b->addChild(drawn);
    setGlobal("drawn", drawn, "kt.Sprite");
    setGlobal("loose", Sprite::createWithTexture(texture), "kt.Sprite");
    // For create, two arguments pass the count check, so 'many' is reported as an invalid
    // argument, while none or three give the count message, which names 1 in both cases.
    expectErrors({
        {"kt.SpriteBatchNode:create(digitsImage, 10, 1)",
         "kt.SpriteBatchNode:create has wrong number of arguments: 3, was expecting 1\n "},
        {"kt.SpriteBatchNode:create()", "kt.SpriteBatchNode:create has wrong number of arguments: 0, was expecting 1\n "},
        {"kt.SpriteBatchNode:create(digitsImage, 'many')", "invalid arguments in function 'lua_kite_SpriteBatchNode_create'"},
        {"kt.SpriteBatchNode:createWithTexture(node)",
         "invalid arguments in function 'lua_kite_SpriteBatchNode_createWithTexture'"},
        // The batch node keeps its atlas and its texture.
        {"b:setTextureAtlas(nil)", "invalid arguments in function 'lua_kite_SpriteBatchNode_setTextureAtlas'"},
        {"b:setTextureAtlas(b)", "invalid arguments in function 'lua_kite_SpriteBatchNode_setTextureAtlas'"},
        {"b:setTexture(nil)", "invalid arguments in function 'lua_kite_SpriteBatchNode_setTexture'"},
        {"b:appendChild(node)", "invalid arguments in function 'lua_kite_SpriteBatchNode_appendChild'"},
        // The batch keeps no hold on its sprites: it draws only those of its
        // tree, each once.
        {"b:appendChild(loose)", "invalid arguments in function 'lua_kite_SpriteBatchNode_appendChild'"},
        {"b:appendChild(drawn)", "invalid arguments in function 'lua_kite_SpriteBatchNode_appendChild'"},
        {"other:appendChild(drawn)", "invalid arguments in function 'lua_kite_SpriteBatchNode_appendChild'"},
        {"b:addSpriteWithoutQuad(drawn, 0, 1)",
         "invalid arguments in function 'lua_kite_SpriteBatchNode_addSpriteWithoutQuad'"},
        {"other:addSpriteWithoutQuad(drawn, 0, 1)",
         "invalid arguments in function 'lua_kite_SpriteBatchNode_addSpriteWithoutQuad'"},
        {"b:removeChildAtIndex(0)",
         "kt.SpriteBatchNode:removeChildAtIndex has wrong number of arguments: 1, was expecting 2 \n"},
        {"b:insertQuadFromSprite(nil, 'x')", "invalid arguments in function 'lua_kite_SpriteBatchNode_insertQuadFromSprite'"},
        {"kt.SpriteBatchNode.reorderBatch(node, true)", "invalid arguments in function 'lua_kite_SpriteBatchNode_reorderBatch'"},
    });
    EXPECT_EQ(atlas, b->getTextureAtlas());
    EXPECT_EQ(texture, b->getTexture());
    // A refusal must not leave half a change: b still holds drawn exactly once, and other gained
    // neither a descendant nor a child from the calls that offered it the same sprite.
    EXPECT_EQ(1u, b->getDescendants().size());
    EXPECT_EQ(0u, other->getDescendants().size());
    EXPECT_EQ(0, other->getChildrenCount());
}

TEST_F(LuaDrawBatchBindingsTest, LabelAtlasFromCharacterMaps)
{
    // The number 48 is the character code of '0', the first cell of the image, and 40 and 64 are
    // the size of a cell. A map file needs none of these in the call.
    ASSERT_EQ("", lua.run(R"(
        fromFile = kt.LabelAtlas:_create('0123', digitsMap)
        fromImage = kt.LabelAtlas:_create('42', digitsImage, 40, 64, 48)
        empty = kt.LabelAtlas:_create()
    )"));
    // Widths are the number of characters times 40: '0123' gives 160, '9876543' gives 280 and '12'
    // gives 80. The rows run in order on the same labels, so "empty" is initialised again by each
    // initWithString and every getString reads the latest text.
    expectValues({
        {"tolua.type(fromFile) .. ' ' .. fromFile:getString()", "kt.LabelAtlas 0123"},
        {"sizeText(fromFile:getContentSize())", "160 64"},
        {"fromImage:getString() .. ' ' .. sizeText(fromImage:setString('9876543'):getContentSize())", "42 280 64"},
        {"tolua.type(empty) .. ' [' .. empty:getString() .. ']'", "kt.LabelAtlas []"},
        {"tostring(empty:initWithString('7', digitsMap)) .. ' ' .. empty:getString()", "true 7"},
        {"tostring(empty:initWithString('12', digitsImage, 40, 64, 48)) .. ' ' .. sizeText(empty:getContentSize())",
         "true 80 64"},
        {"tostring(empty:initWithString('3', fromFile:getTexture(), 40, 64, 48)) .. ' ' .. empty:getString()",
         "true 3"},
        {"tostring(kt.LabelAtlas:_create('1', 'no such map.plist'))", "nil"},
        // The class holds no "create" of its own: a label finds the atlas node's.
        {"rawget(kt.LabelAtlas, 'create')", "nil"},
        {"rawequal(fromFile.create, kt.AtlasNode.create) and 'inherited'", "inherited"},
        {"tolua.type(fromFile.create(kt.AtlasNode, digitsImage, 40, 64, 3))", "kt.AtlasNode"},
    });
    // The messages say "create" although the script calls _create. A right count with wrong types
    // also ends in the count message, as in "2, was expecting 2", and initWithString names 5 even
    // though it takes two arguments as well.
    expectErrors({
        {"kt.LabelAtlas:_create('1')", "kt.LabelAtlas:create has wrong number of arguments: 1, was expecting 2"},
        {"kt.LabelAtlas:_create('1', {})", "kt.LabelAtlas:create has wrong number of arguments: 2, was expecting 2"},
        {"empty:initWithString('1', {}, 40, 64, 48)",
         "kt.LabelAtlas:initWithString has wrong number of arguments: 5, was expecting 5 \n"},
        {"empty:initWithString('1')", "kt.LabelAtlas:initWithString has wrong number of arguments: 1, was expecting 5 \n"},
        {"empty:setString({})", "invalid arguments in function 'lua_kite_LabelAtlas_setString'"},
        {"empty:getString(1)", "kt.LabelAtlas:getString has wrong number of arguments: 1, was expecting 0 \n"},
    });
}

} // namespace
} // namespace test
} // namespace kite
