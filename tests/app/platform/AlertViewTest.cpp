// The scripts' native alert as kite-app draws it over the running scene and
// a player answers it: what the frame shows (the dimmed scene, the box with
// its title and message, the buttons side by side or stacked), a click in
// the window on a button reaching the Lua listener with the button's 1-based
// index, clicks anywhere else while it is shown not reaching the game, and
// the alert's state rules as the frames show them.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "kite/platform/Image.h"
#include "tests/app/AppProcess.h"
#include "tests/support/PrivateXServer.h"
#include "tests/support/XEventSender.h"

namespace kite {
namespace test {
namespace {

// A 480 x 320 game of one green layer, whose touches, heard through both
// kinds of listener, are printed; the first touch the game hears ends the
// run on the next frame. @ALERT@ makes the alert, whose listener prints what
// it hears.
const char* const kAlertScript = R"(
local director = kt.Director:getInstance()
director:getOpenGLView():setDesignResolutionSize(480, 320, 2)
local scene = kt.Scene:create()
scene:addChild(kt.LayerColor:create({r = 0, g = 160, b = 0, a = 255}))
local one = kt.EventListenerTouchOneByOne:create()
one:registerScriptHandler(function() release_print('game touch began') return true end, 40)
one:registerScriptHandler(function() release_print('game touch ended') end, 42)
director:getEventDispatcher():addEventListenerWithSceneGraphPriority(one, scene)
local all = kt.EventListenerTouchAllAtOnce:create()
all:registerScriptHandler(function()
    release_print('game touches ended')
    local entry
    entry = director:getScheduler():scheduleScriptFunc(function()
        director:getScheduler():unscheduleScriptEntry(entry)
        os.exit(0)
    end, 0, false)
end, 46)
director:getEventDispatcher():addEventListenerWithFixedPriority(all, 1)
director:runWithScene(scene)
function listen(e) release_print('alert ' .. e.action .. ' ' .. e.buttonIndex) end
@ALERT@
release_print('ready')
)";

const std::vector<std::string> kAlertEnvironment = {"KITE_CONTENT_SCALE=1", "KITE_DEVICE_KIND=phone"};

void writeAlertBundle(const TempFolder& bundle, const std::string& alert)
{
    std::string script = kAlertScript;
    script.replace(script.find("@ALERT@"), 7, alert);
    bundle.write("src/NO_UPDATE/NO_UPDATE", "");
    bundle.write("src/start/main.lua", script);
}

using Rgb = std::array<int, 3>;

bool nearColour(const Rgb& seen, const Rgb& wanted)
{
    for (int i = 0; i < 3; ++i) {
        if (std::abs(seen[i] - wanted[i]) > 2)
            return false;
    }
    return true;
}

const Rgb kSceneGreen = {0, 160, 0};
const Rgb kBoxColour = {247, 247, 247};
const Rgb kSeparatorColour = {200, 199, 204};

// A cell of the alert: one button's place, in pixels from the top left.
struct AlertCell
{
    int left, top, right, bottom;
    int x() const { return (left + right) / 2; }
    int y() const { return (top + bottom) / 2; }
};

// What a frame shows of an alert, found by its colours: the scene dimmed
// around it, the box (edges inclusive, pixels from the top left), the
// separator lines above the button rows and the one between two buttons
// side by side, and where its texts were drawn.
struct SeenAlert
{
    Rgb corner {};
    bool boxShown = false;
    int left = 0, top = 0, right = 0, bottom = 0;
    std::vector<int> rowLines; // from the top
    bool sideBySide = false;
    int darkTextPixels = 0; // between the box's top and the first row
    std::vector<int> blueTextPixels; // a count for each cell, in cells() order

    // The buttons' places, from the top (side by side: the left one first).
    std::vector<AlertCell> cells() const
    {
        std::vector<AlertCell> found;
        for (size_t i = 0; i < rowLines.size(); ++i) {
            const int top = rowLines[i] + 1;
            const int bottom = i + 1 < rowLines.size() ? rowLines[i + 1] - 1 : this->bottom;
            if (sideBySide) {
                const int middle = (left + right) / 2;
                found.push_back({left, top, middle - 1, bottom});
                found.push_back({middle + 1, top, right, bottom});
            } else {
                found.push_back({left, top, right, bottom});
            }
        }
        return found;
    }
};

SeenAlert seeAlert(const std::string& screenshot)
{
    SeenAlert seen;
    std::unique_ptr<Image, void (*)(Image*)> image(new Image(), [](Image* loaded) { loaded->release(); });
    if (!image->initWithImageFile(screenshot))
        return seen;
    const int width = image->getWidth();
    const int height = image->getHeight();
    const int bytes = image->hasAlpha() ? 4 : 3;
    auto pixel = [&](int x, int y) {
        const unsigned char* p = image->getData() + (y * width + x) * bytes;
        return Rgb {p[0], p[1], p[2]};
    };
    seen.corner = pixel(2, 2);

    // The box: every pixel of its colour (the scene has none).
    seen.left = width;
    seen.top = height;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (nearColour(pixel(x, y), kBoxColour)) {
                seen.boxShown = true;
                seen.left = std::min(seen.left, x);
                seen.right = std::max(seen.right, x);
                seen.top = std::min(seen.top, y);
                seen.bottom = std::max(seen.bottom, y);
            }
        }
    }
    if (!seen.boxShown)
        return seen;
    // The lines run the box's width; its edge column holds no text.
    for (int y = seen.top; y <= seen.bottom; ++y) {
        if (nearColour(pixel(seen.left + 2, y), kSeparatorColour))
            seen.rowLines.push_back(y);
    }
    const int middle = (seen.left + seen.right) / 2;
    const int nearBottom = seen.bottom - 4;
    for (int x = middle - 1; x <= middle + 1; ++x)
        seen.sideBySide = seen.sideBySide || nearColour(pixel(x, nearBottom), kSeparatorColour);

    const int textEnd = seen.rowLines.empty() ? seen.bottom : seen.rowLines.front();
    for (int y = seen.top; y < textEnd; ++y) {
        for (int x = seen.left; x <= seen.right; ++x) {
            const Rgb p = pixel(x, y);
            if (p[0] < 100 && p[1] < 100 && p[2] < 100)
                ++seen.darkTextPixels;
        }
    }
    for (const AlertCell& cell : seen.cells()) {
        int blue = 0;
        for (int y = cell.top; y <= cell.bottom; ++y) {
            for (int x = cell.left; x <= cell.right; ++x) {
                const Rgb p = pixel(x, y);
                if (p[2] > 180 && p[0] < 150 && p[2] - p[0] > 80)
                    ++blue;
            }
        }
        seen.blueTextPixels.push_back(blue);
    }
    return seen;
}

// The frame kite-app draws second, with the stand-in events played first.
SeenAlert drawnAlert(const std::string& alert, const std::vector<std::string>& standIns, AppRun* run)
{
    TempFolder bundle, documents;
    writeAlertBundle(bundle, alert);
    const std::string shot = documents.path() + "/alert.png";
    std::vector<std::string> args = {"--bundle", bundle.path(), "--documents", documents.path(), "--frames", "2",
                                     "--fixed-dt", "--screenshot", shot};
    for (const std::string& event : standIns) {
        args.push_back("--stand-in");
        args.push_back(event);
    }
    *run = runApp(args, kAlertEnvironment);
    return seeAlert(shot);
}

bool isDimmedGreen(const Rgb& corner)
{
    // 60 % of the green, read back with the frame's alpha folded in.
    return corner[0] <= 2 && corner[2] <= 2 && corner[1] >= 60 && corner[1] <= 100;
}

TEST(AlertView, IsDrawnOverTheSceneWithItsTextsAndButtons)
{
    AppRun run;
    const SeenAlert seen = drawnAlert("kt.Native:createAlert('Leave the match?', 'Your team plays on without you.', "
                                      "'Stay') kt.Native:addAlertButton('Leave') kt.Native:showAlert(listen)",
                                      {}, &run);
    ASSERT_EQ(0, run.status) << run.out << run.err;
    EXPECT_TRUE(isDimmedGreen(seen.corner)) << seen.corner[0] << "," << seen.corner[1] << "," << seen.corner[2];
    ASSERT_TRUE(seen.boxShown);
    // The phone's 270 points, centred on the screen.
    EXPECT_EQ(270, seen.right - seen.left + 1);
    EXPECT_NEAR(240, (seen.left + seen.right + 1) / 2.0, 1);
    EXPECT_NEAR(160, (seen.top + seen.bottom + 1) / 2.0, 1);
    // One row of 44 points under the texts, its two buttons side by side.
    ASSERT_EQ(1u, seen.rowLines.size());
    EXPECT_EQ(44, seen.bottom - seen.rowLines[0] + 1);
    EXPECT_TRUE(seen.sideBySide);
    EXPECT_GT(seen.darkTextPixels, 100);
    ASSERT_EQ(2u, seen.blueTextPixels.size());
    EXPECT_GT(seen.blueTextPixels[0], 20);
    EXPECT_GT(seen.blueTextPixels[1], 20);
    EXPECT_EQ(std::string::npos, run.out.find("[LUA-print] alert")) << run.out;
}

TEST(AlertView, OneAlertAtATimeAsTheFramesShowIt)
{
    const struct
    {
        const char* name;
        const char* alert;
        std::vector<std::string> standIns;
        bool shown;
        size_t rows;
        bool sideBySide;
        const char* heard; // the listener's line, or "" for none
    } cases[] = {
        {"a click answers it and takes it away",
         "kt.Native:createAlert('t', 'm', 'No') kt.Native:addAlertButton('Yes') kt.Native:showAlert(listen)",
         {"alert-click=1"},
         false,
         0,
         false,
         "alert clicked 2"},
        {"an alert not created is not shown", "kt.Native:showAlert(listen)", {}, false, 0, false, ""},
        {"an alert created and not shown is not drawn", "kt.Native:createAlert('t', 'm', 'OK')", {}, false, 0, false, ""},
        {"a cancelled alert is gone unanswered",
         "kt.Native:createAlert('t', 'm', 'No') kt.Native:showAlert(listen) kt.Native:cancelAlert()",
         {},
         false,
         0,
         false,
         ""},
        // The second createAlert is ignored: one button, no cancel button.
        {"createAlert while one exists keeps it",
         "kt.Native:createAlert('First', 'm') kt.Native:createAlert('Second', 'm', 'Cancel') "
         "kt.Native:addAlertButton('OK') kt.Native:showAlert(listen)",
         {"alert-click=1"},
         true,
         1,
         false,
         ""},
        {"a button added to a shown alert is drawn",
         "kt.Native:createAlert('t', 'm', 'Cancel') kt.Native:showAlert(listen) kt.Native:addAlertButton('Later')",
         {},
         true,
         1,
         true,
         ""},
        // The listener shows the next alert once the first is gone.
        {"the listener's next alert is shown",
         "kt.Native:createAlert('t', 'm', 'No') kt.Native:showAlert(function(e) listen(e) "
         "kt.Native:createAlert('Next', 'm', 'Cancel') kt.Native:addAlertButton('A') kt.Native:addAlertButton('B') "
         "kt.Native:showAlert(listen) end)",
         {"alert-click=0"},
         true,
         3,
         false,
         "alert clicked 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppRun run;
        const SeenAlert seen = drawnAlert(c.alert, c.standIns, &run);
        ASSERT_EQ(0, run.status) << run.out << run.err;
        EXPECT_EQ(c.shown, seen.boxShown);
        EXPECT_EQ(c.shown, isDimmedGreen(seen.corner));
        if (!c.shown)
            EXPECT_TRUE(nearColour(seen.corner, kSceneGreen));
        EXPECT_EQ(c.rows, seen.rowLines.size());
        EXPECT_EQ(c.sideBySide, seen.sideBySide);
        const std::string heard = std::string("[LUA-print] ") + c.heard;
        if (*c.heard) {
            EXPECT_EQ(1, std::count(run.lines.begin(), run.lines.end(), heard)) << run.out;
        } else {
            EXPECT_EQ(std::string::npos, run.out.find("[LUA-print] alert")) << run.out;
        }
    }
}

TEST(AlertView, AClickOnAButtonReachesTheListenerAndNoTouchReachesTheGameBelow)
{
    const struct
    {
        const char* name;
        const char* alert;
        size_t cell; // from the top, side by side from the left
        int heard;
    } cases[] = {
        {"side by side, the right one",
         "kt.Native:createAlert('Leave?', 'm', 'Stay') kt.Native:addAlertButton('Leave') kt.Native:showAlert(listen)", 1,
         2},
        {"side by side, the cancel button on the left",
         "kt.Native:createAlert('Leave?', 'm', 'Stay') kt.Native:addAlertButton('Leave') kt.Native:showAlert(listen)", 0,
         1},
        {"stacked, the cancel button last",
         "kt.Native:createAlert('Pick', 'm', 'Cancel') kt.Native:addAlertButton('A') kt.Native:addAlertButton('B') "
         "kt.Native:showAlert(listen)",
         2, 1},
        {"stacked without a cancel button",
         "kt.Native:createAlert('Pick', 'm') kt.Native:addAlertButton('A') kt.Native:addAlertButton('B') "
         "kt.Native:addAlertButton('C') kt.Native:showAlert(listen)",
         1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Where the button is: the same alert drawn off-screen.
        AppRun drawn;
        const SeenAlert seen = drawnAlert(c.alert, {}, &drawn);
        ASSERT_EQ(0, drawn.status) << drawn.out << drawn.err;
        const std::vector<AlertCell> cells = seen.cells();
        ASSERT_LT(c.cell, cells.size());
        const AlertCell target = cells[c.cell];

        PrivateXServer server {true, "640x480x24"};
        ASSERT_TRUE(server.isRunning()) << "Xvfb did not start (scripts/setup.sh installs it)";
        TempFolder bundle, documents;
        writeAlertBundle(bundle, c.alert);
        AppProcess app;
        std::vector<std::string> environment = kAlertEnvironment;
        environment.push_back("DISPLAY=" + server.display());
        ASSERT_TRUE(app.start({"--bundle", bundle.path(), "--documents", documents.path(), "--window", "--frames",
                               "6000"},
                              environment));
        ASSERT_TRUE(app.waitForText("[LUA-print] ready")) << app.out() << app.err();
        std::unique_ptr<XEventSender> window = XEventSender::connect(server.display(), "Kite");
        ASSERT_NE(nullptr, window) << "no window named Kite on " << server.display();

        // Below the alert, on the box's text, and from the button dragged
        // off it: nothing is heard.
        window->click(20, 300);
        window->click(target.x(), seen.top + 5);
        window->button(ButtonPress, target.x(), target.y());
        window->motion(target.x(), 300);
        window->button(ButtonRelease, target.x(), 300);
        window->click(target.x(), target.y());
        const std::string heard = "[LUA-print] alert clicked " + std::to_string(c.heard);
        EXPECT_TRUE(app.waitForText(heard)) << app.out();
        // The alert has gone: the game hears touches again, and ends the run.
        window->click(20, 300);
        EXPECT_EQ(0, app.finish(20000)) << app.out() << app.err();

        std::vector<std::string> lines;
        for (const std::string& line : app.outLines()) {
            if (line.compare(0, 12, "[LUA-print] ") == 0 && line != "[LUA-print] ready")
                lines.push_back(line.substr(12));
        }
        EXPECT_EQ((std::vector<std::string> {heard.substr(12), "game touch began", "game touch ended",
                                             "game touches ended"}),
                  lines);
    }
}

} // namespace
} // namespace test
} // namespace kite
