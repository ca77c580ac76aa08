// Bound functions called by a script with arguments no game means to pass:
// wrong receivers, objects the engine still holds, NaN, infinities, numbers
// past every range, sizes without a bound, names of a mebibyte. Each answers
// with a Lua error of its own (or a sane result); none ends the process,
// corrupts memory or hangs. Each group runs in one kite-app, a case a frame,
// so what a case leaves behind meets the next frame's pool drain and draw;
// the AddressSanitizer tree runs the same table.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/AppProcess.h"

namespace kite {
namespace test {
namespace {

// The driver: CASES[i] = {name, f} runs in frame i (one case a frame). f gets
// later(g): g then runs in the next frame and its results are the case's.
// Each case prints "hostile <name> => <pcall's results>", the results joined
// by spaces, whitespace squeezed and an error's position dropped.
const char kHostileDriver[] = R"lua(
local function report(name, results)
    if not results[1] then
        results[2] = tostring(results[2]):gsub('^.-:%d+: ', '')
    end
    local words = {}
    for i = 1, results.n do
        words[#words + 1] = tostring(results[i])
    end
    release_print('hostile ' .. name .. ' => ' .. (table.concat(words, ' '):gsub('%s+', ' ')))
end
local function pack(...) return {n = select('#', ...), ...} end
local index, pending = 0, nil
kt.Director:getInstance():getScheduler():scheduleScriptFunc(function()
    if pending then
        local case = pending
        pending = nil
        report(case.name, pack(pcall(case.f)))
        return
    end
    index = index + 1
    local case = CASES[index]
    if not case then
        if index == #CASES + 1 then release_print('hostile: every case ran') end
        return
    end
    local following
    local results = pack(pcall(case.f, function(g) following = g end))
    if results[1] and following then
        pending = {name = case.name, f = following}
    else
        report(case.name, results)
    end
end, 0, false)
)lua";

struct HostileCase
{
    std::string name;
    std::string body; // a function body; `later` is its argument
    std::string expected; // what the case prints after "=>"
};

// Runs the cases in one kite-app and checks every case's line, the clean end
// and the absence of a sanitizer report.
void expectHostileCases(const std::string& setup, const std::vector<HostileCase>& cases)
{
    ASSERT_FALSE(cases.empty());
    TempFolder bundle, documents;
    bundle.write("src/NO_UPDATE/NO_UPDATE", "");
    std::string script = setup + "\nCASES = {}\n";
    for (const HostileCase& c : cases)
        script += "CASES[#CASES + 1] = {name = [==[" + c.name + "]==], f = function(later)\n" + c.body + "\nend}\n";
    script += kHostileDriver;
    bundle.write("src/start/main.lua", script);
    const std::string frames = std::to_string(2 * cases.size() + 4);
    AppRun run = runApp({"--bundle", bundle.path(), "--documents", documents.path(), "--frames", frames, "--fixed-dt"});
    EXPECT_EQ(0, run.status) << run.out << run.err;
    EXPECT_NE(std::string::npos, run.out.find("hostile: every case ran\n")) << run.out << run.err;
    for (const HostileCase& c : cases)
        EXPECT_NE(std::string::npos, run.out.find("hostile " + c.name + " => " + c.expected + "\n"))
            << c.name << " => " << c.expected << "\n"
            << run.out;
    EXPECT_EQ(std::string::npos, run.err.find("ERROR: AddressSanitizer")) << run.err;
    EXPECT_EQ(std::string::npos, run.err.find("runtime error:")) << run.err;
}

} // namespace

// Metamethods, collectors and helpers with the wrong receiver; objects a
// parent or a pool still holds; a node made its own part.
TEST(HostileScriptArguments, ReceiversAndOwnership)
{
    expectHostileCases("", {
                               // receivers and ownership
                           });
}

// Numbers the physics library cannot take.
TEST(HostileScriptArguments, PhysicsNumbers)
{
    expectHostileCases("", {
                               // physics numbers
                           });
}

// Script numbers converted to integers and enums.
TEST(HostileScriptArguments, IntegersAndEnums)
{
    expectHostileCases("", {
                               // integers and enums
                           });
}

// Sizes and counts past any a game asks for.
TEST(HostileScriptArguments, Sizes)
{
    expectHostileCases("", {
                               // sizes
                           });
}

// Refusals that quote their argument quote a sane length of it.
TEST(HostileScriptArguments, EchoedArguments)
{
    expectHostileCases("", {
                               // echoed arguments
                           });
}

} // namespace test
} // namespace kite
