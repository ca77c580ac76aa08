#pragma once
// The message schema the scripts hand to the socket's init: for every message
// id the type code and the name of each field. Decoded bodies are keyed by the
// names; with validation on, every sent and received field must carry the
// type declared for its position. One process-wide instance, never destroyed.
//
// Schema text: message declarations cut at specSeparator, each cut at
// pieceSeparator into: id, label (ignored), one type digit per field, one name
// per field. "1001|login|01|uid|name#1002|chat|1|msg".

#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace kite {

struct ProtocolInfo
{
    static constexpr int kMaxFields = 100;

    int32_t id = 0;
    int32_t types[kMaxFields] = {};
    std::vector<std::string> names;
};

class ProtocolCheck
{
public:
    static ProtocolCheck* getInstance();

    // true when every declaration was loaded; false at the first inconsistent declaration
    // (declarations are parsed last first, so the ones after it stay loaded). An id
    // already known keeps its entry. Empty separators are refused.
    bool initProtocol(const std::string& text, const std::string& specSeparator, const std::string& pieceSeparator);
    // Appends the texts between occurrences of separator; an empty trailing piece is left out.
    static void splitString(const std::string& text, std::vector<std::string>& pieces, const std::string& separator);
    // Parses one declaration into info and inserts it; false when it is inconsistent.
    bool splitProtocolString(const std::string& declaration, ProtocolInfo& info, const std::string& pieceSeparator);
    // true when message id exists and its type at the 1-based position is type
    // (positions after the last field but within 100 have type 0).
    bool check(int32_t id, int position, int type);
    // The field name at the 1-based position of message id; empty when none.
    std::string getInfo(int32_t id, int position);

private:
    ProtocolCheck() = default;

    std::string _specSeparator;
    std::string _pieceSeparator;
    std::list<std::string> _pending;
    std::unordered_map<int32_t, ProtocolInfo> _messages;
    std::mutex _mutex;
};

} // namespace kite
