// The script classes of the grid actions and effects ("kt.GridAction" to
// "kt.SplitCols"): what every create makes, the parameter accessors, the tile
// accessors on a running effect over a NodeGrid (read back natively), the
// refusal of transformTile without a grid, grid sizes with a side of 0, and
// the error texts (matched as the end of the message).

#include "tests/scripting/lua/LuaBindingTestSupport.h"

#include "kite/2d/grid/ActionTiledGrid.h"
#include "kite/2d/grid/Grid3D.h"
#include "kite/2d/grid/NodeGrid.h"
#include "kite/2d/grid/TiledGrid3D.h"
#include "tests/2d/transitions/TransitionTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace kite {
namespace test {
namespace {

// A number as Lua's tostring shows it.
std::string luaNumber(double value)
{
    // 64 characters are ample: "%.14g" writes at most 14 significant digits plus a sign, a point,
    // leading zeros or an exponent.
    char text[64];
    // Trailing zeros are dropped, so 1.0 becomes "1" and 0.5 becomes "0.5", the same form the
    // expected strings of the tests are written in.
    std::snprintf(text, sizeof text, "%.14g", value);
    return text;
}

// Each test gets its own Lua state, a NodeGrid known to scripts as gridNode, and a 4 x 4 table
// named size. Effects started in one test all act on that one node, so a step sees the grid that
// the steps before it left there.
class LuaGridBindingsTest : public LuaBindingFixtureOn<TransitionFixture>
{
protected:
    void SetUp() override
    {
        // The base comes first because everything below needs its Lua state.
        LuaBindingFixtureOn<TransitionFixture>::SetUp();
        // A fatal assertion in the base's SetUp only leaves that function, so it has to be asked
        // for here before the state is used.
        if (HasFatalFailure())
            return;
        // TileAccessorsActOnTheTargetsGrid hands the installed grid to scripts under the name
        // kt.GridBase, so the name is declared before any test body runs.
        declareStandInClasses(lua.state(), {{"kt.GridBase", "kt.Ref"}});
        // No Lua class is a NodeGrid: scripts see it as a node.
        gridNode = NodeGrid::create();
        // The fixture's own reference keeps the raw pointer valid for the whole test, whatever
        // scripts do with the node; TearDown gives it back.
        gridNode->retain();
        // The cast makes the pointer's type agree with the class name passed beside it.
        setGlobal("gridNode", static_cast<Node*>(gridNode), "kt.Node");
        ASSERT_EQ("", lua.run("size = {width = 4, height = 4}"));
    }

    void TearDown() override
    {
        // Released before the base is torn down, the reverse of the order in SetUp.
        gridNode->release();
        LuaBindingFixtureOn<TransitionFixture>::TearDown();
    }

    // Null when the node has no grid or one that is not tiled. The grid is looked up on each call
    // rather than cached, because starting an effect can install another one.
    TiledGrid3D* tiles() const { return dynamic_cast<TiledGrid3D*>(gridNode->getGrid()); }

    // Tiles of the 4 x 4 grid whose current quad differs from the original.
    int changedTiles() const
    {
        // Needs a tiled grid of at least 4 x 4, so a test asserts tiles() first. The result runs
        // from 0 to 16: a tile counts once however many of its corners moved, and corners are
        // compared exactly, without a tolerance.
        int changed = 0;
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 4; ++j) {
                const Quad3 a = tiles()->getTile(Vec2(i, j));
                const Quad3 b = tiles()->getOriginalTile(Vec2(i, j));
                changed += (a.bl == b.bl && a.br == b.br && a.tl == b.tl && a.tr == b.tr) ? 0 : 1;
            }
        }
        return changed;
    }

    NodeGrid* gridNode = nullptr;
};

TEST_F(LuaGridBindingsTest, EveryCreateMakesItsClass)
{
    // The second column is the class that tolua reports for the object made, so a create that
    // returned a base class or nil would show up as a different name.
    const LuaValueCase cases[] = {
        {"kt.StopGrid:create()", "kt.StopGrid"},
        {"kt.ReuseGrid:create(2)", "kt.ReuseGrid"},
        {"kt.Waves3D:create(2, size, 5, 40)", "kt.Waves3D"},
        {"kt.FlipX3D:create(1)", "kt.FlipX3D"},
        {"kt.FlipY3D:create(1)", "kt.FlipY3D"},
        {"kt.Lens3D:create(1, size, {x = 1, y = 2}, 30)", "kt.Lens3D"},
        {"kt.Ripple3D:create(1, size, {x = 1, y = 2}, 30, 2, 10)", "kt.Ripple3D"},
        {"kt.Shaky3D:create(1, size, 3, true)", "kt.Shaky3D"},
        {"kt.Liquid:create(1, size, 2, 10)", "kt.Liquid"},
        {"kt.Waves:create(1, size, 2, 10, true, false)", "kt.Waves"},
        {"kt.Twirl:create(1, size, {x = 1, y = 2}, 2, 10)", "kt.Twirl"},
        {"kt.PageTurn3D:create(1, size)", "kt.PageTurn3D"},
        {"kt.ShakyTiles3D:create(1, size, 3, false)", "kt.ShakyTiles3D"},
        {"kt.ShatteredTiles3D:create(1, size, 3, true)", "kt.ShatteredTiles3D"},
        {"kt.ShuffleTiles:create(1, size, 3)", "kt.ShuffleTiles"},
        {"kt.FadeOutTRTiles:create(1, size)", "kt.FadeOutTRTiles"},
        {"kt.FadeOutBLTiles:create(1, size)", "kt.FadeOutBLTiles"},
        {"kt.FadeOutUpTiles:create(1, size)", "kt.FadeOutUpTiles"},
        {"kt.FadeOutDownTiles:create(1, size)", "kt.FadeOutDownTiles"},
        {"kt.TurnOffTiles:create(1, size)", "kt.TurnOffTiles"},
        {"kt.TurnOffTiles:create(1, size, 7)", "kt.TurnOffTiles"},
        {"kt.WavesTiles3D:create(1, size, 2, 10)", "kt.WavesTiles3D"},
        {"kt.JumpTiles3D:create(1, size, 2, 10)", "kt.JumpTiles3D"},
        {"kt.SplitRows:create(1, 3)", "kt.SplitRows"},
        {"kt.SplitCols:create(1, 3)", "kt.SplitCols"},
    };
    // Each expression is wrapped before it runs, as in tolua.type(kt.FlipX3D:create(1)). EXPECT
    // lets the remaining rows run after a mismatch, and the streamed expression tells which row
    // failed.
    for (const LuaValueCase& c : cases)
        EXPECT_EQ(c.expected, lua.eval("tolua.type(" + c.expression + ")")) << c.expression;
    // Bases as registered: the fade classes answer the tile methods of the
    // first, the flip in Y is a flip in X.
    expectValues({
        {"type(kt.FadeOutUpTiles:create(1, size).testFunc)", "function"},
        {"type(kt.FadeOutDownTiles:create(1, size).turnOffTile)", "function"},
        {"type(kt.FlipY3D:create(1).getGrid)", "function"},
        {"tostring(kt.Grid3DAction.create) .. ' ' .. tostring(kt.TiledGrid3DAction.create)", "nil nil"},
        // A non-finite amplitude makes create give nil.
        {"kt.Waves3D:create(1, size, 2, 1 / 0)", "nil"},
    });
    // Because the end of the message is compared, the trailing newline and blank in some texts
    // count. A wrong type normally gives "invalid arguments", but a seed that is no number sends
    // TurnOffTiles to its argument count message, which reports 3 arguments.
    expectErrors({
        {"kt.Waves3D:create(2, {width = 15, height = 10})",
         "kt.Waves3D:create has wrong number of arguments: 2, was expecting 4\n "},
        {"kt.Waves3D:create(2, 15, 5, 40)", "invalid arguments in function 'lua_kite_Waves3D_create'"},
        {"kt.Lens3D:create(1, size, 5, 30)", "invalid arguments in function 'lua_kite_Lens3D_create'"},
        {"kt.TurnOffTiles:create(2, size, 'x')", "kt.TurnOffTiles:create has wrong number of arguments: 3, was expecting 2"},
        {"kt.TurnOffTiles:create(2)", "kt.TurnOffTiles:create has wrong number of arguments: 1, was expecting 2"},
        {"kt.StopGrid:create(1)", "kt.StopGrid:create has wrong number of arguments: 1, was expecting 0\n "},
        {"kt.SplitRows:create(1, 'x')", "invalid arguments in function 'lua_kite_SplitRows_create'"},
    });
}

TEST_F(LuaGridBindingsTest, TurnOffTilesWithoutASeedTakesSeedZero)
{
    // The three effects are globals, not locals, so that the native side can fetch them once the
    // chunk has ended. They are started because the tile orders are read from running effects.
    ASSERT_EQ("", lua.run("plain = kt.TurnOffTiles:create(2, size) zero = kt.TurnOffTiles:create(2, size, 0) "
                          "seven = kt.TurnOffTiles:create(2, size, 7) "
                          "for _, e in ipairs({plain, zero, seven}) do e:startWithTarget(gridNode) end"));
    auto* plain = global<TurnOffTiles>("plain", "kt.TurnOffTiles");
    auto* zero = global<TurnOffTiles>("zero", "kt.TurnOffTiles");
    auto* seven = global<TurnOffTiles>("seven", "kt.TurnOffTiles");
    // The pointers are dereferenced below, so a failed lookup has to end the test here.
    ASSERT_TRUE(plain && zero && seven);
    // 4 x 4 tiles give 16 entries. Without this check two empty orders would pass the equality
    // below.
    EXPECT_EQ(16u, plain->getTilesOrder().size());
    EXPECT_EQ(zero->getTilesOrder(), plain->getTilesOrder());
    // A binding that ignored the seed would still pass the equality above; this comparison catches
    // it.
    EXPECT_NE(zero->getTilesOrder(), seven->getTilesOrder());
}

TEST_F(LuaGridBindingsTest, ParameterAccessors)
{
    // Setters return the object they were called on, which the first case checks with rawequal and
    // the later ones use for chaining. Fields missing from a point table read as 0, so {x = 100}
    // comes back as "100 0". The FadeOutDownTiles case takes its expected value from the native
    // call with the same arguments, so it checks the binding and not the formula.
    expectValues({
        {"(function() local e = kt.Ripple3D:create(1, size, {}, 30, 2, 10) "
         "return tostring(rawequal(e:setAmplitude(20), e)) .. ' ' .. e:getAmplitude() end)()",
         "true 20"},
        {"kt.Twirl:create(1, size, {}, 2, 10):setAmplitudeRate(0.5):getAmplitudeRate()", "0.5"},
        {"kt.WavesTiles3D:create(1, size, 2, 10):getAmplitude()", "10"},
        {"kt.JumpTiles3D:create(1, size, 2, 10):setAmplitude(3):getAmplitude()", "3"},
        {"kt.Liquid:create(1, size, 2, 10):getAmplitudeRate()", "1"},
        {"pointText(kt.Lens3D:create(1, size, {x = 5, y = 6}, 30):setPosition({x = 100}):getPosition())", "100 0"},
        {"kt.Lens3D:create(1, size, {}, 30):setLensEffect(0.25):setConcave(true):getLensEffect()", "0.25"},
        {"pointText(kt.Twirl:create(1, size, {x = 1}, 2, 10):getPosition())", "1 0"},
        {"pointText(kt.Ripple3D:create(1, size, {}, 30, 2, 10):setPosition({x = 3, y = 4}):getPosition())", "3 4"},
        // Each fade class has its own formula; a grid side of 0 or a time of
        // 0 never divides by zero.
        {"kt.FadeOutTRTiles:create(1, size):testFunc({width = 2, height = 2}, 0.5)", "1"},
        {"kt.FadeOutDownTiles:create(1, size):testFunc({width = 1, height = 1}, 0.5)",
         luaNumber(FadeOutDownTiles::create(1, Size(4, 4))->testFunc(Size(1, 1), 0.5f))},
        {"kt.FadeOutUpTiles:create(1, size):testFunc({width = 0, height = 1}, 0.5)", "0.015625"},
        {"kt.FadeOutTRTiles:create(1, {width = 0, height = 0}):testFunc({width = 1, height = 1}, 0.5)", "1"},
        {"kt.FadeOutUpTiles:create(1, {width = 4, height = 0}):testFunc({width = 1, height = 1}, 0.5)", "1"},
        {"kt.FadeOutBLTiles:create(1, size):testFunc({width = 0, height = 0}, 1)", "1"},
        {"kt.FadeOutTRTiles:create(1, size):testFunc({width = 1, height = 1}, 0)", "1"},
        // An effect never started has no shuffle.
        {"sizeText(kt.ShuffleTiles:create(1, size, 3):getDelta({width = 1, height = 1}))", "0 0"},
    });
    // The last case calls the method with a dot to pass a Liquid as self: having an amplitude of
    // its own does not make it a Waves3D.
    expectErrors({
        {"kt.Waves3D:create(1, size, 2, 10):setAmplitude()",
         "kt.Waves3D:setAmplitude has wrong number of arguments: 0, was expecting 1 \n"},
        {"kt.Lens3D:create(1, size, {}, 30):setPosition(1)", "invalid arguments in function 'lua_kite_Lens3D_setPosition'"},
        {"kt.ShuffleTiles:create(1, size, 3):getDelta()",
         "kt.ShuffleTiles:getDelta has wrong number of arguments: 0, was expecting 1 \n"},
        {"kt.FadeOutTRTiles:create(1, size):testFunc({}, 'x')",
         "invalid arguments in function 'lua_kite_FadeOutTRTiles_testFunc'"},
        {"kt.Waves3D.getAmplitude(kt.Liquid:create(1, size, 2, 10))",
         "invalid arguments in function 'lua_kite_Waves3D_getAmplitude'"},
    });
}

TEST_F(LuaGridBindingsTest, TileAccessorsActOnTheTargetsGrid)
{
    // fade stays global and running, as the later chunks of this test go on using it. Starting it
    // is what puts the tiled grid on gridNode.
    ASSERT_EQ("", lua.run("fade = kt.FadeOutTRTiles:create(1, size) fade:startWithTarget(gridNode)"));
    ASSERT_NE(nullptr, tiles());
    expectValues({
        // A position outside the grid changes nothing.
        {"rawequal(fade:turnOffTile({x = 99, y = 99}), fade)", "true"},
    });
    // Shows that the grid starts out unchanged as well, so the counts below come from the calls
    // made here.
    EXPECT_EQ(0, changedTiles());
    ASSERT_EQ("", lua.run("fade:turnOffTile({x = 1, y = 2})"));
    EXPECT_EQ(1, changedTiles());
    // A tile that is turned off has its corners collapsed to the zero vector; two opposite corners
    // are checked.
    const Quad3 off = tiles()->getTile(Vec2(1, 2));
    EXPECT_TRUE(off.bl == Vec3::ZERO && off.tr == Vec3::ZERO);
    ASSERT_EQ("", lua.run("fade:turnOnTile({x = 1, y = 2}):transformTile({x = 0, y = 0}, 0.5)"));
    // Still 1, but a different tile: (1, 2) is back to its original and (0, 0) has been
    // transformed. Had turnOnTile done nothing, the count would be 2.
    EXPECT_EQ(1, changedTiles());
    // The missing x reads as 0, so this restores tile (0, 0), the last one that differed.
    ASSERT_EQ("", lua.run("fade:turnOnTile({y = 0})"));
    EXPECT_EQ(0, changedTiles());

    // getGrid makes a new grid each call, never the one on the target.
    setGlobal("installed", gridNode->getGrid(), "kt.GridBase");
    // rawequal compares the objects themselves, and both grids are held in locals of one function
    // while they are compared.
    expectValues({
        {"(function() local a, b = fade:getGrid(), fade:getGrid() "
         "return tostring(rawequal(a, b)) .. ' ' .. tostring(rawequal(a, installed)) end)()",
         "false false"},
        {"tolua.type(kt.FlipX3D:create(1):getGrid()) ~= nil", "true"},
    });

    // transformTile needs a running effect on a grid: never started, started
    // on a node without one, and stopped are refused.
    ASSERT_EQ("", lua.run("unstarted = kt.FadeOutTRTiles:create(1, size) "
                          "bare = kt.FadeOutUpTiles:create(1, size) bare:startWithTarget(kt.Node:create()) "
                          "stopped = kt.FadeOutTRTiles:create(1, size) stopped:startWithTarget(gridNode) stopped:stop()"));
    // bare is a FadeOutUpTiles, yet its error names FadeOutTRTiles: the method is inherited, and
    // the message carries the name of the class that registered it. The last case uses the running
    // fade, so it can fail only on its argument count.
    expectErrors({
        {"unstarted:transformTile({x = 0, y = 0}, 0.5)",
         "invalid arguments in function 'lua_kite_FadeOutTRTiles_transformTile'"},
        {"bare:transformTile({x = 0, y = 0}, 0.5)", "invalid arguments in function 'lua_kite_FadeOutTRTiles_transformTile'"},
        {"stopped:transformTile({x = 0, y = 0}, 0.5)",
         "invalid arguments in function 'lua_kite_FadeOutTRTiles_transformTile'"},
        {"fade:transformTile({x = 0, y = 0})",
         "kt.FadeOutTRTiles:transformTile has wrong number of arguments: 1, was expecting 2 \n"},
    });

    // The shuffle's offsets once started: outside the grid 0 x 0, inside what
    // the effect computed.
    ASSERT_EQ("", lua.run("shuffle = kt.ShuffleTiles:create(1, size, 3) shuffle:startWithTarget(gridNode)"));
    auto* shuffle = global<ShuffleTiles>("shuffle", "kt.ShuffleTiles");
    ASSERT_NE(nullptr, shuffle);
    // The offset depends on the shuffle, so it is read natively and compared with what the script
    // gets instead of being written down. Valid indices are 0 to 3, which puts the width of 4
    // below just outside the grid.
    const Size delta = shuffle->getDelta(Size(3, 3));
    expectValues({
        {"sizeText(shuffle:getDelta({width = 4, height = 0}))", "0 0"},
        {"shuffle:getDelta({width = 3, height = 3}).width", luaNumber(delta.width)},
        {"shuffle:getDelta({width = 3, height = 3}).height", luaNumber(delta.height)},
    });
}

TEST_F(LuaGridBindingsTest, WavesWithNilDirectionsMoveNoVertex)
{
    // The last two arguments read nil as false: neither direction waves.
    const struct
    {
        // Spliced into the script as the last two arguments of create, so "true, nil" ends the
        // call with ", 10, true, nil)".
        const char* directions;
        bool moves;
    } cases[] = {{"nil, nil", false}, {"false, false", false}, {"true, nil", true}, {"nil, true", true}};
    for (const auto& c : cases) {
        ASSERT_EQ("", lua.run(std::string("local e = kt.Waves:create(1, size, 2, 10, ") + c.directions + ") e:startWithTarget(gridNode) e:update(0.25)"))
            << c.directions;
        // Fetched again for each case, since every pass starts a new effect on the same node.
        auto* grid = dynamic_cast<Grid3D*>(gridNode->getGrid());
        ASSERT_NE(nullptr, grid);
        int moved = 0;
        // The bound is inclusive because 4 x 4 tiles have 5 x 5 = 25 vertices, unlike the tile
        // loops, which stop before 4.
        for (int i = 0; i <= 4; ++i) {
            for (int j = 0; j <= 4; ++j)
                moved += grid->getVertex(Vec2(i, j)) == grid->getOriginalVertex(Vec2(i, j)) ? 0 : 1;
        }
        // How many vertices move is left open; a waving direction has to move at least one, and no
        // direction must leave all 25 in place.
        EXPECT_EQ(c.moves, moved > 0) << c.directions;
    }
}

TEST_F(LuaGridBindingsTest, GridSidesOfZeroRunWithoutEffect)
{
    // Effects over grids with a side of 0, and splits into 0 rows or columns,
    // run on a NodeGrid to their end without dividing by zero.
    const char* effects[] = {
        "kt.Waves3D:create(1, {width = 0, height = 4}, 2, 10)",
        "kt.Ripple3D:create(1, {width = 4, height = 0}, {}, 30, 2, 10)",
        "kt.FadeOutTRTiles:create(1, {width = 0, height = 0})",
        "kt.ShuffleTiles:create(1, {width = 0, height = 4}, 3)",
        "kt.TurnOffTiles:create(1, {width = 4, height = 0})",
        "kt.SplitRows:create(1, 0)",
        "kt.SplitCols:create(1, 0)",
        "kt.PageTurn3D:create(1, {width = 0, height = 0})",
    };
    // The effects run one after another on the same node, so each starts on whatever the one
    // before left there.
    for (const char* effect : effects) {
        // A create that gives nil is accepted too: the chunk then does nothing and returns no
        // error. Otherwise the effect goes through its middle and its end before it is stopped,
        // and any Lua error appears as a text that is not empty.
        EXPECT_EQ("", lua.run(std::string("local e = ") + effect + " if e then e:startWithTarget(gridNode) e:update(0.5) e:update(1) e:stop() end"))
            << effect;
    }
}

} // namespace
} // namespace test
} // namespace kite
