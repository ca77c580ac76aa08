// The shader filters from scripts: grey, sepia and blur filters made and set
// on sprites and on a multi chain, the drawn pixels against references, and
// the clamps and error texts scripts see; and an armature of the filter
// factory filtered from a script.

#include "app/bones/engine/KiteFilterFactory.h"
#include "app/filters/FilteredSpriteWithMulti.h"
#include "app/filters/FilteredSpriteWithOne.h"
#include "app/lua/GameModuleRegistrations.h"
#include "kite/2d/sprite/SpriteFrame.h"
#include "kite/2d/sprite/SpriteFrameCache.h"
#include "kite/platform/FileUtils.h"
#include "kite/renderer/TextureCache.h"
#include "tests/app/filters/FilterSupport.h"
#include "tests/support/LuaTestHarness.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

namespace kite::extension {
namespace {

// Adds to the drawing fixture a picture on disk, which scripts can load by path, and a Lua state
// with the filter classes. Scripts leave their objects in globals, and the tests fetch these to
// draw them in C++.
class FilterBindingsTest : public FilterTestBase
{
protected:
    void SetUp() override
    {
        FilterTestBase::SetUp();
        // mkdtemp writes the chosen name over the X characters in place, so it needs the string's
        // own writable buffer, and the picture's path can only be put together afterwards.
        std::string pattern = testing::TempDir() + "kite-filter-lua-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern.data()));
        file = pattern + "/picture.png";
        auto* image = new Image();
        // The file is made from the same pixels the references are computed from, so drawn and
        // expected colours have one source.
        ASSERT_TRUE(image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), kW, kH, 8));
        ASSERT_TRUE(image->saveToFile(file, false));
        image->release();
        lua = std::make_unique<kite::test::LuaTestHarness>();
        // As at start-up: the filter armature and factory derive from classes of module bones.
        register_all_kite_extension_bones(lua->state());
        register_all_kite_extension_filter(lua->state());
    }
    void TearDown() override
    {
        // The state goes first, because the script's globals still hold sprites, filters and
        // armatures. Their collectors have to run before the factory and the base fixture's set-up
        // are taken down.
        lua.reset();
        KiteFilterFactory::destroyInstance();
        FilterTestBase::TearDown();
    }
    // The userdata holds a pointer to the object, and the cast to T is unchecked: the global must
    // exist and T must be the class the script created. The pointer is only borrowed and stays
    // usable while the script's global keeps the object.
    template <class T>
    T* global(const char* name)
    {
        lua_getglobal(lua->state(), name);
        T* object = *static_cast<T**>(lua_touserdata(lua->state(), -1));
        lua_pop(lua->state(), 1);
        return object;
    }

    std::string file;
    std::unique_ptr<kite::test::LuaTestHarness> lua;
};

TEST_F(FilterBindingsTest, AScriptFiltersSpritesAndAChain)
{
    // The 5 in the first chain's list is no filter; it is passed over without an error, which
    // leaves two filters. The blur's 7 / 32 is a fraction in Lua, 0.21875, and not an integer
    // division.
    ASSERT_EQ("", lua->run("file = '" + file + "'\n" + R"(
        grey = kt.FilteredSpriteWithOne:create(file)
        grey:setFilter(kt.GrayFilter:create(0.299, 0.587, 0.114))
        sepia = kt.FilteredSpriteWithOne:create(file)
        sepia:setFilter(kt.SepiaFilter:create())
        blur = kt.FilteredSpriteWithOne:create(file)
        blur:setFilter(kt.HBlurFilter:create(7 / 32))
        chain = kt.FilteredSpriteWithMulti:create(file)
        chain:setFilters({kt.GrayFilter:create(), 5, kt.SepiaFilter:create()})
        blurredChain = kt.FilteredSpriteWithMulti:create(file)
        blurredChain:setFilters({kt.GrayFilter:create(), kt.SepiaFilter:create(), kt.HBlurFilter:create(7 / 32)})
        contrast = kt.FilteredSpriteWithOne:create(file)
        contrast:setFilter(kt.ContrastFilter:create(10)) -- clamped to 4
    )"));
    // The table from getFilters counts from 1, while getFilter counts from 0, so getFilter(1) is
    // the second filter, the sepia one.
    EXPECT_EQ("2 kt.GrayFilter kt.SepiaFilter", lua->eval("#chain:getFilters() .. ' ' .. tolua.type(chain:getFilters()[1]) .. ' ' .. tolua.type(chain:getFilter(1))"));
    EXPECT_EQ("kt.GrayFilter", lua->eval("tolua.type(grey:getFilter())"));

    const FilterPixel c = source(10, 3);
    // The weights are those the script gave its grey filter. The sepia references below build on
    // the same grey value.
    const float g = c[0] * 0.299f + c[1] * 0.587f + c[2] * 0.114f;
    expectPixel(drawIntoTarget(global<FilteredSpriteWithOne>("grey")), kW, 10, 3, FilterPixel {g, g, g, 1});
    // Each channel is a quarter of its own colour plus a tone of the grey value, capped at 1 as
    // the render target would store it.
    expectPixel(drawIntoTarget(global<FilteredSpriteWithOne>("sepia")), kW, 10, 3,
                FilterPixel {std::fmin(1.f, c[0] * 0.25f + g * 0.9f), std::fmin(1.f, c[1] * 0.25f + g * 0.75f),
                             std::fmin(1.f, c[2] * 0.25f + g * 0.6f), 1.f},
                3.f);
    const std::vector<uint8_t> blurred = drawIntoTarget(global<FilteredSpriteWithOne>("blur"));
    // One half of a symmetric kernel, with the centre first. The centre plus twice the other seven
    // comes to 1, so the blur keeps the overall brightness and alpha.
    static const double weights[8] = {0.159576912161, 0.147308056121, 0.115876621105, 0.0776744219933,
                                      0.0443683338718, 0.0215963866053, 0.00895781211794, 0.0044299121055113265};
    FilterPixel expected {0, 0, 0, 0};
    // Fifteen taps one pixel apart, from x = 3 to x = 17 around x = 10, all in row 3.
    for (int k = -7; k <= 7; ++k)
        for (int i = 0; i < 4; ++i)
            expected[i] += static_cast<float>(weights[std::abs(k)]) * source(10 + k, 3)[i];
    expectPixel(blurred, kW, 10, 3, expected, 3.f);

    auto* chain = global<FilteredSpriteWithMulti>("chain");
    // The chain is driven by hand before it is drawn, with one update more than it has filters:
    // three here for two, four below for three.
    for (int i = 0; i < 3; ++i)
        chain->update(0.f);
    // After the grey pass all channels equal g, so sepia gives 1.15, 1.0 and 0.85 times g. With g
    // = 0.8 that is 0.92, 0.8 and 0.68; only the first can pass 1 and need the cap.
    const float s[3] = {std::fmin(1.f, g * 0.25f + g * 0.9f), std::fmin(1.f, g * 0.25f + g * 0.75f),
                        std::fmin(1.f, g * 0.25f + g * 0.6f)};
    expectPixel(drawIntoTarget(chain), kW, 10, 3, FilterPixel {s[0], s[1], s[2], 1.f}, 3.5f);

    // Grey, sepia, then the 15-tap blur over the sepia image (each pass
    // stored in 8 bits before the next reads it).
    auto sepiaOfGrey = [this](int x) {
        // Rounding to steps of 1/255 after each pass copies what the stored image loses. With
        // exact values the small errors would add up over the 15 taps.
        const FilterPixel p = source(x, 3);
        const float grey = std::round((p[0] * 0.299f + p[1] * 0.587f + p[2] * 0.114f) * 255.f) / 255.f;
        const float tone[3] = {0.9f, 0.75f, 0.6f};
        FilterPixel out {0, 0, 0, 1};
        for (int i = 0; i < 3; ++i)
            out[i] = std::round(std::fmin(1.f, grey * 0.25f + grey * tone[i]) * 255.f) / 255.f;
        return out;
    };
    auto* blurredChain = global<FilteredSpriteWithMulti>("blurredChain");
    for (int i = 0; i < 4; ++i)
        blurredChain->update(0.f);
    FilterPixel chained {0, 0, 0, 0};
    for (int k = -7; k <= 7; ++k)
        for (int i = 0; i < 4; ++i)
            chained[i] += static_cast<float>(weights[std::abs(k)]) * sepiaOfGrey(10 + k)[i];
    expectPixel(drawIntoTarget(blurredChain), kW, 10, 3, chained, 3.5f);

    // A contrast of 10 is drawn as the upper limit, 4.
    FilterPixel contrasted;
    // For example 0.6 becomes 0.9, while 0.7 gives 1.3 and is capped at 1, and 0.3 gives -0.3 and
    // becomes 0. An unclamped contrast of 10 would already take 0.6 to 1.
    for (int i = 0; i < 3; ++i)
        contrasted[i] = std::fmin(1.f, std::fmax(0.f, (c[i] - 0.5f) * 4.f + 0.5f));
    contrasted[3] = 1.f;
    expectPixel(drawIntoTarget(global<FilteredSpriteWithOne>("contrast")), kW, 10, 3, contrasted);
}

TEST_F(FilterBindingsTest, ParametersClampAndWrongCallsSayWhy)
{
    // Returns the error text instead of raising it, so one eval can inspect it. The tests search
    // in that text, so anything placed around the message does not matter.
    ASSERT_EQ("", lua->run(R"(
        function caught(f, ...)
            local ok, message = pcall(f, ...)
            return ok and "no error" or message
        end
    )"));
    EXPECT_EQ("true", lua->eval("tolua.type(kt.ExposureFilter:create(25)) == 'kt.ExposureFilter'"));
    // Called with a dot, so the class is passed by hand as receiver. It is not counted: the
    // message says 2 arguments, not 3.
    EXPECT_NE(std::string::npos, lua->eval("caught(kt.GrayFilter.create, kt.GrayFilter, 1, 2)").find("kt.GrayFilter:create has wrong number of arguments: 2, was expecting 3"));
    EXPECT_NE(std::string::npos, lua->eval("caught(function() kt.SepiaFilter:create():setParameter(1) end)").find("was expecting 0"));
    // The method is bound on the base class, so the error names FilteredSprite although the
    // receiver is a multi sprite.
    EXPECT_NE(std::string::npos, lua->eval("caught(function() kt.FilteredSpriteWithMulti:create():setFilters(3) end)").find("invalid arguments in function 'lua_kite_extension_filter_FilteredSprite_setFilters'"));
    EXPECT_EQ("no error", lua->eval("caught(function() local m = kt.MaskFilter:create(); m:setMaskName('x'); m:setIsSpriteFrame(true) end)"));
}

TEST_F(FilterBindingsTest, AScriptNamesTheMaskOfAMaskFilter)
{
    // The search paths and the frame cache belong to the process. The paths are kept here and put
    // back at the end, and the added frame is removed, so that later tests do not find this
    // folder's files.
    const std::vector<std::string> savedPaths = FileUtils::getInstance()->getSearchPaths();
    FileUtils::getInstance()->addSearchPath(KITE_TEST_DATA_DIR "/app/filters/");
    Texture2D* picture = Director::getInstance()->getTextureCache()->addImage("helloworld.png");
    ASSERT_NE(nullptr, picture);
    // The script never names this frame; it is put in the cache under its file name beforehand,
    // and the expected pixel is read from the same picture.
    SpriteFrameCache::getInstance()->addSpriteFrame(SpriteFrame::createWithTexture(picture, Rect(0, 0, 32, 32)), "helloworld.png");
    ASSERT_EQ("", lua->run(R"(
        mask = kt.MaskFilter:create()
        mask:setIsSpriteFrame(true)
        mask:setMaskName("mask10.png")
        masked = kt.FilteredSpriteWithOne:create()
        masked:setFilter(mask)
        masked:setTextureRect({x = 0, y = 0, width = 32, height = 32})
    )"));
    // The picture inside mask10.png's disc, clear outside it.
    const std::vector<uint8_t> image = drawIntoTarget(global<FilteredSpriteWithOne>("masked"), 32, 32);
    auto* expected = new Image();
    ASSERT_TRUE(expected->initWithImageFile(KITE_TEST_DATA_DIR "/app/filters/helloworld.png"));
    // Row 16, column 16 of a picture 32 pixels wide with four bytes each: (16 * 32 + 16) * 4 =
    // 2112. This is the middle, well inside the disc, where the colour has to come through
    // unchanged.
    const uint8_t* p = expected->getData() + (16 * 32 + 16) * 4;
    expectPixel(image, 32, 16, 16, FilterPixel {p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, 1.f});
    expected->release();
    // A point near the corner lies outside the disc, and there alpha has to be 0 as well as the
    // colours.
    expectPixel(image, 32, 1, 1, FilterPixel {0, 0, 0, 0});
    SpriteFrameCache::getInstance()->removeSpriteFrameByName("helloworld.png");
    FileUtils::getInstance()->setSearchPaths(savedPaths);
}

TEST_F(FilterBindingsTest, AScriptFiltersAnArmatureOfTheFilterFactory)
{
    // The literal is joined from the data path and a raw Lua chunk. Its results stay in globals,
    // which the checks below use in order, so clearing the filter has to come after the check that
    // it was set.
    ASSERT_EQ("", lua->run("hero = '" KITE_TEST_DATA_DIR "/app/bones/hero/'\n"
                           R"(
        function caught(f, ...)
            local ok, message = pcall(f, ...)
            return ok and "no error" or message
        end
        factory = kt.KiteFilterFactory:getInstance()
        loaded = factory:loadData(hero .. "skeleton.xml", hero .. "texture.xml")
        node = factory:buildArmatureNode("hero", "", "", "hero", "hero")
        armature = node:getArmature()
        gray = kt.GrayFilter:create()
        armature:setFilter(gray)
        body = armature:getKTSlot("body"):getKTDisplay()
    )"));
    EXPECT_EQ("true true kt.KiteFilterArmature kt.FilteredSpriteWithOne",
              lua->eval("tostring(loaded) .. ' ' .. tostring(rawequal(factory, kt.KiteFilterFactory:getInstance())) .. ' ' .. "
                        "tolua.type(armature) .. ' ' .. tolua.type(body)"));
    // rawequal compares the userdata themselves: the filter set on the armature reaches the body's
    // display as the same object, not as a copy.
    EXPECT_EQ("true true", lua->eval("tostring(rawequal(armature:getFilter(), gray)) .. ' ' .. tostring(rawequal(body:getFilter(), gray))"));
    // Cleared: the displays lose the filter, the armature still names it.
    EXPECT_EQ("nil true", lua->eval("(function() armature:clearFilter() return tostring(body:getFilter()) .. ' ' .. "
                                    "tostring(rawequal(armature:getFilter(), gray)) end)()"));
    // The methods of its bases, and a place that takes a bones.Armature.
    EXPECT_EQ("walk bones.EventData", lua->eval("armature:getAnimation():getAnimationList()[1] .. ' ' .. tolua.type(bones.EventData:new(1, armature))"));

    // An armature built directly, without a factory, starts with no filter, and nil is accepted
    // for two of its four arguments.
    EXPECT_EQ("nil", lua->eval("tostring(kt.KiteFilterArmature:new(nil, bones.Animation:new(), nil, kt.Node:create()):getFilter())"));
    EXPECT_NE(std::string::npos, lua->eval("caught(kt.KiteFilterArmature.new, kt.KiteFilterArmature)").find("kt.KiteFilterArmature:KiteFilterArmature has wrong number of arguments: 0, was expecting 4"));
    EXPECT_NE(std::string::npos, lua->eval("caught(function() factory:buildArmatureNode('hero') end)").find("kt.KiteFilterFactory:buildArmatureNode has wrong number of arguments: 1, was expecting 5"));
    // A factory made with new is separate from the shared instance. loadDataByDir answers the
    // factory itself, so calls can be chained.
    EXPECT_EQ("true true", lua->eval("(function() local own = kt.KiteFilterFactory:new(); local same = rawequal(own:loadDataByDir('x', 'y', 'z'), own); "
                                     "return tostring(same) .. ' ' .. tostring(own:unloadData('y', 'z')) end)()"));
    // The static call answers the class table. TearDown destroys the instance again afterwards, so
    // a second call has to be harmless.
    EXPECT_EQ("true", lua->eval("rawequal(kt.KiteFilterFactory:destroyInstance(), kt.KiteFilterFactory)"));
}

} // namespace
} // namespace kite::extension
