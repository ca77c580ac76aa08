#pragma once
// Lua for the kite-app script tests: resultsText(results) turns pcall's
// packed results ({n = ..., ok, ...}) into one line, the results joined by
// spaces, whitespace squeezed and an error's position dropped.

namespace kite {
namespace test {

inline constexpr char kScriptResultsText[] = R"lua(
function resultsText(results)
    if not results[1] then
        results[2] = tostring(results[2]):gsub('^.-:%d+: ', '')
    end
    local words = {}
    for i = 1, results.n do
        words[#words + 1] = tostring(results[i])
    end
    return (table.concat(words, ' '):gsub('%s+', ' '))
end
)lua";

} // namespace test
} // namespace kite
