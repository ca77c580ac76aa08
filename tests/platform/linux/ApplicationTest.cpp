/*
 * Exercises the Linux application object: its shared instance, the language and device kind taken
 * from the environment, launching, shutdown, and handing URLs to an external program. A test
 * application gets its launch behaviour from fields set before run, which returns after starting
 * the frame driver or leaving it stopped; frames are drawn only when a test then turns the run
 * loop. The driver, the Director and the managers are shared by the whole process, so the fixture
 * destroys the driver before and after each test.
 */
#include "kite/platform/linux/Application.h"

#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kite/2d/Scene.h"
#include "kite/base/AutoreleasePool.h"
#include "kite/director/Director.h"
#include "kite/base/Scheduler.h"
#include "kite/base/Ref.h"
#include "kite/base/ScriptSupport.h"
#include "kite/platform/linux/GLViewImpl.h"
#include "kite/platform/linux/KTDirectorCaller.h"
#include "tests/support/GLTestContext.h"
#include "tests/base/RecordingScriptEngine.h"
#include "tests/support/ScopedEnv.h"

namespace kite {
namespace {

using test::ScopedEnv;

class TestApplication : public Application
{
public:
    bool launchResult = true;
    double launchInterval = 0; // set by the launch when not 0
    int launches = 0;
    // Runs inside the launch when set.
    std::function<void()> onLaunch;

    bool applicationDidFinishLaunching() override
    {
        ++launches;
        if (onLaunch)
            onLaunch();
        // Comes after the hook, so a nonzero value overrides an interval the hook has set, while 0
        // leaves that one in force.
        if (launchInterval != 0)
            setAnimationInterval(launchInterval);
        return launchResult;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

class ApplicationTest : public ::testing::Test
{
protected:
    // A driver left by an earlier test would bring along its running state and interval.
    void SetUp() override { KTDirectorCaller::destroy(); }
    void TearDown() override { KTDirectorCaller::destroy(); }
};

TEST_F(ApplicationTest, SharedInstanceIsTheLastConstructedAndClearedOnDestruction)
{
    EXPECT_EQ(nullptr, Application::getInstance());
    {
        TestApplication first;
        EXPECT_EQ(&first, Application::getInstance());
        {
            TestApplication second;
            EXPECT_EQ(&second, Application::getInstance());
        }
        // The first application is still alive here, but the pointer is cleared and not handed
        // back to it.
        EXPECT_EQ(nullptr, Application::getInstance());
    }
    EXPECT_EQ(nullptr, Application::getInstance());

    // An older instance going away does not take the newer one's place away.
    auto* older = new TestApplication();
    // Constructed while the older one exists, which is on the heap so that it can be destroyed
    // first.
    TestApplication newer;
    delete older;
    EXPECT_EQ(&newer, Application::getInstance());
}

struct LocaleCase
{
    // No value means the variable is unset, which is a different case from an empty text.
    std::optional<std::string> lang;
    // Comes from a table lookup that falls back to English, while the code keeps the letters
    // found: "sv" is not in the table, so it gives ENGLISH together with "sv".
    LanguageType language;
    const char* code;
};

TEST_F(ApplicationTest, LanguageFromTheEnvironment)
{
    // The code is the first two letters in lower case, so "JA_JP" gives "ja". Names without a
    // usable language part give "en": "C" is a single letter, "_CN" starts with none, and in the
    // last case a non-ASCII byte follows the z. POSIX also gives "en" and not its first two
    // letters.
    const LocaleCase cases[] = {
        {std::string("zh_CN.UTF-8"), LanguageType::CHINESE, "zh"},
        {std::string("zh-Hans"), LanguageType::CHINESE, "zh"},
        {std::string("sv"), LanguageType::ENGLISH, "sv"},
        {std::string("sv_SE.UTF-8"), LanguageType::ENGLISH, "sv"},
        {std::string("de_DE@euro"), LanguageType::GERMAN, "de"},
        {std::string("pt_BR.ISO-8859-1"), LanguageType::PORTUGUESE, "pt"},
        {std::string("nb_NO.UTF-8"), LanguageType::NORWEGIAN, "nb"},
        {std::string("JA_JP"), LanguageType::JAPANESE, "ja"},
        // Three-letter codes are not in the table; the code keeps two letters.
        {std::string("fil_PH.UTF-8"), LanguageType::ENGLISH, "fi"},
        {std::string("C"), LanguageType::ENGLISH, "en"},
        {std::string("C.UTF-8"), LanguageType::ENGLISH, "en"},
        {std::string("POSIX"), LanguageType::ENGLISH, "en"},
        {std::string(""), LanguageType::ENGLISH, "en"},
        {std::nullopt, LanguageType::ENGLISH, "en"},
        {std::string("_CN"), LanguageType::ENGLISH, "en"},
        {std::string("12_34"), LanguageType::ENGLISH, "en"},
        {std::string("z\xC3\xA9_FR"), LanguageType::ENGLISH, "en"},
    };
    // One object serves all the cases, so the environment must be read at each call and not kept
    // from the first.
    TestApplication app;
    for (const LocaleCase& c : cases) {
        ScopedEnv env("LANG", c.lang);
        SCOPED_TRACE(c.lang ? "LANG=" + *c.lang : "LANG unset");
        EXPECT_EQ(c.language, app.getCurrentLanguage());
        EXPECT_STREQ(c.code, app.getCurrentLanguageCode());
    }
}

TEST_F(ApplicationTest, EveryTableLanguageHasItsNumber)
{
    // The position in this list is the expected number of the enumerator, so reordering the enum
    // fails the test.
    const char* const codes[] = {"en", "zh", "fr", "it", "de", "es", "nl", "ru", "ko", "ja",
                                 "hu", "pt", "ar", "nb", "pl", "tr", "uk", "ro", "bg"};
    for (int number = 0; number < 19; ++number)
        EXPECT_EQ(number, static_cast<int>(Application::languageTypeFromCode(codes[number]))) << codes[number];
    EXPECT_EQ(LanguageType::ENGLISH, Application::languageTypeFromCode("no"));
    // The lookup itself is case-sensitive; upper-case names from the environment are lowered
    // before they reach it.
    EXPECT_EQ(LanguageType::ENGLISH, Application::languageTypeFromCode("ZH"));
}

TEST_F(ApplicationTest, LanguageCodeBufferIsOverwrittenByTheNextCall)
{
    TestApplication app;
    ScopedEnv env("LANG", std::string("fr_FR.UTF-8"));
    const char* first = app.getCurrentLanguageCode();
    EXPECT_STREQ("fr", first);
    setenv("LANG", "ko_KR.UTF-8", 1);
    const char* second = app.getCurrentLanguageCode();
    // Compares the addresses, not the texts.
    EXPECT_EQ(first, second);
    // The earlier pointer now reads the new code, so a caller that wants to keep a code has to
    // copy it.
    EXPECT_STREQ("ko", first);
}

TEST_F(ApplicationTest, TargetPlatformFromTheDeviceKind)
{
    // Only "tablet" changes the answer; an unknown kind such as "tv" falls back to phone.
    const std::pair<std::optional<std::string>, ApplicationProtocol::Platform> cases[] = {
        {std::nullopt, ApplicationProtocol::Platform::PHONE},
        {std::string("phone"), ApplicationProtocol::Platform::PHONE},
        {std::string("tablet"), ApplicationProtocol::Platform::TABLET},
        {std::string("tv"), ApplicationProtocol::Platform::PHONE},
        {std::string(""), ApplicationProtocol::Platform::PHONE},
    };
    TestApplication app;
    for (const auto& c : cases) {
        ScopedEnv env("KITE_DEVICE_KIND", c.first);
        EXPECT_EQ(static_cast<int>(c.second), static_cast<int>(app.getTargetPlatform())) << c.first.value_or("unset");
    }
}

TEST_F(ApplicationTest, FailedLaunchLeavesTheDriverStoppedAndDrawsNoFrame)
{
    TestApplication app;
    app.launchResult = false;
    // The result is 0 for a failed launch too, so the exit code does not tell the two apart.
    EXPECT_EQ(0, app.run());
    EXPECT_EQ(1, app.launches);
    EXPECT_FALSE(KTDirectorCaller::sharedDirectorCaller()->isRunning());
    // Up to 30 frames are asked for, but the loop returns at once because the driver is not
    // running.
    EXPECT_EQ(0u, KTDirectorCaller::runLoop(30, KTDirectorCaller::Clock::FIXED_STEP));
}

TEST_F(ApplicationTest, LaunchStartsTheDriverAtTheIntervalTheLaunchSet)
{
    TestApplication app;
    app.launchInterval = 1.0 / 30;
    EXPECT_EQ(0, app.run());
    KTDirectorCaller* caller = KTDirectorCaller::sharedDirectorCaller();
    ASSERT_TRUE(caller->isRunning());
    // The driver counts its interval in display ticks of 1/60 second, so 1/30 second is 2 ticks.
    EXPECT_EQ(2, caller->getInterval());
    EXPECT_EQ(2, caller->getDisplayLink()->getFrameInterval());
}

TEST_F(ApplicationTest, AnimationIntervalReachesTheDriver)
{
    TestApplication app;
    app.setAnimationInterval(0.25);
    KTDirectorCaller* caller = KTDirectorCaller::sharedDirectorCaller();
    // Setting an interval is enough to start the driver, without run. A quarter of a second is 15
    // ticks.
    EXPECT_TRUE(caller->isRunning());
    EXPECT_EQ(15, caller->getInterval());
}

TEST_F(ApplicationTest, RunLoopDrawsTheLaunchedGameUntilTheDirectorEnds)
{
    TestApplication app;
    unsigned int framesAtLaunch = 0;
    app.onLaunch = [&] {
        Director* director = Director::getInstance();
        director->setOpenGLView(GLViewImpl::createWithRect("ApplicationTest", Rect(0, 0, 64, 48)));
        director->setAnimationInterval(1.0 / 30);
        director->runWithScene(Scene::create());
        // Taken as a baseline, so the checks below count only frames drawn after the launch.
        framesAtLaunch = director->getTotalFrames();
    };
    EXPECT_EQ(0, app.run());
    Director* director = Director::getInstance();
    ASSERT_NE(nullptr, director->getOpenGLView());
    // Nothing is drawn before the run loop turns.
    EXPECT_EQ(framesAtLaunch, director->getTotalFrames());
    EXPECT_EQ(2, KTDirectorCaller::sharedDirectorCaller()->getDisplayLink()->getFrameInterval());

    // The result is the number of frames the loop went through.
    EXPECT_EQ(3u, KTDirectorCaller::runLoop(3, KTDirectorCaller::Clock::FIXED_STEP));
    EXPECT_EQ(framesAtLaunch + 3, director->getTotalFrames());

    // The game ends: one frame asks for it, the next purges the Director,
    // whose view stops the driver, and the loop returns.
    director->getScheduler()->performFunctionInKiteThread([] { Director::getInstance()->end(); });
    // A limit of 0 lets the loop run until the driver stops, so it would not return if ending the
    // Director failed to stop it.
    EXPECT_EQ(2u, KTDirectorCaller::runLoop(0, KTDirectorCaller::Clock::FIXED_STEP));
    EXPECT_EQ(nullptr, Director::getInstance()->getOpenGLView());
    GLTestContext::get();
}

// Records whether the script engine was already gone when it was freed.
class PooledProbe : public Ref
{
public:
    // Both pointers are borrowed and written or read in the destructor, so their targets must
    // outlive the probe.
    PooledProbe(test::ScriptEngineLog* log, int* freedAfterEngine)
        : _log(log)
        , _freedAfterEngine(freedAfterEngine)
    {
    }
    ~PooledProbe() override { *_freedAfterEngine = _log->destroyed ? 1 : 0; }

private:
    test::ScriptEngineLog* _log;
    int* _freedAfterEngine;
};

TEST_F(ApplicationTest, DestructionEndsTheScriptEngineThenReleasesPooledObjects)
{
    test::ScriptEngineLog log;
    // Stays -1 if the probe is never freed; 0 would mean it was freed while the engine still
    // existed.
    int freedAfterEngine = -1;
    {
        // Leaving this block destroys the application, which triggers both steps under test. The
        // log and the result are declared outside so that they are still there afterwards.
        TestApplication app;
        ScriptEngineManager::getInstance()->setScriptEngine(new test::RecordingScriptEngine(&log));
        (new PooledProbe(&log, &freedAfterEngine))->autorelease();
    }
    EXPECT_TRUE(log.destroyed);
    EXPECT_EQ(1, freedAfterEngine);
    // The managers come back fresh on next use.
    EXPECT_EQ(nullptr, ScriptEngineManager::getInstance()->getScriptEngine());
    EXPECT_NE(nullptr, PoolManager::getInstance()->getCurrentPool());
}

class ApplicationOpenURLTest : public ApplicationTest
{
protected:
    void SetUp() override
    {
        ApplicationTest::SetUp();
        char dir[] = "/tmp/kite-openurl-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(dir));
        _dir = dir;
        _script = _dir + "/opener.sh";
        _record = _dir + "/opened.txt";
        // The script writes its argument count and first argument without a newline. The stream is
        // a temporary, closed at the end of this statement; running a script that is still open
        // for writing can fail.
        std::ofstream(_script) << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" << _record << "'\nexit 0\n";
        chmod(_script.c_str(), 0700);
    }
    void TearDown() override
    {
        // Files that were not created are ignored here, but rmdir works only once the folder is
        // empty.
        unlink(_script.c_str());
        unlink(_record.c_str());
        rmdir(_dir.c_str());
        ApplicationTest::TearDown();
    }

    // openURL, then the opener's answer once it ended (false when none came
    // within the deadline); the opener's record is complete by then.
    static std::pair<bool, bool> openAndAnswer(TestApplication& app, const std::string& url)
    {
        // Shared because std::function needs a copyable callback and a promise is not one. It also
        // keeps the promise alive if the answer comes after the deadline, when this function has
        // returned.
        auto answer = std::make_shared<std::promise<bool>>();
        std::future<bool> answered = answer->get_future();
        const bool started = app.openURL(url, [answer](bool opened) { answer->set_value(opened); });
        if (!started)
            return {false, false};
        const bool came = answered.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
        // get is called only if the answer came, since it would otherwise block past the deadline.
        return {true, came && answered.get()};
    }

    // What the recording opener was given ("<argc>|<first argument>"), or
    // empty when it did not run.
    std::string opened()
    {
        std::ifstream in(_record);
        std::stringstream text;
        text << in.rdbuf();
        // Removed after reading, so the next call reports only a later run of the opener.
        unlink(_record.c_str());
        return text.str();
    }

    std::string _dir;
    std::string _script;
    std::string _record;
};

TEST_F(ApplicationOpenURLTest, UrlIsOneArgumentOfTheOpenerNeverShellText)
{
    TestApplication app;
    ScopedEnv env("KITE_URL_OPENER", _script);
    const std::string urls[] = {
        "https://example.com/",
        "https://example.com/a?b=$(touch%20x)&c='d';e#f",
        "mailto:someone@example.com",
        "kite+game.v2://open/%41",
    };
    for (const std::string& url : urls) {
        EXPECT_EQ(std::make_pair(true, true), openAndAnswer(app, url)) << url;
        // The count of 1 shows that the URL was not split, and the unchanged text shows that
        // "$(touch%20x)", quotes and "&" were not interpreted on the way.
        EXPECT_EQ("1|" + url, opened());
    }
}

TEST_F(ApplicationOpenURLTest, UnparsableUrlIsRefusedWithoutRunningTheOpener)
{
    TestApplication app;
    ScopedEnv env("KITE_URL_OPENER", _script);
    // Among the cases are a scheme that starts with a digit, percent signs without two hex digits
    // after them, and control or non-ASCII characters. The last string has an explicit length of
    // 21, 19 for the address plus a zero byte and an x, so that checking must go on past the zero.
    const std::string urls[] = {
        "",
        "example.com",
        "://example.com",
        "1http://example.com",
        "ht tp://example.com",
        "http://example.com/a b",
        "http://example.com/\n",
        "http://example.com/\x7f",
        "http://example.com/%zz",
        "http://example.com/%4",
        "http://ex\xC3\xA4mple.com/",
        "http://example.com/<script>",
        std::string("http://example.com/\0x", 21),
    };
    for (const std::string& url : urls) {
        EXPECT_FALSE(app.openURL(url)) << url;
        // An empty record confirms that the opener did not run, beyond the false result.
        EXPECT_EQ("", opened()) << url;
    }
}

// The opener is started, not waited for: its answer comes when it ends; an
// opener that cannot be run is refused at once.
TEST_F(ApplicationOpenURLTest, OpenerAnswerComesWhenItEnds)
{
    TestApplication app;
    // The programs false and true end with status 1 and 0, so both count as started and only the
    // second as having opened the URL. A path that cannot be run gives false from openURL itself,
    // and no answer is waited for.
    const struct
    {
        std::string opener;
        std::pair<bool, bool> startedAndOpened;
    } cases[] = {
        {"false", {true, false}},
        {"true", {true, true}},
        {_dir + "/no-such-opener", {false, false}},
    };
    for (const auto& c : cases) {
        ScopedEnv env("KITE_URL_OPENER", c.opener);
        EXPECT_EQ(c.startedAndOpened, openAndAnswer(app, "https://example.com/")) << c.opener;
    }
}

} // namespace
} // namespace kite
