// The script classes of the grids ("kt.Grid3D", "kt.TiledGrid3D"), the
// camera ("kt.Camera") and the lights ("kt.BaseLight" and its four kinds): a
// script makes them, changes them with the bound setters and reads them back;
// a camera the script moves, turns or gives another projection moves what the
// frames show; nil where an object is needed (a box, a texture) is refused
// before it reaches the engine; misuse raises the error texts (matched as the
// end of the message).

#include "tests/scripting/lua/LuaEventTestSupport.h"
#include "tests/scripting/lua/LuaViewBindingFixture.h"

#include "kite/2d/Camera.h"
#include "kite/2d/grid/Grid3D.h"
#include "kite/2d/grid/TiledGrid3D.h"
#include "kite/3d/Light.h"
#include "kite/renderer/Texture2D.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kite {
namespace test {
namespace {

// vecText prints a vector rounded to three decimals (no negative zero);
// atMiddle tells a window point at the middle of the view, to a hundredth of
// a pixel.
const char* kGridCameraLightHelpers = R"(
    function rounded(v) return math.floor(v * 1000 + 0.5) / 1000 end
    function vecText(v) return string.format('%g %g %g', rounded(v.x), rounded(v.y), rounded(v.z)) end
    function near(a, b) return math.abs(a - b) < 1e-5 end
    function atMiddle(s) return math.abs(s.x - 128) < 0.01 and math.abs(s.y - 128) < 0.01 end
)";

class LuaGridCameraLightBindingsTest : public LuaViewBindingFixture
{
protected:
    void SetUp() override
    {
        LuaViewBindingFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ("", lua.run(kGridCameraLightHelpers));
        // A white 16 x 16 texture.
        auto* texture = new Texture2D();
        const std::vector<uint8_t> pixels(16 * 16 * 4, 255);
        ASSERT_TRUE(texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()),
                                          Texture2D::PixelFormat::RGBA8888, 16, 16, Size(16, 16)));
        texture->autorelease();
        this->texture = texture;
        setGlobal("texture", texture, "kt.Texture2D");
        ASSERT_EQ("", lua.run("size = {width = 4, height = 2}"));
    }

    Texture2D* texture = nullptr;
};

TEST_F(LuaGridCameraLightBindingsTest, GridsAreMadeAndChangedByScripts)
{
    ASSERT_EQ("", lua.run(R"(
        g = kt.Grid3D:create(size)
        over = kt.Grid3D:create(size, texture, true)
        tiles = kt.TiledGrid3D:create(size)
        tilesOver = kt.TiledGrid3D:create(size, texture, false)
        bare = kt.Grid3D:new()
        bareTiles = kt.TiledGrid3D:new()
    )"));
    expectValues({
        {"tolua.type(g) .. ' ' .. tolua.type(over) .. ' ' .. tolua.type(bare)", "kt.Grid3D kt.Grid3D kt.Grid3D"},
        {"tolua.type(tiles) .. ' ' .. tolua.type(tilesOver) .. ' ' .. tolua.type(bareTiles)",
         "kt.TiledGrid3D kt.TiledGrid3D kt.TiledGrid3D"},
        {"tostring(g:getNeedDepthTestForBlit())", "false"},
        {"rawequal(g:setNeedDepthTestForBlit(true), g) and tostring(g:getNeedDepthTestForBlit())", "true"},
        {"tostring(bare:setNeedDepthTestForBlit(false):getNeedDepthTestForBlit())", "false"},
        // Sizes a grid refuses give no grid.
        {"tostring(kt.Grid3D:create({width = 0, height = 2}))", "nil"},
        {"tostring(kt.TiledGrid3D:create({width = 2.5, height = 2}, texture, false))", "nil"},
        {"tostring(kt.Grid3D:create({width = 300, height = 300}))", "nil"},
    });

    // The three-argument form draws through the script's texture: a step of
    // 16 / 4 by 16 / 2 points, flipped as asked.
    auto* overGrid = global<Grid3D>("over", "kt.Grid3D");
    auto* tilesOverGrid = global<TiledGrid3D>("tilesOver", "kt.TiledGrid3D");
    ASSERT_NE(nullptr, overGrid);
    ASSERT_NE(nullptr, tilesOverGrid);
    EXPECT_EQ(texture, overGrid->getTexture());
    EXPECT_TRUE(overGrid->isTextureFlipped());
    EXPECT_EQ(Vec2(4, 8), overGrid->getStep());
    EXPECT_EQ(texture, tilesOverGrid->getTexture());
    EXPECT_FALSE(tilesOverGrid->isTextureFlipped());
    EXPECT_EQ(4, tilesOverGrid->getMeshColumns());
    EXPECT_EQ(2, tilesOverGrid->getMeshRows());

    // A made grid has no texture and no mesh, and drawing it does nothing.
    GridBase* made[] = {global<Grid3D>("bare", "kt.Grid3D"), global<TiledGrid3D>("bareTiles", "kt.TiledGrid3D")};
    for (GridBase* grid : made) {
        ASSERT_NE(nullptr, grid);
        EXPECT_EQ(nullptr, grid->getTexture());
        EXPECT_EQ(nullptr, grid->getVertices());
        EXPECT_FALSE(grid->canCapture());
        grid->beforeDraw();
        grid->afterDraw(nullptr);
        grid->blit();
    }

    // The script's depth-test choice is what the grid's blit does.
    auto* g = global<Grid3D>("g", "kt.Grid3D");
    ASSERT_NE(nullptr, g);
    glDisable(GL_DEPTH_TEST);
    for (const bool needed : {true, false}) {
        ASSERT_EQ("", lua.run(std::string("g:setNeedDepthTestForBlit(") + (needed ? "true" : "false") + ")"));
        g->beforeBlit();
        EXPECT_EQ(needed, glIsEnabled(GL_DEPTH_TEST) == GL_TRUE) << needed;
        g->afterBlit();
        EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST)) << needed;
    }
}

TEST_F(LuaGridCameraLightBindingsTest, GridErrors)
{
    ASSERT_EQ("", lua.run("g = kt.Grid3D:create(size) tiles = kt.TiledGrid3D:create(size) node = kt.Node:create()"));
    expectErrors({
        {"kt.Grid3D:create(size, texture)", "kt.Grid3D:create has wrong number of arguments: 2, was expecting 3"},
        {"kt.Grid3D:create()", "kt.Grid3D:create has wrong number of arguments: 0, was expecting 3"},
        {"kt.Grid3D.create()", "kt.Grid3D:create has wrong number of arguments: -1, was expecting 3"},
        {"kt.Grid3D:create('wide')", "kt.Grid3D:create has wrong number of arguments: 1, was expecting 3"},
        // The texture is required: nil and other objects fail the list.
        {"kt.Grid3D:create(size, nil, false)", "kt.Grid3D:create has wrong number of arguments: 3, was expecting 3"},
        {"kt.Grid3D:create(size, node, false)", "kt.Grid3D:create has wrong number of arguments: 3, was expecting 3"},
        {"kt.TiledGrid3D:create(size, texture)",
         "kt.TiledGrid3D:create has wrong number of arguments: 2, was expecting 3"},
        {"kt.TiledGrid3D:create(size, nil, true)",
         "kt.TiledGrid3D:create has wrong number of arguments: 3, was expecting 3"},
        {"kt.TiledGrid3D:create(size, texture, false, 1)",
         "kt.TiledGrid3D:create has wrong number of arguments: 4, was expecting 3"},
        {"kt.Grid3D:new(size)", "kt.Grid3D:Grid3D has wrong number of arguments: 1, was expecting 0 \n"},
        {"kt.TiledGrid3D:new(1, 2)", "kt.TiledGrid3D:TiledGrid3D has wrong number of arguments: 2, was expecting 0 \n"},
        {"g:setNeedDepthTestForBlit()",
         "kt.Grid3D:setNeedDepthTestForBlit has wrong number of arguments: 0, was expecting 1 \n"},
        {"g:getNeedDepthTestForBlit(true)",
         "kt.Grid3D:getNeedDepthTestForBlit has wrong number of arguments: 1, was expecting 0 \n"},
        // A tiled grid is no Grid3D.
        {"kt.Grid3D.getNeedDepthTestForBlit(tiles)",
         "invalid arguments in function 'lua_kite_Grid3D_getNeedDepthTestForBlit'"},
        {"kt.Grid3D.setNeedDepthTestForBlit(nil, true)",
         "invalid arguments in function 'lua_kite_Grid3D_setNeedDepthTestForBlit'"},
    });
}

TEST_F(LuaGridCameraLightBindingsTest, CameraCallsAnswerAsBound)
{
    ASSERT_EQ(nullptr, Director::getInstance()->getRunningScene());
    ASSERT_EQ("", lua.run(R"(
        p = kt.Camera:createPerspective(60, 1.5, 10, 1000)
        o = kt.Camera:createOrthographic(480, 320, 1, 1000)
        c = kt.Camera:create()
        -- Column-major 4 x 4 product.
        function product(a, b)
            local r = {}
            for col = 0, 3 do
                for row = 0, 3 do
                    local sum = 0
                    for k = 0, 3 do sum = sum + a[k * 4 + row + 1] * b[col * 4 + k + 1] end
                    r[col * 4 + row + 1] = sum
                end
            end
            return r
        end
        function sameMatrix(a, b)
            for i = 1, 16 do if not near(a[i], b[i]) then return false end end
            return #a == 16 and #b == 16
        end
        function moved(x, y, z) return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1} end
    )"));
    expectValues({
        {"tolua.type(p) .. ' ' .. p:getType() .. ' ' .. p:getDepth()", "kt.Camera 1 -1"},
        {"tolua.type(o) .. ' ' .. o:getType() .. ' ' .. o:getDepth()", "kt.Camera 2 -1"},
        {"tolua.type(c) .. ' ' .. c:getDepth() .. ' ' .. c:getCameraFlag()", "kt.Camera 0 1"},
        // The orthographic projection maps 0..480 x 0..320 onto -1..1.
        {"(function() local m = o:getProjectionMatrix() "
         "return rounded(m[1] * 480) .. ' ' .. rounded(m[6] * 320) .. ' ' .. m[13] .. ' ' .. m[14] end)()",
         "2 2 -1 -1"},
        // The view undoes the camera's place.
        {"sameMatrix(o:setPosition3D({x = 10, y = 20, z = 30}):getViewMatrix(), moved(-10, -20, -30))", "true"},
        {"sameMatrix(o:getViewProjectionMatrix(), product(o:getProjectionMatrix(), o:getViewMatrix()))", "true"},
        {"sameMatrix(p:getViewProjectionMatrix(), product(p:getProjectionMatrix(), p:getViewMatrix()))", "true"},
        // Window points: origin at the top left of the 256 x 256 view.
        {"pointText(o:setPosition3D({x = 0, y = 0, z = 0}):project({x = 240, y = 160, z = 0}))", "128 128"},
        {"pointText(o:project({x = 0, y = 0, z = 0}))", "0 256"},
        {"p:setPosition3D({x = 0, y = 0, z = 100}):getDepthInView(moved(0, 0, -50))", "150"},
        // lookAt turns the camera onto the target, up (0, 1, 0) unless given.
        {"rawequal(p:lookAt({x = 30, y = 40, z = 0}), p) and atMiddle(p:project({x = 30, y = 40, z = 0}))", "true"},
        {"p:project({x = 30, y = 50, z = 0}).y < 128", "true"},
        {"atMiddle(p:lookAt({x = 30, y = 40, z = 0}, {x = 0, y = -1, z = 0}):project({x = 30, y = 40, z = 0}))",
         "true"},
        {"p:project({x = 30, y = 50, z = 0}).y > 128", "true"},
        {"p:lookAt({x = 30, y = 40, z = 0}, {x = 0, y = 1, z = 0}):project({x = 30, y = 50, z = 0}).y < 128",
         "true"},
        // The flag keeps 16 bits.
        {"rawequal(c:setCameraFlag(2), c) and c:getCameraFlag()", "2"},
        {"c:setCameraFlag(65536 + 5):getCameraFlag()", "5"},
        {"c:setCameraFlag(-1):getCameraFlag()", "65535"},
        {"c:setDepth(3):getDepth()", "3"},
        // No scene runs, and none is being drawn.
        {"tostring(kt.Camera:getDefaultCamera()) .. ' ' .. tostring(kt.Camera:getVisitingCamera())", "nil nil"},
        // A camera is a node.
        {"kt.Node.getPositionZ(p)", "100"},
    });
    // While a camera is being drawn for, scripts get it.
    Camera::setVisitingCamera(global<Camera>("c", "kt.Camera"));
    EXPECT_EQ("true", lua.eval("rawequal(kt.Camera:getVisitingCamera(), c)"));
    Camera::setVisitingCamera(nullptr);
}

TEST_F(LuaGridCameraLightBindingsTest, CameraErrorsAndTheBoxThatIsNeverGiven)
{
    ASSERT_EQ("", lua.run("c = kt.Camera:create() node = kt.Node:create() v = {x = 1, y = 2, z = 3}"));
    expectErrors({
        // Without a box class every argument is refused: nil never reaches
        // the frustum test.
        {"c:isVisibleInFrustum(nil)", "invalid arguments in function 'lua_kite_Camera_isVisibleInFrustum'"},
        {"c:isVisibleInFrustum(node)", "invalid arguments in function 'lua_kite_Camera_isVisibleInFrustum'"},
        {"c:isVisibleInFrustum({})", "invalid arguments in function 'lua_kite_Camera_isVisibleInFrustum'"},
        {"c:isVisibleInFrustum()", "kt.Camera:isVisibleInFrustum has wrong number of arguments: 0, was expecting 1 \n"},
        {"c:lookAt()", "kt.Camera:lookAt has wrong number of arguments: 0, was expecting 1 \n"},
        {"c:lookAt(v, v, v)", "kt.Camera:lookAt has wrong number of arguments: 3, was expecting 1 \n"},
        {"c:lookAt('there')", "invalid arguments in function 'lua_kite_Camera_lookAt'"},
        {"c:lookAt(v, 'up')", "invalid arguments in function 'lua_kite_Camera_lookAt'"},
        {"c:project()", "kt.Camera:project has wrong number of arguments: 0, was expecting 1 \n"},
        {"c:project(5)", "invalid arguments in function 'lua_kite_Camera_project'"},
        {"c:getDepthInView({1, 2, 3})", "invalid arguments in function 'lua_kite_Camera_getDepthInView'"},
        {"c:setCameraFlag('two')", "invalid arguments in function 'lua_kite_Camera_setCameraFlag'"},
        {"c:setDepth()", "kt.Camera:setDepth has wrong number of arguments: 0, was expecting 1 \n"},
        {"c:getViewMatrix(1)", "kt.Camera:getViewMatrix has wrong number of arguments: 1, was expecting 0 \n"},
        {"kt.Camera:createPerspective(60, 1.5, 10)",
         "kt.Camera:createPerspective has wrong number of arguments: 3, was expecting 4\n "},
        {"kt.Camera:createOrthographic(480, 320, 1, 'far')",
         "invalid arguments in function 'lua_kite_Camera_createOrthographic'"},
        {"kt.Camera:create(1)", "kt.Camera:create has wrong number of arguments: 1, was expecting 0\n "},
        {"kt.Camera.getDefaultCamera()", "kt.Camera:getDefaultCamera has wrong number of arguments: -1, was expecting 0\n "},
        {"kt.Camera:getVisitingCamera(c)",
         "kt.Camera:getVisitingCamera has wrong number of arguments: 1, was expecting 0\n "},
        {"kt.Camera.getDepth(node)", "invalid arguments in function 'lua_kite_Camera_getDepth'"},
    });
}

TEST_F(LuaGridCameraLightBindingsTest, LightsAreCreatedChangedAndReadBack)
{
    ASSERT_EQ("", lua.run(R"(
        red, white = {r = 255, g = 0, b = 0}, {r = 255, g = 255, b = 255}
        dl = kt.DirectionLight:create({x = 1, y = 0, z = 0}, red)
        pl = kt.PointLight:create({x = 1, y = 2, z = 3}, {r = 0, g = 255, b = 0}, 100)
        sl = kt.SpotLight:create({x = 0, y = 0, z = -1}, {x = 4, y = 5, z = 6}, white, 0.5, 1.0, 100)
        al = kt.AmbientLight:create({r = 10, g = 20, b = 30})
        turned = kt.Node:create()
        turned:setRotation3D({x = 0, y = 180, z = 0})
    )"));
    expectValues({
        {"tolua.type(dl) .. ' ' .. tolua.type(pl) .. ' ' .. tolua.type(sl) .. ' ' .. tolua.type(al)",
         "kt.DirectionLight kt.PointLight kt.SpotLight kt.AmbientLight"},
        {"dl:getLightType() .. pl:getLightType() .. sl:getLightType() .. al:getLightType()", "0123"},
        {"kt.BaseLight.getLightType(sl)", "2"},
        // Made enabled, of intensity 1, on the first light bit.
        {"tostring(dl:isEnabled()) .. ' ' .. dl:getIntensity() .. ' ' .. dl:getLightFlag()", "true 1 1"},
        {"tostring(dl:setEnabled(false):isEnabled()) .. ' ' .. tostring(dl:setEnabled(true):isEnabled())",
         "false true"},
        {"rawequal(al:setIntensity(0.5), al) and al:getIntensity()", "0.5"},
        {"pl:setLightFlag(4):getLightFlag()", "4"},
        // The colour is the node's.
        {"colourText(dl:getColor()) .. ' ' .. colourText(al:getColor())", "255 0 0 10 20 30"},
        // Directions read back as given; in the world they follow the parent.
        {"vecText(dl:getDirection())", "1 0 0"},
        {"vecText(dl:setDirection({x = 0, y = -1, z = 0}):getDirection())", "0 -1 0"},
        {"vecText(dl:setDirection({x = 1, y = 0, z = 0}):getDirectionInWorld())", "1 0 0"},
        {"turned:addChild(dl) and vecText(dl:getDirectionInWorld()) .. ' / ' .. vecText(dl:getDirection())",
         "-1 0 0 / 1 0 0"},
        {"vecText(pl:getPosition3D()) .. ' ' .. pl:getRange()", "1 2 3 100"},
        {"pl:setRange(5):getRange()", "5"},
        // Spot angles in radians, with their cosines.
        {"sl:getInnerAngle() .. ' ' .. sl:getOuterAngle() .. ' ' .. sl:getRange()", "0.5 1 100"},
        {"tostring(near(sl:getCosInnerAngle(), math.cos(0.5)) and near(sl:getCosOuterAngle(), math.cos(1)))", "true"},
        {"sl:setInnerAngle(0):getCosInnerAngle()", "1"},
        {"rounded(sl:setOuterAngle(math.pi / 2):getCosOuterAngle()) .. ' ' .. rounded(sl:getOuterAngle())", "0 1.571"},
        {"vecText(sl:getDirection()) .. ' ' .. vecText(sl:getPosition3D())", "0 0 -1 4 5 6"},
        {"vecText(sl:setDirection({x = 0, y = 1, z = 0}):getDirection())", "0 1 0"},
        {"turned:addChild(sl) and vecText(sl:setDirection({x = 1, y = 0, z = 0}):getDirectionInWorld())", "-1 0 0"},
        {"sl:setRange(7):getRange()", "7"},
    });

    // What the script set is what the lit meshes are handed.
    auto* spot = global<SpotLight>("sl", "kt.SpotLight");
    auto* point = global<PointLight>("pl", "kt.PointLight");
    ASSERT_NE(nullptr, spot);
    ASSERT_NE(nullptr, point);
    ASSERT_EQ("", lua.run("sl:setEnabled(false):setIntensity(0.25):setLightFlag(6)"));
    const MeshLight spotLight = spot->getMeshLight();
    EXPECT_EQ(MeshLight::Type::SPOT, spotLight.type);
    EXPECT_FALSE(spotLight.enabled);
    EXPECT_FLOAT_EQ(0.25f, spotLight.intensity);
    EXPECT_EQ(6u, spotLight.flag);
    EXPECT_FLOAT_EQ(7.0f, spotLight.range);
    EXPECT_FLOAT_EQ(1.0f, spotLight.cosInnerAngle);
    EXPECT_NEAR(0.0f, spotLight.cosOuterAngle, 1e-6f);
    EXPECT_NEAR(-1.0f, spotLight.direction.x, 1e-5f);
    const MeshLight pointLight = point->getMeshLight();
    EXPECT_EQ(MeshLight::Type::POINT, pointLight.type);
    EXPECT_FLOAT_EQ(5.0f, pointLight.range);
    EXPECT_EQ(4u, pointLight.flag);
    EXPECT_EQ(Color3B(0, 255, 0), pointLight.color);
}

TEST_F(LuaGridCameraLightBindingsTest, LightErrors)
{
    ASSERT_EQ("", lua.run(R"(
        v, c = {x = 0, y = 0, z = -1}, {r = 1, g = 2, b = 3}
        dl = kt.DirectionLight:create(v, c) pl = kt.PointLight:create(v, c, 10)
        sl = kt.SpotLight:create(v, v, c, 0.1, 0.2, 10) node = kt.Node:create()
    )"));
    expectErrors({
        {"kt.DirectionLight:create(v)", "kt.DirectionLight:create has wrong number of arguments: 1, was expecting 2\n "},
        {"kt.DirectionLight:create(1, c)", "invalid arguments in function 'lua_kite_DirectionLight_create'"},
        {"kt.PointLight:create(v, c)", "kt.PointLight:create has wrong number of arguments: 2, was expecting 3\n "},
        {"kt.PointLight:create(v, c, 'far')", "invalid arguments in function 'lua_kite_PointLight_create'"},
        {"kt.SpotLight:create(v, v, c, 0.5, 1)", "kt.SpotLight:create has wrong number of arguments: 5, was expecting 6\n "},
        {"kt.SpotLight:create(v, 'here', c, 0.5, 1, 2)", "invalid arguments in function 'lua_kite_SpotLight_create'"},
        {"kt.AmbientLight:create()", "kt.AmbientLight:create has wrong number of arguments: 0, was expecting 1\n "},
        {"kt.AmbientLight.create(c)", "kt.AmbientLight:create has wrong number of arguments: 0, was expecting 1\n "},
        {"kt.AmbientLight:create('white')", "invalid arguments in function 'lua_kite_AmbientLight_create'"},
        {"dl:setEnabled()", "kt.BaseLight:setEnabled has wrong number of arguments: 0, was expecting 1 \n"},
        {"dl:setLightFlag('all')", "invalid arguments in function 'lua_kite_BaseLight_setLightFlag'"},
        {"dl:setIntensity({})", "invalid arguments in function 'lua_kite_BaseLight_setIntensity'"},
        {"dl:getDirection(1)", "kt.DirectionLight:getDirection has wrong number of arguments: 1, was expecting 0 \n"},
        {"dl:setDirection(1)", "invalid arguments in function 'lua_kite_DirectionLight_setDirection'"},
        {"sl:setInnerAngle()", "kt.SpotLight:setInnerAngle has wrong number of arguments: 0, was expecting 1 \n"},
        {"sl:setOuterAngle('wide')", "invalid arguments in function 'lua_kite_SpotLight_setOuterAngle'"},
        // Receivers of another class, or none.
        {"kt.BaseLight.getIntensity(node)", "invalid arguments in function 'lua_kite_BaseLight_getIntensity'"},
        {"kt.SpotLight.getRange(pl)", "invalid arguments in function 'lua_kite_SpotLight_getRange'"},
        {"kt.PointLight.setRange(sl, 1)", "invalid arguments in function 'lua_kite_PointLight_setRange'"},
        {"kt.DirectionLight.getDirection(sl)", "invalid arguments in function 'lua_kite_DirectionLight_getDirection'"},
        {"kt.BaseLight.isEnabled(nil)", "invalid arguments in function 'lua_kite_BaseLight_isEnabled'"},
    });
}

// A running scene (LuaEventFixture) whose 64 x 64 red square is seen by the
// camera a script moves, turns and replaces.
class LuaCameraFramesTest : public LuaEventFixture
{
protected:
    void SetUp() override
    {
        LuaEventFixture::SetUp();
        if (HasFatalFailure())
            return;
        Director::getInstance()->setProjection(Director::Projection::_2D);
        ASSERT_EQ("", lua->run(R"(
            scene:addChild(kt.LayerColor:create({r = 255, g = 0, b = 0, a = 255}, 64, 64))
            cam = kt.Camera:getDefaultCamera()
        )"));
    }

    // Whether each pixel of a row of the frame is red ('R') or black ('.').
    static std::string rowAt(int y, const std::vector<int>& xs)
    {
        std::string row;
        for (int x : xs) {
            const auto pixel = GLTestContext::readPixel(x, y);
            row += pixel[0] == 255 && pixel[1] == 0 && pixel[2] == 0 ? 'R' : pixel[0] == 0 ? '.'
                                                                                           : '?';
        }
        return row;
    }
};

TEST_F(LuaCameraFramesTest, AScriptMovesTheCameraAndTheFramesFollow)
{
    EXPECT_EQ("true kt.Camera", lua->eval("tostring(rawequal(cam, scene:getDefaultCamera())) .. ' ' .. tolua.type(cam)"));
    // Columns 16, 48, ..., 208 across the bottom quarter.
    const std::vector<int> xs = {16, 48, 80, 112, 144, 176, 208};
    frame();
    EXPECT_EQ("RR.....", rowAt(32, xs));
    // The camera goes 32 points left a frame: the square goes right.
    const char* expected[] = {".RR....", "..RR...", "...RR.."};
    for (int i = 1; i <= 3; ++i) {
        ASSERT_EQ("", lua->run("cam:setPosition3D({x = " + std::to_string(-32 * i) + ", y = 0, z = 0})"));
        frame();
        EXPECT_EQ(expected[i - 1], rowAt(32, xs)) << "frame " << i;
    }

    // A perspective camera 200 points in front of the square and looking at
    // it shows it at the middle of the view, 71 pixels wide.
    ASSERT_EQ("", lua->run(R"(
        cam:setVisible(false)
        p = kt.Camera:createPerspective(60, 1, 1, 1000)
        p:setPosition3D({x = 32, y = 32, z = 200})
        p:lookAt({x = 32, y = 32, z = 0})
        scene:addChild(p)
    )"));
    const std::vector<int> across = {40, 72, 100, 128, 156, 180, 210};
    frame();
    EXPECT_EQ("..RRR..", rowAt(128, across));
    EXPECT_EQ("true", lua->eval("rawequal(kt.Camera:getDefaultCamera(), cam)"));
    // Turned to look 50 points to the right, it sees the square on its left.
    ASSERT_EQ("", lua->run("p:lookAt({x = 82, y = 32, z = 0})"));
    frame();
    EXPECT_EQ("RRR....", rowAt(128, across));
    // Twice as near, the square is twice as wide.
    ASSERT_EQ("", lua->run("p:setPosition3D({x = 32, y = 32, z = 100}):lookAt({x = 32, y = 32, z = 0})"));
    frame();
    EXPECT_EQ(".RRRRR.", rowAt(128, across));

    // An orthographic camera over 128 x 128 points doubles the square from
    // the bottom left corner.
    ASSERT_EQ("", lua->run(R"(
        p:setVisible(false)
        o = kt.Camera:createOrthographic(128, 128, 1, 1000)
        o:setPosition3D({x = 0, y = 0, z = 500})
        scene:addChild(o)
    )"));
    frame();
    EXPECT_EQ("RRRR...", rowAt(100, xs));
    EXPECT_EQ(".......", rowAt(140, xs));
}

} // namespace
} // namespace test
} // namespace kite
