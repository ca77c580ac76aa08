/*
 * Loads the schema text into a map by message id and answers type and name lookups from it.
 * initProtocol cuts the text into declarations and splitProtocolString checks and inserts each.
 * The mutex guards only the map, so lookups may run during a load, but two loads must not overlap
 * because they share _pending.
 */
#include "app/rwstream/ProtocolCheck.h"

#include <sstream>

namespace kite {

ProtocolCheck* ProtocolCheck::getInstance()
{
    static ProtocolCheck* instance = new ProtocolCheck();
    return instance;
}

void ProtocolCheck::splitString(const std::string& text, std::vector<std::string>& pieces, const std::string& separator)
{
    // An empty separator would be found at the same place forever.
    if (separator.empty()) {
        if (!text.empty())
            pieces.push_back(text);
        return;
    }
    size_t start = 0;
    for (size_t found = text.find(separator); found != std::string::npos; found = text.find(separator, start)) {
        pieces.push_back(text.substr(start, found - start));
        start = found + separator.size();
    }
    // Inner empty pieces are kept and a trailing one is dropped: "a##b#" cut at "#" gives "a", ""
    // and "b".
    if (start < text.size())
        pieces.push_back(text.substr(start));
}

bool ProtocolCheck::initProtocol(const std::string& text, const std::string& specSeparator, const std::string& pieceSeparator)
{
    _pending.clear();
    _specSeparator = specSeparator;
    _pieceSeparator = pieceSeparator;
    if (specSeparator.empty() || pieceSeparator.empty())
        return false;
    std::vector<std::string> declarations;
    splitString(text, declarations, specSeparator);
    _pending.assign(declarations.begin(), declarations.end());
    // Last declaration first: within one text a later declaration of an id wins.
    while (!_pending.empty()) {
        const std::string declaration = _pending.back();
        _pending.pop_back();
        ProtocolInfo info;
        if (!splitProtocolString(declaration, info, pieceSeparator))
            return false;
    }
    return true;
}

bool ProtocolCheck::splitProtocolString(const std::string& declaration, ProtocolInfo& info, const std::string& pieceSeparator)
{
    std::vector<std::string> pieces;
    splitString(declaration, pieces, pieceSeparator);
    // The size limit keeps the loop below inside info.types. A message without fields needs its
    // empty type piece closed by a separator: "7|ping||" has three pieces, "7|ping|" only two.
    if (pieces.size() < 3 || pieces[2].size() > size_t(ProtocolInfo::kMaxFields))
        return false;
    std::istringstream idText(pieces[0]);
    int32_t id = 0;
    if (!(idText >> id))
        id = 0;
    const std::string& types = pieces[2];
    // One name per type digit: "1001|login|01|uid|name" has 5 - 3 = 2 names for "01".
    if (types.size() != pieces.size() - 3)
        return false;
    info.id = id;
    for (size_t i = 0; i < types.size(); ++i)
        info.types[i] = types[i] >= '0' && types[i] <= '9' ? types[i] - '0' : 0;
    info.names.assign(pieces.begin() + 3, pieces.end());
    std::lock_guard<std::mutex> lock(_mutex);
    // emplace keeps an existing entry; overwriting would let the earliest declaration win.
    _messages.emplace(id, info);
    return true;
}

bool ProtocolCheck::check(int32_t id, int position, int type)
{
    std::lock_guard<std::mutex> lock(_mutex);
    const auto found = _messages.find(id);
    if (found == _messages.end() || position < 1 || position > ProtocolInfo::kMaxFields)
        return false;
    return found->second.types[position - 1] == type;
}

std::string ProtocolCheck::getInfo(int32_t id, int position)
{
    std::lock_guard<std::mutex> lock(_mutex);
    const auto found = _messages.find(id);
    if (found == _messages.end() || position < 1 || size_t(position) > found->second.names.size())
        return std::string();
    // The copy is made while the lock is still held.
    return found->second.names[position - 1];
}

} // namespace kite
