// The legacy system-font label from a game script run by kite-app: after
// each font setter the font getters and the text definition the label draws
// from name the same font and size.

#include "tests/app/AppProcess.h"

#include <gtest/gtest.h>

#include <string>

namespace kite::test {
namespace {

TEST(LabelTTFTest, FontGettersFollowEverySetter)
{
    // Steps run in order on one label; each prints the getters and the
    // definition after it.
    const struct
    {
        const char* step;
        bool drawsADefinition;
        const char* expected;
    } steps[] = {
        {"label = kt.LabelTTF:create('score', 'Arial', 12)", false, "Arial 12"},
        {"label:setTextDefinition({fontName = 'Courier', fontSize = 30})", true, "Courier 30, drawn Courier 30"},
        {"label:setFontName('Georgia')", true, "Georgia 30, drawn Georgia 30"},
        {"label:setFontSize(18)", true, "Georgia 18, drawn Georgia 18"},
        {"label = kt.LabelTTF:createWithFontDefinition('score', {fontName = 'Courier', fontSize = 24})", true,
         "Courier 24, drawn Courier 24"},
        {"label:setFontSize(16.5)", true, "Courier 16.5, drawn Courier 16"},
    };
    std::string script = "local scene = kt.Scene:create()\n"
                         "local label\n"
                         "local function report(step, withDefinition)\n"
                         "    local line = string.format('%s: %s %g', step, label:getFontName(), label:getFontSize())\n"
                         "    if withDefinition then\n"
                         "        local drawn = label:getTextDefinition()\n"
                         "        line = line .. string.format(', drawn %s %d', drawn.fontName, drawn.fontSize)\n"
                         "    end\n"
                         "    release_print(line)\n"
                         "end\n";
    for (size_t i = 0; i < sizeof(steps) / sizeof(steps[0]); ++i) {
        script += std::string(steps[i].step) + "\nreport(" + std::to_string(i) + ", " + (steps[i].drawsADefinition ? "true" : "false") + ")\n";
    }
    // The last label is drawn, at a place of its own.
    script += "label:setPosition(200, 150)\nscene:addChild(label)\nkt.Director:getInstance():runWithScene(scene)\n";

    TempFolder bundle, documents;
    bundle.write("src/NO_UPDATE/NO_UPDATE", "");
    bundle.write("src/start/main.lua", script);
    AppRun run = runApp({"--bundle", bundle.path(), "--documents", documents.path(), "--frames", "2", "--fixed-dt"});
    ASSERT_EQ(0, run.status) << run.out << run.err;
    for (size_t i = 0; i < sizeof(steps) / sizeof(steps[0]); ++i)
        EXPECT_NE(std::string::npos,
                  run.out.find("[LUA-print] " + std::to_string(i) + ": " + steps[i].expected + "\n"))
            << steps[i].step << "\n"
            << run.out;
    EXPECT_NE(std::string::npos, run.out.find("kite-app: 2 frames drawn")) << run.out;
}

} // namespace
} // namespace kite::test
