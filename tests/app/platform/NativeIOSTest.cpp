// The scripts' Native:openURL in kite-app opens the URL with the desktop's
// opener, as the phone hands it to the system: a stand-in xdg-open first on
// PATH records each call. The URL is the opener's one argument and never
// shell text; what is no URL is refused without running the opener, and
// every URL not opened is logged once, its query withheld.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/AppProcess.h"

namespace kite {
namespace test {
namespace {

// Records its arguments beside itself, one call a line written at once (the
// openers run side by side): their count, then each between < and >; a URL
// holding "fail" is refused like a desktop without a handler for it.
const char* const kRecordingOpener = R"(#!/bin/sh
line="$#"; for a in "$@"; do line="$line <$a>"; done
printf '%s\n' "$line" >> "$(dirname "$0")/opened"
case "$1" in *fail*) exit 1 ;; esac
exit 0
)";

std::string readWhole(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A Lua string literal of the text.
std::string luaQuoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "'";
}

// PATH with the folder of the stand-in opener first.
std::string nativeIOSOpenerPath(const TempFolder& openerFolder)
{
    const char* path = std::getenv("PATH");
    return "PATH=" + openerFolder.path() + ":" + (path ? path : "/usr/bin:/bin");
}

// The recording opener's lines, sorted (the openers run side by side), once
// there are count of them or the deadline passed.
std::vector<std::string> nativeIOSOpenedLines(const TempFolder& openerFolder, size_t count)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::vector<std::string> lines;
    do {
        lines.clear();
        std::istringstream text(readWhole(openerFolder.path() + "/opened"));
        for (std::string line; std::getline(text, line);)
            lines.push_back(line);
        if (lines.size() >= count)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < deadline);
    std::sort(lines.begin(), lines.end());
    return lines;
}

TEST(NativeIOSOpenURL, TheDesktopsOpenerGetsTheUrlAsItsOneArgument)
{
    const std::vector<std::string> opened = {
        "https://example.com/pay?order=1&sig=a%2Fb#done",
        // Shell text in a URL stays in the URL.
        "https://example.com/?q=$(touch$IFS'pwned');touch$IFS'pwned'",
        "mailto:player@example.com",
        "itms-apps://itunes.apple.com/app/id1",
    };
    const std::vector<std::string> refused = {
        "",
        "example.com/no-scheme",
        "--help",
        "-e https://example.com/",
        "https://example.com/a b?token=secret",
        "https://\xE4\xBE\x8B.jp/",
    };
    const std::string failing = "https://example.com/fail?token=secret";

    TempFolder bundle, documents, openerFolder, work;
    const std::string opener = openerFolder.write("xdg-open", kRecordingOpener);
    ASSERT_EQ(0, chmod(opener.c_str(), 0755));
    std::string script;
    for (const std::string& url : opened)
        script += "kt.Native:openURL(" + luaQuoted(url) + ")\n";
    for (const std::string& url : refused)
        script += "kt.Native:openURL(" + luaQuoted(url) + ")\n";
    script += "kt.Native:openURL(" + luaQuoted(failing) + ")\n";
    script += "kt.Native:openURL() kt.Native:openURL({}) release_print('asked')\n";
    bundle.write("src/NO_UPDATE/NO_UPDATE", "");
    bundle.write("src/start/main.lua", script);

    // The openers are not waited for: the run goes on until the failing
    // one's answer is in and every opener has written its line.
    AppProcess app;
    ASSERT_TRUE(app.start({"--bundle", bundle.path(), "--documents", documents.path(), "--frames", "1000000"},
                          {nativeIOSOpenerPath(openerFolder), "KITE_URL_OPENER="}, work.path()));
    ASSERT_TRUE(app.waitForText("NativeIOS: the URL https://example.com/fail (query withheld) was not opened"))
        << app.out();
    std::vector<std::string> expected;
    for (const std::string& url : opened)
        expected.push_back("1 <" + url + ">");
    expected.push_back("1 <" + failing + ">");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, nativeIOSOpenedLines(openerFolder, expected.size()));
    app.sendSignal(SIGTERM);
    AppRun run;
    run.status = app.finish();
    run.out = app.out();
    run.lines = app.outLines();
    ASSERT_EQ(0, run.status) << run.out << app.err();
    EXPECT_NE(std::string::npos, run.out.find("[LUA-print] asked")) << run.out;
    for (const std::string& folder : {work.path(), openerFolder.path(), documents.path()})
        EXPECT_NE(0, access((folder + "/pwned").c_str(), F_OK)) << folder;

    // One line for each URL not opened (the failing one too), none for the
    // calls without a text; no query reaches the output.
    const int notOpened = static_cast<int>(std::count_if(run.lines.begin(), run.lines.end(), [](const std::string& line) {
        return line.find("NativeIOS: the URL ") != std::string::npos && line.find(" was not opened") != std::string::npos;
    }));
    EXPECT_EQ(static_cast<int>(refused.size()) + 1, notOpened) << run.out;
    EXPECT_NE(std::string::npos, run.out.find("NativeIOS: the URL https://example.com/fail (query withheld) was not opened"))
        << run.out;
    EXPECT_EQ(std::string::npos, run.out.find("secret")) << run.out;
}

// The frames go on while the opener runs (a desktop's opener may take
// seconds, a browser started in the foreground stays): its answer, here a
// failure once the test lets it end, is told when it comes.
TEST(NativeIOSOpenURL, TheFramesGoOnWhileTheOpenerRuns)
{
    TempFolder bundle, documents, openerFolder;
    const std::string opener = openerFolder.write("xdg-open", R"(#!/bin/sh
while [ ! -e "$(dirname "$0")/go" ]; do sleep 0.01; done
exit 1
)");
    ASSERT_EQ(0, chmod(opener.c_str(), 0755));
    bundle.write("src/NO_UPDATE/NO_UPDATE", "");
    bundle.write("src/start/main.lua", R"(
kt.Director:getInstance():runWithScene(kt.Scene:create())
kt.Native:openURL('https://example.com/held')
local frames = 0
kt.Director:getInstance():getScheduler():scheduleScriptFunc(function()
    frames = frames + 1
    if frames == 10 then release_print('ten frames on') end
end, 0, false)
)");
    AppProcess app;
    ASSERT_TRUE(app.start({"--bundle", bundle.path(), "--documents", documents.path(), "--frames", "1000000"},
                          {nativeIOSOpenerPath(openerFolder), "KITE_URL_OPENER="}));
    ASSERT_TRUE(app.waitForText("[LUA-print] ten frames on")) << app.out();
    openerFolder.write("go", "");
    EXPECT_TRUE(app.waitForText("NativeIOS: the URL https://example.com/held was not opened")) << app.out();
    app.sendSignal(SIGTERM);
    EXPECT_EQ(0, app.finish()) << app.out() << app.err();
}

// The opener starts as a program expects to: every signal at its default
// action and none blocked, whatever kite-app set (SIGPIPE ignored, its
// notification signals blocked) or was started with (here SIGHUP and SIGUSR2
// ignored, as nohup leaves SIGHUP). The opener's shell reads its own masks
// with builtins only (a shell waiting for a child blocks signals meanwhile).
TEST(NativeIOSOpenURL, TheOpenerStartsWithDefaultSignalsAndNoneBlocked)
{
    TempFolder bundle, documents, openerFolder;
    const std::string opener = openerFolder.write("xdg-open", R"(#!/bin/sh
while read -r name mask; do
    case "$name" in SigBlk:|SigIgn:) printf '%s %s\n' "$name" "$mask" ;; esac
done < /proc/self/status > "${0%/*}/masks.part"
mv "${0%/*}/masks.part" "${0%/*}/masks"
)");
    ASSERT_EQ(0, chmod(opener.c_str(), 0755));
    bundle.write("src/NO_UPDATE/NO_UPDATE", "");
    bundle.write("src/start/main.lua", "kt.Native:openURL('https://example.com/signals') release_print('asked')\n");

    struct sigaction ignore = {}, hangup = {}, user2 = {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(0, sigaction(SIGHUP, &ignore, &hangup));
    ASSERT_EQ(0, sigaction(SIGUSR2, &ignore, &user2));
    AppProcess app;
    const bool started = app.start({"--bundle", bundle.path(), "--documents", documents.path(), "--frames", "1000000"},
                                   {nativeIOSOpenerPath(openerFolder), "KITE_URL_OPENER="});
    sigaction(SIGHUP, &hangup, nullptr);
    sigaction(SIGUSR2, &user2, nullptr);
    ASSERT_TRUE(started);
    ASSERT_TRUE(app.waitForText("[LUA-print] asked")) << app.out();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (access((openerFolder.path() + "/masks").c_str(), F_OK) != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    app.sendSignal(SIGTERM);
    EXPECT_EQ(0, app.finish()) << app.out() << app.err();

    std::istringstream masks(readWhole(openerFolder.path() + "/masks"));
    std::map<std::string, uint64_t> bits;
    for (std::string name, mask; masks >> name >> mask;)
        bits[name] = std::stoull(mask, nullptr, 16);
    ASSERT_EQ(2u, bits.size()) << readWhole(openerFolder.path() + "/masks");
    EXPECT_EQ(0u, bits["SigBlk:"]);
    // glibc's spawn leaves its own two signals, 32 and 33, ignored: no
    // program can set or use them.
    const uint64_t glibcOwn = (uint64_t(1) << 31) | (uint64_t(1) << 32);
    EXPECT_EQ(0u, bits["SigIgn:"] & ~glibcOwn) << std::hex << bits["SigIgn:"];
}

} // namespace
} // namespace test
} // namespace kite
