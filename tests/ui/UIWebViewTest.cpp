// Web view: the navigation callbacks of the platform stand-in (asked first,
// then finished for existing local files and failed for everything else),
// the JavaScript interface scheme, the fixed base URL of HTML strings, the
// history, the native view's placement over the widget, and clones that
// keep platform views of their own.

#include "kite/base/ObjectFactory.h"
#include "kite/platform/linux/FileUtilsLinux.h"
#include "kite/ui/UIWebView.h"
#include "kite/ui/UIWebViewImpl.h"
#include "tests/ui/UITestKit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace kite {
namespace test {
namespace {

using kite::experimental::ui::WebView;
using kite::experimental::ui::WebViewImpl;

// Gives each test a fresh folder with one small page in it and a log of what the web view's
// callbacks were told. Tests make a view with recordingView, load something or follow a link, and
// compare events, whose order is the order of the callbacks. The callbacks write to the fixture
// itself, so views and their clones share one log and must not call back after the fixture is
// gone.
class UIWebViewTest : public UITestFixture
{
protected:
    void SetUp() override
    {
        UITestFixture::SetUp();
        std::string pattern = testing::TempDir() + "kite-webview-XXXXXX";
        // mkdtemp writes the real name over the X's in place, so it needs the string's own
        // writable buffer, and pattern names the new folder afterwards.
        ASSERT_NE(nullptr, mkdtemp(pattern.data()));
        folder = pattern + "/";
        page = folder + "page.html";
        FILE* file = std::fopen(page.c_str(), "w");
        // A fatal failure leaves SetUp here, so the write below never gets a null file.
        ASSERT_NE(nullptr, file);
        std::fputs("<html></html>", file);
        std::fclose(file);
    }

    void TearDown() override
    {
        // The base fixture is torn down while the folder still exists; after that the page and any
        // copies a test made go with the folder.
        UITestFixture::TearDown();
        std::filesystem::remove_all(folder);
    }

    // A web view whose callbacks append "start url", "finish url", "fail
    // url" and "js url" to events; should-start refuses refused.
    WebView* recordingView()
    {
        WebView* view = WebView::create();
        // The returned value decides whether the load goes on. The fixture is captured, not the
        // text, so a test may set refused after the view is made.
        view->setOnShouldStartLoading([this](WebView*, const std::string& url) {
            events.push_back("start " + url);
            return url != refused;
        });
        view->setOnDidFinishLoading([this](WebView*, const std::string& url) { events.push_back("finish " + url); });
        view->setOnDidFailLoading([this](WebView*, const std::string& url) { events.push_back("fail " + url); });
        view->setOnJSCallback([this](WebView*, const std::string& url) { events.push_back("js " + url); });
        return view;
    }

    std::string folder;
    std::string page;
    std::string refused;
    std::vector<std::string> events;
};

TEST_F(UIWebViewTest, EveryLoadIsAskedThenFinishesOnlyForAnExistingLocalFile)
{
    WebView* view = recordingView();
    const std::string pageURL = "file://" + page;
    // The expected base comes from the same function, so the HTML case checks only which callbacks
    // come; the path itself has its own test below.
    const std::string fixedBase = WebViewImpl::getFixedBaseUrl("");
    struct Case
    {
        // Kept as a function so that the load runs inside the loop, after the log is cleared.
        std::function<void()> load;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {[&] { view->loadFile(page); }, {"start " + pageURL, "finish " + pageURL}},
        {[&] { view->loadURL(pageURL); }, {"start " + pageURL, "finish " + pageURL}},
        {[&] { view->loadURL("http://example.com/"); }, {"start http://example.com/", "fail http://example.com/"}},
        {[&] { view->loadURL("file://" + folder + "missing.html"); },
         {"start file://" + folder + "missing.html", "fail file://" + folder + "missing.html"}},
        {[&] { view->loadFile("no-such-page.html"); }, {"start file://", "fail file://"}},
        {[&] { view->loadHTMLString("<p>hi</p>", ""); }, {"start " + fixedBase, "fail " + fixedBase}},
        {[&] {
             refused = pageURL;
             view->loadURL(pageURL);
         },
         {"start " + pageURL}},
    };
    for (const Case& c : cases) {
        events.clear();
        c.load();
        EXPECT_EQ(c.expected, events);
    }
    // The log still holds the single start entry of the refused load, so a size of 1 means the
    // script added nothing.
    view->evaluateJS("window.location = 'http://example.com/'");
    EXPECT_EQ(1u, events.size()) << "no script runs";
}

TEST_F(UIWebViewTest, ASchemeLinkGoesToTheJavaScriptCallbackOnly)
{
    WebView* view = recordingView();
    EXPECT_FALSE(view->canGoBack());
    view->loadFile(page);
    view->setJavascriptInterfaceScheme("ktjs");
    // Drops the start and finish of the page load, leaving only what the link causes.
    events.clear();
    // The link goes to the native view directly rather than through loadURL. Its scheme matches
    // the one set above, so the whole URL reaches the JavaScript callback with no start, finish or
    // fail.
    view->getWebViewImpl()->getNativeView().followLink("ktjs://call?x=1");
    EXPECT_EQ(std::vector<std::string> {"js ktjs://call?x=1"}, events);
    EXPECT_FALSE(view->canGoBack()) << "the page did not change";

    // Two pages make a history to walk.
    const std::string second = folder + "second.html";
    // The second page has to exist on disk, since a load of a missing file fails.
    std::filesystem::copy_file(page, second);
    view->getWebViewImpl()->getNativeView().followLink("file://" + second);
    ASSERT_TRUE(view->canGoBack());
    events.clear();
    // Going back is a load like any other: it is asked about first and then finished.
    view->goBack();
    EXPECT_EQ((std::vector<std::string> {"start file://" + page, "finish file://" + page}), events);
    EXPECT_FALSE(view->canGoBack());
    EXPECT_TRUE(view->canGoForward());
}

TEST_F(UIWebViewTest, FixesTheBaseURLOfHTMLStrings)
{
    // Relative bases lie in the bundle folder.
    std::string root = FileUtilsLinux::getBundleRoot();
    // The root must end in a slash so that pop_back removes just that, and the checks below can
    // show exactly one slash between the parts.
    ASSERT_EQ('/', root.back());
    root.pop_back();
    EXPECT_EQ(root + "/", WebViewImpl::getFixedBaseUrl(""));
    EXPECT_EQ(root + "/my%20pages/", WebViewImpl::getFixedBaseUrl("my pages"));
    EXPECT_EQ("/a%20b/c/", WebViewImpl::getFixedBaseUrl("/a b/c/"));
}

TEST_F(UIWebViewTest, TheNativeViewFollowsTheWidgetOnlyWhenItMoves)
{
    WebView* view = recordingView();
    // Changing the visibility before the widget is in a scene must not bring the native view into
    // being, which exists() checks below.
    view->setVisible(false);
    view->setVisible(true);
    view->setAnchorPoint(Vec2::ZERO);
    view->setContentSize(Size(50, 40));
    view->setPosition(Vec2(10, 20));
    NativeWebView& native = view->getWebViewImpl()->getNativeView();
    EXPECT_FALSE(native.exists());
    scene->addChild(view);
    frame();
    ASSERT_TRUE(native.exists());
    // Anchor, size and position were set one by one, yet the native view was placed once, by the
    // frame.
    EXPECT_EQ(1, native.getFrameChanges());
    NativeWebView::Frame placed = native.getFrame();
    EXPECT_FLOAT_EQ(10, placed.x);
    // The native frame counts from the top: the widget spans y 20 to 60 from the bottom, so its
    // top edge lies at kViewSize - 60.
    EXPECT_FLOAT_EQ(kViewSize - 60, placed.y);
    EXPECT_FLOAT_EQ(50, placed.width);
    EXPECT_FLOAT_EQ(40, placed.height);

    frames(3);
    EXPECT_EQ(1, native.getFrameChanges());
    view->setPosition(Vec2(30, 20));
    frame();
    EXPECT_EQ(2, native.getFrameChanges());
    EXPECT_FLOAT_EQ(30, native.getFrame().x);

    // Hiding reaches the native view at once, without a frame in between.
    view->setVisible(false);
    EXPECT_FALSE(native.isVisible());
}

TEST_F(UIWebViewTest, AClonesHasItsOwnNativeViewAndTheSameCallbacks)
{
    WebView* view = recordingView();
    view->retain();
    auto* clone = dynamic_cast<WebView*>(view->clone());
    ASSERT_NE(nullptr, clone);
    clone->retain();
    EXPECT_NE(view->getWebViewImpl(), clone->getWebViewImpl());
    // The test's hold on the source ends before the clone loads, so the clone must work from its
    // own view and callbacks.
    view->release();
    clone->loadFile(page);
    EXPECT_EQ((std::vector<std::string> {"start file://" + page, "finish file://" + page}), events);
    clone->release();
    EXPECT_NE(nullptr, dynamic_cast<WebView*>(ObjectFactory::getInstance()->createObject("WebView")));
}

} // namespace
} // namespace test
} // namespace kite
