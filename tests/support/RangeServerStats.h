#pragma once
// What range_server.py tells of the requests it served (its /stats page).

#include <rapidjson/document.h>

#include <string>
#include <vector>

#include "kite/platform/HttpAsynConnection.h"
#include "tests/support/LoopbackServer.h"

namespace kite {
namespace test {

// Requests served, most files in flight at once and the Range header of
// every file request, as JSON.
inline rapidjson::Document rangeServerStats(const ServedFolder& served)
{
    kite::network::HttpAsynConnection connection;
    connection.setSrcURL(served.url("/stats"));
    connection.startRequest();
    const std::vector<char>& body = connection.getResponseData();
    rapidjson::Document json;
    json.Parse(std::string(body.begin(), body.end()).c_str());
    return json;
}

// The Range headers of the GET requests for a served name, in order.
inline std::vector<std::string> rangeServerRangesOf(const ServedFolder& served, const std::string& name)
{
    rapidjson::Document json = rangeServerStats(served);
    std::vector<std::string> ranges;
    if (!json.IsObject() || !json.HasMember("ranges"))
        return ranges;
    for (const auto& entry : json["ranges"].GetArray())
        if (name == entry[0].GetString())
            ranges.push_back(entry[1].GetString());
    return ranges;
}

} // namespace test
} // namespace kite
