#pragma once
// Cuts the game-server frames out of the receive stream and decodes each body
// into a Lua packet table {body = {<field name> = value, ...}, method = id,
// ver = 0}, naming the fields from the schema. Bytes before a "Yz" marker
// pair are skipped; an incomplete frame stays in the stream until more bytes
// arrive. A packet that fails (validation, bad zlib data, a malformed body,
// a length of 0) ends its parse after its bytes were skipped, so the next
// parse goes on with the frames behind it; the packets cut before it in the
// same parse are still delivered, so what arrives never depends on how the
// stream was chunked. A frame that can never fit in the receive stream gives
// kFrameTooLarge and empties the stream: the connection is out of step and
// must be dropped.

#include "app/rwstream/RWStream.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <lua.h>
}

namespace kite {

class MessageRead
{
public:
    static constexpr int kFailed = -1;
    static constexpr int kFrameTooLarge = -2;
    static constexpr uint32_t kMaxInflatedBody = 102400;

    // bufferSize: the capacity of the receive stream and of the inflate stream.
    explicit MessageRead(uint32_t bufferSize);

    RWStream& receiveStream() { return _receive; }

    // Cuts and decodes the complete frames in the receive stream, up to the
    // first that fails. Returns the packet count and, when it is 1 or more,
    // leaves the packet array on L's stack (a failed frame that ended the
    // parse behind them puts its text in error); 0, kFailed or
    // kFrameTooLarge leave the stack as it was, and the failures put their
    // text in error. result is set to the empty string.
    int parsepacket(std::string& result, std::string& error, lua_State* L, bool validate);

    // Decoders of one body, one list value and one list row; each pushes one table.
    void parsebody(const int* types, int count, RWStream& stream, lua_State* L);
    void parselist(RWStream& stream, lua_State* L);
    void parselistbody(const int* types, int count, RWStream& stream, lua_State* L);

private:
    // Reads within the current packet's payload; running past it marks the packet malformed.
    bool take(RWStream& stream, void* bytes, uint32_t n);
    bool readVarint(RWStream& stream, uint32_t& value);
    bool readString(RWStream& stream, uint32_t length, lua_State* L);
    // Pushes one value of type code type; false (nothing pushed) when malformed.
    bool pushValue(RWStream& stream, int type, bool inList, lua_State* L);
    bool decodePacket(RWStream& stream, lua_State* L);

    uint32_t _packetId;
    bool _error;
    bool _malformed;
    bool _validate;
    uint32_t _payloadLeft;
    std::string _errorText;
    RWStream _receive;
    RWStream _inflate;
    std::vector<uint8_t> _inflated;
};

} // namespace kite
