// kite-app starts without the libraries only some games use (video and AAC
// sound, system-font text, HTTP and WebSocket with their TLS, sound files,
// TIFF images) and opens each when the game first needs it: a game's start
// script reads which are mapped at its start, then makes a system-font label.

#include <gtest/gtest.h>

#include "tests/app/AppProcess.h"

namespace kite {
namespace test {

TEST(AppLazyLibraries, AGameStartsWithoutThemAndASystemFontLabelOpensItsOwn)
{
    TempFolder bundle, documents;
    bundle.write("src/NO_UPDATE/NO_UPDATE", "");
    bundle.write("src/start/main.lua", R"(
local function mapped(name)
    local file = io.open("/proc/self/maps")
    local text = file:read("*a")
    file:close()
    return text:find("/" .. name, 1, true) ~= nil
end
local libraries = {"libavformat.so", "libavcodec.so", "libswscale.so", "libpango-1.0.so", "libcairo.so",
                   "libfontconfig.so", "libcurl.so", "libwebsockets.so", "libssl.so", "libcrypto.so",
                   "libsndfile.so", "libopenal.so", "libtiff.so"}
local atStart = {}
for _, name in ipairs(libraries) do
    if mapped(name) then
        atStart[#atStart + 1] = name
    end
end
release_print("mapped at start: [" .. table.concat(atStart, " ") .. "]")
local label = kt.Label:createWithSystemFont("Kite", "sans-serif", 20)
local size = label:getContentSize()
release_print(string.format("label %s %s pango %s cairo %s video %s", tostring(size.width > 0),
                            tostring(size.height > 0), tostring(mapped("libpango-1.0.so")),
                            tostring(mapped("libcairo.so")), tostring(mapped("libavcodec.so"))))
)");
    AppRun run = runApp({"--bundle", bundle.path(), "--documents", documents.path(), "--frames", "1", "--fixed-dt"});
    ASSERT_EQ(0, run.status) << run.out << run.err;
    EXPECT_NE(std::string::npos, run.out.find("[LUA-print] mapped at start: []")) << run.out;
    EXPECT_NE(std::string::npos, run.out.find("[LUA-print] label true true pango true cairo true video false"))
        << run.out;
}

// A library that cannot be opened when first needed ends the run as the
// dynamic linker did at start: its message, status 127.
TEST(AppLazyLibraries, ALibraryThatCannotBeOpenedEndsTheRunAsTheLinkerWould)
{
    TempFolder bundle, documents, libraries;
    bundle.write("src/NO_UPDATE/NO_UPDATE", "");
    bundle.write("src/start/main.lua", "kt.Label:createWithSystemFont('Kite', 'sans-serif', 20):getContentSize()\n");
    libraries.write("libpango-1.0.so.0", "");
    AppRun run = runApp({"--bundle", bundle.path(), "--documents", documents.path(), "--frames", "1", "--fixed-dt"},
                        {"LD_LIBRARY_PATH=" + libraries.path()});
    EXPECT_EQ(127, run.status) << run.out << run.err;
    const std::string message = ": error while loading shared libraries: " + libraries.path() + "/libpango-1.0.so.0";
    EXPECT_NE(std::string::npos, run.err.find(message + ": file too short")) << run.err;
}

} // namespace test
} // namespace kite
