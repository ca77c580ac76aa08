// The script classes of the particle systems ("kt.ParticleSystem",
// "kt.ParticleSystemQuad", the ready-made emitters) and "kt.ParticleBatchNode":
// a script starts a system from a particle list and its particles reach the
// screen where the emitter is, alone or through a batch node; the bound
// accessors read back what they set; a batched system's run of quads stays
// inside its batch node's atlas; misuse raises the error texts (matched as the
// end of the message).

#include "tests/scripting/lua/LuaFrameBindingFixture.h"

#include "kite/2d/Scene.h"
#include "kite/2d/particles/ParticleBatchNode.h"
#include "kite/2d/particles/ParticleSystemQuad.h"
#include "kite/2d/sprite/SpriteBatchNode.h"
#include "kite/renderer/TextureAtlas.h"
#include "tests/support/GLTestContext.h"

#include <gtest/gtest.h>

#include <string>

namespace kite {
namespace test {
namespace {

// Builds 2D particle systems and batch nodes in Lua scripts and checks them as text, as C++ atlas
// state or as pixels of the drawn frame. The fixture's two helpers turn a Lua global into its
// batch node and into the capacity of that node's atlas. Scripts keep their objects in globals,
// and the rows of a check work on the same objects, so a change made by one row is seen by the
// next and their order matters. The batch tests rest on one sum: a system of 40 particles takes a
// run of 40 quads, and its index plus 40 may not pass the atlas's capacity.
class LuaParticleBindingsTest : public LuaFrameBindingFixture
{
protected:
    ParticleBatchNode* batch(const char* name) { return global<ParticleBatchNode>(name, "kt.ParticleBatchNode"); }

    // Gives -1 when the global is no batch node or has no atlas. That equals none of the
    // capacities expected here, so the test fails with a readable number and no null pointer is
    // followed.
    ssize_t capacityOf(const char* name)
    {
        ParticleBatchNode* b = batch(name);
        return b && b->getTextureAtlas() ? b->getTextureAtlas()->getCapacity() : -1;
    }
};

// Both systems use the same particle list, so a difference between the two spots points to the way
// of drawing, not to the particles. The emitters sit on one diagonal, at (64, 64) and (192, 192),
// which leaves the other two corners free for checks that nothing is drawn there.
TEST_F(LuaParticleBindingsTest, AListStartedByAScriptDrawsItsParticlesWhereTheEmitterIs)
{
    // One system on its own, one through a batch node of the same image.
    ASSERT_EQ("", lua.run(R"(
        scene = kt.Scene:create()
        alone = kt.ParticleSystemQuad:create(redDots)
        alone:setPosition(64, 64)
        scene:addChild(alone)
        b = kt.ParticleBatchNode:create(dotImage)
        batched = kt.ParticleSystemQuad:create(redDots)
        batched:setPosition(192, 192)
        b:addChild(batched)
        scene:addChild(b)
    )"));
    start(global<Scene>("scene", "kt.Scene"));
    // The spot must not be red before a particle is due; otherwise the red found later would prove
    // nothing.
    EXPECT_FALSE(isRed(GLTestContext::readPixel(64, 64)));
    // The first particle is due after a tenth of a second.
    frames(16);
    // The counts come before the pixels, so a failure tells whether particles were missing or were
    // there but not drawn.
    EXPECT_EQ("true true", lua.eval("tostring(alone:getParticleCount() > 0) .. ' ' .. tostring(batched:getParticleCount() > 0)"));
    EXPECT_TRUE(isRed(GLTestContext::readPixel(64, 64)));
    EXPECT_TRUE(isRed(GLTestContext::readPixel(192, 192)));
    // These corners mix the x of one emitter with the y of the other, and the last point lies
    // halfway between the two. Red in one of them would mean that a system is drawn away from its
    // emitter.
    EXPECT_FALSE(isRed(GLTestContext::readPixel(192, 64)));
    EXPECT_FALSE(isRed(GLTestContext::readPixel(64, 192)));
    EXPECT_FALSE(isRed(GLTestContext::readPixel(128, 128)));
    // Stopped and emptied, the systems draw nothing more.
    ASSERT_EQ("", lua.run("alone:stopSystem() batched:stopSystem() b:removeAllChildrenWithCleanup(true) "
                          "scene:removeChild(alone)"));
    // The pixels come from the last frame drawn, so another one is needed before the removal can
    // show. The batch node itself stays in the scene and must draw nothing without its child.
    frame();
    EXPECT_FALSE(isRed(GLTestContext::readPixel(64, 64)));
    EXPECT_FALSE(isRed(GLTestContext::readPixel(192, 192)));
}

// Goes through creators, properties and single-particle control in one list of expressions. Where
// a row ends in "and 'kept'" or "and 'self'", rawequal has compared the very objects: a match
// gives the word and a mismatch gives false, which fails against the expected text.
TEST_F(LuaParticleBindingsTest, CreatorsAndAccessors)
{
    // The rows below share p and change it as they go. Its 40 particles and its red start colour
    // are read from the list before setters replace them, so rows that read the loaded values have
    // to stay ahead of those that write.
    ASSERT_EQ("", lua.run("p = kt.ParticleSystemQuad:create(redDots) node = kt.Node:create()"));
    // The float loop sets i + 0.5, so StartSize gets 1.5 and StartSizeVar 2.5; halves are exact in
    // a float, which makes the plain comparison sound, and a failing property is returned by name.
    // A fraction is cut off for the particle total, 50.7 giving 50, and colour fields left out of
    // a table read as 0. With room for one particle, the first addParticle returns true and fills
    // the system, and the second returns false.
    expectValues({
        // The creators: a list by name, none, a table of the list's keys, nil
        // as the empty name.
        {"tolua.type(p) .. ' ' .. p:getTotalParticles()", "kt.ParticleSystemQuad 40"},
        {"kt.ParticleSystemQuad:create():getTotalParticles()", "150"},
        {"kt.ParticleSystemQuad:create({maxParticles = 7, particleLifespan = 1}):getTotalParticles()", "7"},
        {"tostring(kt.ParticleSystemQuad:create(nil))", "nil"},
        {"tostring(kt.ParticleSystemQuad:create('no such list.plist'))", "nil"},
        {"kt.ParticleSystemQuad:createWithTotalParticles(12):getTotalParticles()", "12"},
        {"tostring(kt.ParticleSystemQuad:createWithTotalParticles(-1))", "nil"},
        {"tolua.type(kt.ParticleSystem:create(redDots)) .. ' ' .. kt.ParticleSystem:create(redDots):getLife()",
         "kt.ParticleSystem 4"},
        {"tolua.type(kt.ParticleSystem:createWithTotalParticles(5))", "kt.ParticleSystem"},
        {R"((function()
            local made = {}
            for _, n in ipairs({'Fire', 'Fireworks', 'Sun', 'Galaxy', 'Flower', 'Meteor', 'Spiral', 'Explosion',
                                'Smoke', 'Snow', 'Rain'}) do
                local class = kt['Particle' .. n]
                local a, b = class:create(), class:createWithTotalParticles(9)
                made[#made + 1] = tolua.type(a) == 'kt.Particle' .. n and tolua.type(b) == tolua.type(a)
                                  and b:getTotalParticles() == 9 and n or 'not ' .. n
            end
            return table.concat(made, ' ')
        end)())",
         "Fire Fireworks Sun Galaxy Flower Meteor Spiral Explosion Smoke Snow Rain"},
        // Every float property keeps what its setter was given.
        {R"((function()
            local wrong = {}
            for i, n in ipairs({'StartSize', 'StartSizeVar', 'EndSize', 'EndSizeVar', 'StartSpin', 'StartSpinVar',
                                'EndSpin', 'EndSpinVar', 'Angle', 'AngleVar', 'Life', 'LifeVar', 'Duration',
                                'EmissionRate', 'Speed', 'SpeedVar', 'TangentialAccel', 'TangentialAccelVar',
                                'RadialAccel', 'RadialAccelVar', 'StartRadius', 'StartRadiusVar', 'EndRadius',
                                'EndRadiusVar', 'RotatePerSecond', 'RotatePerSecondVar'}) do
                local set = p['set' .. n](p, i + 0.5)
                if not rawequal(set, p) or p['get' .. n](p) ~= i + 0.5 then wrong[#wrong + 1] = n end
            end
            return #wrong == 0 and 'all kept' or table.concat(wrong, ' ')
        end)())",
         "all kept"},
        {"string.format('%g %g %g %g', p:getStartColor().r, p:getStartColor().g, p:getStartColor().b, p:getStartColor().a)",
         "1 0 0 1"},
        {"rawequal(p:setStartColor({r = 0, g = 1, b = 0, a = 1}), p) and colourText(p:getStartColor())", "0 1 0"},
        {"(function() local c = p:setEndColorVar({r = 0.5}):getEndColorVar() "
         "return string.format('%g %g %g %g', c.r, c.g, c.b, c.a) end)()",
         "0.5 0 0 0"},
        {"colourText(p:setStartColorVar({r = 1, g = 1, b = 0, a = 0}):getStartColorVar()) .. ' / ' .. "
         "colourText(p:setEndColor({r = 0, g = 0, b = 1, a = 1}):getEndColor())",
         "1 1 0 / 0 0 1"},
        {"pointText(p:setGravity({x = 1, y = -2}):getGravity()) .. ' / ' .. pointText(p:setPosVar({x = 3, y = 4}):getPosVar())"
         " .. ' / ' .. pointText(p:setSourcePosition({x = 5, y = 6}):getSourcePosition())",
         "1 -2 / 3 4 / 5 6"},
        {"blendText(p:setBlendFunc({src = 1, dst = 771}):getBlendFunc())", "1 771"},
        {"p:setPositionType(2):getPositionType() .. ' ' .. p:setEmitterMode(1):getEmitterMode()", "2 1"},
        {"p:setEmitterMode(0):setPositionType(0):getPositionType()", "0"},
        {"p:setTotalParticles(50.7):getTotalParticles()", "50"},
        {"p:setAtlasIndex(3):getAtlasIndex()", "3"},
        {"tostring(p:setBlendAdditive(true):isBlendAdditive()) .. ' ' .. tostring(p:setRotationIsDir(true):getRotationIsDir())"
         " .. ' ' .. tostring(p:setAutoRemoveOnFinish(true):isAutoRemoveOnFinish())",
         "true true true"},
        {"tostring(p:getBatchNode())", "nil"},
        {"rawequal(p:setTexture(dot):getTexture(), dot) and 'kept'", "kept"},
        {"rawequal(p:setDisplayFrame(nil):setTextureWithRect(dot, {x = 0, y = 0, width = 4, height = 4}):"
         "listenRendererRecreated(nil), p) and 'self'",
         "self"},
        // Starting, stopping and single particles.
        {"tostring(p:resetSystem():isActive()) .. ' ' .. tostring(p:stopSystem():isActive())", "true false"},
        {"(function() local q = kt.ParticleSystemQuad:createWithTotalParticles(1) "
         "return tostring(q:addParticle()) .. ' ' .. q:getParticleCount() .. ' ' .. tostring(q:isFull()) .. ' ' .. "
         "tostring(q:addParticle()) end)()",
         "true 1 true false"},
        {"rawequal(p:updateWithNoTime():postStep(), p) and 'self'", "self"},
    });
}

// Follows the place of each system in the atlas while systems join, leave and come back. The
// expected indexes come from runs laid end to end: a system starts where the one before it ends.
TEST_F(LuaParticleBindingsTest, BatchNodesLayOutTheirSystems)
{
    // The four nodes cover both creators, with and without a capacity. Each system from the list
    // has 40 particles, so first takes quads 0 to 39 and second starts at 40.
    ASSERT_EQ("", lua.run(R"(
        b = kt.ParticleBatchNode:create(dotImage)
        c = kt.ParticleBatchNode:create(dotImage, 100)
        t = kt.ParticleBatchNode:createWithTexture(dot)
        u = kt.ParticleBatchNode:createWithTexture(dot, 60)
        first = kt.ParticleSystemQuad:create(redDots)
        second = kt.ParticleSystemQuad:create(redDots)
        b:addChild(first)
        b:addChild(second)
    )"));
    // Without a capacity the atlas has room for 500 quads; a given capacity is used as it stands.
    EXPECT_EQ(500, capacityOf("b"));
    EXPECT_EQ(100, capacityOf("c"));
    EXPECT_EQ(500, capacityOf("t"));
    EXPECT_EQ(60, capacityOf("u"));
    // Index 460 is the highest that fits, as 460 + 40 = 500, and the next row sets it back to 0 so
    // that the layout is whole again. Leaving and rejoining keeps second at 40. Removing child 0
    // closes the gap, so second moves from 40 to 0, while removing index 5 finds no child and
    // changes nothing. Removed systems report no batch node. The select call counts results, which
    // tells a returned nil (1) from no result at all (0).
    expectValues({
        {"tolua.type(b) .. ' ' .. tolua.type(b:getTexture())", "kt.ParticleBatchNode kt.Texture2D"},
        {"tostring(kt.ParticleBatchNode:create('no such picture.png'))", "nil"},
        {"rawequal(first:getBatchNode(), b) and first:getAtlasIndex() .. ' ' .. second:getAtlasIndex()", "0 40"},
        {"blendText(b:setBlendFunc({src = 1, dst = 0}):getBlendFunc())", "1 0"},
        {"rawequal(b:setTexture(dot):getTexture(), dot) and 'kept'", "kept"},
        // Module "kt" has no class for texture atlases.
        {"select('#', b:getTextureAtlas()) .. tostring(b:getTextureAtlas())", "1nil"},
        {"rawequal(b:disableParticle(0):disableParticle(100000), b) and 'self'", "self"},
        // A batched system keeps its batch node and its place in the atlas.
        {"rawequal(first:setBatchNode(b):getBatchNode(), b) and first:setAtlasIndex(460):getAtlasIndex()", "460"},
        {"first:setAtlasIndex(0):getAtlasIndex()", "0"},
        {"rawequal(second:setBatchNode(nil):setBatchNode(b):getBatchNode(), b) and second:getAtlasIndex()", "40"},
        {"b:removeChildAtIndex(0, true):getChildrenCount() .. ' ' .. second:getAtlasIndex()", "1 0"},
        {"b:removeChildAtIndex(5, true):getChildrenCount() .. ' ' .. tostring(first:getBatchNode())", "1 nil"},
        {"b:removeAllChildrenWithCleanup(true):getChildrenCount() .. ' ' .. tostring(second:getBatchNode())", "0 nil"},
        {"rawequal(b:insertChild(first, 0), b) and first:getAtlasIndex()", "0"},
    });
}

// Covers three kinds of misuse: wrong counts, wrong types, and values of the right type that would
// take a system's quads outside its batch node's atlas. The checks after the list confirm that the
// refused calls changed nothing.
TEST_F(LuaParticleBindingsTest, ParticleErrors)
{
    // A bare type stands in for texture atlases, so that an atlas object can
    // be handed to the batch node.
    declareStandInClasses(lua.state(), {{"kt.TextureAtlas", "kt.Ref"}});
    // Three systems stand in different relations to b: batched is a child that uses its atlas,
    // grown is a child detached from the atlas, and p never joined. Detaching grown first lets it
    // grow to 1000 particles, twice the 500 quads b has. The two sprite batch nodes are there only
    // to supply atlases of 10 and 100 quads.
    ASSERT_EQ("", lua.run(R"(
        p = kt.ParticleSystemQuad:create(redDots)
        node = kt.Node:create()
        b = kt.ParticleBatchNode:create(dotImage)
        other = kt.ParticleBatchNode:create(dotImage)
        batched = kt.ParticleSystemQuad:create(redDots)
        b:addChild(batched)
        -- Left its batch node, then grown past the atlas.
        grown = kt.ParticleSystemQuad:create(redDots)
        b:addChild(grown)
        grown:setBatchNode(nil):setTotalParticles(1000)
        smallBatch = kt.SpriteBatchNode:create(dotImage, 10)
        largeBatch = kt.SpriteBatchNode:create(dotImage, 100)
    )"));
    ParticleBatchNode* b = batch("b");
    // The atlas is read through this pointer below, so the test stops here if the script made no
    // batch node.
    ASSERT_NE(nullptr, b);
    // Publishes the two atlases as the Lua globals small and large, under the type name declared
    // above. They are set from C++ because the bound getTextureAtlas gives scripts nil.
    for (const char* size : {"small", "large"})
        setGlobal(size, global<SpriteBatchNode>((std::string(size) + "Batch").c_str(), "kt.SpriteBatchNode")->getTextureAtlas(),
                  "kt.TextureAtlas");
    // Kept so that the test can tell after the refused calls whether b still has the same atlas.
    TextureAtlas* atlas = b->getTextureAtlas();
    // The ends of the messages differ by kind: methods close a count error with a space and a
    // newline, most creators with a newline and a space, and kt.ParticleSystemQuad:create with
    // neither. Index 461 is the first refused for batched, since 461 + 40 = 501 passes the 500
    // quads. Rejoining is refused for grown because its 1000 particles can't fit, although it is a
    // child of b. The small atlas is refused because its 10 quads can't hold the 40 of batched.
    expectErrors({
        {"kt.ParticleSystemQuad:create(redDots, 1)",
         "kt.ParticleSystemQuad:create has wrong number of arguments: 2, was expecting 1"},
        {"kt.ParticleSystemQuad:createWithTotalParticles('many')",
         "invalid arguments in function 'lua_kite_ParticleSystemQuad_createWithTotalParticles'"},
        {"kt.ParticleSystem:create()", "kt.ParticleSystem:create has wrong number of arguments: 0, was expecting 1\n "},
        {"kt.ParticleFire:create(1)", "kt.ParticleFire:create has wrong number of arguments: 1, was expecting 0\n "},
        {"kt.ParticleRain:createWithTotalParticles()",
         "kt.ParticleRain:createWithTotalParticles has wrong number of arguments: 0, was expecting 1\n "},
        {"p:setTotalParticles('many')", "invalid arguments in function 'lua_kite_ParticleSystem_setTotalParticles'"},
        {"p:setStartColor(1)", "invalid arguments in function 'lua_kite_ParticleSystem_setStartColor'"},
        {"p:setGravity()", "kt.ParticleSystem:setGravity has wrong number of arguments: 0, was expecting 1 \n"},
        {"p:setBlendFunc(1)", "invalid arguments in function 'lua_kite_ParticleSystem_setBlendFunc'"},
        {"p:setBlendFunc()", "kt.ParticleSystem:setBlendFunc has wrong number of arguments: 0, was expecting 1 \n"},
        {"p:getBlendFunc(1)", "kt.ParticleSystem:getBlendFunc has wrong number of arguments: 1, was expecting 0 \n"},
        {"p:setTexture(node)", "invalid arguments in function 'lua_kite_ParticleSystem_setTexture'"},
        {"p:setDisplayFrame(node)", "invalid arguments in function 'lua_kite_ParticleSystemQuad_setDisplayFrame'"},
        {"p:setTextureWithRect(dot)",
         "kt.ParticleSystemQuad:setTextureWithRect has wrong number of arguments: 1, was expecting 2 \n"},
        {"kt.ParticleSystem.isFull(node)", "invalid arguments in function 'lua_kite_ParticleSystem_isFull'"},
        {"kt.ParticleSystemQuad.setDisplayFrame(kt.ParticleSystem:createWithTotalParticles(1), nil)",
         "invalid arguments in function 'lua_kite_ParticleSystemQuad_setDisplayFrame'"},
        // A batched system's quads lie in its batch node's atlas: it joins
        // only the batch node it is a child of, and its run stays inside.
        {"p:setBatchNode(b)", "invalid arguments in function 'lua_kite_ParticleSystem_setBatchNode'"},
        {"batched:setBatchNode(other)", "invalid arguments in function 'lua_kite_ParticleSystem_setBatchNode'"},
        {"grown:setBatchNode(b)", "invalid arguments in function 'lua_kite_ParticleSystem_setBatchNode'"},
        {"batched:setAtlasIndex(461)", "invalid arguments in function 'lua_kite_ParticleSystem_setAtlasIndex'"},
        {"batched:setAtlasIndex(-1)", "invalid arguments in function 'lua_kite_ParticleSystem_setAtlasIndex'"},
        // The batch node's own errors.
        {"kt.ParticleBatchNode:create()", "kt.ParticleBatchNode:create has wrong number of arguments: 0, was expecting 1\n "},
        {"kt.ParticleBatchNode:create(dotImage, 10, 1)",
         "kt.ParticleBatchNode:create has wrong number of arguments: 3, was expecting 1\n "},
        {"kt.ParticleBatchNode:create(dotImage, 'many')", "invalid arguments in function 'lua_kite_ParticleBatchNode_create'"},
        {"kt.ParticleBatchNode:createWithTexture(dot, 'many')",
         "invalid arguments in function 'lua_kite_ParticleBatchNode_createWithTexture'"},
        {"kt.ParticleBatchNode:createWithTexture()",
         "kt.ParticleBatchNode:createWithTexture has wrong number of arguments: 0, was expecting 1\n "},
        {"b:insertChild(p)", "kt.ParticleBatchNode:insertChild has wrong number of arguments: 1, was expecting 2 \n"},
        {"b:insertChild(nil, 0)", "invalid arguments in function 'lua_kite_ParticleBatchNode_insertChild'"},
        {"other:insertChild(batched, 0)", "invalid arguments in function 'lua_kite_ParticleBatchNode_insertChild'"},
        {"b:removeChildAtIndex(0, 'x')", "invalid arguments in function 'lua_kite_ParticleBatchNode_removeChildAtIndex'"},
        {"b:disableParticle('x')", "invalid arguments in function 'lua_kite_ParticleBatchNode_disableParticle'"},
        {"b:setBlendFunc('x')", "invalid arguments in function 'lua_kite_ParticleBatchNode_setBlendFunc'"},
        {"b:setBlendFunc()", "kt.ParticleBatchNode:setBlendFunc has wrong number of arguments: 0, was expecting 1 \n"},
        {"b:setTextureAtlas(nil)", "invalid arguments in function 'lua_kite_ParticleBatchNode_setTextureAtlas'"},
        // Forty particles need forty quads.
        {"b:setTextureAtlas(small)", "invalid arguments in function 'lua_kite_ParticleBatchNode_setTextureAtlas'"},
        {"kt.ParticleBatchNode.getTexture(node)", "invalid arguments in function 'lua_kite_ParticleBatchNode_getTexture'"},
    });
    // The refused atlases, nil and small, must not have replaced the one b began with.
    EXPECT_EQ(atlas, b->getTextureAtlas());
    // After the refused calls batched is still at index 0, and neither p nor grown has been given
    // a batch node.
    EXPECT_EQ("0 nil nil", lua.eval("batched:getAtlasIndex() .. ' ' .. tostring(p:getBatchNode()) .. ' ' .. tostring(grown:getBatchNode())"));
    // The right type with enough room is accepted, which shows that small was refused for its
    // size. The 100 quads suffice for the 40 of batched; grown is off the atlas, so its 1000
    // particles don't count.
    EXPECT_EQ("true", lua.eval("tostring(rawequal(b:setTextureAtlas(large), b))"));
    // The capacity goes from 500 to 100, so b now really uses the atlas it was handed.
    EXPECT_EQ(100, b->getTextureAtlas()->getCapacity());
}

} // namespace
} // namespace test
} // namespace kite
