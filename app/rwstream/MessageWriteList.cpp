/*
 * Wraps the cells gathered by the inherited write methods into one list value, which
 * MessageWrite::writeList then takes as a field.
 */
#include "app/rwstream/MessageWriteList.h"

#include <vector>

namespace kite {

MessageWriteList::MessageWriteList(uint32_t bufferSize)
    : MessageWrite(bufferSize)
    , _listLength(0)
    , _rows(1)
    , _columns(0)
{
}

std::string MessageWriteList::writeListBytes()
{
    _bytes.clear();
    if (_refused)
        return _bytes;
    const uint32_t cells = _payload.read_available_space();
    // Summed in 64 bits before it is narrowed to 16. The cells 5 and "a" take 4 + 2 descriptors +
    // 3 payload bytes = 9.
    const uint64_t total = 4 + uint64_t(_count) + cells;
    if (total > 0xFFFF) {
        _refused = true;
        return _bytes;
    }
    _listLength = uint16_t(total);
    _columns = _count;
    _bytes.reserve(total);
    _bytes.push_back(char(_listLength & 0xFF));
    _bytes.push_back(char(_listLength >> 8));
    _bytes.push_back(char(_rows));
    _bytes.push_back(char(_columns));
    _bytes.append(reinterpret_cast<const char*>(_descriptors + 1), _count);
    std::vector<char> payload(cells);
    _payload.readAll(payload.data());
    if (cells)
        _bytes.append(payload.data(), cells);
    return _bytes;
}

} // namespace kite
