#pragma once
// Lua for the kite-app script tests that run a table of cases one a frame:
// runCaseFrames(cases, report, finish) runs cases[i] = {name = ..., f = ...}
// in frame i. f gets later(g): g then runs in the next frame and its results
// are the case's. report(name, results) gets each case's pcall results
// (packed, {n = ..., ok, ...}); finish() runs in the frame after the last case.
// scriptCaseTable writes the cases as the global table CASES.

#include <string>
#include <vector>

namespace kite {
namespace test {

inline constexpr char kScriptCaseFrames[] = R"lua(
function runCaseFrames(cases, report, finish)
    local function pack(...) return {n = select('#', ...), ...} end
    local scheduler = kt.Director:getInstance():getScheduler()
    local index, pending, entry = 0, nil, nil
    entry = scheduler:scheduleScriptFunc(function()
        if pending then
            local case = pending
            pending = nil
            report(case.name, pack(pcall(case.f)))
            return
        end
        index = index + 1
        local case = cases[index]
        if not case then
            scheduler:unscheduleScriptEntry(entry)
            finish()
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
end
)lua";

struct ScriptCase
{
    std::string name;
    std::string body; // a function body; `later` is its argument
    std::string expected; // what the case reports after "=>"
};

// CASES[i] = {name = ..., f = function(later) <body> end} for every case.
inline std::string scriptCaseTable(const std::vector<ScriptCase>& cases)
{
    std::string script = "CASES = {}\n";
    for (const ScriptCase& c : cases)
        script += "CASES[#CASES + 1] = {name = [==[" + c.name + "]==], f = function(later)\n" + c.body + "\nend}\n";
    return script;
}

} // namespace test
} // namespace kite
