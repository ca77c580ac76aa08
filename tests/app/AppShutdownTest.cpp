// kite-app's shut-down does what a game's exit waits for and leaves the rest
// to the process's exit: the scripts' finalizers run at their end and what
// they write reaches its file, while the GL driver's context, which the exit
// reclaims, is not taken down first (its rasteriser threads still run then).

#include <gtest/gtest.h>

#include "tests/app/AppProcess.h"
#include "tests/support/TestFiles.h"

namespace kite {
namespace test {

TEST(AppShutdown, TheScriptsEndWithTheirFilesWrittenAndTheDriversContextLeftToTheExit)
{
    TempFolder bundle, documents;
    bundle.write("src/NO_UPDATE/NO_UPDATE", "");
    bundle.write("src/start/main.lua", std::string(kLuaThreadsNamed) + R"(
local path = kt.FileUtils:getInstance():getWritablePath() .. "at-exit.txt"
kept = newproxy(true)
getmetatable(kept).__gc = function()
    -- Left open: the exit flushes it.
    local file = io.open(path, "w")
    file:write(string.format("rasterisers at the scripts' end %d", threadsNamed("llvmpipe-0")))
end
kt.Director:getInstance():runWithScene(kt.Scene:create())
)");
    AppRun run = runApp({"--bundle", bundle.path(), "--documents", documents.path(), "--frames", "2", "--fixed-dt"},
                        {"LP_NUM_THREADS=2"});
    ASSERT_EQ(0, run.status) << run.out << run.err;
    EXPECT_NE(std::string::npos, run.out.find("kite-app: 2 frames drawn")) << run.out;
    EXPECT_EQ("rasterisers at the scripts' end 1", readFile(documents.path() + "/at-exit.txt")) << run.out << run.err;
}

} // namespace test
} // namespace kite
