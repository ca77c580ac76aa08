/*
 * Collects typed fields and joins them into one frame. Each write method first records a
 * descriptor through setMsgType and then adds the value to _payload; writePacket puts count,
 * descriptors and payload together, compresses them if they are large enough and prefixes the
 * header. packLuaBody drives this from a Lua array and uses a separate MessageWriteList for each
 * nested table. _refused is shared by all steps and is not reset here, so after one refusal later
 * writes add nothing and the result is empty.
 */
#include "app/rwstream/MessageWrite.h"

#include "app/rwstream/MessageWriteList.h"
#include "app/rwstream/ProtocolCheck.h"
#include "app/rwstream/WireClock.h"
#include "app/rwstream/WireTrace.h"
#include "kite/scripting/lua/convert/LuaConversionRules.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <zlib.h>

namespace kite {

namespace {

// Strings travel up to their first zero byte.
std::string cString(lua_State* L, int index)
{
    const char* text = lua_tostring(L, index);
    return text ? std::string(text) : std::string();
}

// Lowest byte first: 300 in two bytes becomes 2C 01.
void putLE(std::string& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(char(uint8_t(value >> (8 * i))));
}

// Builds the one-row list of a table cell by cell; empty when refused.
std::string packLuaList(lua_State* L, int table, uint32_t bufferSize)
{
    MessageWriteList list(bufferSize);
    const size_t cells = lua_objlen(L, table);
    for (size_t j = 1; j <= cells && !list.refused(); ++j) {
        lua_rawgeti(L, table, int(j));
        // lua_isnumber also accepts numeric strings, so a cell "12" travels as the number 12,
        // while the same string directly in a body stays a string. A cell that is neither number
        // nor string takes no column, and the cells after it move up.
        if (lua_isnumber(L, -1))
            list.writeUInt(uint32_t(luaconv::toInt32Saturated(lua_tonumber(L, -1))));
        else if (lua_isstring(L, -1))
            list.writeString(cString(L, -1));
        lua_pop(L, 1);
    }
    return list.writeListBytes();
}

} // namespace

MessageWrite::MessageWrite(uint32_t bufferSize)
    : _payload(bufferSize, 1)
    , _index(0)
    , _count(0)
    , _frameLength(0)
    , _descriptors()
    , _refused(false)
{
}

MessageWrite::~MessageWrite() = default;

// All or nothing: bytes that don't fit leave the payload untouched and refuse the whole message,
// since its descriptor is already recorded.
bool MessageWrite::append(const void* bytes, uint32_t n)
{
    if (_refused || n == 0)
        return false;
    if (_payload.write(bytes, n) != n) {
        _refused = true;
        return false;
    }
    return true;
}

void MessageWrite::setMsgType(int type, int position)
{
    if (_refused)
        return;
    if (_index >= uint32_t(kMaxFields) || _count >= kMaxFields) {
        _refused = true;
        return;
    }
    // Slot 0 holds the count, so the descriptors start at 1. The third field (index 2) as a string
    // (type 1) gives 2 * 8 + 1 = 17.
    _descriptors[1 + _count] = uint8_t((_index << 3) | uint32_t(type & 7));
    ++_index;
    ++_count;
    _descriptors[0] = _count;
}

// The value takes one to five bytes: 127 needs one, 300 two and 0xFFFFFFFF five.
uint32_t MessageWrite::writeUInt(uint32_t value)
{
    setMsgType(0, 0);
    uint8_t varint[5];
    const uint32_t n = RWStream::encodeVarint(value, varint);
    return append(varint, n) ? n : 0;
}

uint32_t MessageWrite::writeString(const std::string& text, int position)
{
    setMsgType(1, position);
    if (_refused)
        return 0;
    if (text.size() >= _payload.capacity()) {
        _refused = true;
        return 0;
    }
    const uint32_t n = _payload.writeString(text);
    // Zero can only mean failure here, because even an empty text writes its one-byte length.
    if (n == 0)
        _refused = true;
    return n;
}

// An empty listBytes, which is what a refused list returns, refuses this message too, so a frame
// never goes out with a list missing. An empty Lua table is different: it gives a valid value of 4
// bytes with no columns.
uint32_t MessageWrite::writeList(const std::string& listBytes, int position)
{
    setMsgType(3, position);
    if (listBytes.size() < 4) {
        _refused = true;
        return 0;
    }
    const uint32_t total = uint8_t(listBytes[0]) | uint32_t(uint8_t(listBytes[1])) << 8;
    // The total in the first two bytes must match the real size, as 2C 01 does for 300 bytes.
    if (total != listBytes.size()) {
        _refused = true;
        return 0;
    }
    return append(listBytes.data(), total) ? total : 0;
}

// Reads the payload without consuming it, so the writer's fields are still there afterwards.
// _frameLength is set only on success and stays 0 otherwise.
std::string MessageWrite::writePacket(uint32_t messageId, uint32_t threshold)
{
    _frameLength = 0;
    if (_refused)
        return std::string();
    const uint32_t payloadBytes = _payload.read_available_space();
    std::vector<uint8_t> body(1 + size_t(_count) + payloadBytes);
    body[0] = _count;
    std::memcpy(body.data() + 1, _descriptors + 1, _count);
    _payload.readAll(body.data() + 1 + _count);
    const uint32_t bodyBytes = uint32_t(body.size());

    std::string frame;
    frame.push_back('Y');
    frame.push_back('z');
    frame.push_back('\0');
    putLE(frame, messageId & 0xFFFF, 2);
    // The 1 stands for the flag byte, which the length field counts as well. With a threshold of
    // 100, a body of 98 bytes goes out plain and one of 99 is compressed.
    if (bodyBytes + 1 < threshold) {
        putLE(frame, bodyBytes + 1, 4);
        frame.push_back('\0');
        frame.append(reinterpret_cast<const char*>(body.data()), bodyBytes);
    } else {
        const double started = wireClockSeconds();
        // compressBound gives the worst-case size, so incompressible data fits too. compress then
        // replaces packedBytes with the real size, which the header needs.
        uLongf packedBytes = compressBound(bodyBytes);
        std::unique_ptr<Bytef[]> packed(new (std::nothrow) Bytef[packedBytes]);
        if (!packed) {
            std::printf("no enough memory!\n");
            return std::string();
        }
        if (compress(packed.get(), &packedBytes, body.data(), bodyBytes) != Z_OK) {
            std::printf("compress failed!\n");
            return std::string();
        }
        const double finished = wireClockSeconds();
        if (WireTrace::enabled()) {
            std::printf("time1:%f  time2:%f  time:%f\n", started, finished, finished - started);
            std::printf("compress-->before bytes:%u  datasize:%u  after bytes:%lu\n", bodyBytes, bodyBytes + 1, (unsigned long)packedBytes);
        }
        putLE(frame, uint32_t(packedBytes) + 1, 4);
        frame.push_back('\1');
        frame.append(reinterpret_cast<const char*>(packed.get()), packedBytes);
    }
    _frameLength = uint32_t(frame.size());
    return frame;
}

// A negative threshold turns into a huge unsigned one when passed on (-1 becomes 4294967295),
// which in practice switches compression off.
std::string MessageWrite::packLuaBody(lua_State* L, int32_t messageId, int32_t threshold, uint32_t bufferSize, bool validate)
{
    if (!lua_istable(L, -1))
        return std::string();
    const int top = lua_gettop(L);
    ProtocolCheck* schema = ProtocolCheck::getInstance();
    MessageWrite writer(bufferSize);
    bool valid = true;
    const size_t fields = lua_objlen(L, top);
    for (size_t i = 1; i <= fields && valid && !writer.refused(); ++i) {
        const int position = i > size_t(INT32_MAX) ? INT32_MAX : int(i);
        lua_rawgeti(L, top, position);
        switch (lua_type(L, -1)) {
        case LUA_TTABLE:
            valid = !validate || schema->check(messageId, position, 3);
            // The table is passed by its absolute index, because packLuaList pushes cells and -1
            // would then point at a cell.
            if (valid)
                writer.writeList(packLuaList(L, lua_gettop(L), bufferSize));
            break;
        case LUA_TNUMBER:
            // Declared types 0 and 2 both accept a number, but it is sent as type 0 either way.
            // Strings work alike: 1 and 4 are accepted, 1 is sent.
            valid = !validate || schema->check(messageId, position, 0) || schema->check(messageId, position, 2);
            if (valid)
                writer.writeUInt(uint32_t(luaconv::toInt32Saturated(lua_tonumber(L, -1))));
            break;
        case LUA_TSTRING:
            valid = !validate || schema->check(messageId, position, 1) || schema->check(messageId, position, 4);
            if (valid)
                writer.writeString(cString(L, -1));
            break;
        default:
            break;
        }
        lua_pop(L, 1);
    }
    lua_settop(L, top);
    if (!valid || writer.refused())
        return std::string();
    return writer.writePacket(uint32_t(messageId), uint32_t(threshold));
}

} // namespace kite
