// The scripts' Native:openURL in kite-app opens the URL with the desktop's
// opener, as the phone hands it to the system: a stand-in xdg-open first on
// PATH records each call. The URL is the opener's one argument and never
// shell text; what is no URL is refused without running the opener, and
// every URL not opened is logged once, its query withheld.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/AppProcess.h"

namespace kite {
namespace test {
namespace {

// Records its arguments beside itself, one call a line: their count, then
// each between < and >; a URL holding "fail" is refused like a desktop
// without a handler for it.
const char* const kRecordingOpener = R"(#!/bin/sh
{ printf '%s' "$#"; for a in "$@"; do printf ' <%s>' "$a"; done; printf '\n'; } >> "$(dirname "$0")/opened"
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

    const char* path = std::getenv("PATH");
    AppRun run = runApp({"--bundle", bundle.path(), "--documents", documents.path(), "--frames", "1", "--fixed-dt"},
                        {"PATH=" + openerFolder.path() + ":" + (path ? path : "/usr/bin:/bin"), "KITE_URL_OPENER="},
                        work.path());
    ASSERT_EQ(0, run.status) << run.out << run.err;
    ASSERT_NE(std::string::npos, run.out.find("[LUA-print] asked")) << run.out;

    std::string expected;
    for (const std::string& url : opened)
        expected += "1 <" + url + ">\n";
    expected += "1 <" + failing + ">\n";
    EXPECT_EQ(expected, readWhole(openerFolder.path() + "/opened"));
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

} // namespace
} // namespace test
} // namespace kite
