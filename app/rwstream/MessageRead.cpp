/*
 * Turns the bytes gathered in the receive ring into Lua tables. parsepacket finds a frame,
 * inflates its payload into a second stream when the flag is 1, and hands the stream that holds
 * the body to decodePacket, which reads the type codes and lets parsebody push one value per
 * field. A list goes from pushValue through parselist and parselistbody back to pushValue, one
 * level deep. Body reads share the budget _payloadLeft, so a body cannot run into the next frame.
 * Failures travel up through _malformed and _error, and the decoders rely on parsepacket having
 * set _packetId, _validate and the budget first.
 */
#include "app/rwstream/MessageRead.h"

#include "app/rwstream/ProtocolCheck.h"
#include "app/rwstream/WireClock.h"
#include "app/rwstream/WireTrace.h"

#include <cstdio>

#include <zlib.h>

namespace kite {

namespace {

// "Y", "z", reserved byte, id (16 bits), L (32 bits).
const uint32_t kHeaderBytes = 9;

} // namespace

// Both streams get endian 1, so ids and lengths are read low byte first. An inflated body has to
// fit _inflate, which holds at most bufferSize - 1 bytes.
MessageRead::MessageRead(uint32_t bufferSize)
    : _packetId(0)
    , _error(false)
    , _malformed(false)
    , _validate(false)
    , _payloadLeft(0)
    , _receive(bufferSize, 1)
    , _inflate(bufferSize, 1)
{
}

// The budget shrinks only after a successful read, and a failed read consumes nothing, so
// _payloadLeft stays the exact count of unread payload bytes. parsepacket skips by that count to
// reach the next frame.
bool MessageRead::take(RWStream& stream, void* bytes, uint32_t n)
{
    if (n > _payloadLeft || stream.read(bytes, n) != n) {
        _malformed = true;
        return false;
    }
    _payloadLeft -= n;
    return true;
}

// Seven bits per byte, lowest group first, with the high bit meaning that more follow: AC 02 gives
// 0x2C + (2 << 7) = 300. A fifth byte that still has its high bit set marks the packet malformed.
bool MessageRead::readVarint(RWStream& stream, uint32_t& value)
{
    value = 0;
    for (int i = 0; i < 5; ++i) {
        uint8_t byte = 0;
        if (!take(stream, &byte, 1))
            return false;
        value |= uint32_t(byte & 0x7F) << (7 * i);
        if (!(byte & 0x80))
            return true;
    }
    _malformed = true;
    return false;
}

bool MessageRead::readString(RWStream& stream, uint32_t length, lua_State* L)
{
    // Checked before the string is allocated, because a corrupt length could ask for up to 4 GB.
    // The zero bytes inside a text survive, since it is pushed with its length.
    if (length > _payloadLeft) {
        _malformed = true;
        return false;
    }
    std::string text(length, '\0');
    if (length && !take(stream, &text[0], length))
        return false;
    lua_pushlstring(L, text.data(), text.size());
    return true;
}

bool MessageRead::pushValue(RWStream& stream, int type, bool inList, lua_State* L)
{
    uint32_t value = 0;
    switch (type) {
    case 0:
        if (!readVarint(stream, value))
            return false;
        // A body field is signed, a list cell unsigned.
        lua_pushnumber(L, inList ? lua_Number(value) : lua_Number(int32_t(value)));
        return true;
    case 1:
        return readVarint(stream, value) && readString(stream, value, L);
    case 2:
        if (!readVarint(stream, value))
            return false;
        // Zigzag decoding: the lowest bit selects the sign, so 4 becomes 2 and 3 becomes -2.
        lua_pushnumber(L, lua_Number(int32_t((value >> 1) ^ (0u - (value & 1)))));
        return true;
    case 3:
        parselist(stream, L);
        // parselist leaves its table on the stack even when it fails, so it has to be popped here
        // to keep the promise that a false result pushed nothing.
        if (_malformed) {
            lua_pop(L, 1);
            return false;
        }
        return true;
    case 4: {
        uint8_t length[4];
        if (!take(stream, length, 4))
            return false;
        value = stream.endian() == 1
            ? uint32_t(length[0]) | uint32_t(length[1]) << 8 | uint32_t(length[2]) << 16 | uint32_t(length[3]) << 24
            : uint32_t(length[3]) | uint32_t(length[2]) << 8 | uint32_t(length[1]) << 16 | uint32_t(length[0]) << 24;
        if (WireTrace::enabled())
            std::printf("String32 length :: %d\n", int32_t(value));
        return readString(stream, value, L);
    }
    default:
        _malformed = true;
        return false;
    }
}

// Leaves the body table on the stack in every case; decodePacket looks at _error and _malformed to
// decide whether to keep it. A position the schema has no name for gets the empty string as its
// key, so of several such fields the last one remains.
void MessageRead::parsebody(const int* types, int count, RWStream& stream, lua_State* L)
{
    lua_newtable(L);
    ProtocolCheck* schema = ProtocolCheck::getInstance();
    for (int p = 1; p <= count; ++p) {
        const int type = types[p - 1];
        const std::string name = schema->getInfo(int32_t(_packetId), p);
        // Tested before the value is read. The unread rest of the payload is dropped by
        // parsepacket, so stopping here does not disturb the next frame.
        if (_validate && !schema->check(int32_t(_packetId), p, type)) {
            _error = true;
            _errorText = "Err: type is wrong:" + name;
            std::printf("Err: type is wrong:%s\n", name.c_str());
            return;
        }
        lua_pushlstring(L, name.data(), name.size());
        if (!pushValue(stream, type, false, L)) {
            // Removes the field name, which has no value to go with it.
            lua_pop(L, 1);
            return;
        }
        lua_rawset(L, -3);
    }
}

void MessageRead::parselist(RWStream& stream, lua_State* L)
{
    lua_newtable(L);
    uint8_t head[4];
    if (!take(stream, head, 4))
        return;
    // Only the third and fourth head bytes are used. Each is a single byte, so there are at most
    // 255 columns and types[256] cannot overflow.
    const int rows = head[2];
    const int columns = head[3];
    int types[256];
    std::string codes;
    for (int c = 0; c < columns; ++c) {
        uint8_t type = 0;
        if (!take(stream, &type, 1))
            return;
        types[c] = type & 7;
        // The column types also go to Lua as digits in "head": types 0, 1, 0 give "010".
        codes += char('0' + types[c]);
    }
    lua_newtable(L);
    for (int r = 1; r <= rows; ++r) {
        parselistbody(types, columns, stream, L);
        if (_malformed) {
            // Drops the unfinished row and the "data" table; the outer list table stays for
            // pushValue to pop.
            lua_pop(L, 2);
            return;
        }
        lua_rawseti(L, -2, r);
    }
    lua_setfield(L, -2, "data");
    lua_pushlstring(L, codes.data(), codes.size());
    lua_setfield(L, -2, "head");
    lua_pushnumber(L, rows);
    lua_setfield(L, -2, "len");
}

void MessageRead::parselistbody(const int* types, int count, RWStream& stream, lua_State* L)
{
    lua_newtable(L);
    for (int c = 1; c <= count; ++c) {
        const int type = types[c - 1];
        if (type == 3)
            continue; // lists don't nest: the cell reads nothing and stays empty
        if (type > 4)
            return; // ends the row; the next row starts where this one stopped
        if (!pushValue(stream, type, true, L))
            return;
        lua_rawseti(L, -2, c);
    }
}

// Expects the packet table on top of the stack and stores the body in it. The payload starts with
// the field count and one descriptor per field, of which only the low three bits, the type, are
// used: 17 means type 1.
bool MessageRead::decodePacket(RWStream& stream, lua_State* L)
{
    uint8_t count = 0;
    if (!take(stream, &count, 1))
        return false;
    uint8_t descriptors[256];
    if (count && !take(stream, descriptors, count))
        return false;
    int types[256];
    for (int i = 0; i < count; ++i)
        types[i] = descriptors[i] & 7;
    parsebody(types, count, stream, L);
    if (_error || _malformed) {
        lua_pop(L, 1);
        return false;
    }
    lua_setfield(L, -2, "body");
    return true;
}

int MessageRead::parsepacket(std::string& result, std::string& error, lua_State* L, bool validate)
{
    result.clear();
    const bool trace = WireTrace::enabled();
    if (trace)
        std::printf("%u\n", _receive.read_available_space());
    _validate = validate;
    const int base = lua_gettop(L);
    // The deepest point is a list cell: packet array, packet, body, field name, list, data, row
    // and value take eight slots, so 16 leave room for the API's own temporaries.
    if (!lua_checkstack(L, 16)) {
        error = "lua stack overflow";
        return kFailed;
    }
    lua_newtable(L);
    int packets = 0;
    // A frame that fails takes nothing but itself: the packets cut before it
    // in this parse are still delivered, as they would be had they come in an
    // earlier chunk. Only a parse that cut none returns the failure.
    const auto fail = [&](int code, const std::string& text) {
        error = text;
        _error = false;
        _malformed = false;
        if (packets > 0) {
            // Slot base + 1 is the packet array; this cuts off the half-built packet above it.
            lua_settop(L, base + 1);
            return packets;
        }
        lua_settop(L, base);
        return code;
    };

    // More than 8 means that a whole 9-byte header is there, so none of the header reads below can
    // run dry and return its all-ones value.
    while (_receive.read_available_space() > 8) {
        if (_receive.readUint8() != 'Y' || _receive.readUint8() != 'z')
            continue;
        _receive.readUint8(); // reserved
        _packetId = _receive.readUint16();
        const uint32_t length = _receive.readUint32();
        // The whole frame, header included, must fit in the ring to be cut at all.
        if (uint64_t(kHeaderBytes) + length > uint64_t(_receive.capacity()) - 1) {
            if (packets > 0) {
                // Deliver what came before; the next parse finds this header again.
                _receive.setPos(-int64_t(kHeaderBytes));
                return packets;
            }
            _receive.clear();
            return fail(kFrameTooLarge, "frame larger than the receive stream");
        }
        // The length counts the flag byte, so 0 is impossible, and length - 1 below would wrap.
        if (length == 0)
            return fail(kFailed, "malformed packet");
        if (_receive.read_available_space() < length) {
            if (trace)
                std::printf("received data is not enough\n");
            // Nothing was written since the header was read, so stepping back 9 bytes finds it
            // intact for the next parse.
            _receive.setPos(-int64_t(kHeaderBytes));
            break;
        }

        lua_newtable(L);
        const uint8_t flag = _receive.readUint8();
        _payloadLeft = length - 1;
        _error = false;
        _malformed = false;
        bool decoded = false;
        if (flag == 1) {
            const uint32_t packedBytes = _payloadLeft;
            std::vector<uint8_t> packed(packedBytes);
            if (packedBytes)
                _receive.read(packed.data(), packedBytes);
            _payloadLeft = 0;
            // Allocated at the first compressed frame and kept for the later ones. Its size is
            // also the limit: a body that inflates to more than kMaxInflatedBody makes uncompress
            // fail.
            if (_inflated.empty())
                _inflated.resize(kMaxInflatedBody);
            const double started = wireClockSeconds();
            uLongf inflatedBytes = kMaxInflatedBody;
            if (uncompress(_inflated.data(), &inflatedBytes, packed.data(), packedBytes) != Z_OK) {
                std::printf("uncompress failed!\n");
                return fail(kFailed, "uncompress failed!");
            }
            const double finished = wireClockSeconds();
            if (trace) {
                std::printf("time1:%f  time2:%f  time:%f\n", started, finished, finished - started);
                std::printf("method:%u  uncompress-->before bytes:%u  after bytes:%lu\n", _packetId, packedBytes, (unsigned long)inflatedBytes);
            }
            _inflate.clear();
            // A body needs at least its count byte, and write stores nothing when the data exceeds
            // the free space of _inflate.
            if (inflatedBytes == 0 || _inflate.write(_inflated.data(), uint32_t(inflatedBytes)) != inflatedBytes)
                return fail(kFailed, "malformed packet");
            _payloadLeft = uint32_t(inflatedBytes);
            decoded = decodePacket(_inflate, L);
            _inflate.clear();
        } else {
            decoded = decodePacket(_receive, L);
            _receive.setPos(_payloadLeft); // whatever the body left of its payload
        }
        _payloadLeft = 0;
        if (!decoded)
            return fail(kFailed, _error ? _errorText : std::string("malformed packet"));

        lua_pushnumber(L, _packetId);
        lua_setfield(L, -2, "method");
        lua_pushnumber(L, 0);
        lua_setfield(L, -2, "ver");
        lua_rawseti(L, -2, ++packets);
        if (trace)
            std::printf("parse PACKET\n");
    }
    if (packets == 0)
        lua_settop(L, base);
    return packets;
}

} // namespace kite
