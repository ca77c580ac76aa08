// An edit box in kite-app's window, as a player meets it: keys typed into the
// window reach the box that is open (as they reach an attached text field),
// and while it edits the box shows what is typed, the placeholder when
// empty, dots for a password and the caret. Each case runs the app on an
// Xvfb of its own and sends it X events; the script prints the boxes' events
// and captures the screen at each step.

#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kite/platform/Image.h"
#include "tests/app/WindowedApp.h"

namespace kite {
namespace test {
namespace {

// A text field at the top and two 240 x 40 edit boxes on dark blue, the
// second one for a password. Each box prints its events with its text and
// captures the screen when editing begins on an empty box, when its text
// has 3 and 39 characters and when editing has ended.
const char* const kEditBoxScript = R"(
local director = kt.Director:getInstance()
director:getOpenGLView():setDesignResolutionSize(480, 320, 2)
local scene = kt.Scene:create()

local function capture(name)
    kt.utils:captureScreen(function(saved)
        release_print('captured ' .. name .. ' ' .. tostring(saved))
    end, name .. '.png')
end

director:runWithScene(scene)

-- The widgets are made by the start script, as a game's first screen is.
local field = ktui.TextField:create('name', 'DejaVu Sans', 20)
field:setTouchEnabled(true)
field:setPosition({x = 240, y = 295})
field:addEventListener(function(sender, event)
    local names = {[0] = 'attached', [1] = 'detached', [2] = 'inserted', [3] = 'deleted'}
    release_print('textfield ' .. names[event] .. ' ' .. sender:getString())
end)
scene:addChild(field)

local function addBox(name, y, secure)
    local back = kt.LayerColor:create({r = 0, g = 0, b = 96, a = 255}, 240, 40)
    back:setPosition({x = 120, y = y})
    scene:addChild(back)
    local box = ktui.EditBox:create({width = 240, height = 40}, ktui.Scale9Sprite:create())
    box:setAnchorPoint({x = 0, y = 0})
    box:setPosition({x = 120, y = y})
    box:setFontColor({r = 255, g = 255, b = 0, a = 255})
    box:setPlaceHolder(secure and 'password' or 'your name')
    if secure then
        box:setInputFlag(0)
    end
    box:registerScriptEditBoxHandler(function(event, sender)
        local text = sender:getText()
        release_print(name .. ' ' .. event .. ' ' .. text)
        if event == 'began' and text == '' then
            capture(name .. '-empty')
        elseif event == 'changed' and #text == 3 then
            capture(name .. '-typed')
        elseif event == 'changed' and #text == 39 then
            capture(name .. '-long')
        elseif event == 'return' then
            capture(name .. '-idle')
        end
    end)
    scene:addChild(box)
end
addBox('plain', 220, false)
addBox('secure', 150, true)
release_print('ready')
)";

// Where the script puts things in its 480 x 320 view: design units, y up,
// which are the window's pixels here (the window's y runs down).
const int kViewHeight = 320;
struct EditBoxSpot
{
    const char* name;
    int bottom; // design y of the box's bottom edge
};
const EditBoxSpot kPlainBox {"plain", 220};
const EditBoxSpot kSecureBox {"secure", 150};
const int kBoxLeft = 120;
const int kBoxWidth = 240;
const int kBoxHeight = 40;
const int kTextFieldX = 240;
const int kTextFieldY = kViewHeight - 295;

// kite-app in a window on its own X server, started on the script above.
class EditBoxApp : public WindowedApp
{
public:
    // True once the app shows its window and its script is ready.
    bool start() { return WindowedApp::start(kEditBoxScript); }

    // Waits for a script line (the text after the print prefix) for up to 10 s.
    bool waitFor(const std::string& line)
    {
        return app.waitForLine([&line](const std::string& l) { return l == "[LUA-print] " + line; }, nullptr, 10000);
    }

    void clickBox(const EditBoxSpot& box) { window->click(kBoxLeft + kBoxWidth / 2, kViewHeight - box.bottom - kBoxHeight / 2); }

    // The script's lines that begin with one of the prefixes, without the print tag.
    std::vector<std::string> printed(const std::vector<std::string>& prefixes) const
    {
        std::vector<std::string> lines;
        const std::string tag = "[LUA-print] ";
        for (const std::string& line : app.outLines()) {
            for (const std::string& prefix : prefixes) {
                if (line.compare(0, tag.size() + prefix.size(), tag + prefix) == 0)
                    lines.push_back(line.substr(tag.size()));
            }
        }
        return lines;
    }
};

TEST(AppEditBox, KeysTypedIntoTheWindowReachTheOpenEditBoxAsTheyReachATextField)
{
    EditBoxApp game;
    if (!game.server.isRunning())
        FAIL() << "Xvfb did not start (scripts/setup.sh installs it)";
    ASSERT_TRUE(game.start());
    // A touch opens the box; keys type into it, backspace deletes and
    // return ends the editing.
    game.clickBox(kPlainBox);
    ASSERT_TRUE(game.waitFor("plain began ")) << game.app.out();
    game.window->typeText("abx");
    game.window->key(XK_BackSpace);
    game.window->typeText("c");
    game.window->key(XK_Return);
    EXPECT_TRUE(game.waitFor("plain return abc"));
    EXPECT_EQ((std::vector<std::string> {"plain began ", "plain changed a", "plain changed ab", "plain changed abx",
                                         "plain changed ab", "plain changed abc", "plain ended abc", "plain return abc"}),
              game.printed({"plain "}));

    // The same keys into a text field, which takes the keyboard on a touch too.
    game.window->click(kTextFieldX, kTextFieldY);
    ASSERT_TRUE(game.waitFor("textfield attached ")) << game.app.out();
    game.window->typeText("abc");
    EXPECT_TRUE(game.waitFor("textfield inserted abc")) << game.app.out();
}

// The pixels of one capture inside a box, sorted by what they show.
struct EditBoxPixels
{
    bool loaded = false;
    std::set<std::pair<int, int>> text; // the text colour, yellow; (x, y) from the box's top left
    std::set<std::pair<int, int>> placeholder; // the field's grey
    std::set<std::pair<int, int>> caret; // the caret's blue
};

EditBoxPixels editBoxPixels(const std::string& path, const EditBoxSpot& box)
{
    EditBoxPixels pixels;
    Image* image = new Image();
    if (image->initWithImageFile(path) && image->getWidth() == 480 && image->getHeight() == kViewHeight) {
        pixels.loaded = true;
        const int bytes = image->hasAlpha() ? 4 : 3;
        const int top = kViewHeight - box.bottom - kBoxHeight;
        for (int y = 0; y < kBoxHeight; ++y) {
            for (int x = 0; x < kBoxWidth; ++x) {
                const unsigned char* p = image->getData() + ((top + y) * 480 + kBoxLeft + x) * bytes;
                const int r = p[0], g = p[1], b = p[2];
                if (r > 150 && g > 150 && b < 100)
                    pixels.text.insert({x, y});
                else if (r > 120 && std::abs(r - g) < 12 && std::abs(g - b) < 12)
                    pixels.placeholder.insert({x, y});
                else if (r < 60 && g > 90 && g < 160 && b > 200)
                    pixels.caret.insert({x, y});
            }
        }
    }
    image->release();
    return pixels;
}

int editBoxRightmost(const std::set<std::pair<int, int>>& pixels)
{
    int right = -1;
    for (const auto& p : pixels)
        right = std::max(right, p.first);
    return right;
}

int editBoxLeftmost(const std::set<std::pair<int, int>>& pixels)
{
    int left = kBoxWidth;
    for (const auto& p : pixels)
        left = std::min(left, p.first);
    return left;
}

TEST(AppEditBox, WhileEditingTheBoxShowsTheTypedTextThePlaceholderDotsAndTheCaret)
{
    EditBoxApp game;
    if (!game.server.isRunning())
        FAIL() << "Xvfb did not start (scripts/setup.sh installs it)";
    ASSERT_TRUE(game.start());
    for (const EditBoxSpot& box : {kPlainBox, kSecureBox}) {
        const std::string name = box.name;
        game.clickBox(box);
        ASSERT_TRUE(game.waitFor("captured " + name + "-empty true")) << game.app.out();
        game.window->typeText("abc");
        ASSERT_TRUE(game.waitFor("captured " + name + "-typed true")) << game.app.out();
        game.window->key(XK_Return);
        ASSERT_TRUE(game.waitFor("captured " + name + "-idle true")) << game.app.out();
    }
    // A text longer than the box: typed on at its end.
    game.clickBox(kPlainBox);
    game.window->typeText("defghijklmnopqrstuvwxyzabcdefghijklm");
    ASSERT_TRUE(game.waitFor("captured plain-long true")) << game.app.out();

    std::map<std::string, EditBoxPixels> shot;
    for (const EditBoxSpot& box : {kPlainBox, kSecureBox}) {
        for (const char* step : {"-empty", "-typed", "-idle"}) {
            const std::string name = box.name + std::string(step);
            shot[name] = editBoxPixels(game.documents.path() + "/" + name + ".png", box);
            ASSERT_TRUE(shot[name].loaded) << name;
        }
    }
    const EditBoxPixels longText = editBoxPixels(game.documents.path() + "/plain-long.png", kPlainBox);
    ASSERT_TRUE(longText.loaded);
    const int inset = 5;
    for (const char* name : {"plain", "secure"}) {
        SCOPED_TRACE(name);
        const EditBoxPixels& empty = shot[name + std::string("-empty")];
        const EditBoxPixels& typed = shot[name + std::string("-typed")];
        const EditBoxPixels& idle = shot[name + std::string("-idle")];
        // Empty: the placeholder in grey, the caret at the start.
        EXPECT_GT(empty.placeholder.size(), 20u);
        EXPECT_TRUE(empty.text.empty());
        EXPECT_FALSE(empty.caret.empty());
        EXPECT_GE(editBoxLeftmost(empty.caret), inset);
        EXPECT_LT(editBoxRightmost(empty.caret), inset + 5);
        // Typed: the text, drawn as the box shows it once editing ends, and
        // the caret after it; no placeholder.
        EXPECT_GT(typed.text.size(), 20u);
        EXPECT_EQ(idle.text, typed.text);
        EXPECT_TRUE(typed.placeholder.empty());
        EXPECT_FALSE(typed.caret.empty());
        EXPECT_GT(editBoxLeftmost(typed.caret), editBoxRightmost(typed.text));
        EXPECT_LT(editBoxRightmost(typed.caret), kBoxWidth - inset);
        // Editing over: no caret.
        EXPECT_TRUE(idle.caret.empty());
    }
    // The password shows as dots, not as its letters.
    EXPECT_NE(shot["plain-typed"].text, shot["secure-typed"].text);
    // A long text runs out on the left: its end and the caret stay in sight,
    // and nothing is drawn past the insets.
    EXPECT_FALSE(longText.caret.empty());
    EXPECT_LT(editBoxRightmost(longText.caret), kBoxWidth - inset);
    // (The last column of full text colour ends up to a pixel short of the
    // glyph's edge: glyphs are drawn unhinted at their exact positions.)
    EXPECT_LE(editBoxLeftmost(longText.caret) - editBoxRightmost(longText.text), 5);
    EXPECT_GE(editBoxLeftmost(longText.text), inset);
}

} // namespace
} // namespace test
} // namespace kite
