// System-font labels drawn by kite-app the way the game draws its texts: a
// script makes kt.Label system-font labels of Chinese, Japanese, Korean,
// Arabic and emoji text, white on black, and the screenshot is read label by
// label. Where a test asks whether a glyph is real, the same script runs a
// second time under a font configuration of DejaVu alone (FONTCONFIG_FILE),
// where no font has the character: a glyph that looks the same in both runs
// is the missing-glyph box.

#include "tests/app/AppProcess.h"

#include "kite/platform/Image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace kite::test {
namespace {

constexpr int kShotWidth = 480;
constexpr int kShotHeight = 320;

// One label's pixels as the screenshot shows them, rows from the top.
struct LabelPixels
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;

    const uint8_t* at(int x, int y) const { return rgb.data() + (static_cast<size_t>(y) * width + x) * 3; }
    // On black, anything drawn: the fill, the outline, a colour glyph.
    bool inked(int x, int y) const
    {
        const uint8_t* p = at(x, y);
        return std::max({p[0], p[1], p[2]}) > 96;
    }
    bool operator==(const LabelPixels& other) const
    {
        return width == other.width && height == other.height && rgb == other.rgb;
    }
};

// The rows holding ink, gathered into bands separated by empty rows: the
// top row of each band.
std::vector<int> inkBands(const LabelPixels& label)
{
    std::vector<int> tops;
    bool inBand = false;
    for (int y = 0; y < label.height; ++y) {
        bool rowInked = false;
        for (int x = 0; x < label.width && !rowInked; ++x)
            rowInked = label.inked(x, y);
        if (rowInked && !inBand)
            tops.push_back(y);
        inBand = rowInked;
    }
    return tops;
}

struct InkBox
{
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    bool empty() const { return right < left; }
    int width() const { return empty() ? 0 : right - left + 1; }
    int height() const { return empty() ? 0 : bottom - top + 1; }
};

InkBox inkBox(const LabelPixels& label, int x0 = 0, int x1 = -1)
{
    InkBox box;
    for (int y = 0; y < label.height; ++y)
        for (int x = x0; x < (x1 < 0 ? label.width : x1); ++x)
            if (label.inked(x, y)) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
            }
    return box;
}

int inkCount(const LabelPixels& label)
{
    int count = 0;
    for (int y = 0; y < label.height; ++y)
        for (int x = 0; x < label.width; ++x)
            count += label.inked(x, y);
    return count;
}

// A script's labels, each "name text options" in Lua; placed ones (options
// with x and y, the label's bottom-left corner) are drawn, the others only
// measured.
struct TextScene
{
    bool ran = false;
    std::string output;
    struct Placed
    {
        int x, y, width, height;
    };
    std::map<std::string, Placed> labels;
    std::unique_ptr<Image, void (*)(Image*)> shot {nullptr, [](Image* image) { image->release(); }};

    bool has(const std::string& name) const { return labels.count(name) > 0; }
    int width(const std::string& name) const { return labels.at(name).width; }
    int height(const std::string& name) const { return labels.at(name).height; }

    LabelPixels pixels(const std::string& name) const
    {
        LabelPixels out;
        const Placed& p = labels.at(name);
        if (!shot || p.x < 0 || p.x + p.width > kShotWidth || p.y < 0 || p.y + p.height > kShotHeight)
            return out;
        out.width = p.width;
        out.height = p.height;
        const int bytes = shot->hasAlpha() ? 4 : 3;
        const int top = kShotHeight - p.y - p.height;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                const unsigned char* q = shot->getData() + ((top + y) * kShotWidth + p.x + x) * bytes;
                out.rgb.insert(out.rgb.end(), q, q + 3);
            }
        return out;
    }
};

const char* const kScenePrelude = R"lua(
local director = kt.Director:getInstance()
director:getOpenGLView():setDesignResolutionSize(480, 320, 2)
-- Flat projection: a label's texels land on the screen's pixels one to one.
director:setProjection(0)
local scene = kt.Scene:create()
scene:addChild(kt.LayerColor:create({r = 0, g = 0, b = 0, a = 255}))
function label(name, text, o)
    local l = kt.Label:createWithSystemFont(text, o.font or "Helvetica", o.size or 20,
        {width = o.width or 0, height = o.height or 0}, o.align or 0, o.valign or 0)
    if o.outline then
        l:enableOutline(o.outline, o.outlineSize)
    end
    local size = l:getContentSize()
    release_print(string.format("label %s %d %d %d %d", name, o.x or -1, o.y or -1, size.width, size.height))
    if o.x then
        l:setAnchorPoint({x = 0, y = 0})
        l:setPosition(o.x, o.y)
        scene:addChild(l)
    end
end
)lua";

// The font configuration of DejaVu alone, under the system's rules.
std::string dejaVuOnlyConfig(const TempFolder& folder)
{
    return folder.write("dejavu-only.conf", "<?xml version=\"1.0\"?>\n<fontconfig>\n"
                                            "<dir>/usr/share/fonts/truetype/dejavu</dir>\n"
                                            "<cachedir>"
                            + folder.path() + "/cache</cachedir>\n"
                                              "<include ignore_missing=\"yes\">/etc/fonts/conf.d</include>\n"
                                              "</fontconfig>\n");
}

TextScene runTextScene(const std::string& labels, bool onlyDejaVu = false, std::vector<std::string> env = {})
{
    TextScene scene;
    TempFolder bundle, documents;
    bundle.write("src/NO_UPDATE/NO_UPDATE", "");
    bundle.write("src/start/main.lua", kScenePrelude + labels + "\ndirector:runWithScene(scene)\n");
    if (onlyDejaVu)
        env.push_back("FONTCONFIG_FILE=" + dejaVuOnlyConfig(documents));
    const std::string shot = documents.path() + "/text.png";
    const AppRun run = runApp({"--bundle", bundle.path(), "--documents", documents.path(), "--frames", "2",
                               "--fixed-dt", "--screenshot", shot},
                              env);
    scene.output = run.out + run.err;
    if (run.status != 0)
        return scene;
    for (const std::string& line : run.lines) {
        char name[64];
        TextScene::Placed placed;
        if (std::sscanf(line.c_str(), "[LUA-print] label %63s %d %d %d %d", name, &placed.x, &placed.y, &placed.width,
                        &placed.height)
            == 5)
            scene.labels[name] = placed;
    }
    scene.shot.reset(new Image());
    scene.ran = scene.shot->initWithImageFile(shot) && scene.shot->getWidth() == kShotWidth
        && scene.shot->getHeight() == kShotHeight;
    return scene;
}

// The same script run with the installed fonts and with DejaVu alone.
struct FontRuns
{
    TextScene scene;
    TextScene boxes;

    bool ran() const { return scene.ran && boxes.ran; }
    std::string output() const { return scene.output + boxes.output; }
};

FontRuns runWithAndWithoutCJKFonts(const std::string& labels)
{
    return {runTextScene(labels), runTextScene(labels, true)};
}

TEST(AppSystemFontText, AChineseParagraphWrapsInItsBoxInRealGlyphs)
{
    const std::string script = R"lua(
local paragraph = "天下英雄，谁能与我决一高下？来吧，一决胜负！不服者，明日再战。"
label("paragraph", paragraph, {size = 18, width = 200, x = 10, y = 150})
label("oneLine", paragraph, {size = 18})
local chars = {"决", "一", "高", "下", "英", "雄", "战", "胜"}
for i, c in ipairs(chars) do
    label("char" .. i, c, {size = 24, x = 10 + 40 * (i - 1), y = 20})
end
)lua";
    const FontRuns runs = runWithAndWithoutCJKFonts(script);
    ASSERT_TRUE(runs.ran()) << runs.output();
    const TextScene& scene = runs.scene;
    const TextScene& boxes = runs.boxes;

    // Wrapped in the box: as many lines as the text needs at that width.
    const LabelPixels paragraph = scene.pixels("paragraph");
    EXPECT_EQ(200, paragraph.width);
    const int lines = static_cast<int>(inkBands(paragraph).size());
    const int needed = (scene.width("oneLine") + 199) / 200;
    EXPECT_GE(lines, needed);
    EXPECT_LE(lines, needed + 1);
    // Every line but the last fills most of the box.
    const InkBox firstLine = inkBox(paragraph);
    EXPECT_GT(firstLine.right, 200 * 8 / 10);
    EXPECT_FALSE(paragraph == boxes.pixels("paragraph"));

    // Each character is its own glyph, none the box of a missing one.
    for (int i = 1; i <= 8; ++i) {
        const std::string name = "char" + std::to_string(i);
        SCOPED_TRACE(name);
        const LabelPixels glyph = scene.pixels(name);
        EXPECT_GT(inkCount(glyph), 10);
        EXPECT_FALSE(glyph == boxes.pixels(name));
        for (int j = 1; j < i; ++j)
            EXPECT_FALSE(glyph == scene.pixels("char" + std::to_string(j))) << "like char" << j;
    }
}

TEST(AppSystemFontText, MixedLatinAndCJKDrawEachInItsOwnFont)
{
    const std::string script = R"lua(
label("mixed", "Kite中文", {size = 24, x = 10, y = 200})
label("latin", "Kite", {size = 24, x = 10, y = 100})
label("cjk", "中文", {size = 24, x = 200, y = 100})
)lua";
    const FontRuns runs = runWithAndWithoutCJKFonts(script);
    ASSERT_TRUE(runs.ran()) << runs.output();
    const TextScene& scene = runs.scene;
    const TextScene& boxes = runs.boxes;

    // One line of the two runs side by side: the Latin letters as they are
    // alone, the Chinese ones each a CJK em wide.
    const int latinWidth = scene.width("latin");
    EXPECT_NEAR(scene.width("mixed"), latinWidth + scene.width("cjk"), 2);
    EXPECT_GE(scene.width("cjk"), 2 * 24 - 1);
    const LabelPixels mixed = scene.pixels("mixed");
    const LabelPixels latin = scene.pixels("latin");
    EXPECT_EQ(1u, inkBands(mixed).size());
    const InkBox mixedLatin = inkBox(mixed, 0, latinWidth);
    const InkBox latinAlone = inkBox(latin);
    EXPECT_EQ(latinAlone.width(), mixedLatin.width());
    EXPECT_NEAR(latinAlone.height(), mixedLatin.height(), 1);
    EXPECT_EQ(inkBox(boxes.pixels("latin")).width(), latinAlone.width());

    // The Chinese part is real glyphs: not what a font without them draws.
    const LabelPixels mixedBoxes = boxes.pixels("mixed");
    auto columns = [](const LabelPixels& label, int from) {
        std::vector<int> sums;
        for (int x = from; x < label.width; ++x) {
            int sum = 0;
            for (int y = 0; y < label.height; ++y)
                sum += label.inked(x, y);
            sums.push_back(sum);
        }
        return sums;
    };
    EXPECT_NE(columns(mixedBoxes, latinWidth), columns(mixed, latinWidth));
    EXPECT_FALSE(scene.pixels("cjk") == boxes.pixels("cjk"));
}

TEST(AppSystemFontText, FamilyNamesPickTheirInstalledFont)
{
    const TextScene scene = runTextScene(R"lua(
label("notoHan", "决", {font = "Noto Sans CJK SC", size = 32, x = 10, y = 200})
label("wqyHan", "决", {font = "WenQuanYi Zen Hei", size = 32, x = 60, y = 200})
label("notoLatin", "Kite", {font = "Noto Sans CJK SC", size = 32, x = 10, y = 100})
label("helveticaLatin", "Kite", {font = "Helvetica", size = 32, x = 110, y = 100})
label("unknownLatin", "Kite", {font = "NoSuchFontAnywhere", size = 32, x = 210, y = 100})
label("dejavuLatin", "Kite", {font = "DejaVu Sans", size = 32, x = 310, y = 100})
)lua");
    ASSERT_TRUE(scene.ran) << scene.output;
    EXPECT_FALSE(scene.pixels("notoHan") == scene.pixels("wqyHan"));
    EXPECT_FALSE(scene.pixels("notoLatin") == scene.pixels("dejavuLatin"));
    // A name nothing installed has is the system font.
    EXPECT_TRUE(scene.pixels("helveticaLatin") == scene.pixels("dejavuLatin"));
    EXPECT_TRUE(scene.pixels("unknownLatin") == scene.pixels("dejavuLatin"));
}

TEST(AppSystemFontText, NoLineStartsWithAFullStop)
{
    const TextScene scene = runTextScene(R"lua(
label("wrapped", "あいうえお。かきくけこ", {size = 20, width = 110, x = 10, y = 200})
label("broken", "あいうえ\nお。かきく\nけこ", {size = 20, width = 110, x = 200, y = 200})
label("stop", "。", {size = 20, x = 10, y = 100})
)lua");
    ASSERT_TRUE(scene.ran) << scene.output;
    // "お" goes down with the "。" that may not start a line.
    const LabelPixels wrapped = scene.pixels("wrapped");
    EXPECT_TRUE(wrapped == scene.pixels("broken"));
    const std::vector<int> bands = inkBands(wrapped);
    ASSERT_EQ(3u, bands.size());
    // A line's first character reaches up to its line's top, where "。",
    // sitting low in its em, has no ink.
    const InkBox stop = inkBox(scene.pixels("stop"));
    ASSERT_FALSE(stop.empty());
    const int lineHeight = scene.height("stop");
    EXPECT_GT(stop.top, lineHeight / 2);
    for (int line = 0; line < 3; ++line) {
        SCOPED_TRACE(line);
        int firstInk = lineHeight;
        for (int y = 0; y < lineHeight && firstInk == lineHeight; ++y)
            for (int x = 0; x < 20; ++x)
                if (wrapped.inked(x, line * lineHeight + y))
                    firstInk = y;
        EXPECT_LT(firstInk, lineHeight / 2);
    }
}

TEST(AppSystemFontText, KoreanBreaksBetweenSyllables)
{
    // Kept whole, the words need five lines of 240; the line-breaking rules
    // break between any two syllables and need four.
    const std::string text = "모든 국민은 법 앞에 평등하다 누구든지 성별 종교 또는 사회적 신분에 의하여 차별을 받지 아니한다";
    std::string script = "label(\"text\", \"" + text + "\", {size = 20, width = 240, x = 10, y = 150})\n"
        + "label(\"one\", \"모\", {size = 20})\nlabel(\"pair\", \"모 모\", {size = 20})\n";
    std::vector<std::string> words;
    std::istringstream split(text);
    for (std::string word; split >> word;)
        words.push_back(word);
    for (size_t i = 0; i < words.size(); ++i)
        script += "label(\"word" + std::to_string(i) + "\", \"" + words[i] + "\", {size = 20})\n";
    const TextScene scene = runTextScene(script);
    ASSERT_TRUE(scene.ran) << scene.output;

    const int space = scene.width("pair") - 2 * scene.width("one");
    int wholeWordLines = 1;
    int x = 0;
    for (size_t i = 0; i < words.size(); ++i) {
        const int w = scene.width("word" + std::to_string(i));
        if (x > 0 && x + space + w > 240) {
            ++wholeWordLines;
            x = 0;
        }
        x += (x > 0 ? space : 0) + w;
    }
    EXPECT_EQ(5, wholeWordLines);

    const int lineHeight = scene.height("one");
    EXPECT_EQ(4 * lineHeight, scene.height("text"));
    EXPECT_EQ(4u, inkBands(scene.pixels("text")).size());
}

TEST(AppSystemFontText, ArabicIsJoinedAndRunsRightToLeft)
{
    const TextScene scene = runTextScene(R"lua(
label("word", "بيت", {size = 40, x = 10, y = 200})
label("beh", "ب", {size = 40, x = 110, y = 200})
label("yeh", "ي", {size = 40, x = 160, y = 200})
label("teh", "ت", {size = 40, x = 210, y = 200})
label("behAlef", "با", {size = 40, x = 10, y = 100})
)lua");
    ASSERT_TRUE(scene.ran) << scene.output;
    // The joined forms are narrower than the letters standing alone, and
    // the word's strokes run on without a gap.
    const int alone = scene.width("beh") + scene.width("yeh") + scene.width("teh");
    EXPECT_LT(scene.width("word"), alone * 8 / 10);
    const LabelPixels word = scene.pixels("word");
    const InkBox wordInk = inkBox(word);
    ASSERT_FALSE(wordInk.empty());
    for (int x = wordInk.left; x <= wordInk.right; ++x) {
        bool inked = false;
        for (int y = 0; y < word.height && !inked; ++y)
            inked = word.inked(x, y);
        EXPECT_TRUE(inked) << "gap at column " << x;
    }
    // Right to left: the alef, the tall stroke, stands left of the beh.
    const LabelPixels behAlef = scene.pixels("behAlef");
    const InkBox ink = inkBox(behAlef);
    ASSERT_FALSE(ink.empty());
    int tallLeft = 0, tallRight = 0;
    for (int y = ink.top; y < ink.top + ink.height() / 3; ++y)
        for (int x = ink.left; x <= ink.right; ++x)
            if (behAlef.inked(x, y))
                ++(x < (ink.left + ink.right) / 2 ? tallLeft : tallRight);
    EXPECT_GT(tallLeft, 0);
    EXPECT_EQ(0, tallRight);
}

TEST(AppSystemFontText, EmojiDrawInColour)
{
    const TextScene scene = runTextScene(R"lua(
label("emoji", "🎉👍", {size = 40, x = 10, y = 150})
label("latin", "ok", {size = 40, x = 200, y = 150})
)lua");
    ASSERT_TRUE(scene.ran) << scene.output;
    auto coloured = [](const LabelPixels& label) {
        int count = 0;
        for (int y = 0; y < label.height; ++y)
            for (int x = 0; x < label.width; ++x) {
                const uint8_t* p = label.at(x, y);
                count += std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) > 100;
            }
        return count;
    };
    // White text is grey on black; the emoji bring their own hues.
    EXPECT_GT(coloured(scene.pixels("emoji")), 300);
    EXPECT_EQ(0, coloured(scene.pixels("latin")));
}

TEST(AppSystemFontText, ASkinToneAfterNoEmojiBaseInANarrowLabelIsDrawn)
{
    // Chat text: skin-tone modifiers after Chinese punctuation instead of an
    // emoji, in a label narrower than the bracket and one modifier. Pango
    // aborted the process while breaking its lines.
    const TextScene scene = runTextScene(R"lua(
label("chat", "，「🏻🏻，「", {font = "sans-serif", size = 26, width = 39, x = 10, y = 20})
label("latin", "a🏻,", {font = "sans-serif", size = 26, width = 10, x = 100, y = 20})
)lua");
    ASSERT_TRUE(scene.ran) << scene.output;
    EXPECT_EQ(std::string::npos, scene.output.find("assertion")) << scene.output;
    ASSERT_TRUE(scene.has("chat") && scene.has("latin")) << scene.output;
    EXPECT_EQ(39, scene.width("chat"));
    EXPECT_GT(inkCount(scene.pixels("chat")), 100);
    EXPECT_GT(inkCount(scene.pixels("latin")), 10);
}

TEST(AppSystemFontText, AStrokeOutlinesChineseText)
{
    const std::string script = R"lua(
label("stroked", "决一高下", {size = 28, outline = {r = 255, g = 0, b = 0, a = 255}, outlineSize = 3, x = 10, y = 150})
label("plain", "决一高下", {size = 28, x = 10, y = 50})
)lua";
    const FontRuns runs = runWithAndWithoutCJKFonts(script);
    ASSERT_TRUE(runs.ran()) << runs.output();
    const TextScene& scene = runs.scene;
    const TextScene& boxes = runs.boxes;
    // Padded by the stroke size on every side.
    EXPECT_EQ(scene.width("plain") + 6, scene.width("stroked"));
    EXPECT_EQ(scene.height("plain") + 6, scene.height("stroked"));
    const LabelPixels stroked = scene.pixels("stroked");
    const LabelPixels plain = scene.pixels("plain");
    // Red outline round white strokes: the outermost ink is red, and the
    // ink reaches half the stroke past the plain glyphs' edges.
    int red = 0, white = 0;
    for (int y = 0; y < stroked.height; ++y)
        for (int x = 0; x < stroked.width; ++x) {
            const uint8_t* p = stroked.at(x, y);
            red += p[0] > 200 && p[1] < 60 && p[2] < 60;
            white += p[0] > 200 && p[1] > 200 && p[2] > 200;
        }
    EXPECT_GT(red, 200);
    EXPECT_GT(white, 200);
    const InkBox outer = inkBox(stroked);
    const InkBox inner = inkBox(plain);
    EXPECT_NEAR(outer.width(), inner.width() + 3, 1);
    EXPECT_NEAR(outer.height(), inner.height() + 3, 1);
    // On the middle row the outermost bright pixel is the outline's red, not
    // the fill's white.
    const int midY = (outer.top + outer.bottom) / 2;
    for (int x = 0; x < stroked.width; ++x) {
        const uint8_t* edge = stroked.at(x, midY);
        if (std::max({edge[0], edge[1], edge[2]}) > 150) {
            EXPECT_GT(edge[0], 150);
            EXPECT_LT(edge[1], 100);
            break;
        }
    }
    // Around real glyphs, not around missing-glyph boxes.
    EXPECT_FALSE(stroked == boxes.pixels("stroked"));
}

// The game's own texts are Simplified Chinese, and so is the phone's default
// Chinese face: in the default system font (no name, or one the machine
// lacks) a "，" sits at the lower left of its cell, unless the app's locale
// is a Chinese one written otherwise (Traditional centres it).
TEST(AppSystemFontText, ChinesePunctuationSitsWhereTheLocaleWritesIt)
{
    const struct
    {
        const char* lang;
        bool lowerLeft;
    } locales[] = {
        {"LANG=", true},
        {"LANG=C.UTF-8", true},
        {"LANG=en_US.UTF-8", true},
        {"LANG=fr_FR.UTF-8", true},
        {"LANG=zh_CN.UTF-8", true},
        {"LANG=zh_TW.UTF-8", false},
    };
    const std::string script = R"lua(
label("alone", "，", {font = "", size = 40, x = 10, y = 200})
label("pingfang", "，", {font = "PingFangSC-Regular", size = 40, x = 80, y = 200})
label("afterHan", "决，", {font = "", size = 40, x = 150, y = 200})
)lua";
    for (const auto& locale : locales) {
        SCOPED_TRACE(locale.lang);
        const TextScene scene = runTextScene(script, false, {locale.lang});
        ASSERT_TRUE(scene.ran) << scene.output;
        for (const char* name : {"alone", "pingfang", "afterHan"}) {
            SCOPED_TRACE(name);
            const LabelPixels label = scene.pixels(name);
            // The comma's cell: the label's last em.
            const int cellLeft = label.width - 40;
            ASSERT_GE(cellLeft, 0);
            const InkBox comma = inkBox(label, cellLeft);
            ASSERT_FALSE(comma.empty());
            const int centreX = (comma.left + comma.right) / 2 - cellLeft;
            if (locale.lowerLeft) {
                EXPECT_LT(comma.right - cellLeft, 20) << "ink from " << comma.left - cellLeft;
                EXPECT_GT(comma.top, label.height / 2);
            } else {
                EXPECT_NEAR(centreX, 20, 4);
            }
        }
    }
}

// A long text in a small box draws the lines the box shows, as the first
// part of the text alone draws them, and at once: a 131,072-character label
// in a box of a line or a few, by every alignment (a bracket whose partner
// ends the text among them), and a texture of a
// mebibyte of text at size 1 in 8 x 8. Without a height the whole text
// counts: too tall for any bitmap, it draws nothing.
TEST(AppSystemFontText, ALongTextInASmallBoxDrawsItsFirstLinesAtOnce)
{
    const std::string script = R"lua(
local words = "kite flies over the quiet harbour while gulls circle "
local function latin(n) return string.rep(words, math.ceil(n / #words)):sub(1, n) end
local function letters(n) return string.rep("a", n) end
local function han(n) return string.rep("天下英雄谁能与我决一高下", math.ceil(n / 12)) end
-- A bracket holding a Latin word and a Hebrew letter, its partner ending the text.
local function bracketed(n) return "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D ab [" .. letters(n - 20) .. "\xD7\x92]" end
local cases = {
    {"words", latin, {size = 12, width = 40, height = 20}, {10, 290}, {60, 290}},
    {"word", letters, {size = 12, width = 40, height = 20}, {110, 290}, {160, 290}},
    {"centred", latin, {size = 12, width = 200, height = 60, align = 1, valign = 1}, {10, 220}, {220, 220}},
    {"bottom", latin, {size = 14, width = 150, height = 40, align = 2, valign = 2}, {10, 170}, {170, 170}},
    {"han", han, {size = 16, width = 100, height = 50, valign = 1}, {10, 110}, {120, 110}},
    {"bracket", bracketed, {size = 12, width = 100, height = 30}, {240, 120}, {350, 120}},
}
local took = 0
for _, case in ipairs(cases) do
    local o = case[3]
    o.x, o.y = case[4][1], case[4][2]
    label(case[1] .. "Short", case[2](200), o)
    o.x, o.y = case[5][1], case[5][2]
    local start = os.clock()
    label(case[1] .. "Long", case[2](131072), o)
    took = took + os.clock() - start
end
local start = os.clock()
label("tall", latin(131072), {size = 12, width = 40})
local texture = kt.Texture2D:new()
local drawn = texture:initWithString(letters(1048576), "", 1, {width = 8, height = 8})
took = took + os.clock() - start
release_print(string.format("texture %s %d %d", tostring(drawn), texture:getPixelsWide(), texture:getPixelsHigh()))
release_print(string.format("took %.3f", took))
)lua";
    const TextScene scene = runTextScene(script);
    ASSERT_TRUE(scene.ran) << scene.output;
    for (const char* name : {"words", "word", "centred", "bottom", "han", "bracket"}) {
        SCOPED_TRACE(name);
        const std::string shortName = std::string(name) + "Short";
        const std::string longName = std::string(name) + "Long";
        ASSERT_TRUE(scene.has(shortName) && scene.has(longName)) << scene.output;
        EXPECT_EQ(scene.width(shortName), scene.width(longName));
        EXPECT_EQ(scene.height(shortName), scene.height(longName));
        const LabelPixels shortPixels = scene.pixels(shortName);
        EXPECT_GT(inkCount(shortPixels), 20);
        EXPECT_TRUE(shortPixels == scene.pixels(longName));
    }
    EXPECT_EQ(0, scene.width("tall") * scene.height("tall"));
    EXPECT_NE(std::string::npos, scene.output.find("texture true 8 8")) << scene.output;
    const size_t at = scene.output.find("[LUA-print] took ");
    ASSERT_NE(std::string::npos, at) << scene.output;
    const double took = std::atof(scene.output.c_str() + at + 17);
    // Processor time for all of them: a few milliseconds a label here, a
    // quarter of a second at most under AddressSanitizer; a minute was not
    // enough for one label before.
    EXPECT_LT(took, 1.0);
}

// A long text in a small box runs in the direction its whole layout gives
// it, though only its first part is laid out: each text of a few hundred
// bytes, whose first part decides the direction of nothing it shows, draws
// in its box what a short text of the same beginning draws, the part after
// the cut deciding as much as in the short one: the direction of a first
// paragraph of no letters coming from a later paragraph, an override
// counting as a strong character, a bracket holding letters of both
// directions whose partner lies past the cut, and the text before an
// isolate (open, or closed before the cut) taking its direction from the
// text after the isolate's end.
TEST(AppSystemFontText, ALongTextInASmallBoxRunsInTheDirectionOfItsWholeLayout)
{
    const std::string script = R"lua(
local hebrew, hebrew2 = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", "\xD7\x92"
local rlo, lri, pdi = "\xE2\x80\xAE", "\xE2\x81\xA6", "\xE2\x81\xA9"
local function brackets(n) return string.rep("(", n) end
local function kites(n) return string.rep("kite ", n) end
local cases = {
    {"paragraph", function(n) return brackets(n) .. "\n" .. hebrew end, 150, 392},
    {"laterParagraph", function(n) return "(((\n" .. brackets(n) .. "\n" .. hebrew end, 150, 400},
    {"override", function(n) return brackets(n) .. rlo .. "kite" end, 150, 400},
    {"bracket", function(n) return hebrew .. " ab [cd " .. kites(n) .. hebrew2 .. "]" end, 20, 200},
    {"openIsolate", function(n) return "a " .. hebrew .. " " .. brackets(n) .. lri .. kites(math.floor(n / 3)) .. pdi .. hebrew2 end,
        30, 300},
    {"closedIsolate", function(n) return "a " .. hebrew .. " " .. brackets(n) .. lri .. "kite" .. pdi .. brackets(n)
        .. hebrew2 end, 30, 300},
}
for i, case in ipairs(cases) do
    local o = {size = 12, width = 120, height = 30, y = 320 - 40 * i}
    o.x = 10
    label(case[1] .. "Short", case[2](case[3]), o)
    o.x = 240
    label(case[1] .. "Long", case[2](case[4]), o)
end
)lua";
    const TextScene scene = runTextScene(script);
    ASSERT_TRUE(scene.ran) << scene.output;
    for (const char* name : {"paragraph", "laterParagraph", "override", "bracket", "openIsolate", "closedIsolate"}) {
        SCOPED_TRACE(name);
        const std::string shortName = std::string(name) + "Short";
        const std::string longName = std::string(name) + "Long";
        ASSERT_TRUE(scene.has(shortName) && scene.has(longName)) << scene.output;
        const LabelPixels shortPixels = scene.pixels(shortName);
        const LabelPixels longPixels = scene.pixels(longName);
        EXPECT_GT(inkCount(shortPixels), 20);
        int differing = 0;
        for (size_t i = 0; i < shortPixels.rgb.size() && i < longPixels.rgb.size(); ++i)
            differing += shortPixels.rgb[i] != longPixels.rgb[i];
        EXPECT_TRUE(shortPixels == longPixels) << differing << " bytes differ";
    }
}

// A label breaks its lines as it does when it is the first text drawn,
// whatever was drawn before: Arabic words with a mark after a space at the
// end of a line, drawn first, and in another run after a text whose Arabic
// falls back from a Chinese font to the font of the words.
TEST(AppSystemFontText, ALabelBreaksItsLinesAsWhenItIsDrawnFirst)
{
    const std::string text = R"lua(
local text = string.rep("\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 ", 3) .. string.rep("\xCC\x81", 3)
label("text", text, {font = "", size = 12, width = 25, x = 10, y = 100})
)lua";
    const TextScene first = runTextScene(text);
    const TextScene after = runTextScene(R"lua(
label("fallback", "\xD9\x85\xE3\x80\x8C", {font = "", size = 12, x = 100, y = 100})
)lua" + text);
    ASSERT_TRUE(first.ran && after.ran) << first.output << after.output;
    ASSERT_TRUE(first.has("text") && after.has("text")) << first.output << after.output;
    const LabelPixels firstPixels = first.pixels("text");
    const LabelPixels afterPixels = after.pixels("text");
    EXPECT_GT(inkCount(firstPixels), 20);
    EXPECT_EQ(firstPixels.height, afterPixels.height);
    EXPECT_EQ(inkBands(firstPixels), inkBands(afterPixels));
    EXPECT_TRUE(firstPixels == afterPixels);
}

} // namespace
} // namespace kite::test
