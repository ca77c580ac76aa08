// The shader filters from scripts: grey, sepia and blur filters made and set
// on sprites and on a multi chain, the drawn pixels against references, and
// the clamps and error texts scripts see.

#include "app/filters/FilteredSpriteWithMulti.h"
#include "app/filters/FilteredSpriteWithOne.h"
#include "app/lua/GameModuleRegistrations.h"
#include "tests/app/filters/FilterSupport.h"
#include "tests/support/LuaTestHarness.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace kite::extension {
namespace {

class FilterBindingsTest : public FilterTestBase
{
protected:
    void SetUp() override
    {
        FilterTestBase::SetUp();
        std::string pattern = testing::TempDir() + "kite-filter-lua-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern.data()));
        file = pattern + "/picture.png";
        auto* image = new Image();
        ASSERT_TRUE(image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), kW, kH, 8));
        ASSERT_TRUE(image->saveToFile(file, false));
        image->release();
        lua = std::make_unique<kite::test::LuaTestHarness>();
        register_all_kite_extension_filter(lua->state());
    }
    void TearDown() override
    {
        lua.reset();
        FilterTestBase::TearDown();
    }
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
    ASSERT_EQ("", lua->run("file = '" + file + "'\n" + R"(
        grey = kt.FilteredSpriteWithOne:create(file)
        grey:setFilter(kt.GrayFilter:create(0.299, 0.587, 0.114))
        sepia = kt.FilteredSpriteWithOne:create(file)
        sepia:setFilter(kt.SepiaFilter:create())
        blur = kt.FilteredSpriteWithOne:create(file)
        blur:setFilter(kt.HBlurFilter:create(7 / 32))
        chain = kt.FilteredSpriteWithMulti:create(file)
        chain:setFilters({kt.GrayFilter:create(), 5, kt.SepiaFilter:create()})
    )"));
    EXPECT_EQ("2 kt.GrayFilter kt.SepiaFilter", lua->eval("#chain:getFilters() .. ' ' .. tolua.type(chain:getFilters()[1]) .. ' ' .. tolua.type(chain:getFilter(1))"));
    EXPECT_EQ("kt.GrayFilter", lua->eval("tolua.type(grey:getFilter())"));

    const FilterPixel c = source(10, 3);
    const float g = c[0] * 0.299f + c[1] * 0.587f + c[2] * 0.114f;
    expectPixel(drawIntoTarget(global<FilteredSpriteWithOne>("grey")), kW, 10, 3, FilterPixel {g, g, g, 1});
    expectPixel(drawIntoTarget(global<FilteredSpriteWithOne>("sepia")), kW, 10, 3,
                FilterPixel {std::fmin(1.f, c[0] * 0.25f + g * 0.9f), std::fmin(1.f, c[1] * 0.25f + g * 0.75f),
                             std::fmin(1.f, c[2] * 0.25f + g * 0.6f), 1.f},
                3.f);
    const std::vector<uint8_t> blurred = drawIntoTarget(global<FilteredSpriteWithOne>("blur"));
    static const double weights[8] = {0.159576912161, 0.147308056121, 0.115876621105, 0.0776744219933,
                                      0.0443683338718, 0.0215963866053, 0.00895781211794, 0.0044299121055113265};
    FilterPixel expected {0, 0, 0, 0};
    for (int k = -7; k <= 7; ++k)
        for (int i = 0; i < 4; ++i)
            expected[i] += static_cast<float>(weights[std::abs(k)]) * source(10 + k, 3)[i];
    expectPixel(blurred, kW, 10, 3, expected, 3.f);

    auto* chain = global<FilteredSpriteWithMulti>("chain");
    for (int i = 0; i < 3; ++i)
        chain->update(0.f);
    const float s[3] = {std::fmin(1.f, g * 0.25f + g * 0.9f), std::fmin(1.f, g * 0.25f + g * 0.75f),
                        std::fmin(1.f, g * 0.25f + g * 0.6f)};
    expectPixel(drawIntoTarget(chain), kW, 10, 3, FilterPixel {s[0], s[1], s[2], 1.f}, 3.5f);
}

TEST_F(FilterBindingsTest, ParametersClampAndWrongCallsSayWhy)
{
    ASSERT_EQ("", lua->run(R"(
        function caught(f, ...)
            local ok, message = pcall(f, ...)
            return ok and "no error" or message
        end
    )"));
    EXPECT_EQ("true", lua->eval("tolua.type(kt.ExposureFilter:create(25)) == 'kt.ExposureFilter'"));
    EXPECT_NE(std::string::npos, lua->eval("caught(kt.GrayFilter.create, kt.GrayFilter, 1, 2)").find("kt.GrayFilter:create has wrong number of arguments: 2, was expecting 3"));
    EXPECT_NE(std::string::npos, lua->eval("caught(function() kt.SepiaFilter:create():setParameter(1) end)").find("was expecting 0"));
    EXPECT_NE(std::string::npos, lua->eval("caught(function() kt.FilteredSpriteWithMulti:create():setFilters(3) end)").find("invalid arguments in function 'lua_kite_extension_filter_FilteredSprite_setFilters'"));
    EXPECT_EQ("no error", lua->eval("caught(function() local m = kt.MaskFilter:create(); m:setMaskName('x'); m:setIsSpriteFrame(true) end)"));
}

} // namespace
} // namespace kite::extension
