// The single-package assets manager against a loopback file server: a whole
// update (version check, download, install, user defaults, search path),
// the refused and the repeated calls, hostile and broken packages, version
// texts empty or too long, transfer failures, a package downloaded earlier,
// and its delegates.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "kite/base/AutoreleasePool.h"
#include "kite/director/Director.h"
#include "kite/base/Scheduler.h"
#include "kite/extensions/assets-manager/AssetsManager.h"
#include "kite/extensions/assets-manager/PackageInstaller.h"
#include "kite/platform/HttpAsynConnection.h"
#include "kite/platform/FileUtils.h"
#include "kite/platform/UserDefault.h"
#include "tests/support/LegacyDefaultsFolder.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TestFiles.h"

using kite::UserDefault;
using kite::extension::AssetsManager;
using kite::extension::AssetsManagerDelegateProtocol;
using kite::extension::keyWithHash;
using kite::extension::PackageInstaller;
using kite::test::ServedFolder;
using Error = AssetsManager::ErrorCode;

using kite::test::readFile;
namespace {

// The temporary stream closes at the end of the statement, so the bytes can be read back or served
// from the next line on. An existing file is replaced, and the parent folder must already exist.
void assetsManagerWriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Uses lstat rather than stat, so a symbolic link counts as existing even when its target does
// not.
bool assetsManagerExists(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

// What reached the delegate, in order: "error:N", "progress:N", "success".
struct AssetsManagerRecorder : AssetsManagerDelegateProtocol
{
    // One list for all three callbacks keeps their relative order, which the update test needs to
    // see "progress:100" directly before "success".
    std::vector<std::string> calls;
    void onError(AssetsManager::ErrorCode code) override { calls.push_back("error:" + std::to_string(int(code))); }
    void onProgress(int percent) override { calls.push_back("progress:" + std::to_string(percent)); }
    void onSuccess() override { calls.push_back("success"); }

    // Without progress reports.
    std::vector<std::string> outcome() const
    {
        // rfind with position 0 can match only at the start, which makes it a prefix test. How
        // many progress reports arrive depends on the transfer, so tests compare this shorter list
        // instead of calls.
        std::vector<std::string> list;
        for (const std::string& call : calls)
            if (call.rfind("progress:", 0) != 0)
                list.push_back(call);
        return list;
    }
};

// Shares one file server among all tests of the suite and gives each test its own folder, recorder
// and list of managers. Versions live in the user defaults and search paths in FileUtils, both
// outside the fixture, so TearDown has to undo what an update wrote there.
class AssetsManagerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The user defaults keep the versions: their legacy file goes into the
        // folder every suite of the process shares.
        ASSERT_FALSE(kite::test::legacyDefaultsRoot().empty());
        s_files = new ServedFolder("package_server.py", "am-packages", ServedFolder::kPackages);
        // The newline belongs to the version: the tests expect "2.0\n" back, and an earlier
        // download matches only if its key holds the same four bytes.
        assetsManagerWriteFile(s_files->folder() + "version.txt", "2.0\n");
    }
    static void TearDownTestSuite()
    {
        delete s_files;
        s_files = nullptr;
    }

    void SetUp() override
    {
        // mkdtemp writes the final name over the six X characters, so the template must be a
        // writable array and not a string literal.
        char folder[] = "/tmp/kite-am-XXXXXX";
        _root = std::string(mkdtemp(folder)) + "/";
        // Only the name is set here. The folder itself does not exist yet, so a first update also
        // has to create it.
        _storage = _root + "storage";
        // A successful update puts its storage folder in front of the process-wide search paths.
        // The copy lets TearDown take that folder out again before it is deleted.
        _searchPaths = kite::FileUtils::getInstance()->getSearchPaths();
    }
    void TearDown() override
    {
        // The URL is read before release, since release may destroy the manager. Clearing the keys
        // keeps a version installed by this test from making a later update of the same package
        // look unnecessary.
        for (AssetsManager* manager : _managers) {
            forget(manager->getPackageUrl());
            manager->release();
        }
        kite::FileUtils::getInstance()->setSearchPaths(_searchPaths);
        PackageInstaller::removeTree(_root);
    }

    static std::string url(const std::string& path) { return s_files->url(path); }
    // Asks the server how many requests it has seen. This request is counted too, so the
    // difference between two calls is the requests in between plus one: an update that fetches
    // version and package gives 3.
    static int requests()
    {
        kite::network::HttpAsynConnection connection;
        connection.setSrcURL(url("/count"));
        connection.startRequest();
        const std::vector<char>& body = connection.getResponseData();
        // The body is a vector without a terminating zero, so it is copied into a string before
        // atoi reads it.
        return std::atoi(std::string(body.begin(), body.end()).c_str());
    }
    // Empties both version keys of one package. The key names contain a hash of the package URL,
    // so other packages keep their versions, and an empty text stands for no version.
    static void forget(const std::string& packageUrl)
    {
        UserDefault::getInstance()->setStringForKey(keyWithHash("current-version-code", packageUrl).c_str(), "");
        UserDefault::getInstance()->setStringForKey(keyWithHash("downloaded-version-code", packageUrl).c_str(), "");
    }

    // Builds a manager from server paths, not full URLs, and starts it with no stored versions. A
    // test that wants a version present must therefore write it after this call. The new reference
    // goes to _managers and is released in TearDown.
    AssetsManager* make(const std::string& package, const std::string& version = "/files/version.txt")
    {
        auto* manager = new AssetsManager(url(package).c_str(), url(version).c_str(), _storage.c_str());
        manager->setDelegate(&_recorder);
        _managers.push_back(manager);
        forget(manager->getPackageUrl());
        return manager;
    }

    // Frames until the update has ended and its last report arrived.
    bool runUntilDone(AssetsManager* manager)
    {
        // Reports reach the delegate through the scheduler, so the test has to drive frames
        // itself; waiting alone would deliver nothing. The short sleep gives the transfer time
        // between frames.
        kite::Scheduler* scheduler = kite::Director::getInstance()->getScheduler();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (manager->isUpdating() && std::chrono::steady_clock::now() < deadline) {
            scheduler->update(1.0f / 60);
            usleep(2000);
        }
        // isUpdating can turn false while the final report still waits for a frame, so a few more
        // frames run before the caller looks at the recorder.
        for (int i = 0; i < 3; ++i)
            scheduler->update(1.0f / 60);
        // False means the 60 seconds ran out, which is why callers wrap this in ASSERT_TRUE before
        // reading any results.
        return !manager->isUpdating();
    }

    static ServedFolder* s_files;
    std::string _root;
    std::string _storage;
    std::vector<std::string> _searchPaths;
    // Holds one reference for each entry. A manager that did not come from new needs a retain
    // before it is added.
    std::vector<AssetsManager*> _managers;
    AssetsManagerRecorder _recorder;
};

ServedFolder* AssetsManagerTest::s_files = nullptr;

} // namespace

TEST_F(AssetsManagerTest, UpdateInstallsThePackageStoresTheVersionAndPrependsTheFolder)
{
    AssetsManager* manager = make("/files/good.zip");
    // The folder was given without a trailing slash; the manager adds one, and the search path
    // below is expected in the same form.
    EXPECT_EQ(std::string(manager->getStoragePath()), _storage + "/");
    manager->update();
    EXPECT_TRUE(manager->isUpdating());
    manager->update(); // refused while running
    ASSERT_TRUE(runUntilDone(manager));

    // A single "success" also shows that the second update call started nothing and reported
    // nothing.
    EXPECT_EQ(_recorder.outcome(), std::vector<std::string> {"success"});
    // Guards the index below: with fewer than two entries, size() - 2 would wrap around to a huge
    // unsigned number.
    ASSERT_GE(_recorder.calls.size(), 2u);
    EXPECT_EQ(_recorder.calls[_recorder.calls.size() - 2], "progress:100");
    // Compares 24 bytes only: 12 for "contents of " and 12 for "src/start.lu". The rest of the
    // file is left out.
    EXPECT_EQ(readFile(_storage + "/src/start.lua").substr(0, 24), "contents of src/start.lu");
    EXPECT_TRUE(assetsManagerExists(_storage + "/res/lib64/start.zip"));
    EXPECT_FALSE(assetsManagerExists(_storage + "/kite-update-temp-package.zip"));
    // The version text exactly as fetched, its newline included.
    EXPECT_EQ(manager->getVersion(), "2.0\n");
    // Once the package is installed, its version stands under the current key and the downloaded
    // key is empty again, matching the removed temporary package.
    const std::string hashKey = keyWithHash("downloaded-version-code", manager->getPackageUrl());
    EXPECT_EQ(UserDefault::getInstance()->getStringForKey(hashKey.c_str()), "");
    EXPECT_EQ(kite::FileUtils::getInstance()->getSearchPaths().front(), _storage + "/");
    struct stat info;
    ASSERT_EQ(stat(_storage.c_str(), &info), 0);
    // st_mode also carries the file type, so the mask leaves just the permission bits.
    EXPECT_EQ(info.st_mode & 0777, 0755u);

    // The same version again: no package request, the folder in front once more.
    _recorder.calls.clear();
    const int count = requests();
    // checkUpdate fetches the version file before it returns, so its answer is known here while
    // its report still waits for a frame.
    EXPECT_FALSE(manager->checkUpdate());
    EXPECT_TRUE(_recorder.calls.empty()); // reports come with the next frame
    manager->update();
    ASSERT_TRUE(runUntilDone(manager));
    // One report comes from checkUpdate and one from update; both found the stored version equal
    // to the served one.
    EXPECT_EQ(_recorder.outcome(), (std::vector<std::string> {"error:2", "error:2"}));
    EXPECT_EQ(requests() - count, 3); // two version files and the count itself
    // A second manager for the same package shares the keys.
    AssetsManager* twin = new AssetsManager(manager->getPackageUrl(), "", "");
    EXPECT_EQ(twin->getVersion(), "2.0\n");
    twin->release();

    manager->deleteVersion();
    EXPECT_EQ(manager->getVersion(), "");
}

TEST_F(AssetsManagerTest, RefusedCallsMakeNoRequest)
{
    const int count = requests();
    struct Case
    {
        std::string package;
        std::string version;
    };
    const Case cases[] = {
        {url("/files/good.tar"), url("/files/version.txt")}, // no ".zip"
        {"", url("/files/version.txt")},
        {url("/files/good.zip"), ""},
    };
    for (const Case& c : cases) {
        // Built without make, which would put the server address in front of the path and turn the
        // empty URLs into non-empty ones.
        auto* manager = new AssetsManager(c.package.c_str(), c.version.c_str(), _storage.c_str());
        _managers.push_back(manager);
        manager->setDelegate(&_recorder);
        manager->update();
        // Checked with no frame in between: a refused call leaves the manager idle at once.
        EXPECT_FALSE(manager->isUpdating());
    }
    // ".zip" followed by a query passes the test.
    AssetsManager* query = make("/files/good.zip?token=1");
    query->update();
    ASSERT_TRUE(runUntilDone(query));
    EXPECT_EQ(_recorder.outcome(), std::vector<std::string> {"success"});
    // The count was taken before the refused calls, so a request from one of them would push the
    // difference above 3. The recorder is shared as well, so the lone "success" shows that they
    // reported nothing.
    EXPECT_EQ(requests() - count, 3); // version, package and the count itself
}

TEST_F(AssetsManagerTest, FailuresReportTheirCodeAndInstallNothing)
{
    struct Case
    {
        const char* name;
        std::string package;
        std::string version;
        Error expected;
    };
    // The first three fail during a transfer and the other six after a complete download, while
    // unpacking. Both groups must leave the storage folder as it was.
    const Case cases[] = {
        {"version file missing", "/files/good.zip", "/files/none.txt", Error::NETWORK},
        {"package missing", "/files/none.zip", "/files/version.txt", Error::NETWORK},
        {"package cut short", "/drop/large.zip", "/files/version.txt", Error::NETWORK},
        {"zip slip", "/files/slip.zip", "/files/version.txt", Error::UNCOMPRESS},
        {"deep zip slip", "/files/deepslip.zip", "/files/version.txt", Error::UNCOMPRESS},
        {"absolute entry", "/files/absolute.zip", "/files/version.txt", Error::UNCOMPRESS},
        {"symbolic link", "/files/symlink.zip", "/files/version.txt", Error::UNCOMPRESS},
        {"bad crc", "/files/corrupt.zip", "/files/version.txt", Error::UNCOMPRESS},
        {"not a zip", "/files/notzip.zip", "/files/version.txt", Error::UNCOMPRESS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a folder holding just old/kept.txt, so a leftover of one case can
        // not pass for the result of the next.
        PackageInstaller::removeTree(_storage);
        PackageInstaller::makeFolders(_storage + "/old");
        assetsManagerWriteFile(_storage + "/old/kept.txt", "kept");
        _recorder.calls.clear();
        AssetsManager* manager = make(c.package, c.version);
        manager->update();
        ASSERT_TRUE(runUntilDone(manager));
        EXPECT_EQ(_recorder.outcome(), std::vector<std::string> {"error:" + std::to_string(int(c.expected))});
        EXPECT_EQ(manager->getVersion(), "");
        // With this key empty, the next update downloads the package again instead of unpacking
        // the one that failed.
        EXPECT_EQ(UserDefault::getInstance()->getStringForKey(
                      keyWithHash("downloaded-version-code", manager->getPackageUrl()).c_str()),
                  "");
        EXPECT_EQ(readFile(_storage + "/old/kept.txt"), "kept");
        EXPECT_FALSE(assetsManagerExists(_storage + "/ok.txt"));
        // _root is the parent of the storage folder, so this looks one level above the place where
        // files may be written.
        EXPECT_FALSE(assetsManagerExists(_root + "evil.txt"));
        EXPECT_FALSE(assetsManagerExists("/tmp/kite-evil.txt"));
    }

    // The package file can not be created.
    assetsManagerWriteFile(_root + "plain", "a file");
    _recorder.calls.clear();
    auto* blocked = new AssetsManager(url("/files/good.zip").c_str(), url("/files/version.txt").c_str(),
                                      (_root + "plain/storage").c_str());
    _managers.push_back(blocked);
    blocked->setDelegate(&_recorder);
    forget(blocked->getPackageUrl());
    blocked->update();
    ASSERT_TRUE(runUntilDone(blocked));
    EXPECT_EQ(_recorder.outcome(), std::vector<std::string> {"error:0"});
}

// A version text is 1 to 4096 bytes: an empty one (which read as "nothing
// downloaded") and a longer one fail as network errors with no package
// request, and the user defaults keep what they held.
TEST_F(AssetsManagerTest, VersionTextsThatAreEmptyOrTooLongAreRefused)
{
    // The cases below are built around this limit: 4096 bytes are taken and 4097 refused. Changing
    // the constant means changing them too.
    EXPECT_EQ(4096u, AssetsManager::kMaxVersionLength);
    struct Case
    {
        const char* file;
        std::string text;
        bool taken;
    };
    const Case cases[] = {
        {"empty.txt", "", false},
        {"long.txt", std::string(4097, 'v'), false},
        {"huge.txt", std::string(8 << 20, 'v'), false},
        {"bound.txt", std::string(4096, 'v'), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        assetsManagerWriteFile(s_files->folder() + c.file, c.text);
        _recorder.calls.clear();
        AssetsManager* manager = make("/files/good.zip", std::string("/files/") + c.file);
        const std::string installedKey = keyWithHash("current-version-code", manager->getPackageUrl());
        // "1.0" differs from every text served here, so finding it afterwards proves that a
        // refused text was not stored.
        UserDefault::getInstance()->setStringForKey(installedKey.c_str(), "1.0");
        const int count = requests();
        manager->update();
        ASSERT_TRUE(runUntilDone(manager));
        EXPECT_EQ(_recorder.outcome(), std::vector<std::string> {c.taken ? "success" : "error:1"});
        EXPECT_EQ(requests() - count, c.taken ? 3 : 2) << "the version file, the package when taken, the count";
        EXPECT_EQ(manager->getVersion(), c.taken ? c.text : "1.0");
        EXPECT_EQ(UserDefault::getInstance()->getStringForKey(
                      keyWithHash("downloaded-version-code", manager->getPackageUrl()).c_str()),
                  "");
    }
}

TEST_F(AssetsManagerTest, APackageDownloadedEarlierIsInstalledWithoutADownload)
{
    AssetsManager* manager = make("/files/second.zip");
    PackageInstaller::makeFolders(_storage);
    // The bytes of good.zip lie under the temporary name while the manager's URL names second.zip,
    // so the installed files tell whether the local package or a download was used.
    assetsManagerWriteFile(_storage + "/kite-update-temp-package.zip", readFile(s_files->folder() + "good.zip"));
    UserDefault::getInstance()->setStringForKey(
        keyWithHash("downloaded-version-code", manager->getPackageUrl()).c_str(), "2.0\n");
    const int count = requests();
    manager->update();
    ASSERT_TRUE(runUntilDone(manager));
    EXPECT_EQ(_recorder.outcome(), std::vector<std::string> {"success"});
    EXPECT_EQ(requests() - count, 2); // the version file only, and the count itself
    EXPECT_TRUE(assetsManagerExists(_storage + "/res/lib64/start.zip")); // good.zip's, not second.zip's

    // After a failed unpacking the next update downloads again.
    forget(manager->getPackageUrl());
    UserDefault::getInstance()->setStringForKey(
        keyWithHash("downloaded-version-code", manager->getPackageUrl()).c_str(), "2.0\n");
    assetsManagerWriteFile(_storage + "/kite-update-temp-package.zip", "broken");
    _recorder.calls.clear();
    manager->update();
    ASSERT_TRUE(runUntilDone(manager));
    EXPECT_EQ(_recorder.outcome(), std::vector<std::string> {"error:3"});
    _recorder.calls.clear();
    const int again = requests();
    manager->update();
    ASSERT_TRUE(runUntilDone(manager));
    EXPECT_EQ(_recorder.outcome(), std::vector<std::string> {"success"});
    // Three requests show that the failed unpacking cleared the downloaded key: the package is
    // fetched this time, where the first update needed only the version file.
    EXPECT_EQ(requests() - again, 3);
    EXPECT_TRUE(assetsManagerExists(_storage + "/src/extra.lua"));
}

TEST_F(AssetsManagerTest, CreatedManagersForwardToTheirFunctionsAndSetDelegateTakesOver)
{
    std::vector<std::string> calls;
    // The progress function is null, which create accepts; progress reports then simply have no
    // receiver.
    AssetsManager* manager = AssetsManager::create(
        url("/files/none.zip").c_str(), url("/files/version.txt").c_str(), _storage.c_str(),
        [&calls](int code) { calls.push_back("error:" + std::to_string(code)); }, nullptr,
        [&calls] { calls.push_back("success"); });
    ASSERT_NE(manager, nullptr);
    // create hands out an autoreleased object. The retain takes a reference for the test, and
    // clearing the pool drops the pool's own, leaving exactly the one that TearDown releases.
    manager->retain();
    kite::PoolManager::getInstance()->getCurrentPool()->clear();
    _managers.push_back(manager);
    forget(manager->getPackageUrl());
    manager->update();
    ASSERT_TRUE(runUntilDone(manager));
    EXPECT_EQ(calls, std::vector<std::string> {"error:1"});

    // The owned delegate goes; the given one is never deleted by the manager.
    manager->setDelegate(&_recorder);
    manager->setPackageUrl(url("/files/good.zip").c_str());
    // The keys follow the package URL, so the new URL has its own pair, which must be emptied as
    // well.
    forget(manager->getPackageUrl());
    manager->update();
    ASSERT_TRUE(runUntilDone(manager));
    // Still the one error from before: after setDelegate the functions given to create are no
    // longer called.
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(_recorder.outcome(), std::vector<std::string> {"success"});

    // The hash is printed as a signed number, so a value with its top bit set gets a minus sign.
    // std::hash differs between libraries, so the expected key is computed rather than written
    // out.
    EXPECT_EQ(keyWithHash("k", "u"), "k" + std::to_string(static_cast<long long>(std::hash<std::string>()("u"))));
}
