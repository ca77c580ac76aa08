// The package installer: which entry names stay inside their folder, Info-ZIP
// packages, the size limit, the marker a package may not carry, and an
// install killed at random points that leaves either the old version or the
// new one whole, never a mix.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "app/updater/UpdateFolder.h"
#include "kite/base/Log.h"
#include "kite/extensions/assets-manager/PackageInstaller.h"
#include "tests/support/TestFiles.h"

namespace kite {
namespace test {

namespace {

using extension::PackageInstaller;
using test::readFile;

bool packageInstallerExists(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

std::string makeTemp()
{
    char folder[] = "/tmp/kite-installer-XXXXXX";
    return std::string(mkdtemp(folder)) + "/";
}

int run(const std::string& command)
{
    return std::system(command.c_str());
}

std::string makePackages()
{
    const std::string root = makeTemp();
    EXPECT_EQ(0, run(std::string(KITE_PYTHON) + " " + std::string(KITE_TEST_DATA_DIR) + "/extensions/make_packages.py " + root));
    return root;
}

// The lines logged while it lives.
class LogRecorder
{
public:
    LogRecorder() { setLogConsoleSink(record); }
    ~LogRecorder()
    {
        setLogConsoleSink(nullptr);
        std::lock_guard<std::mutex> lock(s_mutex);
        s_lines.clear();
    }
    bool contains(const std::string& text) const
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        for (const std::string& line : s_lines)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

private:
    static void record(const char* text)
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        s_lines.push_back(text);
    }
    static std::mutex s_mutex;
    static std::vector<std::string> s_lines;
};

std::mutex LogRecorder::s_mutex;
std::vector<std::string> LogRecorder::s_lines;

// Sets the unpack limit for a scope.
class UnpackLimit
{
public:
    explicit UnpackLimit(uint64_t bytes)
        : _saved(PackageInstaller::getMaxUnpackedSize())
    {
        PackageInstaller::setMaxUnpackedSize(bytes);
    }
    ~UnpackLimit() { PackageInstaller::setMaxUnpackedSize(_saved); }

private:
    uint64_t _saved;
};

bool holdsNoFile(const std::string& folder)
{
    return run("test -z \"$(find '" + folder + "' -type f)\"") == 0;
}

} // namespace

TEST(PackageInstallerTest, EntryNames)
{
    struct Case
    {
        const char* name;
        bool safe;
    };
    const Case cases[] = {
        {"a.txt", true},
        {"a/b/c.lua", true},
        {"a/", true},
        {"a..b/c", true},
        {"..a", true},
        {"", false},
        {"..", false},
        {"../a", false},
        {"a/../../b", false},
        {"a/..", false},
        {"/etc/passwd", false},
        {"..\\a", false},
        {"a\\b", false},
        {"C:/x", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.safe, PackageInstaller::isSafeEntryName(c.name)) << c.name;
    EXPECT_TRUE(PackageInstaller::isSafeEntryName(std::string(511, 'a')));
    EXPECT_FALSE(PackageInstaller::isSafeEntryName(std::string(512, 'a')));
}

// Packages made by Info-ZIP's zip: a plain one unpacks; one storing a
// symbolic link (zip -y) is refused, and so nothing is installed.
TEST(PackageInstallerTest, InfoZipPackages)
{
    ASSERT_EQ(run("command -v zip >/dev/null"), 0) << "Info-ZIP zip is missing (scripts/setup.sh installs it)";
    const std::string root = makeTemp();
    ASSERT_EQ(0, run("cd " + root + " && mkdir -p in/src && echo hi > in/src/a.lua && ln -s /etc in/src/etc"
                                    " && (cd in && zip -q ../plain.zip src/ src/a.lua && zip -qry ../link.zip src) </dev/null"));
    const auto fill = [](const std::string& zip) {
        return [zip](const std::string& staging) {
            return PackageInstaller::unzip(zip, staging, PackageInstaller::UnzipOptions());
        };
    };
    EXPECT_TRUE(PackageInstaller::install(root + "out/", false, ".complete", fill(root + "plain.zip")));
    EXPECT_TRUE(packageInstallerExists(root + "out/src/a.lua"));
    EXPECT_FALSE(PackageInstaller::install(root + "out2/", false, ".complete", fill(root + "link.zip")));
    EXPECT_FALSE(packageInstallerExists(root + "out2"));
    EXPECT_FALSE(packageInstallerExists(root + "out2.staging"));
    PackageInstaller::removeTree(root);
}

TEST(PackageInstallerTest, Md5OfFile)
{
    const std::string root = makeTemp();
    ASSERT_EQ(0, run("printf abc > " + root + "f"));
    EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72", PackageInstaller::md5OfFile(root + "f"));
    EXPECT_EQ("", PackageInstaller::md5OfFile(root + "missing"));
    PackageInstaller::removeTree(root);
}

// A package whose entries declare, together, more than the limit or than the
// free space (less the margin) is refused before a byte is written; one
// within both unpacks.
TEST(PackageInstallerTest, PackagesPastTheSizeLimitAreRefusedBeforeAnythingIsWritten)
{
    EXPECT_EQ(512ull << 20, PackageInstaller::kDefaultMaxUnpackedSize);
    const std::string root = makePackages();
    struct Case
    {
        const char* package;
        uint64_t limit;
        const char* refusal; // the log line's reason; null: unpacks
    };
    const Case cases[] = {
        // Three deflated entries of 1 MiB of zeros: 3 KiB on the wire.
        {"zeros.zip", 3u << 20, nullptr},
        {"zeros.zip", (3u << 20) - 1, "(the unpack limit)"},
        // 16 entries sharing one deflate stream of 1 MiB.
        {"bomb.zip", 8u << 20, "(the unpack limit)"},
        {"huge.zip", PackageInstaller::kDefaultMaxUnpackedSize, "declare more than"},
        // Declaring 16 TiB: no disk has that much room.
        {"huge.zip", UINT64_MAX, "(the free space of its folder less the margin)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.package) + " " + std::to_string(c.limit));
        UnpackLimit limit(c.limit);
        LogRecorder log;
        const std::string folder = root + "out/";
        PackageInstaller::removeTree(folder);
        ASSERT_TRUE(PackageInstaller::makeFolders(folder));
        EXPECT_EQ(c.refusal == nullptr, PackageInstaller::unzip(root + c.package, folder, PackageInstaller::UnzipOptions()));
        if (c.refusal) {
            EXPECT_TRUE(log.contains(std::string("Refused package ") + root + c.package)) << "logged once, where it fails";
            EXPECT_TRUE(log.contains(c.refusal));
            EXPECT_TRUE(holdsNoFile(folder)) << "nothing written";
        } else {
            EXPECT_EQ(std::string(1u << 20, '\0'), readFile(folder + "z2"));
        }
    }
    PackageInstaller::removeTree(root);
}

// The marker is the installer's to write: a package carrying one, as a file
// or a folder, is refused and the installed version stays.
TEST(PackageInstallerTest, APackageCarryingTheMarkerIsRefused)
{
    const std::string root = makeTemp();
    const std::string target = root + "installed/";
    ASSERT_TRUE(PackageInstaller::install(target, false, ".complete", [](const std::string& staging) {
        return run("echo old > " + staging + "v") == 0;
    }));
    for (const char* carried : {"echo 1 > ", "mkdir "}) {
        SCOPED_TRACE(carried);
        LogRecorder log;
        EXPECT_FALSE(PackageInstaller::install(target, false, ".complete", [carried](const std::string& staging) {
            return run("echo new > " + staging + "v && " + carried + staging + ".complete") == 0;
        }));
        EXPECT_TRUE(log.contains("it carries its own .complete"));
        EXPECT_EQ("old\n", readFile(target + "v"));
        EXPECT_EQ("1", readFile(target + ".complete"));
        EXPECT_FALSE(packageInstallerExists(root + "installed.staging"));
    }
    // Without a marker the name is any file's.
    EXPECT_TRUE(PackageInstaller::install(target, true, "", [](const std::string& staging) {
        return run("echo mine > " + staging + ".complete") == 0;
    }));
    PackageInstaller::removeTree(root);
}

// Run only as the child of the kill test: installs the package named by
// KITE_INSTALL_ZIP into KITE_INSTALL_TARGET, over and over until killed.
TEST(PackageInstallerTest, DISABLED_InstallChild)
{
    const char* zip = getenv("KITE_INSTALL_ZIP");
    const char* target = getenv("KITE_INSTALL_TARGET");
    ASSERT_TRUE(zip && target);
    for (;;) {
        PackageInstaller::install(target, true, UpdateFolder::kMarkerName, [zip](const std::string& staging) {
            return PackageInstaller::unzip(zip, staging, PackageInstaller::UnzipOptions());
        });
    }
}

// A kill at any moment of an install leaves a folder start-up takes whole:
// the marker present and every file of one version there.
TEST(PackageInstallerTest, KilledInstallLeavesAWholeVersion)
{
    const std::string root = makeTemp();
    const std::string zip = root + "large.zip";
    ASSERT_EQ(0, run(std::string(KITE_PYTHON) + " " + std::string(KITE_TEST_DATA_DIR) + "/extensions/make_packages.py " + root));
    const std::string target = root + "__kiv_update_res__/";
    // The old version: a file the package replaces, one it keeps, the marker.
    ASSERT_TRUE(PackageInstaller::install(target, false, UpdateFolder::kMarkerName, [](const std::string& staging) {
        return system(("mkdir " + staging + "src && echo old > " + staging + "src/f000.lua && echo old > " + staging + "old.txt").c_str()) == 0;
    }));
    for (int delayMs : {0, 3, 10, 25, 60, 120, 250}) {
        SCOPED_TRACE(delayMs);
        pid_t child = fork();
        if (child == 0) {
            setenv("KITE_INSTALL_ZIP", zip.c_str(), 1);
            setenv("KITE_INSTALL_TARGET", target.c_str(), 1);
            execl("/proc/self/exe", "kite_tests", "--gtest_also_run_disabled_tests",
                  "--gtest_filter=PackageInstallerTest.DISABLED_InstallChild", static_cast<char*>(nullptr));
            _exit(127);
        }
        ASSERT_GT(child, 0);
        usleep(delayMs * 1000);
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
        ASSERT_TRUE(packageInstallerExists(target + UpdateFolder::kMarkerName));
        // The install keeps what the package does not carry (old.txt); the
        // package replaces f000.lua and adds f199.lua.
        EXPECT_TRUE(packageInstallerExists(target + "old.txt"));
        const bool isNew = packageInstallerExists(target + "src/f199.lua");
        struct stat info;
        ASSERT_EQ(0, stat((target + "src/f000.lua").c_str(), &info));
        EXPECT_EQ(isNew ? 20000 : 4, info.st_size) << "one whole version, never a mix";
        if (isNew) {
            ASSERT_EQ(0, stat((target + "src/f199.lua").c_str(), &info));
            EXPECT_EQ(20000, info.st_size);
        }
    }
    PackageInstaller::removeTree(root);
}

} // namespace test
} // namespace kite
