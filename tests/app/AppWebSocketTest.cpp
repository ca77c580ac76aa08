// A WebSocket in kite-app as a game opens one, against the loopback WebSocket
// server: a frame the server announces over the receive bound fails the
// connection with 1009, the script hears one error and one close, and the
// output tells in one line how long the frame was and what the bound is.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "kite/network/WebSocket.h"
#include "tests/app/AppProcess.h"
#include "tests/support/LoopbackServer.h"

namespace kite {
namespace test {
namespace {

// The status of the close frame the server heard on path; "none heard"
// when none came in time.
std::string appWebSocketCloseHeard(const std::string& closeLog, const std::string& path)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    do {
        std::ifstream in(closeLog);
        for (std::string heardPath, status; in >> heardPath >> status;)
            if (heardPath == path)
                return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < deadline);
    return "none heard";
}

} // namespace

TEST(AppWebSocket, AFrameOverTheBoundIsRefusedWithOneLineNamingItsLength)
{
    TempFolder logs;
    LoopbackServer server("ws_server.py", {logs.path() + "/frames.log"});
    ASSERT_GT(server.port(), 0);
    const std::string bound = std::to_string(network::WebSocket::kMaxFrameSize);
    const std::string over = std::to_string(network::WebSocket::kMaxFrameSize + 1);
    // Binary and text frames; the last announces the largest length a frame may give.
    for (const std::string& path : {"/announce/" + over, "/announce-text/" + over, std::string("/announce/9223372036854775807")}) {
        SCOPED_TRACE(path);
        TempFolder bundle, documents;
        bundle.write("src/NO_UPDATE/NO_UPDATE", "");
        bundle.write("src/start/main.lua", "local ws = kt.WebSocket:create('" + server.url("ws", path) + "')\n" + R"lua(
            local heard = {}
            for kind, name in pairs({[0] = "open", [2] = "close", [3] = "error"}) do
                ws:registerScriptHandler(function()
                    heard[#heard + 1] = name
                    if name == "close" then
                        release_print("heard " .. table.concat(heard, " "))
                        os.exit(0)
                    end
                end, kind)
            end
        )lua");
        // Real time: the close ends the run.
        const AppRun run = runApp({"--bundle", bundle.path(), "--documents", documents.path(), "--frames", "1800"});
        ASSERT_EQ(0, run.status) << run.out << run.err;
        EXPECT_GE(lineIndex(run.lines, "[LUA-print] heard open error close"), 0) << run.out;
        const std::string length = path.substr(path.rfind('/') + 1);
        const std::string refusal = "WebSocket: a frame of " + length + " bytes, over the bound of " + bound
            + " bytes, from 127.0.0.1; the connection is failed";
        EXPECT_EQ(1, std::count(run.lines.begin(), run.lines.end(), refusal)) << run.out;
        EXPECT_EQ("1009", appWebSocketCloseHeard(logs.path() + "/frames.log.close", path));
    }
}

} // namespace test
} // namespace kite
