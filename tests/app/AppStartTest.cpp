// kite-app started on test bundles: the start script, the frames, the
// launch order and the choice of the start archive, with its fallback.

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/app/AppProcess.h"
#include "kite/base/xxtea.h"
#include "kite/platform/Image.h"

namespace kite {
namespace test {

namespace {

// A bundle whose updates are off: src/start/main.lua runs directly.
void writeNoUpdateBundle(const TempFolder& bundle, const std::string& mainLua)
{
    // The marker file has no text: its being there is what turns the updates off. The tests that
    // use the start archive leave it out.
    bundle.write("src/NO_UPDATE/NO_UPDATE", "");
    bundle.write("src/start/main.lua", mainLua);
}

// Gives the arguments by value, so a test can append its own, such as --screenshot, before the
// run. The fixed steps make the time a script sees depend on the frame count and not on the
// machine's speed.
std::vector<std::string> headless(const TempFolder& bundle, const TempFolder& documents, int frames)
{
    return {"--bundle", bundle.path(), "--documents", documents.path(), "--frames", std::to_string(frames),
            "--fixed-dt"};
}

// Gives the text an enciphered script file holds: the five letters XXTEA, then the raw cipher
// bytes. The casts are there because xxtea_encrypt takes pointers to non-const data.
std::string enciphered(const std::string& plain, const std::string& key)
{
    // Set by xxtea_encrypt. The cipher bytes may hold zeros, so the string must be built from this
    // length and not up to the first zero.
    unsigned int length = 0;
    unsigned char* cipher = xxtea_encrypt(reinterpret_cast<unsigned char*>(const_cast<char*>(plain.data())),
                                          static_cast<unsigned int>(plain.size()),
                                          reinterpret_cast<unsigned char*>(const_cast<char*>(key.data())),
                                          static_cast<unsigned int>(key.size()), &length);
    std::string text = "XXTEA" + std::string(reinterpret_cast<char*>(cipher), length);
    // The buffer comes from the C library's heap and is the caller's to free. The string above
    // already has its own copy of the bytes.
    free(cipher);
    return text;
}

} // namespace

TEST(AppStart, RunsTheStartScriptThenTheFramesWithTheStartGlobalsInPlace)
{
    TempFolder bundle, documents;
    // The first line of the script sees what start-up set.
    writeNoUpdateBundle(bundle,
                        "release_print(string.format('globals %s %s %s %s %s %s %s', tostring(__IS64BIT__),"
                        " tostring(__DARE_THREAD_ID__), type(zlib), type(package.preload.lfs),"
                        " tostring(package.loaded.lfs), type(package.preload.cjson), tostring(package.loaded.cjson)))\n"
                        "release_print('required ' .. require('cjson').encode({1, 2}))\n");
    // Five frames give four pushes: the first frame's delta is 0, and each of the other four adds
    // one full 1/60 s.
    AppRun run = runApp(headless(bundle, documents, 5));
    ASSERT_EQ(0, run.status) << run.out << run.err;
    // The modules lfs and cjson are expected as preload functions with nothing in package.loaded:
    // start-up registers them, and they load only when a script requires them. zlib, in contrast,
    // is already a global table.
    EXPECT_NE(std::string::npos, run.out.find("[LUA-print] globals 1 1 table function nil function nil")) << run.out;
    EXPECT_NE(std::string::npos, run.out.find("[LUA-print] required [1,2]")) << run.out;
    // Fixed steps are exactly 1/60 s, so the 1/60 s push timer fires on every
    // frame after the first (whose delta is 0).
    EXPECT_NE(std::string::npos, run.out.find("kite-app: 5 frames drawn, 4 message pushes")) << run.out;

    // The fixed lines of the script start come before the script, in order.
    const std::vector<std::string> fixed = {
        "lua jit version:2.1.0-beta1Lua 5.1", "os bits(__arm64__:64", "os bits(__LP64__:64",
        "os bits(__SIZEOF_POINTER__:64", "os bits sizeof(long):64", "[LUA-print] globals"};
    // lineIndex gives -1 for a text that is not found, and the first line has index 0. Starting
    // from -1 therefore lets the first text stand on the first line, while a missing text still
    // fails the comparison.
    int previous = -1;
    for (const auto& text : fixed) {
        int index = lineIndex(run.lines, text);
        EXPECT_GT(index, previous) << text << "\n"
                                   << run.out;
        // The checks are EXPECTs, so one wrong line does not hide the others. After a missing text
        // this is -1 again, and the next text only has to be present.
        previous = index;
    }
}

TEST(AppStart, LaunchStepsRunInTheirOrder)
{
    TempFolder bundle, documents;
    writeNoUpdateBundle(bundle, "release_print('script runs')\n");
    AppRun run = runApp(headless(bundle, documents, 1));
    ASSERT_EQ(0, run.status) << run.out << run.err;
    // Each entry is a part of a line, and each must stand on a later line than the one before it.
    // A new launch step belongs here at the place where it runs; lines in between that are not
    // listed do no harm.
    const std::vector<std::string> order = {
        "ApplicationShell: window 480 x 320",
        "ApplicationShell: window setRootViewController",
        "ApplicationShell: window makeKeyAndVisible",
        "ApplicationShell: setStatusBarHidden yes",
        "ApplicationShell: setIdleTimerDisabled yes",
        "ApplicationShell: setStatusBarStyle 0",
        "ReachabilityMonitor: observer reachabilityChanged: for kNetworkReachabilityChangedNotification",
        "ReachabilityMonitor: startNotifier www.apple.com",
        "PushService: registerForAPNS",
        "ApplicationShell: cancelAllLocalNotifications",
        "ApplicationShell: setApplicationIconBadgeNumber 0",
        "PushService: clearAllLocalNotifications",
        "PushService: setBadge 0",
        "StorePlatform: setUp delegate the root view controller's store manager",
        "StorePlatform: start",
        "lua jit version:",
        "[LUA-print] script runs",
        "kite-app: frame loop started",
        "kite-app: 1 frames drawn",
    };
    int previous = -1;
    for (const auto& text : order) {
        int index = lineIndex(run.lines, text);
        EXPECT_GT(index, previous) << text << "\n"
                                   << run.out;
        previous = index;
    }
    // Nobody launched the game from a notification.
    EXPECT_EQ(-1, lineIndex(run.lines, "launched by notification"));
}

// The rule for the script's result is not Lua's own truth: 0 and 'yes' are true in Lua but still
// let the frames run. Among these cases only true and numbers other than 0, such as -2.5, stop
// them, and stopping them is a normal end with status 0.
TEST(AppStart, StartResultDecidesWhetherFramesAreDrawn)
{
    const struct
    {
        const char* returns;
        bool frames;
        int status;
    } cases[] = {
        {"", true, 0},
        {"return nil", true, 0},
        {"return false", true, 0},
        {"return 0", true, 0},
        {"return 'yes'", true, 0},
        {"return true", false, 0},
        {"return 1", false, 0},
        {"return -2.5", false, 0},
        // A script that fails still lets the (empty) game run; the run says so.
        {"error('start failed')", true, 3},
    };
    for (const auto& c : cases) {
        TempFolder bundle, documents;
        // The print comes first so that even the case that raises an error shows that the script
        // ran. The return has to be the last statement of the chunk, which is why nothing but a
        // line end follows it.
        writeNoUpdateBundle(bundle, std::string("release_print('started')\n") + c.returns + "\n");
        AppRun run = runApp(headless(bundle, documents, 3));
        EXPECT_EQ(c.status, run.status) << c.returns << "\n"
                                        << run.out << run.err;
        EXPECT_NE(std::string::npos, run.out.find("[LUA-print] started")) << c.returns;
        EXPECT_NE(std::string::npos, run.out.find(c.frames ? "kite-app: 3 frames drawn" : "kite-app: 0 frames drawn"))
            << c.returns << "\n"
            << run.out;
    }
}

// A start script that does not run to its end (it does not compile, raises,
// is missing, or requires a module that is not there) prints its error, the
// frames still run, and the run ends with exit status 3; a status the
// scripts gave os.exit stands. A start that runs to its end but never runs
// a scene is said in one line.
TEST(AppStart, AStartScriptThatDoesNotRunToItsEndEndsTheRunWithStatus3)
{
    // Stands in for a leading SCENE in a case's script, so that the case runs a scene and does not
    // also get the line about no scene.
    const std::string scene = "kt.Director:getInstance():runWithScene(kt.Scene:create())\n";
    // This line and the next are compared with whole output lines below, so any change to their
    // wording in kite-app must be made here too.
    const std::string failed = "kite-app: the start script did not run to its end (exit status 3)";
    // The 3 is the frame limit given to headless below; the two must change together.
    const std::string noScene = "kite-app: no scene was ever run: the 3 frames drawn showed nothing";
    const struct
    {
        const char* name;
        bool updatesOff; // src/start/main.lua runs, else start.main of the bundle's start archive
        const char* script; // that file's text; null: no such file
        int status;
        // Looked for in the standard output and the error output together, so a case does not say
        // which of the two carries it.
        std::string report; // what the run prints
        // The frames expected, not the limit: os.exit in the start script ends the run before the
        // first frame, so that case has 0 although 3 are asked for.
        int frames;
    } cases[] = {
        {"syntax error", true, "local x = = 1\n", 3, "unexpected symbol near '='", 3},
        {"runtime error after its scene", true, "SCENE error('start failed here')\n", 3, "start failed here", 3},
        {"no main.lua", true, nullptr, 3, "cannot read script file src/start/main.lua", 3},
        {"an empty main.lua", true, "", 0, noScene, 3},
        {"a missing module", false, "SCENE require('game.absent')\n", 3, "module 'game.absent' not found", 3},
        {"no start archive", false, nullptr, 3, "module 'start.main' not found", 3},
        {"os.exit's status", true, "os.exit(5) error('after the exit')\n", 5, "kite-app: 0 frames drawn", 0},
        {"runs to its end", true, "SCENE", 0, "kite-app: 3 frames drawn", 3},
        {"runs to its end from the archive", false, "SCENE", 0, "kite-app: 3 frames drawn", 3},
        {"no scene", true, "release_print('no scene')\n", 0, noScene, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder bundle, documents;
        // A std::string must not be made from a null pointer, so a case without a file gets an
        // empty text here. Whether the file is written is decided below by the pointer, which
        // keeps an empty main.lua apart from a missing one.
        std::string script = c.script ? c.script : "";
        // Only a SCENE at the very start is replaced. "SCENE error('start failed here')" becomes
        // the scene line followed by " error('start failed here')", so the scene is run before the
        // error is raised.
        if (script.compare(0, 5, "SCENE") == 0)
            script = scene + script.substr(5);
        if (c.updatesOff) {
            bundle.write("src/NO_UPDATE/NO_UPDATE", "");
            if (c.script)
                bundle.write("src/start/main.lua", script);
        } else if (c.script) {
            // Without the marker the script is found as module start.main, from the entry
            // start/main.lua. A null script writes no archive at all.
            bundle.write("res/lib64/start.zip", storedZip({{"start/main.lua", script}}));
        }
        AppRun run = runApp(headless(bundle, documents, 3));
        EXPECT_EQ(c.status, run.status) << run.out << run.err;
        EXPECT_NE(std::string::npos, (run.out + run.err).find(c.report)) << run.out << run.err;
        EXPECT_NE(std::string::npos, run.out.find("kite-app: " + std::to_string(c.frames) + " frames drawn"))
            << run.out;
        int failedLines = 0, noSceneLines = 0;
        for (const std::string& line : run.lines) {
            // The comparison adds 1 for a matching line and 0 for any other.
            failedLines += line == failed;
            noSceneLines += line == noScene;
        }
        // The line is due exactly once with status 3 and not at all otherwise. The os.exit case
        // ends with 5, so it must not be printed there.
        EXPECT_EQ(c.status == 3 ? 1 : 0, failedLines) << run.out;
        EXPECT_EQ(c.report == noScene ? 1 : 0, noSceneLines) << run.out;
        // Both sides are booleans: the message must be there for the missing file and absent in
        // all other cases. An empty main.lua, for one, must not be reported as unreadable.
        EXPECT_EQ(std::string(c.name) == "no main.lua", run.out.find("cannot read script file") != std::string::npos)
            << run.out;
    }
}

TEST(AppStart, AStartScriptsErrorsNameItsFileInADeepBundle)
{
    TempFolder root, documents;
    // A bundle in a folder deep enough that its full path is longer than
    // the source names Lua keeps whole.
    const std::string deep = "games/" + std::string(80, 'k') + "/bundle";
    // The bundle is a folder inside the temporary one, so both files are written through the root
    // and the arguments are spelled out below instead of coming from headless.
    root.write(deep + "/src/NO_UPDATE/NO_UPDATE", "");
    root.write(deep + "/src/start/main.lua",
               "kt.Director:getInstance():runWithScene(kt.Scene:create())\n"
               "local missing = nil\n"
               "missing.field = 1\n");
    AppRun run = runApp({"--bundle", root.path() + "/" + deep, "--documents", documents.path(), "--frames", "1",
                         "--fixed-dt"});
    // The scene was already running when the third line raised its error, yet the start still
    // counts as not run to its end.
    EXPECT_EQ(3, run.status) << run.out << run.err;
    // The name must start at src/ however long the path before it is, and the 3 is the line of the
    // script that indexes nil.
    EXPECT_NE(std::string::npos, run.out.find("src/start/main.lua:3: attempt to index local 'missing' (a nil value)"))
        << run.out;
}

// The update's archive needs both things: the .complete marker and a file that can be read as an
// archive. If either is lacking, the bundle's own archive starts, and one line says why. With no
// update copy there is nothing to explain, so no line is due, marker or not.
TEST(AppStart, TheArchiveOfTheUpdateIsUsedOnlyWhenItsUpdateCompleted)
{
    // Both archives have the same layout, a folder entry and the script, and differ only in the
    // name they print. The output thus tells which one was started.
    const auto archiveSaying = [](const std::string& who) {
        return storedZip({{"start/", ""}, {"start/main.lua", "release_print('start from " + who + "')\n"}});
    };
    const std::string passedOver = "did not complete";
    const std::string unreadable = "cannot be read: starting from the bundle's res/lib64/start.zip";
    const struct
    {
        const char* updateCopy; // null: none; "zip": a good archive; "folder"; else its bytes
        bool marker;
        const char* expected;
        // Points at one of the two strings above. The check below compares addresses and not
        // texts, so a case must use these very objects.
        const std::string* note; // the one line start-up logs about the choice, or null
    } cases[] = {
        {nullptr, false, "start from bundle", nullptr},
        {nullptr, true, "start from bundle", nullptr},
        {"zip", false, "start from bundle", &passedOver},
        {"zip", true, "start from update", nullptr},
        {"not a zip", true, "start from bundle", &unreadable},
        {"", true, "start from bundle", &unreadable},
        {"folder", true, "start from bundle", &unreadable},
    };
    for (const auto& c : cases) {
        TempFolder bundle, documents;
        bundle.write("res/lib64/start.zip", archiveSaying("bundle"));
        // The same path below the update folder as the archive has in the bundle.
        const std::string copy = "__kiv_update_res__/res/lib64/start.zip";
        // The copy is turned into a std::string because comparing two char pointers would compare
        // addresses. The null test has to come first.
        if (c.updateCopy && std::string(c.updateCopy) == "zip")
            documents.write(copy, archiveSaying("update"));
        else if (c.updateCopy && std::string(c.updateCopy) == "folder")
            documents.write(copy + "/start/main.lua", "release_print('start from the folder')\n");
        else if (c.updateCopy)
            documents.write(copy, c.updateCopy);
        // Written on its own, apart from the copy, so that a marker without a copy and a copy
        // without a marker can both be tried.
        if (c.marker)
            documents.write("__kiv_update_res__/.complete", "");
        AppRun run = runApp(headless(bundle, documents, 1));
        SCOPED_TRACE(std::string("update copy ") + (c.updateCopy ? "'" + std::string(c.updateCopy) + "'" : "none")
                     + ", marker " + (c.marker ? "yes" : "no"));
        EXPECT_EQ(0, run.status) << run.out << run.err;
        EXPECT_NE(std::string::npos, run.out.find(std::string("[LUA-print] ") + c.expected)) << run.out;
        // Both notes are counted in every case, so a run that logs the wrong reason fails as well
        // as one that logs none or logs it twice.
        for (const std::string* note : {&passedOver, &unreadable}) {
            int lines = 0;
            for (const std::string& line : run.lines)
                lines += line.find(*note) != std::string::npos;
            EXPECT_EQ(note == c.note ? 1 : 0, lines) << *note << "\n"
                                                     << run.out;
        }
        EXPECT_NE(std::string::npos, run.out.find("kite-app: 1 frames drawn")) << run.out;
    }
}

TEST(AppStart, NoUpdateMarkerRunsTheScriptFileAndLeavesTheArchiveClosed)
{
    TempFolder bundle, documents;
    // Printing the preload entry shows more than which script ran: nil means that start.main was
    // not registered from the archive either.
    writeNoUpdateBundle(bundle, "release_print('from the file ' .. tostring(package.preload['start.main']))\n");
    // A good archive that could be started, so it is the marker alone that keeps it from running.
    bundle.write("res/lib64/start.zip", storedZip({{"start/main.lua", "release_print('from the archive')\n"}}));
    AppRun run = runApp(headless(bundle, documents, 1));
    ASSERT_EQ(0, run.status) << run.out << run.err;
    EXPECT_NE(std::string::npos, run.out.find("[LUA-print] from the file nil")) << run.out;
    EXPECT_EQ(std::string::npos, run.out.find("from the archive")) << run.out;
}

TEST(AppStart, AMissingOrBrokenArchiveStillStartsTheFrames)
{
    // In turn: no file, an empty file, a file with a zip entry's signature but no zip behind it,
    // and a file with the prefix of enciphered scripts but no cipher text. Null is the one that
    // writes nothing.
    const char* const archives[] = {nullptr, "", "PK\x03\x04 not really a zip", "XXTEA garbage"};
    for (const char* archive : archives) {
        TempFolder bundle, documents;
        if (archive)
            bundle.write("res/lib64/start.zip", archive);
        AppRun run = runApp(headless(bundle, documents, 2));
        // No start script ran.
        EXPECT_EQ(3, run.status) << (archive ? archive : "(none)") << "\n"
                                 << run.out << run.err;
        EXPECT_NE(std::string::npos, run.out.find("kite-app: 2 frames drawn")) << run.out;
    }
}

// A start archive that is not a zip leaves require 'start.main' to the script
// search path, which holds neither the working folder, nor LUA_PATH, nor the
// system's Lua folders.
TEST(AppStart, ABrokenArchiveRunsNoStartScriptFromOutsideTheBundle)
{
    TempFolder bundle, documents, working;
    bundle.write("res/lib64/start.zip", "not a zip");
    // Lua's usual search path holds ./?.lua, which would turn start.main into this file when the
    // run's working folder is this one.
    working.write("start/main.lua", "release_print('ran the working folder start')\n");
    working.write("env/start/main.lua", "release_print('ran the LUA_PATH start')\n");
    // In LUA_PATH the double semicolon stands for the default path, so this setting offers both
    // the env folder and the usual places to the search.
    AppRun run = runApp(headless(bundle, documents, 1), {"LUA_PATH=" + working.path() + "/env/?.lua;;"},
                        working.path());
    EXPECT_EQ(3, run.status) << run.out << run.err;
    EXPECT_EQ(std::string::npos, run.out.find("[LUA-print] ran")) << run.out;
    const std::string output = run.out + run.err;
    const size_t report = output.find("module 'start.main' not found");
    // This has to stop the test: without the message, the position is npos and the substr below
    // would throw.
    ASSERT_NE(std::string::npos, report) << output;
    // Keeps just the list of places that were tried. The traceback after it may name paths for
    // other reasons and must not count. If there is no traceback, the length is huge and substr
    // stops at the end of the text.
    const std::string searched = output.substr(report, output.find("stack traceback", report) - report);
    for (const char* place : {"/usr/", "./", working.path().c_str()})
        EXPECT_EQ(std::string::npos, searched.find(place)) << searched;
    EXPECT_NE(std::string::npos, run.out.find("kite-app: 1 frames drawn")) << run.out;
}

// A start script or start archive that is a FIFO is refused before it is
// opened (opening it would wait for a writer): the run goes on as with an
// unreadable one.
TEST(AppStart, AStartScriptThatIsNotARegularFileIsRefusedWithoutWaiting)
{
    const struct
    {
        const char* fifo;
        const char* report;
    } cases[] = {
        {"src/start/main.lua", "cannot read script file src/start/main.lua"},
        {"res/lib64/start.zip", "cannot read script archive"},
    };
    for (const auto& c : cases) {
        TempFolder bundle, documents;
        // Without the marker the script file would not be used, and the case would test the
        // archive instead.
        if (std::string(c.fifo) == "src/start/main.lua")
            bundle.write("src/NO_UPDATE/NO_UPDATE", "");
        // Writing a plain file first makes the folders above it and gives its full path. It must
        // be removed again because mkfifo fails on a name that exists.
        const std::string fifo = bundle.write(c.fifo, "");
        ASSERT_EQ(0, unlink(fifo.c_str()));
        ASSERT_EQ(0, mkfifo(fifo.c_str(), 0644));
        AppProcess app;
        ASSERT_TRUE(app.start(headless(bundle, documents, 1)));
        // finish gives the exit status, so it comes before the output is looked at. Status 3 for
        // both files shows that the start failed but the run came to its end.
        EXPECT_EQ(3, app.finish(10000)) << c.fifo << "\n"
                                        << app.out() << app.err();
        EXPECT_NE(std::string::npos, (app.out() + app.err()).find(c.report)) << app.out() << app.err();
        EXPECT_NE(std::string::npos, app.out().find("kite-app: 1 frames drawn")) << app.out();
    }
}

// A key in KITE_SCRIPT_KEY takes the place of the one used without it: a script enciphered for the
// latter no longer runs once another key is set. The keys must stay out of the output in the
// failing cases too, where error messages are printed.
TEST(AppStart, EncipheredStartScriptNeedsTheKeyInUseAndTheKeyIsNeverShown)
{
    const std::string script = "release_print('deciphered start')\n";
    const struct
    {
        const char* cipherKey;
        const char* setting; // KITE_SCRIPT_KEY, null: unset
        bool runs;
    } cases[] = {
        {"7kqWen", nullptr, true},
        {"7kqWen", "", true},
        {"Zq81pLmn", "Zq81pLmn", true},
        {"7kqWen", "Zq81pLmn", false},
        {"Zq81pLmn", nullptr, false},
    };
    for (const auto& c : cases) {
        TempFolder bundle, documents;
        // The script file is enciphered on its own, outside any archive, so this covers the
        // reading of src/start/main.lua.
        writeNoUpdateBundle(bundle, enciphered(script, c.cipherKey));
        std::vector<std::string> env;
        if (c.setting)
            env.push_back(std::string("KITE_SCRIPT_KEY=") + c.setting);
        AppRun run = runApp(headless(bundle, documents, 1), env);
        SCOPED_TRACE(std::string(c.cipherKey) + " / " + (c.setting ? c.setting : "unset"));
        // Deciphered with the wrong key, the script does not compile.
        EXPECT_EQ(c.runs ? 0 : 3, run.status) << run.out << run.err;
        EXPECT_EQ(c.runs, run.out.find("[LUA-print] deciphered start") != std::string::npos) << run.out;
        EXPECT_EQ(std::string::npos, (run.out + run.err).find(c.cipherKey));
        // Searching for an empty text finds it at position 0, so the check makes sense only for a
        // setting that holds something.
        if (c.setting && *c.setting) {
            EXPECT_EQ(std::string::npos, (run.out + run.err).find(c.setting));
        }
    }
}

TEST(AppStart, ScreenshotHoldsTheLastFrame)
{
    TempFolder bundle, documents;
    writeNoUpdateBundle(bundle, "");
    const std::string shot = documents.path() + "/last.png";
    std::vector<std::string> args = headless(bundle, documents, 3);
    args.insert(args.end(), {"--screenshot", shot});
    AppRun run = runApp(args);
    ASSERT_EQ(0, run.status) << run.out << run.err;
    std::ifstream png(shot, std::ios::binary);
    // Filled with zeros first, so a missing or short file leaves bytes that differ from the
    // signature and the comparison fails.
    std::string header(8, '\0');
    png.read(&header[0], 8);
    // The eight bytes that every PNG file starts with.
    EXPECT_EQ(std::string("\x89PNG\r\n\x1a\n", 8), header);

    // A start that draws nothing cannot give a picture.
    TempFolder noFrames;
    writeNoUpdateBundle(noFrames, "return true\n");
    // The script's true means that no frame is drawn. Such a run ends with status 0 by itself; the
    // 1 below comes from the screenshot that was asked for and could not be taken.
    args = headless(noFrames, documents, 3);
    args.insert(args.end(), {"--screenshot", documents.path() + "/none.png"});
    run = runApp(args);
    EXPECT_EQ(1, run.status) << run.out;
    EXPECT_NE(std::string::npos, run.out.find("not taken")) << run.out;
}

// The screenshot is the last frame drawn however the frames end (the limit,
// the scripts ending the Director or asking os.exit before it), saved as the
// window shows it: its colours, without the framebuffer's alpha.
TEST(AppStart, ScreenshotHoldsTheLastFrameDrawnAsTheWindowShowsIt)
{
    // The scripts' n-th frame function (from the second frame drawn on) sets
    // red 40 n for that frame; END runs in the fourth, the fifth frame drawn.
    const std::string script = R"(
local director = kt.Director:getInstance()
local scene = kt.Scene:create()
local layer = kt.LayerColor:create({r = 0, g = 0, b = 0, a = 255})
scene:addChild(layer)
director:runWithScene(scene)
local frames = 0
director:getScheduler():scheduleScriptFunc(function()
    frames = frames + 1
    layer:setColor({r = 40 * frames, g = 0, b = 0})
    if frames == 4 then END end
end, 0, false)
)";
    // Works on a copy, so the script keeps its END for the next case. The search minds upper and
    // lower case and passes over Lua's own end.
    auto ending = [&](const std::string& code) {
        std::string text = script;
        return text.replace(text.find("END"), 3, code);
    };
    const struct
    {
        const char* name;
        std::string main;
        // The limit given to the run. The 20 is well above the five frames needed, so in those two
        // cases the script ends the frames and not the limit.
        int frames;
        // The function's fourth call sets 40 * 4 = 160. A picture one frame too early would show
        // 120, and one frame too late 200.
        int red;
    } cases[] = {
        {"the frame limit", ending("local _ = 0"), 5, 160},
        {"the Director ends", ending("director:endToLua()"), 20, 160},
        {"os.exit", ending("os.exit(true)"), 20, 160},
        {"a default scene's black", "kt.Director:getInstance():runWithScene(kt.Scene:create())\n", 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder bundle, documents;
        writeNoUpdateBundle(bundle, c.main);
        const std::string shot = documents.path() + "/last.png";
        std::vector<std::string> args = headless(bundle, documents, c.frames);
        args.insert(args.end(), {"--screenshot", shot});
        AppRun run = runApp(args);
        EXPECT_EQ(0, run.status) << run.out << run.err;
        // The line end is part of the text, so nothing may follow the word saved.
        EXPECT_NE(std::string::npos, run.out.find("kite-app: screenshot " + shot + ": saved\n")) << run.out;
        // Image counts its references, so it is made with new and given back with release below,
        // on the path of a failed load as well.
        Image* image = new Image();
        if (image->initWithImageFile(shot) && image->getWidth() > 0 && image->getHeight() > 0) {
            EXPECT_FALSE(image->hasAlpha()) << "the window shows no alpha";
            const int bytes = image->hasAlpha() ? 4 : 3;
            // The pixel in the middle: whole rows down to half the height, then half a row across.
            // The size is read from the picture because this test does not fix it.
            const unsigned char* centre = image->getData() + (image->getHeight() / 2 * image->getWidth() + image->getWidth() / 2) * bytes;
            EXPECT_EQ(c.red, centre[0]);
            EXPECT_EQ(0, centre[1]);
            EXPECT_EQ(0, centre[2]);
        } else {
            ADD_FAILURE() << shot << " is not a picture";
        }
        image->release();
    }
}

// The last frame falls inside a scene transition, which turns the event
// listeners off for its length: the screenshot still holds that frame, the
// red scene part way into its fade to black.
TEST(AppStart, AScreenshotInsideASceneTransitionHoldsTheLastFrame)
{
    TempFolder bundle, documents;
    // The function takes itself off the scheduler on its first call, so the scene is replaced
    // once. Its entry is declared on a line of its own so that the function can see it.
    writeNoUpdateBundle(bundle, R"(
local director = kt.Director:getInstance()
director:getOpenGLView():setDesignResolutionSize(480, 320, 2)
local function colourScene(colour)
    local scene = kt.Scene:create()
    scene:addChild(kt.LayerColor:create(colour))
    return scene
end
director:runWithScene(colourScene({r = 255, g = 0, b = 0, a = 255}))
local scheduler = director:getScheduler()
local entry
entry = scheduler:scheduleScriptFunc(function()
    scheduler:unscheduleScriptEntry(entry)
    director:replaceScene(kt.TransitionFade:create(2, colourScene({r = 0, g = 0, b = 255, a = 255})))
end, 0, false)
)");
    const std::string shot = documents.path() + "/fading.png";
    // Twenty frames of 1/60 s are at most a third of a second of the two-second fade, so the run
    // ends while the red scene is still going dark.
    std::vector<std::string> args = headless(bundle, documents, 20);
    args.insert(args.end(), {"--screenshot", shot});
    // These settings keep the picture at the 480 x 320 that the checks below rely on.
    AppRun run = runApp(args, {"KITE_CONTENT_SCALE=1", "KITE_DEVICE_KIND=phone"});
    ASSERT_EQ(0, run.status) << run.out << run.err;
    EXPECT_NE(std::string::npos, run.out.find("kite-app: screenshot " + shot + ": saved\n")) << run.out;
    Image* image = new Image();
    if (image->initWithImageFile(shot) && image->getWidth() == 480 && image->getHeight() == 320) {
        const int bytes = image->hasAlpha() ? 4 : 3;
        // Row 160, column 240 is pixel 160 * 480 + 240 = 77040, which at 3 bytes a pixel starts at
        // byte 231120.
        const unsigned char* centre = image->getData() + (160 * 480 + 240) * bytes;
        // A range, not one value: above 60 the red scene is still seen, below 250 its fade has
        // begun. The low blue shows that the next scene has not come in yet.
        EXPECT_GT(centre[0], 60) << "red " << int(centre[0]);
        EXPECT_LT(centre[0], 250) << "red " << int(centre[0]);
        EXPECT_LT(centre[1], 20) << "green " << int(centre[1]);
        EXPECT_LT(centre[2], 20) << "blue " << int(centre[2]);
    } else {
        ADD_FAILURE() << shot << " is not a 480 x 320 picture";
    }
    image->release();
}

TEST(AppStart, TheSampleGameStarts)
{
    // No bundle is named in this run, so kite-app falls back on the sample game.
    TempFolder documents;
    // A writable folder that does not exist yet is made.
    AppRun run = runApp({"--documents", documents.path() + "/not/yet", "--frames", "2", "--fixed-dt"});
    ASSERT_EQ(0, run.status) << run.out << run.err;
    // The texts are looked for one by one, so their order in the output does not matter here.
    for (const char* text : {"[LUA-print] kite sample game 0.1 starting", "64-bit true, script thread 1",
                             "round trip true", "restored true", "kite-app: 2 frames drawn"})
        EXPECT_NE(std::string::npos, run.out.find(text)) << text << "\n"
                                                         << run.out;
    // Its title screen is built without a script error.
    EXPECT_EQ(std::string::npos, run.out.find("[LUA ERROR]")) << run.out;
}

} // namespace test
} // namespace kite
