// The game-server frame cutter and body decoder over bytes from the network,
// and the schema text parser. The first byte picks the mode and the settings:
//   bit 7 set: the rest is a schema text ("#" and "|"), loaded and looked up;
//   otherwise bit 0 = validate, bits 1-2 pick the stream size, and the rest
//   arrives in chunks whose sizes come from the byte after it.
// Every parse must leave the Lua stack as it found it, or with exactly the
// packet array on top. Every packet read is then written again with the
// message writer, plain and compressed, and read back alone: it must come
// back as one packet with the same id and body. The packets the writer
// cannot carry exactly are passed by (wireBody and wireList say which).

#include "fuzz/LuaSameValues.h"
#include "app/rwstream/MessageRead.h"
#include "app/rwstream/MessageWrite.h"
#include "app/rwstream/MessageWriteList.h"
#include "app/rwstream/ProtocolCheck.h"
#include "kite/scripting/lua/convert/LuaConversionRules.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

namespace {

// The plain frame of the largest body a packet can come from (an inflated
// one) fits in the reader of the written frames.
const uint32_t kWireRereadBytes = 2 * kite::MessageRead::kMaxInflatedBody;
const size_t kWireHeaderBytes = 10;

lua_State* luaState()
{
    static lua_State* L = [] {
        lua_State* state = luaL_newstate();
        luaL_openlibs(state);
        if (!kite::fuzz::loadSameValues(state))
            abort();
        return state;
    }();
    return L;
}

void fuzzSchema(const uint8_t* data, size_t size)
{
    kite::ProtocolCheck* schema = kite::ProtocolCheck::getInstance();
    const std::string text(reinterpret_cast<const char*>(data), size);
    schema->initProtocol(text, "#", "|");
    for (int id : {0, 1, 258, 1001})
        for (int position : {0, 1, 2, 100, 101}) {
            schema->check(id, position, 0);
            schema->getInfo(id, position);
        }
}

[[noreturn]] void wireFault(const char* what)
{
    std::fprintf(stderr, "fuzz_wire: %s\n", what);
    abort();
}

// One body field or list column as the writer takes it.
struct WireValue
{
    enum Kind
    {
        Number, // writeUInt
        Text, // writeString
        List, // writeList of the list bytes
        Column // a list column that reads no bytes: only its type is written
    };
    Kind kind;
    int type;
    uint32_t number;
    std::string bytes;
};

std::string wireText(lua_State* L, int index)
{
    size_t length = 0;
    const char* text = lua_type(L, index) == LUA_TSTRING ? lua_tolstring(L, index, &length) : nullptr;
    if (!text)
        wireFault("a string field or cell is not a string");
    return std::string(text, length);
}

// What the payload stream of a writer of values must hold.
uint32_t wireCapacity(const std::vector<WireValue>& values)
{
    size_t bytes = 1; // the stream holds one byte less than its capacity
    for (const WireValue& value : values)
        bytes += 5 + value.bytes.size();
    return uint32_t(bytes);
}

void writeWireValues(kite::MessageWrite& writer, const std::vector<WireValue>& values)
{
    for (const WireValue& value : values) {
        switch (value.kind) {
        case WireValue::Number:
            writer.writeUInt(value.number);
            break;
        case WireValue::Text:
            writer.writeString(value.bytes);
            break;
        case WireValue::List:
            writer.writeList(value.bytes);
            break;
        case WireValue::Column:
            writer.setMsgType(value.type, 0);
            break;
        }
    }
    // Within 33 values and a stream that holds them, nothing is refused.
    if (writer.refused())
        wireFault("the writer refused values within its limits");
}

// The list value at index written again; false when the writer cannot write
// it so that it reads back the same: it writes one row (not none or several)
// of at most 33 cells and 65,535 bytes, and cells of types 0 and 1 only (a
// cell of type 2 or 4 would come back under another type in the head).
bool wireList(lua_State* L, int list, std::string& bytes)
{
    const int top = lua_gettop(L);
    lua_getfield(L, list, "len");
    lua_getfield(L, list, "head");
    lua_getfield(L, list, "data");
    size_t columns = 0;
    const char* head = lua_type(L, top + 2) == LUA_TSTRING ? lua_tolstring(L, top + 2, &columns) : nullptr;
    if (!head || !lua_istable(L, top + 3) || !lua_isnumber(L, top + 1))
        wireFault("a list is not {data, head, len}");
    if (lua_tonumber(L, top + 1) != 1 || columns > size_t(kite::MessageWrite::kMaxFields)) {
        lua_settop(L, top);
        return false;
    }
    lua_rawgeti(L, top + 3, 1);
    const int row = lua_gettop(L);
    if (!lua_istable(L, row))
        wireFault("a list row is not a table");
    std::vector<WireValue> cells;
    bool ended = false; // a column type above 4 ends the row: no cell after it is read
    for (size_t c = 0; c < columns; ++c) {
        const int type = head[c] - '0';
        if (type < 0 || type > 7)
            wireFault("a list head holds a type outside 0-7");
        if (ended || type == 3 || type > 4) {
            ended = ended || type > 4;
            cells.push_back({WireValue::Column, type, 0, std::string()});
            continue;
        }
        if (type == 2 || type == 4) {
            lua_settop(L, top);
            return false;
        }
        lua_rawgeti(L, row, int(c + 1));
        if (type == 1) {
            cells.push_back({WireValue::Text, type, 0, wireText(L, -1)});
        } else {
            if (!lua_isnumber(L, -1))
                wireFault("a number cell is not a number");
            cells.push_back({WireValue::Number, type, kite::luaconv::toUint32(lua_tonumber(L, -1)), std::string()});
        }
        lua_pop(L, 1);
    }
    lua_settop(L, top);
    kite::MessageWriteList writer(wireCapacity(cells));
    writeWireValues(writer, cells);
    bytes = writer.writeListBytes();
    return !bytes.empty(); // empty: more than 65,535 bytes
}

// The body at index as the writer's fields, by the schema's names of packet
// id: the fewest leading positions whose names are the body's keys (a name
// that comes twice keeps its last value, so every position takes the value of
// its name). False when the writer cannot carry it: more than its 33 fields,
// or a list wireList passes by.
bool wireBody(lua_State* L, int body, int32_t id, std::vector<WireValue>& fields)
{
    size_t keys = 0;
    lua_pushnil(L);
    while (lua_next(L, body)) {
        ++keys;
        lua_pop(L, 1);
    }
    kite::ProtocolCheck* schema = kite::ProtocolCheck::getInstance();
    std::set<std::string> named;
    for (int position = 1; named.size() < keys; ++position) {
        if (position > kite::MessageWrite::kMaxFields)
            return false;
        const std::string name = schema->getInfo(id, position);
        lua_pushlstring(L, name.data(), name.size());
        lua_rawget(L, body);
        switch (lua_type(L, -1)) {
        case LUA_TNUMBER:
            fields.push_back({WireValue::Number, 0, uint32_t(kite::luaconv::toInt32Saturated(lua_tonumber(L, -1))), std::string()});
            break;
        case LUA_TSTRING:
            fields.push_back({WireValue::Text, 1, 0, wireText(L, -1)});
            break;
        case LUA_TTABLE: {
            std::string list;
            if (!wireList(L, lua_gettop(L), list)) {
                lua_pop(L, 1);
                return false;
            }
            fields.push_back({WireValue::List, 3, 0, list});
            break;
        }
        default:
            // Positions before the body's keys are all named come from the
            // frame, and each of them set its name.
            wireFault("a field position's name is missing from the body");
        }
        lua_pop(L, 1);
        named.insert(name);
    }
    return true;
}

std::string wireFrame(uint32_t id, const std::vector<WireValue>& fields, bool compressed)
{
    kite::MessageWrite writer(wireCapacity(fields));
    writeWireValues(writer, fields);
    const std::string frame = writer.writePacket(id, compressed ? 0 : UINT32_MAX);
    if (frame.empty())
        wireFault("no frame written");
    return frame;
}

// Reads frame alone and compares its one packet with the packet at index.
void rereadWire(lua_State* L, int packet, const std::string& frame)
{
    static kite::MessageRead reader(kWireRereadBytes);
    kite::RWStream& stream = reader.receiveStream();
    stream.clear();
    if (stream.write(frame.data(), uint32_t(frame.size())) != frame.size())
        wireFault("a written frame does not fit the reader");
    std::string result;
    std::string error;
    // Without validation: the writer writes types 0, 1 and 3 only, where the
    // schema may declare 2 or 4; the values are what is compared.
    if (reader.parsepacket(result, error, L, false) != 1) {
        std::fprintf(stderr, "fuzz_wire: %s\n", error.c_str());
        wireFault("a written frame does not read back as one packet");
    }
    if (stream.read_available_space() != 0)
        wireFault("bytes of a written frame were left unread");
    lua_getglobal(L, "same");
    lua_pushvalue(L, packet);
    lua_rawgeti(L, -3, 1);
    if (lua_pcall(L, 2, 1, 0) != 0 || !lua_toboolean(L, -1))
        wireFault("a packet written and read again is not the same");
    lua_pop(L, 2);
}

// Every packet of the array at index, written and read again.
void roundTripWire(lua_State* L, int packets, int count)
{
    for (int i = 1; i <= count; ++i) {
        const int top = lua_gettop(L);
        lua_rawgeti(L, packets, i);
        const int packet = top + 1;
        lua_getfield(L, packet, "method");
        lua_getfield(L, packet, "body");
        const lua_Number id = lua_tonumber(L, top + 2);
        if (!lua_istable(L, top + 3) || id < 0 || id > 0xFFFF || id != lua_Number(uint16_t(id)))
            wireFault("a packet is not {body, method, ver}");
        std::vector<WireValue> fields;
        if (wireBody(L, top + 3, int32_t(id), fields)) {
            const std::string plain = wireFrame(uint32_t(id), fields, false);
            rereadWire(L, packet, plain);
            // A compressed body inflates into at most kMaxInflatedBody bytes.
            if (plain.size() - kWireHeaderBytes <= kite::MessageRead::kMaxInflatedBody)
                rereadWire(L, packet, wireFrame(uint32_t(id), fields, true));

            // The socket's sender writes the same frame from the body as a
            // Lua array, when it holds no list (a list table becomes cells
            // by their Lua types) and no string with a zero byte (it sends
            // strings up to the first).
            bool plainValues = true;
            for (const WireValue& field : fields)
                plainValues = plainValues && field.kind != WireValue::List && field.bytes.find('\0') == std::string::npos;
            if (plainValues) {
                lua_createtable(L, int(fields.size()), 0);
                for (size_t f = 0; f < fields.size(); ++f) {
                    if (fields[f].kind == WireValue::Number)
                        lua_pushnumber(L, int32_t(fields[f].number));
                    else
                        lua_pushlstring(L, fields[f].bytes.data(), fields[f].bytes.size());
                    lua_rawseti(L, -2, int(f + 1));
                }
                const std::string sent = kite::MessageWrite::packLuaBody(L, int32_t(id), INT32_MAX, wireCapacity(fields), false);
                if (sent != plain)
                    wireFault("the sender wrote another frame than the writer");
            }
        }
        lua_settop(L, top);
    }
}

void fuzzFrames(uint8_t settings, const uint8_t* data, size_t size)
{
    static const uint32_t sizes[] = {64, 1024, 4096, 65536};
    lua_State* L = luaState();
    kite::MessageRead reader(sizes[(settings >> 1) & 3]);
    const bool validate = settings & 1;
    const size_t chunk = size ? 1 + data[0] % 64 : 1;
    for (size_t at = size ? 1 : 0; at < size; at += chunk) {
        const size_t n = size - at < chunk ? size - at : chunk;
        reader.receiveStream().write(data + at, uint32_t(n));
        std::string result;
        std::string error;
        const int top = lua_gettop(L);
        const int count = reader.parsepacket(result, error, L, validate);
        if (count < kite::MessageRead::kFrameTooLarge)
            abort();
        if (count > 0) {
            if (lua_gettop(L) != top + 1 || !lua_istable(L, -1) || lua_objlen(L, -1) != size_t(count))
                abort();
            roundTripWire(L, top + 1, count);
            if (lua_gettop(L) != top + 1)
                abort();
        } else if (lua_gettop(L) != top) {
            abort();
        }
        lua_settop(L, top);
    }
    lua_gc(L, LUA_GCCOLLECT, 0);
}

} // namespace

// The reader's failure lines go to standard output, one per bad packet: not
// worth the time of a fuzz run.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (!std::freopen("/dev/null", "w", stdout))
        return 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    if (data[0] & 0x80)
        fuzzSchema(data + 1, size - 1);
    else
        fuzzFrames(data[0], data + 1, size - 1);
    return 0;
}
