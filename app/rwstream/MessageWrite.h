#pragma once
// Builds one outgoing game-server frame: a body of typed fields (count byte,
// one descriptor byte per field, the values), behind the 10-byte header
//   "Y" "z" 0 | id (16 bits) | L (32 bits) | flag | payload
// with the body zlib-compressed (flag 1) when body + 1 reaches the threshold.
// Integers are little-endian. A message the format can't carry (more than 33
// fields, a payload larger than the writer's stream) is refused whole: the
// writer stays refused and writePacket gives nothing.

#include "app/rwstream/RWStream.h"

#include <cstdint>
#include <string>

extern "C" {
#include <lua.h>
}

namespace kite {

class MessageWrite
{
public:
    static constexpr int kMaxFields = 33;

    // bufferSize: the capacity of the payload stream (the socket's buffer size).
    explicit MessageWrite(uint32_t bufferSize);
    virtual ~MessageWrite();

    MessageWrite(const MessageWrite&) = delete;
    MessageWrite& operator=(const MessageWrite&) = delete;

    // A type-0 field: the varint of value; returns the varint's byte count (0 when refused).
    uint32_t writeUInt(uint32_t value);
    // A type-1 field: varint length and bytes; returns the bytes appended (0 when refused).
    uint32_t writeString(const std::string& text, int position = 0);
    // A type-3 field: a list value as MessageWriteList::writeListBytes makes it
    // (its length is the 16-bit total at its start); returns the bytes appended.
    uint32_t writeList(const std::string& listBytes, int position = 0);
    // Records the next descriptor, (index << 3) | type; refuses the message
    // past the last descriptor the format holds.
    void setMsgType(int type, int position);

    // The frame, or empty when the message was refused or compression failed.
    // Compresses when body + 1 >= threshold.
    std::string writePacket(uint32_t messageId, uint32_t threshold);
    // The length of the last frame written, header included.
    uint32_t frameLength() const { return _frameLength; }
    bool refused() const { return _refused; }
    uint8_t fieldCount() const { return _count; }

    // Encodes the Lua array on the top of L's stack as the frame of message
    // messageId (body[i]: number -> type 0, string -> type 1, table -> a
    // one-row list; other values are left out). Empty when the top is not a
    // table, when a field fails validation against the schema, or when the
    // message is refused. The stack is left as it was.
    static std::string packLuaBody(lua_State* L, int32_t messageId, int32_t threshold, uint32_t bufferSize, bool validate);

protected:
    // Appends bytes to the payload; refuses the message when they don't fit.
    bool append(const void* bytes, uint32_t n);

    RWStream _payload;
    uint32_t _index;
    uint8_t _count;
    uint32_t _frameLength;
    uint8_t _descriptors[1 + kMaxFields];
    bool _refused;
};

} // namespace kite
