// "kt.Updater" run in the runtime against a loopback file server: the reports
// one per frame and in order, the install of a package, hostile and broken
// packages (past the size limit, carrying the marker, with a start archive
// that does not open) that leave the installed version whole, and the
// binding's errors.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "app/platform/AppSettings.h"
#include "tests/app/AppProcess.h"
#include "kite/base/AutoreleasePool.h"
#include "kite/extensions/assets-manager/PackageInstaller.h"
#include "app/lua/GameModuleRegistrations.h"
#include "tests/support/LoopbackServer.h"
#include "kite/base/xxtea.h"
#include "tests/support/TestFiles.h"
#include "tests/support/LuaTestHarness.h"
#include "app/updater/Updater.h"

namespace kite {
namespace test {

using kite::test::readFile;
namespace {

using extension::PackageInstaller;

// lstat looks at the entry itself: files and folders count alike, and so does a symbolic link
// whose target is gone.
bool exists(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

// Each test gets its own Lua state, updater "u" and temporary folder, while the file server is
// shared by the suite. Reports reach the Lua function listen, which appends them to the table
// events; the tests start an update, step frames until it has ended and then query that table
// through trail, last and oneAFrame.
class UpdaterTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_files = new ServedFolder("package_server.py", "updater-packages", ServedFolder::kPackages);
    }
    static void TearDownTestSuite()
    {
        delete s_files;
        s_files = nullptr;
    }

    UpdaterTest()
    {
        char folder[] = "/tmp/kite-updater-XXXXXX";
        // mkdtemp writes the final name into its argument, hence the writable array. The slash at
        // the end lets the tests build paths by plain appending.
        _root = std::string(mkdtemp(folder)) + "/";
        register_all_kite_updater(lua.state());
        // listen stamps every report with the global frame, which runUntilFinished raises before
        // each step; oneAFrame then fails if two neighbouring reports carry the same number. The
        // detail may be a plain string or an object whose text getCString gives. trail joins the
        // reports as "name:text", with progress only on request, and last gives nil while there
        // are none.
        EXPECT_EQ("", lua.run("frame = 0\n"
                              "events = {}\n"
                              "function listen(name, detail)\n"
                              "  events[#events + 1] = {name = name, text = type(detail) == 'string' and detail or detail:getCString(), frame = frame}\n"
                              "end\n"
                              "u = kt.Updater:new()\n"
                              "u:registerScriptHandler(listen)\n"
                              "function trail(withProgress) local t = {} for _, e in ipairs(events) do\n"
                              "  if withProgress or e.name ~= 'progress' then t[#t + 1] = e.name .. ':' .. e.text end\n"
                              "end return table.concat(t, ' ') end\n"
                              "function last() local e = events[#events] return e and e.name .. ':' .. e.text end\n"
                              "function oneAFrame() for i = 2, #events do\n"
                              "  if events[i].frame == events[i - 1].frame then return false end end return true end\n"));
    }
    ~UpdaterTest() override
    {
        // The updater is released while the Lua state and the folder still exist. In Lua an object
        // with a finalizer is finalized in one collection and its memory freed in a later one,
        // hence the two calls.
        lua.run("u = nil collectgarbage() collectgarbage()");
        PackageInstaller::removeTree(_root);
    }

    std::string url(const std::string& path) { return s_files->url(path); }

    // Frames until the run's last report (success or error) has been
    // delivered; the deadline only bounds a failing run.
    bool runUntilFinished()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // With no report yet last() is nil, which ends the condition before it indexes events[0].
        while (lua.eval("last() and (events[#events].name == 'success' or events[#events].name == 'error')") != "true") {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            // Raised before the step, so that all reports delivered within one step share a number
            // and oneAFrame can see them.
            lua.run("frame = frame + 1");
            lua.stepFrames(1);
            // Autoreleased objects are let go after each step, so they do not pile up over a long
            // wait.
            PoolManager::getInstance()->getCurrentPool()->clear();
            usleep(1000);
        }
        // Nothing may follow the final report.
        lua.stepFrames(5);
        // The frame number did not move during these extra steps: a late report would carry the
        // number of the final one and make oneAFrame false, besides changing last() and trail().
        return true;
    }

    // Runs one update to its end, with the package always saved as p.zip, and leaves only that
    // run's reports in events. It does not check the outcome, which is the caller's part. The
    // ASSERTs return from this helper alone: after a failure here the calling test still goes on.
    void install(const std::string& package, const std::string& dir, bool reset = true)
    {
        ASSERT_EQ("", lua.run("events = {} u:update('" + url("/files/" + package) + "', '" + _root + "p.zip', '" + dir + "', " + (reset ? "true" : "false") + ")"));
        ASSERT_TRUE(runUntilFinished());
    }

    LuaTestHarness lua;
    std::string _root;
    static ServedFolder* s_files;
};

ServedFolder* UpdaterTest::s_files = nullptr;

} // namespace

TEST_F(UpdaterTest, FullUpdateReportsInOrderOneAFrameAndInstallsWithTheMarkerLast)
{
    const std::string dir = _root + "__kiv_update_res__";
    install("good.zip", dir);
    EXPECT_EQ("state:downloadStart state:downloadDone state:uncompressStart state:uncompressDone success:success",
              lua.eval("trail(false)"));
    // Progress is checked apart from the trail because the number of progress reports is not
    // fixed; only the 100 has to be among them.
    EXPECT_NE(std::string::npos, lua.eval("trail(true)").find("progress:100"));
    EXPECT_EQ("true", lua.eval("oneAFrame()"));
    EXPECT_TRUE(exists(dir + "/src/start.lua"));
    EXPECT_TRUE(exists(dir + "/res/lib64/start.zip"));
    EXPECT_TRUE(exists(dir + "/.complete"));
    EXPECT_FALSE(exists(_root + "p.zip")) << "the package is removed after a successful install";
    // Neither of the two sibling folders may be left beside the installed one.
    EXPECT_FALSE(exists(dir + ".staging"));
    EXPECT_FALSE(exists(dir + ".old"));
    struct stat info;
    ASSERT_EQ(0, stat((dir + "/src").c_str(), &info));
    // 022 is the write bits of group and others: mode 0755 gives 0 here, 0775 would give 020.
    EXPECT_EQ(0u, info.st_mode & 022) << "folders are never group- or world-writable";

    // reset false keeps what the new package does not carry.
    install("second.zip", dir, false);
    EXPECT_EQ("success:success", lua.eval("last()"));
    EXPECT_TRUE(exists(dir + "/src/extra.lua"));
    // second.zip has no start.zip, so the file found here is the one good.zip installed; the reset
    // below makes it disappear.
    EXPECT_TRUE(exists(dir + "/res/lib64/start.zip"));
    // reset true replaces the folder.
    install("second.zip", dir, true);
    EXPECT_TRUE(exists(dir + "/src/extra.lua"));
    EXPECT_FALSE(exists(dir + "/res/lib64/start.zip"));
    EXPECT_TRUE(exists(dir + "/.complete"));
}

// A good version is installed first and every bad package is then installed over it with reset
// true, the mode that replaces the folder. The cases share that one folder, so harm done by one of
// them stays visible in the later ones too.
TEST_F(UpdaterTest, HostileOrBrokenPackagesFailAndLeaveTheInstalledVersionWhole)
{
    const std::string dir = _root + "installed";
    install("good.zip", dir);
    ASSERT_EQ("success:success", lua.eval("last()"));
    // Compared by content after each case: a file merely being there would not show that it had
    // been overwritten.
    const std::string before = readFile(dir + "/src/start.lua");

    struct Case
    {
        const char* package;
        // The trail also tells how far the run came: notzip.zip fails before uncompressStart, the
        // others after it.
        const char* trail; // reports, progress left out
    };
    const Case cases[] = {
        {"slip.zip", "state:downloadStart state:downloadDone state:uncompressStart error:errorUncompress"},
        {"deepslip.zip", "state:downloadStart state:downloadDone state:uncompressStart error:errorUncompress"},
        {"absolute.zip", "state:downloadStart state:downloadDone state:uncompressStart error:errorUncompress"},
        {"backslash.zip", "state:downloadStart state:downloadDone state:uncompressStart error:errorUncompress"},
        {"symlink.zip", "state:downloadStart state:downloadDone state:uncompressStart error:errorUncompress"},
        {"corrupt.zip", "state:downloadStart state:downloadDone state:uncompressStart error:errorUncompress"},
        // A file entry whose folder entry is missing.
        {"nodirs.zip", "state:downloadStart state:downloadDone state:uncompressStart error:errorUncompress"},
        // Not an archive (an HTTP error page is saved like any body).
        {"notzip.zip", "state:downloadStart state:downloadDone error:errorUncompress"},
        // Entries sharing one deflate stream, unpacking past the limit.
        {"bomb.zip", "state:downloadStart state:downloadDone state:uncompressStart error:errorUncompress"},
        // The marker is the installer's to write.
        {"marker.zip", "state:downloadStart state:downloadDone state:uncompressStart error:errorUncompress"},
        // Start archives start-up could not read.
        {"badstart.zip", "state:downloadStart state:downloadDone state:uncompressStart error:errorUncompress"},
        {"emptystart.zip", "state:downloadStart state:downloadDone state:uncompressStart error:errorUncompress"},
        {"startdir.zip", "state:downloadStart state:downloadDone state:uncompressStart error:errorUncompress"},
    };
    // The packages here are a few KiB: the bomb's 16 MiB pass this limit.
    struct Limit
    {
        // The member initializer reads the limit before the constructor lowers it to 1 MiB (1 <<
        // 20 bytes). The destructor restores it however the test is left, since the setting is
        // static and would otherwise reach other tests.
        const uint64_t saved = PackageInstaller::getMaxUnpackedSize();
        Limit() { PackageInstaller::setMaxUnpackedSize(1u << 20); }
        ~Limit() { PackageInstaller::setMaxUnpackedSize(saved); }
    } limit;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.package);
        install(c.package, dir, true);
        EXPECT_EQ(c.trail, lua.eval("trail(false)"));
        EXPECT_EQ("true", lua.eval("oneAFrame()"));
        EXPECT_EQ(before, readFile(dir + "/src/start.lua"));
        EXPECT_TRUE(exists(dir + "/res/lib64/start.zip"));
        EXPECT_TRUE(exists(dir + "/.complete"));
        EXPECT_FALSE(exists(dir + ".staging"));
        // _root is the parent of the installed folder, where an entry that climbs one level out
        // would land.
        EXPECT_FALSE(exists(_root + "evil.txt"));
        EXPECT_FALSE(exists(dir + "/ok.txt"));
        EXPECT_TRUE(exists(_root + "p.zip")) << "a failed package stays for a look";
    }
    EXPECT_FALSE(exists("/tmp/kite-evil.txt"));
    // The path in the message shows where entries are unpacked: in the ".staging" folder next to
    // the installed one, which is why a failure midway does not touch the installed files.
    EXPECT_TRUE(lua.logContains("Can not open destination file " + dir + ".staging/a/x.txt"));
    EXPECT_TRUE(lua.logContains("Refused package " + _root + "p.zip: its res/lib64/start.zip does not open"));
}

// Start archives are enciphered with the script key: one that deciphers to
// an archive installs, one made with another key does not.
TEST_F(UpdaterTest, AnEncipheredStartArchiveInstallsWhenTheScriptKeyOpensIt)
{
    const std::string dir = _root + "__kiv_update_res__";
    const std::string inner = storedZip({{"start/", ""}, {"start/main.lua", "release_print('enciphered')\n"}});
    struct Case
    {
        std::string key;
        const char* outcome;
    };
    // The right key comes first: its install makes the version that the failing second case must
    // leave in place.
    const Case cases[] = {
        {AppSettings::scriptKey(), "success:success"},
        {AppSettings::scriptKey() + "x", "error:errorUncompress"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outcome);
        unsigned int length = 0;
        // The result is a new buffer that the caller must release with free, with its size in
        // length; it is copied into archive before that. The size has to be passed on because
        // cipher bytes may contain zeros.
        unsigned char* cipher = xxtea_encrypt(reinterpret_cast<const unsigned char*>(inner.data()),
                                              static_cast<unsigned int>(inner.size()),
                                              reinterpret_cast<const unsigned char*>(c.key.data()),
                                              static_cast<unsigned int>(c.key.size()), &length);
        // The five letters stand in clear before the cipher and are not part of what is
        // enciphered.
        const std::string archive = "XXTEA" + std::string(reinterpret_cast<char*>(cipher), length);
        free(cipher);
        // The stream is a temporary, closed at the end of this statement, so the archive is
        // complete on disk before install asks the server for it. The second case overwrites the
        // first one's file.
        std::ofstream(s_files->folder() + "enciphered.zip", std::ios::binary)
            << storedZip({{"res/", ""}, {"res/lib64/", ""}, {"res/lib64/start.zip", archive}});
        install("enciphered.zip", dir);
        EXPECT_EQ(c.outcome, lua.eval("last()"));
    }
    EXPECT_TRUE(exists(dir + "/.complete")) << "the failed install left the first one whole";
}

TEST_F(UpdaterTest, TransferFailuresReportErrorNetwork)
{
    const std::string dir = _root + "installed";
    struct Case
    {
        std::string url;
        const char* trail;
    };
    // A transfer that the server breaks off, a port where no server is expected and a scheme other
    // than HTTP all end in the same report.
    const Case cases[] = {
        {url("/drop/large.zip"), "state:downloadStart error:errorNetwork"},
        {"http://127.0.0.1:1/none.zip", "state:downloadStart error:errorNetwork"},
        {"ftp://127.0.0.1:1/none.zip", "state:downloadStart error:errorNetwork"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // Called directly and not through install, as the addresses are not all on the file
        // server; the reset argument is left out here.
        ASSERT_EQ("", lua.run("events = {} u:update('" + c.url + "', '" + _root + "p.zip', '" + dir + "')"));
        ASSERT_TRUE(runUntilFinished());
        EXPECT_EQ(c.trail, lua.eval("trail(false)"));
        // No installed folder may appear when the download itself fails.
        EXPECT_FALSE(exists(dir));
    }
    // The zip file cannot be made.
    ASSERT_EQ("", lua.run("events = {} u:update('" + url("/files/good.zip") + "', '" + _root + "no/such/p.zip', '" + dir + "')"));
    ASSERT_TRUE(runUntilFinished());
    // Even downloadStart is missing from this trail: the target file is opened before the start is
    // reported.
    EXPECT_EQ("error:errorCreateFile", lua.eval("trail(false)"));
}

// The outcome reaches the scripts after the run has ended: the handler of an
// error may start the next update at once.
TEST_F(UpdaterTest, AnErrorHandlerStartsTheNextUpdateAtOnce)
{
    const std::string retry = "u:update('http://127.0.0.1:1/again.zip', '" + _root + "p.zip', '" + _root + "d')";
    // listen runs first, so both rounds are recorded. The flag again is set before the retry
    // starts; without it the second error would start a third update, and so on.
    ASSERT_EQ("", lua.run("again = false\n"
                          "u:registerScriptHandler(function(name, detail)\n"
                          "  listen(name, detail)\n"
                          "  if name == 'error' and not again then again = true "
                          + retry + " end\n"
                                    "end)\n"
                                    "events = {} u:update('http://127.0.0.1:1/none.zip', '"
                          + _root + "p.zip', '" + _root + "d')"));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // runUntilFinished would return at the first error, so the loop waits for the exact trail of
    // both runs. A wrong trail never matches and shows up as the deadline failure, printed with
    // what was seen.
    while (lua.eval("trail(false)") != "state:downloadStart error:errorNetwork state:downloadStart error:errorNetwork") {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << lua.eval("trail(false)");
        lua.stepFrames(1);
        usleep(1000);
    }
}

TEST_F(UpdaterTest, RefusedCallsQueueNothingAndALaterGoodCallRuns)
{
    const std::string dir = _root + "d";
    // Three refusals: an address without ".zip", a single argument and an empty address. None of
    // them raises a Lua error.
    EXPECT_EQ("", lua.run("events = {}\n"
                          "r1 = u:update('"
                          + url("/files/good") + "', '" + _root + "p.zip', '" + dir + "')\n"
                                                                                      "r2 = u:update('just one')\n"
                                                                                      "r3 = u:update('', '"
                          + _root + "p.zip', '" + dir + "', true)"));
    // A refused call still returns the updater, so the return value does not tell a refusal from a
    // started run; the log does.
    EXPECT_EQ("true", lua.eval("r1 == u and r2 == u and r3 == u"));
    // A report queued by mistake would need a frame to arrive, so the count is taken only after a
    // few.
    lua.stepFrames(5);
    EXPECT_EQ("0", lua.eval("#events"));
    EXPECT_TRUE(lua.logContains("No version file url, or no package url, or the package is not a zip file"));
    // ".zip" followed by a query passes the test.
    install("good.zip?v=2", dir);
    EXPECT_EQ("success:success", lua.eval("last()"));
    // Download only: the file stays.
    ASSERT_EQ("", lua.run("events = {} u:update('" + url("/files/good.zip") + "', '" + _root + "only.zip')"));
    ASSERT_TRUE(runUntilFinished());
    // Without a target folder the run goes from downloadDone straight to success, with no
    // uncompress states.
    EXPECT_EQ("state:downloadStart state:downloadDone success:success", lua.eval("trail(false)"));
    EXPECT_EQ(readFile(s_files->folder() + "good.zip"), readFile(_root + "only.zip"));
}

TEST_F(UpdaterTest, UpdateInfoAndDirectories)
{
    // The body comes back as the return value of the call itself; any served file will do, and
    // this one is compared as plain text.
    EXPECT_EQ(readFile(s_files->folder() + "notzip.zip"), lua.eval("u:getUpdateInfo('" + url("/files/notzip.zip") + "')"));
    EXPECT_EQ("", lua.eval("u:getUpdateInfo('http://127.0.0.1:1/v')"));
    // The failed call returns an empty text at once, but its error report is delivered only with
    // the next frame.
    lua.stepFrames(1);
    EXPECT_EQ("error:errorNetwork", lua.eval("last()"));

    const std::string dir = _root + "made";
    EXPECT_EQ("true", lua.eval("u:createDirectory('" + dir + "')"));
    // Creating a folder that is already there counts as success.
    EXPECT_EQ("true", lua.eval("u:createDirectory('" + dir + "')"));
    ASSERT_EQ(0, mkdir((dir + "/inner").c_str(), 0755));
    // The link points back to the folder that holds everything in this test: a removal that
    // followed it would delete _root itself.
    ASSERT_EQ(0, symlink(_root.c_str(), (dir + "/out").c_str()));
    EXPECT_EQ("true", lua.eval("u:removeDirectory('" + dir + "')"));
    EXPECT_FALSE(exists(dir));
    EXPECT_TRUE(exists(_root)) << "a link inside is removed, never followed";
    // The folder is gone by now, and removing what is not there answers false, unlike creating
    // what is.
    EXPECT_EQ("false", lua.eval("u:removeDirectory('" + dir + "')"));
    EXPECT_EQ("7", lua.eval("u:setConnectionTimeout(7):getConnectionTimeout()"));
}

TEST_F(UpdaterTest, BindingErrors)
{
    struct Case
    {
        const char* code;
        const char* error;
    };
    // Besides wrong counts and wrong types there is a mixed case: update with a table among two
    // arguments is reported as a wrong number, 2, although two arguments of the right types are
    // accepted. The last case uses a dot, so the plain table takes the place of the updater.
    const Case cases[] = {
        {"u:getUpdateInfo()", "kt.Updater:getUpdateInfo has wrong number of arguments: 0, was expecting 1 \n"},
        {"u:update()", "kt.Updater:update has wrong number of arguments: 0, was expecting 1 \n"},
        {"u:update({}, 1)", "kt.Updater:update has wrong number of arguments: 2, was expecting 1 \n"},
        {"u:getUpdateInfo({})", "invalid arguments in function 'lua_kite_updater_Updater_getUpdateInfo'"},
        {"u:setConnectionTimeout('x')", "invalid arguments in function 'lua_kite_updater_Updater_setConnectionTimeout'"},
        {"u:setDelegate(5)", "invalid arguments in function 'lua_kite_updater_Updater_setDelegate'"},
        {"u:removeDirectory({})", "invalid arguments in function 'lua_kite_updater_Updater_removeDirectory'"},
        {"u:registerScriptHandler()", "kt.Updater:registerScriptHandler has wrong number of arguments: 0, was expecting 1 \n"},
        {"kt.Updater.getConnectionTimeout({})", "invalid arguments in function 'lua_kite_updater_Updater_getConnectionTimeout'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const std::string error = lua.run(c.code);
        // run returns the error text, empty on success, so code that raises nothing fails here.
        // Searching for a part allows for whatever the runtime puts around the message.
        EXPECT_NE(std::string::npos, error.find(c.error)) << error;
    }
}

// The native delegate sees what the Lua handler sees; a stalled server ends
// as a network error within the stall time-out.
TEST_F(UpdaterTest, NativeDelegateAndStalledDownload)
{
    // Writes the callbacks as short codes in order of arrival, "s" for a state and "e" for an
    // error, each with its number. Progress is dropped because the expected text must not depend
    // on how many such reports come.
    struct Recorder : extension::UpdaterDelegateProtocol
    {
        std::string seen;
        void onError(extension::Updater::ErrorCode code) override { seen += "e" + std::to_string(code) + " "; }
        void onProgress(int) override {}
        void onSuccess() override { seen += "ok "; }
        void onState(extension::Updater::StateCode code) override { seen += "s" + std::to_string(code) + " "; }
    };
    // Declared before the updater, which is given its address, and so destroyed after it.
    Recorder recorder;
    extension::Updater updater;
    updater.setDelegate(&recorder);
    updater.setStallTimeout(1);
    const auto started = std::chrono::steady_clock::now();
    updater.update(url("/slow/good.zip").c_str(), (_root + "s.zip").c_str(), (_root + "s").c_str(), true);
    EXPECT_EQ(1, updater.getMode()) << "update returns at once; the work runs on its own thread";
    const auto deadline = started + std::chrono::seconds(20);
    // The callbacks arrive while frames are stepped, so the loop has to keep stepping; the
    // deadline only stops a run that never reports the error.
    while (recorder.seen.find("e1") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        lua.stepFrames(1);
        usleep(2000);
    }
    // One start state and one error, the same order the Lua handler sees in a failed transfer.
    EXPECT_EQ("s0 e1 ", recorder.seen);
    // Well above the 1 s stall limit to allow for a slow machine, yet below the 20 s at which the
    // loop gives up.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}

} // namespace test
} // namespace kite
