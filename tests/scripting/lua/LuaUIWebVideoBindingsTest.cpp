// Module "ktexp", the web view and the video player: Lua handlers decide
// whether a page loads and hear its finish or failure with its URL; a Lua
// listener hears the player's events as numbers in the order the player
// reports them; the handler ids go with their widget (or with the handler
// that replaced them); misuse raises the fixed texts and changes nothing.

#include "tests/scripting/lua/LuaSceneBindingFixture.h"

#include "app/lua/lua_module_register.h"
#include "kite/platform/linux/KTDirectorCaller.h"
#include "kite/scripting/lua/frame/LuaRegistrations.h"
#include "kite/scripting/lua/convert/tolua_fix.h"
#include "kite/ui/UIVideoPlayer.h"
#include "kite/ui/UIWebView.h"
#include "kite/ui/UIWebViewImpl.h"
#include "tests/support/TestVideoWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace kite {
namespace test {
namespace {

using experimental::ui::VideoPlayer;
using experimental::ui::WebView;
using experimental::ui::WebViewImpl;

class LuaUIWebVideoBindingsTest : public LuaSceneBindingFixture
{
protected:
    void SetUp() override
    {
        // Fixed steps: each frame shows the pictures due at its time.
        savedClock = KTDirectorCaller::getClock();
        KTDirectorCaller::setClock(KTDirectorCaller::Clock::FIXED_STEP);
        LuaSceneBindingFixture::SetUp();
        if (HasFatalFailure())
            return;
        std::string pattern = testing::TempDir() + "kite-webvideo-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern.data()));
        folder = pattern + "/";
        page = folder + "page.html";
        movie = folder + "movie.mkv";
        FILE* file = std::fopen(page.c_str(), "w");
        ASSERT_NE(nullptr, file);
        std::fputs("x", file);
        std::fclose(file);
        TestVideo video;
        video.path = movie;
        video.codec = "mpeg4";
        video.colours = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
        ASSERT_EQ("", writeTestVideo(video));
        lua_State* L = lua.state();
        ASSERT_EQ(1, register_ui_moudle(L));
        lua_pushstring(L, page.c_str());
        lua_setglobal(L, "page");
        lua_pushstring(L, movie.c_str());
        lua_setglobal(L, "movie");
        ASSERT_EQ("", lua.run(R"(
            heard = {}
            function heardText() local t = table.concat(heard, ',') heard = {} return t end
            -- A handler that notes "name url" (or "name n"), whether its first
            -- argument is the widget the script holds, and answers `answer`.
            function handler(name, answer)
                return function(sender, value)
                    heard[#heard + 1] = name .. ' ' .. tostring(value) .. ' ' .. tolua.type(sender) .. ' '
                        .. tostring(rawequal(sender, subject))
                    return answer
                end
            end
            scene = kt.Scene:create()
            kt.Director:getInstance():runWithScene(scene)
        )"));
        frames(1);
    }

    void TearDown() override
    {
        LuaSceneBindingFixture::TearDown();
        KTDirectorCaller::setClock(savedClock);
        std::filesystem::remove_all(folder);
    }

    // The native object of a global Lua userdata.
    template <class T>
    T* nativeOf(const char* global)
    {
        lua_State* L = lua.state();
        lua_getglobal(L, global);
        T* object = static_cast<T*>(tolua_tousertype(L, -1, nullptr));
        lua_pop(L, 1);
        return object;
    }

    // How many Lua functions native code holds through handler ids.
    int heldFunctions()
    {
        lua_State* L = lua.state();
        lua_pushstring(L, TOLUA_REFID_FUNCTION_MAPPING);
        lua_rawget(L, LUA_REGISTRYINDEX);
        int count = 0;
        if (lua_istable(L, -1)) {
            lua_pushnil(L);
            while (lua_next(L, -2)) {
                ++count;
                lua_pop(L, 1);
            }
        }
        lua_pop(L, 1);
        return count;
    }

    std::string folder;
    std::string page;
    std::string movie;
    KTDirectorCaller::Clock savedClock = KTDirectorCaller::Clock::REAL_TIME;
};

TEST_F(LuaUIWebVideoBindingsTest, TheShouldStartAnswerDecidesEachLoadAndTheHandlersHearTheURL)
{
    ASSERT_EQ("", lua.run(R"(
        subject = ktexp.WebView:create()
        subject:setOnDidFinishLoading(handler('finish'))
        subject:setOnDidFailLoading(handler('fail'))
    )"));
    EXPECT_EQ("ktexp.WebView", lua.eval("tolua.type(subject)"));
    const std::string pageURL = "file://" + page;
    const std::string pageHeard = pageURL + " ktexp.WebView true";
    // The should-start answer: loads only for true and numbers (or numeric
    // strings) whose integer part is not 0.
    struct Case
    {
        const char* answer;
        bool loads;
    };
    const Case cases[] = {
        {"true", true},
        {"1", true},
        {"'1'", true},
        {"-2.5", true},
        {"nil", false},
        {"false", false},
        {"0", false},
        {"0.5", false},
        {"'yes'", false},
        {"{}", false},
    };
    for (const Case& c : cases) {
        ASSERT_EQ("", lua.run(std::string("subject:setOnShouldStartLoading(handler('start', ") + c.answer + "))"));
        EXPECT_EQ("", lua.run("subject:loadFile(page)"));
        EXPECT_EQ("start " + pageHeard + (c.loads ? ",finish " + pageHeard : std::string()), lua.eval("heardText()"))
            << c.answer;
    }
    // A handler that raises refuses the load (the error is reported, the
    // script goes on); a value that is no function refuses every load.
    ASSERT_EQ("", lua.run("subject:setOnShouldStartLoading(function() error('no') end) subject:loadFile(page)"));
    EXPECT_EQ("", lua.eval("heardText()"));
    ASSERT_EQ("", lua.run("subject:setOnShouldStartLoading(nil) subject:loadFile(page)"));
    EXPECT_EQ("", lua.eval("heardText()"));

    // A failed load reports the failing URL; the finish handler is not the
    // fail handler's replacement.
    ASSERT_EQ("", lua.run("subject:setOnShouldStartLoading(handler('start', true))"
                          "subject:loadURL('http://example.com/a b')"));
    EXPECT_EQ("start http://example.com/a b ktexp.WebView true,fail http://example.com/a b ktexp.WebView true",
              lua.eval("heardText()"));
    // One string: the empty base URL, fixed up to the resource folder.
    const std::string base = WebViewImpl::getFixedBaseUrl("");
    EXPECT_EQ("true", lua.eval("rawequal(subject:loadHTMLString('<p>hi</p>'), subject)"));
    EXPECT_EQ("start " + base + " ktexp.WebView true,fail " + base + " ktexp.WebView true", lua.eval("heardText()"));
    EXPECT_EQ("true", lua.eval("subject:canGoBack()")) << "the page loaded before is in the history";

    // The generated callback forms: a getter yields the web view, the
    // JavaScript setter only clears (a scheme link reaches nobody).
    expectValues({
        {"rawequal(subject:getOnShouldStartLoading(), subject)", "true"},
        {"rawequal(subject:getOnDidFailLoading(), subject)", "true"},
        {"rawequal(subject:setOnJSCallback(function() heard[#heard + 1] = 'js' end), subject)", "true"},
        {"rawequal(subject:setJavascriptInterfaceScheme('ktjs'), subject)", "true"},
    });
    WebView* view = nativeOf<WebView>("subject");
    ASSERT_NE(nullptr, view);
    EXPECT_FALSE(view->getOnJSCallback());
    view->getWebViewImpl()->getNativeView().followLink("ktjs://call");
    EXPECT_EQ("", lua.eval("heardText()"));
}

TEST_F(LuaUIWebVideoBindingsTest, AfterStartUpTheWebViewSettersAreTheHandWrittenOnesAndRefuseMisuse)
{
    // Start-up registers the web view a second time; the Lua setters stay.
    lua_module_register_proj(lua.state());
    ASSERT_EQ("", lua.run("subject = ktexp.WebView:create() subject:setOnDidFinishLoading(handler('finish'))"));
    const int held = heldFunctions();
    expectErrors({
        {"subject:setOnDidFinishLoading()",
         "ktexp.WebView:setOnDidFinishLoading has wrong number of arguments: 0, was expecting 1\n "},
        {"subject:setOnShouldStartLoading(print, print)",
         "ktexp.WebView:setOnShouldStartLoading has wrong number of arguments: 2, was expecting 1\n "},
        {"subject:setOnDidFailLoading()",
         "ktexp.WebView:setOnDidFailLoading has wrong number of arguments: 0, was expecting 1\n "},
        {"subject:loadHTMLString('a', 'b', 'c')",
         "ktexp.WebView:loadHTMLString has wrong number of arguments: 3, was expecting 1 \n"},
        {"subject:getOnJSCallback(1)", "ktexp.WebView:getOnJSCallback has wrong number of arguments: 1, was expecting 0 \n"},
        {"subject:setOnJSCallback()", "ktexp.WebView:setOnJSCallback has wrong number of arguments: 0, was expecting 1 \n"},
        {"ktexp.WebView:create(1)", "ktexp.WebView:create has wrong number of arguments: 1, was expecting 0\n "},
        {"subject:loadURL({})", "invalid arguments in function 'lua_kite_experimental_webview_WebView_loadURL'"},
        {"ktexp.WebView.loadURL(scene, 'x')",
         "invalid arguments in function 'lua_kite_experimental_webview_WebView_loadURL'"},
    });
    for (const char* call : {"ktexp.WebView.setOnDidFinishLoading(nil, print)",
                             "ktexp.WebView.setOnDidFinishLoading(ktui.Button:create(), print)",
                             "ktexp.WebView.setOnShouldStartLoading({}, print)"}) {
        EXPECT_NE("", lua.run(call)) << call;
    }
    EXPECT_EQ(held, heldFunctions()) << "a refused call holds no function";
    ASSERT_EQ("", lua.run("subject:loadFile(page)"));
    EXPECT_EQ("finish file://" + page + " ktexp.WebView true", lua.eval("heardText()"));
}

TEST_F(LuaUIWebVideoBindingsTest, TheWebViewsHandlersAreReleasedWhenReplacedAndWithTheView)
{
    const int before = heldFunctions();
    ASSERT_EQ("", lua.run(R"(
        subject = ktexp.WebView:create()
        subject:setOnShouldStartLoading(handler('start', true))
        subject:setOnDidFinishLoading(handler('first'))
        subject:setOnDidFinishLoading(handler('second'))
        subject:setOnDidFailLoading(handler('fail'))
    )"));
    EXPECT_EQ(before + 3, heldFunctions()) << "the replaced finish handler is released at once";
    ASSERT_EQ("", lua.run("subject:loadFile(page)"));
    EXPECT_EQ("start file://" + page + " ktexp.WebView true,second file://" + page + " ktexp.WebView true",
              lua.eval("heardText()"));
    // Nothing keeps the view: it goes with the next frame's pool, and its ids
    // with it.
    ASSERT_EQ("", lua.run("subject = nil"));
    frames(1);
    EXPECT_EQ(before, heldFunctions());
}

TEST_F(LuaUIWebVideoBindingsTest, TheListenerHearsThePlayersEventsInOrder)
{
    ASSERT_EQ("", lua.run(R"(
        subject = ktexp.VideoPlayer:create()
        scene:addChild(subject)
        f = handler('f')
    )"));
    EXPECT_EQ("ktexp.VideoPlayer", lua.eval("tolua.type(subject)"));
    EXPECT_EQ("0", lua.eval("select('#', subject:addEventListener(f))")) << "returns nothing";
    VideoPlayer* player = nativeOf<VideoPlayer>("subject");
    ASSERT_NE(nullptr, player);

    ASSERT_EQ("", lua.run("subject:setFileName(movie):play()"));
    EXPECT_EQ("false", lua.eval("subject:isPlaying()")) << "until the playing notice";
    frames(2);
    EXPECT_EQ("true", lua.eval("subject:isPlaying()"));
    // Past the end of the video: it completes.
    ASSERT_EQ("", lua.run("subject:pause() subject:resume() subject:seekTo('12.5')"));
    frames(2);
    EXPECT_FLOAT_EQ(12.5f, player->getNativePlayer().getPlaybackTime());
    ASSERT_EQ("", lua.run("subject:play()"));
    frames(2);
    ASSERT_EQ("", lua.run("subject:stop()"));
    frames(2);
    EXPECT_EQ("f 0 ktexp.VideoPlayer true,f 1 ktexp.VideoPlayer true,f 0 ktexp.VideoPlayer true,"
              "f 3 ktexp.VideoPlayer true,f 0 ktexp.VideoPlayer true,f 2 ktexp.VideoPlayer true",
              lua.eval("heardText()"));
    EXPECT_EQ("false", lua.eval("subject:isPlaying()"));

    // The player's own event entry: any number reaches the listener; only 0
    // means playing.
    EXPECT_EQ("false", lua.eval("subject:onPlayEvent(3):isPlaying()"));
    EXPECT_EQ("true", lua.eval("subject:onPlayEvent(0):isPlaying()"));
    EXPECT_EQ("f 3 ktexp.VideoPlayer true,f 0 ktexp.VideoPlayer true", lua.eval("heardText()"));

    // A second listener replaces the first; a value that is no function
    // silences the player.
    const int held = heldFunctions();
    ASSERT_EQ("", lua.run("subject:addEventListener(handler('g')) subject:onPlayEvent(1)"));
    EXPECT_EQ("g 1 ktexp.VideoPlayer true", lua.eval("heardText()"));
    EXPECT_EQ(held, heldFunctions()) << "the first listener's function is released";
    ASSERT_EQ("", lua.run("subject:addEventListener(42) subject:onPlayEvent(2)"));
    EXPECT_EQ("", lua.eval("heardText()"));
    EXPECT_EQ(held - 1, heldFunctions());

    expectValues({
        {"subject:setURL('http://example.com/s.m3u8'):getFileName()", "http://example.com/s.m3u8"},
        {"subject:getURL()", "http://example.com/s.m3u8"},
        {"tostring(subject:setKeepAspectRatioEnabled(true):isKeepAspectRatioEnabled())", "true"},
        {"tostring(subject:setFullScreenEnabled(true):isFullScreenEnabled())", "true"},
    });
}

TEST_F(LuaUIWebVideoBindingsTest, ThePlayersListenerGoesWithThePlayerAndMisuseIsRefused)
{
    const int before = heldFunctions();
    ASSERT_EQ("", lua.run("subject = ktexp.VideoPlayer:create() subject:addEventListener(handler('f'))"));
    EXPECT_EQ(before + 1, heldFunctions());
    expectErrors({
        {"subject:addEventListener()",
         "ktexp.VideoPlayer:addEventListener has wrong number of arguments: 0, was expecting 1\n "},
        {"subject:addEventListener(print, print)",
         "ktexp.VideoPlayer:addEventListener has wrong number of arguments: 2, was expecting 1\n "},
        {"subject:seekTo('soon')", "invalid arguments in function 'lua_kite_experimental_video_VideoPlayer_seekTo'"},
        {"subject:play(1)", "ktexp.VideoPlayer:play has wrong number of arguments: 1, was expecting 0 \n"},
        {"ktexp.VideoPlayer:create(1)", "ktexp.VideoPlayer:create has wrong number of arguments: 1, was expecting 0\n "},
        {"ktexp.VideoPlayer.setURL(ktexp.WebView:create(), 'x')",
         "invalid arguments in function 'lua_kite_experimental_video_VideoPlayer_setURL'"},
    });
    for (const char* call : {"ktexp.VideoPlayer.addEventListener(nil, print)",
                             "ktexp.VideoPlayer.addEventListener(ktexp.WebView:create(), print)"}) {
        EXPECT_NE("", lua.run(call)) << call;
    }
    EXPECT_EQ(before + 1, heldFunctions()) << "a refused call holds no function";

    // Nothing keeps the player: it goes with the next frame's pool, and the
    // listener's function with it.
    ASSERT_EQ("", lua.run("subject = nil"));
    frames(1);
    EXPECT_EQ(before, heldFunctions());
}

} // namespace
} // namespace test
} // namespace kite
