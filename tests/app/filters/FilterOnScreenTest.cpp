// Every filter of the catalogue drawn by kite-app the way a game draws it: a
// script gives each filter a filtered sprite of its own, scaled and away
// from the origin, over a coloured layer; the screenshot holds, at points of
// each sprite, the filter's effect computed here from the picture, and the
// layer untouched just beside it.

#include "tests/app/AppProcess.h"

#include "kite/platform/Image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace kite::test {
namespace {

using OnScreenRgba = std::array<double, 4>; // 0..1

// The picture: a square of colour A on a border of colour B, 12 x 12 texels,
// drawn four times its size with nearest sampling, so each screen pixel
// shows whole texels and every filter's taps can be added up here.
constexpr int kOnScreenTexels = 12;
constexpr int kOnScreenScale = 4;
constexpr int kOnScreenHalf = kOnScreenTexels * kOnScreenScale / 2;
constexpr OnScreenRgba kOnScreenInside = {230 / 255.0, 180 / 255.0, 40 / 255.0, 1};
constexpr OnScreenRgba kOnScreenBorder = {50 / 255.0, 100 / 255.0, 210 / 255.0, 1};
// The layer under the sprites, the test filter's dirt and the mask filter's
// picture; the mask is opaque on its left half.
constexpr OnScreenRgba kOnScreenLayer = {40 / 255.0, 80 / 255.0, 40 / 255.0, 1};
constexpr OnScreenRgba kOnScreenDirt = {20 / 255.0, 220 / 255.0, 200 / 255.0, 1};
constexpr OnScreenRgba kOnScreenHello = {200 / 255.0, 40 / 255.0, 160 / 255.0, 1};

OnScreenRgba onScreenTexel(double u, double v)
{
    const int x = std::clamp(static_cast<int>(std::floor(u)), 0, kOnScreenTexels - 1);
    const int y = std::clamp(static_cast<int>(std::floor(v)), 0, kOnScreenTexels - 1);
    return x >= 3 && x <= 8 && y >= 3 && y <= 8 ? kOnScreenInside : kOnScreenBorder;
}

// A 12 x 12 PNG; without alpha unless asked, as the game's opaque art.
std::string onScreenPng(const std::function<OnScreenRgba(int, int)>& colourAt, bool withAlpha = false)
{
    std::vector<unsigned char> rgba;
    for (int y = 0; y < kOnScreenTexels; ++y)
        for (int x = 0; x < kOnScreenTexels; ++x) {
            const OnScreenRgba c = colourAt(x, y);
            for (double channel : c)
                rgba.push_back(static_cast<unsigned char>(std::lround(channel * 255)));
        }
    TempFolder scratch;
    const std::string file = scratch.path() + "/picture.png";
    auto* image = new Image();
    const bool made = image->initWithRawData(rgba.data(), static_cast<ssize_t>(rgba.size()), kOnScreenTexels,
                                             kOnScreenTexels, 8)
        && image->saveToFile(file, !withAlpha);
    image->release();
    if (!made)
        return std::string();
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Where a fragment samples the picture (texel units, v down from the top)
// and where it lies in the window (gl_FragCoord).
struct OnScreenFragment
{
    double u, v, x, y;
};

OnScreenRgba onScreenMap(const OnScreenRgba& c, const std::function<double(double)>& f)
{
    return {f(c[0]), f(c[1]), f(c[2]), c[3]};
}

// Taps tex(uv + k * step) weighted by weights[|k|] for k = -n .. n.
OnScreenRgba onScreenTaps(const OnScreenFragment& p, double du, double dv, const std::vector<double>& weights)
{
    OnScreenRgba sum = {0, 0, 0, 0};
    const int n = static_cast<int>(weights.size()) - 1;
    for (int k = -n; k <= n; ++k) {
        const OnScreenRgba t = onScreenTexel(p.u + k * du, p.v + k * dv);
        for (int i = 0; i < 4; ++i)
            sum[i] += weights[std::abs(k)] * t[i];
    }
    return sum;
}

// The grey of the weights in all three channels.
OnScreenRgba onScreenGrey(const OnScreenRgba& c, const std::array<double, 3>& weights)
{
    const double grey = c[0] * weights[0] + c[1] * weights[1] + c[2] * weights[2];
    return {grey, grey, grey, c[3]};
}

// Red halved, blue a quarter.
OnScreenRgba onScreenTinted(const OnScreenRgba& c)
{
    return {c[0] * 0.5, c[1], c[2] * 0.25, c[3]};
}

OnScreenRgba onScreenSepia(const OnScreenRgba& c)
{
    const double grey = onScreenGrey(c, {0.299, 0.587, 0.114})[0];
    const double tone[3] = {1.2, 1.0, 0.8};
    OnScreenRgba out = {0, 0, 0, 1};
    for (int i = 0; i < 3; ++i)
        out[i] = c[i] + (grey * tone[i] - c[i]) * 0.75;
    return out;
}

OnScreenRgba onScreenHue(const OnScreenRgba& c, double adjust)
{
    const double y = c[0] * 0.299 + c[1] * 0.587 + c[2] * 0.114;
    double i = c[0] * 0.595716 - c[1] * 0.274453 - c[2] * 0.321263;
    double q = c[0] * 0.211456 - c[1] * 0.522591 + c[2] * 0.31135;
    const double hue = std::atan2(q, i) - adjust;
    const double chroma = std::sqrt(i * i + q * q);
    q = chroma * std::sin(hue);
    i = chroma * std::cos(hue);
    return {y + 0.9563 * i + 0.6210 * q, y - 0.2721 * i - 0.6474 * q, y - 1.1070 * i + 1.7046 * q, c[3]};
}

OnScreenRgba onScreenVignette(const OnScreenRgba& tex, const OnScreenFragment& p)
{
    double px = p.x / 480 - 0.5;
    const double py = p.y / 320 - 0.5;
    px *= 480.0 / 320.0;
    const double t = std::clamp((std::sqrt(px * px + py * py) - 0.75) / (0.30 - 0.75), 0.0, 1.0);
    const double vignette = t * t * (3 - 2 * t);
    return onScreenSepia(onScreenMap(tex, [vignette](double x) { return x + (x * vignette - x) * 0.5; }));
}

const std::vector<double> kOnScreenBlur15 = {0.159576912161, 0.147308056121, 0.115876621105,
                                             0.0776744219933, 0.0443683338718, 0.0215963866053,
                                             0.00895781211794, 0.0044299121055113265};
const std::vector<double> kOnScreenBlur9 = {0.16, 0.15, 0.12, 0.09, 0.05};
const std::vector<double> kOnScreenZoom = {0.18, 0.15, 0.12, 0.09, 0.05};

struct OnScreenFilter
{
    const char* name;
    const char* create; // Lua expression
    std::function<OnScreenRgba(const OnScreenFragment&)> expected;
};

const std::vector<OnScreenFilter>& onScreenFilters()
{
    using F = OnScreenFragment;
    auto tex = [](const F& p) { return onScreenTexel(p.u, p.v); };
    static const std::vector<OnScreenFilter> filters = {
        {"gray", "kt.GrayFilter:create()", [tex](const F& p) { return onScreenGrey(tex(p), {0.299, 0.587, 0.114}); }},
        {"rgb", "kt.RGBFilter:create(0.5, 1, 0.25)", [tex](const F& p) { return onScreenTinted(tex(p)); }},
        {"brightness", "kt.BrightnessFilter:create(0.2)",
         [tex](const F& p) { return onScreenMap(tex(p), [](double x) { return x + 0.2; }); }},
        {"exposure", "kt.ExposureFilter:create(0.5)",
         [tex](const F& p) { return onScreenMap(tex(p), [](double x) { return x * std::sqrt(2.0); }); }},
        {"contrast", "kt.ContrastFilter:create(2)",
         [tex](const F& p) { return onScreenMap(tex(p), [](double x) { return (x - 0.5) * 2 + 0.5; }); }},
        {"saturation", "kt.SaturationFilter:create(0)",
         [tex](const F& p) { return onScreenGrey(tex(p), {0.2125, 0.7154, 0.0721}); }},
        {"gamma", "kt.GammaFilter:create(2)",
         [tex](const F& p) { return onScreenMap(tex(p), [](double x) { return x * x; }); }},
        {"hue", "kt.HueFilter:create(90)", [tex](const F& p) { return onScreenHue(tex(p), 3.141592653589793 / 2); }},
        {"haze", "kt.HazeFilter:create(0.2, 0)",
         [tex](const F& p) {
             const OnScreenRgba c = tex(p);
             return OnScreenRgba {(c[0] - 0.2) / 0.8, (c[1] - 0.2) / 0.8, (c[2] - 0.2) / 0.8, (c[3] - 0.2) / 0.8};
         }},
        {"sepia", "kt.SepiaFilter:create()", [tex](const F& p) { return onScreenSepia(tex(p)); }},
        {"sharpen", "kt.SharpenFilter:create(0.5, 1)",
         [tex](const F& p) {
             // Amount 1: the neighbours a texel away; sharpness 0.5.
             const OnScreenRgba c = tex(p);
             const OnScreenRgba l = onScreenTexel(p.u - 1, p.v), r = onScreenTexel(p.u + 1, p.v);
             const OnScreenRgba t = onScreenTexel(p.u, p.v + 1), b = onScreenTexel(p.u, p.v - 1);
             OnScreenRgba out = {0, 0, 0, 1};
             for (int i = 0; i < 3; ++i)
                 out[i] = c[i] * 3 - (l[i] + r[i] + t[i] + b[i]) * 0.5;
             return out;
         }},
        // Radius 2/12 of the picture: a tap every 2/7 texel.
        {"hblur", "kt.HBlurFilter:create(2 / 12)",
         [](const F& p) { return onScreenTaps(p, 2.0 / 7, 0, kOnScreenBlur15); }},
        {"vblur", "kt.VBlurFilter:create(2 / 12)",
         [](const F& p) { return onScreenTaps(p, 0, 2.0 / 7, kOnScreenBlur15); }},
        // Radius 40 over resolution 1024 of the picture a tap.
        {"gaussian hblur", "kt.GaussianHBlurFilter:create(40)",
         [](const F& p) { return onScreenTaps(p, 40.0 / 1024 * kOnScreenTexels, 0, kOnScreenBlur9); }},
        {"gaussian vblur", "kt.GaussianVBlurFilter:create(40)",
         [](const F& p) { return onScreenTaps(p, 0, 40.0 / 1024 * kOnScreenTexels, kOnScreenBlur9); }},
        {"zoom blur", "kt.ZoomBlurFilter:create(40, 0.5, 0.5)",
         [](const F& p) {
             const double centre = kOnScreenTexels / 2.0;
             return onScreenTaps(p, (centre - p.u) * 0.4, (centre - p.v) * 0.4, kOnScreenZoom);
         }},
        // Size 1 at angle 0: a texel a step along x.
        {"motion blur", "kt.MotionBlurFilter:create(1, 0)",
         [](const F& p) { return onScreenTaps(p, 1, 0, kOnScreenZoom); }},
        {"drop shadow", "kt.DropShadowFilter:create()", [tex](const F& p) { return onScreenVignette(tex(p), p); }},
        {"test", "kt.TestFilter:create()",
         [tex](const F& p) { return p.u < kOnScreenTexels / 2.0 ? kOnScreenDirt : tex(p); }},
        {"mask", "onScreenMask()",
         [](const F& p) { return p.u < kOnScreenTexels / 2.0 ? kOnScreenHello : OnScreenRgba {0, 0, 0, 0}; }},
        // The tint of the description's "u_tint" is the RGB filter's factors.
        {"custom", "kt.CustomFilter:create(customDescription)", [tex](const F& p) { return onScreenTinted(tex(p)); }},
    };
    return filters;
}

// Sprite i's centre: seven to a row, three rows, none at the origin.
int onScreenCentreX(size_t i)
{
    return 40 + 66 * static_cast<int>(i % 7);
}
int onScreenCentreY(size_t i)
{
    return 265 - 105 * static_cast<int>(i / 7);
}

std::string onScreenScript()
{
    std::string script = R"lua(
local director = kt.Director:getInstance()
director:getOpenGLView():setDesignResolutionSize(480, 320, 2)
kt.FileUtils:getInstance():addSearchPath("res/")
customDescription = '{"frag": "tint.fsh", "shaderName": "onScreenTint", "u_tint": [0.5, 1, 0.25, 1]}'
kt.SpriteFrameCache:getInstance():addSpriteFrame(
    kt.SpriteFrame:create("helloworld.png", {x = 0, y = 0, width = 12, height = 12}), "helloworld.png")
function onScreenMask()
    local mask = kt.MaskFilter:create()
    mask:setIsSpriteFrame(true)
    mask:setMaskName("mask10.png")
    return mask
end
local scene = kt.Scene:create()
scene:addChild(kt.LayerColor:create({r = 40, g = 80, b = 40, a = 255}))
local placed = 0
local function place(filter, x, y)
    local sprite = kt.FilteredSpriteWithOne:create("picture.png")
    sprite:getTexture():setAliasTexParameters()
    sprite:setScale(4)
    sprite:setPosition(x, y)
    sprite:setFilter(filter)
    scene:addChild(sprite)
    placed = placed + 1
end
)lua";
    const auto& filters = onScreenFilters();
    for (size_t i = 0; i < filters.size(); ++i)
        script += std::string("place(") + filters[i].create + ", " + std::to_string(onScreenCentreX(i)) + ", " + std::to_string(onScreenCentreY(i)) + ")\n";
    script += "director:runWithScene(scene)\nrelease_print('placed ' .. placed)\n";
    return script;
}

TEST(FilterOnScreenTest, EveryFilterDrawsItsEffectWhereItsSpriteIs)
{
    TempFolder bundle, documents;
    bundle.write("src/NO_UPDATE/NO_UPDATE", "");
    bundle.write("src/start/main.lua", onScreenScript());
    const std::string picture = onScreenPng([](int x, int y) { return onScreenTexel(x, y); });
    auto leftHalf = [](int x, int) {
        return x < kOnScreenTexels / 2 ? OnScreenRgba {1, 1, 1, 1} : OnScreenRgba {0, 0, 0, 0};
    };
    const std::string mask = onScreenPng(leftHalf, true);
    ASSERT_FALSE(picture.empty());
    ASSERT_FALSE(mask.empty());
    bundle.write("res/picture.png", picture);
    bundle.write("res/mask10.png", mask);
    bundle.write("res/dirt.png", onScreenPng([](int, int) { return kOnScreenDirt; }));
    bundle.write("res/helloworld.png", onScreenPng([](int, int) { return kOnScreenHello; }));
    bundle.write("res/tint.fsh", "varying vec4 v_fragmentColor;\n"
                                 "varying vec2 v_texCoord;\n"
                                 "uniform vec4 u_tint;\n"
                                 "void main() { gl_FragColor = texture2D(KT_Texture0, v_texCoord) * u_tint; }\n");

    const std::string shot = documents.path() + "/filters.png";
    AppRun run = runApp({"--bundle", bundle.path(), "--documents", documents.path(), "--frames", "2",
                         "--fixed-dt", "--screenshot", shot});
    ASSERT_EQ(0, run.status) << run.out << run.err;
    const auto& filters = onScreenFilters();
    ASSERT_NE(std::string::npos, run.out.find("[LUA-print] placed " + std::to_string(filters.size()))) << run.out;
    std::unique_ptr<Image, void (*)(Image*)> image(new Image(), [](Image* loaded) { loaded->release(); });
    ASSERT_TRUE(image->initWithImageFile(shot));
    ASSERT_EQ(480, image->getWidth());
    ASSERT_EQ(320, image->getHeight());
    const int bytes = image->hasAlpha() ? 4 : 3;
    // The pixel x, y (y up from the bottom) of the screenshot.
    auto shown = [&](int x, int y) {
        const unsigned char* p = image->getData() + ((319 - y) * 480 + x) * bytes;
        return std::array<int, 3> {p[0], p[1], p[2]};
    };
    // A filter's colour blended over the opaque layer by the sprite's blend
    // function (source alpha), in bytes as the window shows them (the
    // screenshot keeps no alpha).
    auto over = [](OnScreenRgba c) {
        for (double& channel : c)
            channel = std::clamp(channel, 0.0, 1.0);
        std::array<int, 3> out;
        for (int i = 0; i < 3; ++i)
            out[i] = static_cast<int>(std::lround((c[i] * c[3] + kOnScreenLayer[i] * (1 - c[3])) * 255));
        return out;
    };
    auto text = [](const std::array<int, 3>& p) {
        return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
    };

    // Texels looked at: inside the square, at its left, top and right edges
    // (where the blurs mix in the border) and on the border.
    const int texels[][2] = {{5, 5}, {3, 5}, {5, 3}, {8, 5}, {1, 1}, {10, 9}};
    for (size_t i = 0; i < filters.size(); ++i) {
        SCOPED_TRACE(filters[i].name);
        const int left = onScreenCentreX(i) - kOnScreenHalf;
        const int top = onScreenCentreY(i) + kOnScreenHalf;
        for (const auto& texel : texels) {
            // The second pixel of the texel's 4 x 4 block, both ways.
            const int x = left + texel[0] * kOnScreenScale + 1;
            const int y = top - texel[1] * kOnScreenScale - 2;
            const OnScreenFragment fragment {(x + 0.5 - left) / kOnScreenScale, (top - (y + 0.5)) / kOnScreenScale,
                                             x + 0.5, y + 0.5};
            const std::array<int, 3> expected = over(filters[i].expected(fragment));
            const std::array<int, 3> pixel = shown(x, y);
            int difference = 0;
            for (int c = 0; c < 3; ++c)
                difference = std::max(difference, std::abs(expected[c] - pixel[c]));
            EXPECT_LE(difference, 3) << "texel " << texel[0] << "," << texel[1] << " at " << x << "," << y << ": "
                                     << text(pixel) << ", expected " << text(expected);
        }
        // Just outside the sprite on every side the layer is untouched.
        const int cx = onScreenCentreX(i), cy = onScreenCentreY(i), out = kOnScreenHalf + 3;
        for (const auto& beside : {std::array<int, 2> {cx - out, cy}, {cx + out, cy}, {cx, cy - out}, {cx, cy + out}})
            EXPECT_EQ(over(kOnScreenLayer), shown(beside[0], beside[1]))
                << "beside at " << beside[0] << "," << beside[1] << ": " << text(shown(beside[0], beside[1]));
    }
}

} // namespace
} // namespace kite::test
