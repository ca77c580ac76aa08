#pragma once
// Builds one list value (field type 3) of an outgoing body: one row whose
// cells are written with writeUInt and writeString, laid out as
//   T (16 bits, whole value) | R = 1 | F | F column types | cells.
// More than 33 cells or a value over 65,535 bytes is refused.

#include "app/rwstream/MessageWrite.h"

namespace kite {

class MessageWriteList : public MessageWrite
{
public:
    explicit MessageWriteList(uint32_t bufferSize);

    // The list value; empty when refused.
    std::string writeListBytes();

private:
    uint16_t _listLength;
    uint8_t _rows;
    uint8_t _columns;
    std::string _bytes;
};

} // namespace kite
