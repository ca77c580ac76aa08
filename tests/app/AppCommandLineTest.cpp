// kite-app's command line: bad values are refused with one line and exit
// code 2 before anything starts; --help lists the options.

#include <gtest/gtest.h>

#include "tests/app/AppProcess.h"

namespace kite {
namespace test {

// Runs the app once per row with nothing but the row's arguments and checks the exit code, an
// empty standard output and a single line on standard error.
TEST(AppCommandLine, BadArgumentsGiveOneLineAndExitCode2)
{
    const struct
    {
        std::vector<std::string> args;
        // Searched for as a part of the error line, so rows that repeat an option's complaint give
        // just the value echoed back. 18446744073709551617 is 2^64 + 1: wrapped to 64 bits it
        // would be 1, a valid frame count.
        const char* message;
    } cases[] = {
        {{"--frames"}, "kite-app: --frames needs a value"},
        {{"--frames", "0"}, "kite-app: --frames needs a whole number from 1 to 1000000, got '0'"},
        {{"--frames", "-1"}, "got '-1'"},
        {{"--frames", "1000001"}, "got '1000001'"},
        {{"--frames", "18446744073709551617"}, "got '18446744073709551617'"},
        {{"--frames", "abc"}, "got 'abc'"},
        {{"--frames", "12x"}, "got '12x'"},
        {{"--frames", " 5"}, "got ' 5'"},
        {{"--frames", ""}, "got ''"},
        {{"--screenshot", ""}, "kite-app: --screenshot needs a file name, got an empty one"},
        {{"--screenshot"}, "kite-app: --screenshot needs a value"},
        {{"--bundle", "/nonexistent/kite-bundle"}, "--bundle needs an existing folder, got '/nonexistent/kite-bundle'"},
        {{"--bundle", ""}, "--bundle needs a folder, got an empty name"},
        {{"--documents", ""}, "--documents needs a folder, got an empty name"},
        {{"--documents"}, "--documents needs a value"},
        {{"--documents", "/proc/kite-documents"}, "--documents needs a folder that can be made and written, got '/proc/kite-documents'"},
        {{"--documents", "/dev/null"}, "got '/dev/null'"},
        {{"--fast"}, "kite-app: unknown option '--fast' (see --help)"},
        {{"frames"}, "unknown option 'frames'"},
    };
    for (const auto& c : cases) {
        AppRun run = runApp(c.args);
        // Brackets keep empty and space-led values visible in a failure: {"--frames", " 5"} is
        // shown as "[--frames] [ 5] ".
        std::string shown;
        for (const auto& a : c.args)
            shown += "[" + a + "] ";
        EXPECT_EQ(2, run.status) << shown;
        EXPECT_EQ("", run.out) << shown;
        EXPECT_NE(std::string::npos, run.err.find(c.message)) << shown << run.err;
        // Must come before the next check: with empty output, size() - 1 wraps to npos, which is
        // also what find returns, so the two would compare equal.
        ASSERT_FALSE(run.err.empty()) << shown;
        // The first newline has to be the last character: "ab\n" has size 3 and its newline at 2.
        EXPECT_EQ(run.err.size() - 1, run.err.find('\n')) << shown << "one line: " << run.err;
    }
}

// Help counts as success, so its text is expected on standard output with status 0. Fragments are
// looked for rather than the whole text, which leaves wording and layout free to change.
TEST(AppCommandLine, HelpListsTheOptionsWithTheirDefaultsAndTheSignals)
{
    AppRun run = runApp({"--help"});
    EXPECT_EQ(0, run.status);
    EXPECT_EQ("", run.err);
    for (const char* text : {"--bundle DIR", "samples/game of the source tree", "--documents DIR", "--frames N",
                             "1 to 1000000", "(default: 180", "--fixed-dt", "--screenshot FILE", "--window", "--help",
                             "SIGUSR1", "SIGUSR2", "SIGRTMIN", "SIGTERM", "KITE_SCRIPT_KEY", "KT_KTZ_KEY",
                             "3 when the start script did not run to its end"})
        EXPECT_NE(std::string::npos, run.out.find(text)) << text;
    // No path of the machine kite-app was built on.
    const std::string dataDir = KITE_TEST_DATA_DIR;
    // Cuts at the last "/tests/", so "/work/kite/tests/data" gives "/work/kite"; without such a
    // part the whole path is kept and searched for.
    const std::string sourceTree = dataDir.substr(0, dataDir.rfind("/tests/"));
    EXPECT_EQ(std::string::npos, run.out.find(sourceTree)) << run.out;
}

} // namespace test
} // namespace kite
