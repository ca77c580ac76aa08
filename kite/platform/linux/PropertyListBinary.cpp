// The binary form of property lists ("bplist00").
//
// Layout: the 8-byte header, the objects, an offset table (one big-endian
// offset per object, offsetIntSize bytes each) and a 32-byte trailer: 6
// unused bytes, offsetIntSize, objectRefSize, then three big-endian 64-bit
// numbers: object count, top object, offset-table position. Each object
// starts with a marker byte: high nibble the kind, low nibble a size or a
// count (15: the count follows as an integer object). Containers hold object
// references of objectRefSize bytes.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kite/platform/linux/PropertyList.h"

namespace kite {

namespace PropertyList {

namespace {

// Also the lowest offset an object may have: objectOffset refuses anything that would point into
// the header.
constexpr size_t HEADER_SIZE = 8;
constexpr size_t TRAILER_SIZE = 32;
// Charge of one object against the expansion budget, besides its text.
constexpr size_t OBJECT_COST = 16;

// Reads one file, once: read() checks the trailer and fills the layout fields, then readObject
// walks down from the top object, with readArray and readDict calling it again for their children.
// The layout fields must be checked before any other method runs, because the bounds tests divide
// by them and use _offsetTable as the end of the object data.
class BinaryReader
{
public:
    // Keeps the pointer without copying the bytes, so they must outlive the reader.
    BinaryReader(const unsigned char* data, size_t size)
        : _data(data)
        , _size(size)
    {}

    bool read(Value& root);

    std::string error;

private:
    // The false it returns is passed up through every caller, so the first failure ends the whole
    // read and its message is the one kept.
    bool fail(const std::string& message)
    {
        error = message;
        return false;
    }

    // n big-endian bytes (1 to 8) at pos, all of them before limit.
    bool readUInt(size_t pos, size_t n, size_t limit, uint64_t& out);
    bool objectOffset(uint64_t ref, size_t& out);
    bool objectRef(size_t pos, uint64_t& out);
    // The count of the object whose marker is at markerPos; pos moves to the
    // first byte after the count.
    bool readCount(size_t markerPos, size_t& pos, uint64_t& count);
    // True when count items of itemSize bytes fit between pos and the offset
    // table.
    bool fits(size_t pos, uint64_t count, size_t itemSize) const;
    bool charge(size_t bytes);

    bool readObject(uint64_t ref, int depth, Value& out, bool& present);
    bool readString(size_t markerPos, uint8_t kind, std::string& out);
    bool readArray(uint64_t ref, size_t markerPos, int depth, Value& out);
    bool readDict(uint64_t ref, size_t markerPos, int depth, Value& out);

    const unsigned char* _data;
    size_t _size;
    // End of the object area as well as start of the table: marker, count, text and reference
    // reads all stop here.
    size_t _offsetTable = 0;
    size_t _offsetIntSize = 0;
    size_t _objectRefSize = 0;
    uint64_t _numObjects = 0;
    // Containers being read on the current path, to refuse cycles.
    std::vector<bool> _active;
    // Bytes the tree may still grow by; only charge() lowers it, and nothing is given back when an
    // object is finished.
    size_t _budget = 0;
};

bool BinaryReader::readUInt(size_t pos, size_t n, size_t limit, uint64_t& out)
{
    // The order matters: pos > limit is tested first, so limit - pos cannot wrap around. Adding
    // pos + n instead could overflow for a huge pos.
    if (n < 1 || n > 8 || pos > limit || limit - pos < n)
        return fail("value outside the data at offset " + std::to_string(pos));
    uint64_t v = 0;
    // Each step shifts the earlier bytes up by eight bits: 01 02 gives 0x01, then 0x0102 = 258.
    for (size_t i = 0; i < n; ++i)
        v = (v << 8) | _data[pos + i];
    out = v;
    return true;
}

bool BinaryReader::objectOffset(uint64_t ref, size_t& out)
{
    // Checked before the multiplication below: read() made sure the table holds _numObjects
    // entries, so a reference below that count cannot overflow the position. With a table at 100
    // and 2-byte offsets, reference 3 reads bytes 106 and 107.
    if (ref >= _numObjects)
        return fail("object reference " + std::to_string(ref) + " out of range");
    uint64_t offset = 0;
    if (!readUInt(_offsetTable + static_cast<size_t>(ref) * _offsetIntSize, _offsetIntSize, _size - TRAILER_SIZE,
                  offset))
        return false;
    if (offset < HEADER_SIZE || offset >= _offsetTable)
        return fail("object offset " + std::to_string(offset) + " outside the object area");
    out = static_cast<size_t>(offset);
    return true;
}

bool BinaryReader::objectRef(size_t pos, uint64_t& out)
{
    return readUInt(pos, _objectRefSize, _offsetTable, out);
}

bool BinaryReader::fits(size_t pos, uint64_t count, size_t itemSize) const
{
    if (pos > _offsetTable)
        return false;
    // Divides instead of multiplying count by itemSize, which could overflow for a 64-bit count.
    // With 10 bytes left and 4-byte items, 10 / 4 = 2, so a count of 3 is refused. itemSize must
    // not be 0.
    return count <= (_offsetTable - pos) / itemSize;
}

bool BinaryReader::readCount(size_t markerPos, size_t& pos, uint64_t& count)
{
    // The marker 0x53 gives count 3 with the contents one byte after the marker. The bytes 5F 10
    // 14 give count 0x14 = 20 with the contents three bytes after it.
    uint8_t low = _data[markerPos] & 0x0F;
    pos = markerPos + 1;
    if (low != 0x0F) {
        count = low;
        return true;
    }
    if (pos >= _offsetTable)
        return fail("count outside the data");
    uint8_t marker = _data[pos];
    // The count must be an integer object of 1, 2, 4 or 8 bytes; a 16-byte one is refused, as
    // readUInt takes at most 8.
    if ((marker & 0xF0) != 0x10 || (marker & 0x0F) > 3)
        return fail("bad count marker");
    size_t n = size_t(1) << (marker & 0x0F);
    if (!readUInt(pos + 1, n, _offsetTable, count))
        return false;
    pos += 1 + n;
    return true;
}

bool BinaryReader::charge(size_t bytes)
{
    // Compared before subtracting, since the unsigned budget would otherwise wrap to a huge value.
    if (bytes > _budget)
        return fail("shared objects expand beyond the size limit");
    _budget -= bytes;
    return true;
}

// Expects a valid code point; readString refuses lone surrogates before calling it. U+20AC takes
// the three-byte branch and becomes E2 82 AC.
void appendUtf8(std::string& out, uint32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool BinaryReader::readString(size_t markerPos, uint8_t kind, std::string& out)
{
    size_t pos = 0;
    uint64_t count = 0;
    if (!readCount(markerPos, pos, count))
        return false;
    out.clear();
    // For kind 0x6 count is in 16-bit units, not characters, hence two bytes each. Passing this
    // test also makes the casts of count to size_t below lossless.
    if (!fits(pos, count, kind == 0x5 ? 1 : 2))
        return fail("string outside the data");
    // Charged before anything is copied: count bytes of ASCII, at least count
    // bytes of UTF-8 from UTF-16.
    if (!charge(static_cast<size_t>(count)))
        return false;
    const unsigned char* text = _data + pos;

    if (kind == 0x5) {
        for (size_t i = 0; i < count; ++i)
            if (text[i] >= 0x80)
                return fail("non-ASCII byte in an ASCII string");
        out.assign(reinterpret_cast<const char*>(text), static_cast<size_t>(count));
        return true;
    }

    // UTF-16, big-endian.
    out.reserve(static_cast<size_t>(count));
    for (size_t i = 0; i < count; ++i) {
        uint32_t cp = (uint32_t(text[2 * i]) << 8) | text[2 * i + 1];
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (i + 1 >= count)
                return fail("unpaired surrogate in a string");
            uint32_t low = (uint32_t(text[2 * i + 2]) << 8) | text[2 * i + 3];
            if (low < 0xDC00 || low > 0xDFFF)
                return fail("unpaired surrogate in a string");
            // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            // Steps over the low half, which would otherwise be met next and refused as unpaired.
            ++i;
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            return fail("unpaired surrogate in a string");
        }
        appendUtf8(out, cp);
    }
    // Charges what the conversion added beyond the count paid above, so the total equals the UTF-8
    // size. One unit holding U+20AC makes 3 bytes: 1 was charged before, 2 are charged here.
    return out.size() > count ? charge(out.size() - static_cast<size_t>(count)) : true;
}

bool BinaryReader::readArray(uint64_t ref, size_t markerPos, int depth, Value& out)
{
    size_t pos = 0;
    uint64_t count = 0;
    if (!readCount(markerPos, pos, count))
        return false;
    if (!fits(pos, count, _objectRefSize))
        return fail("array outside the data");
    ValueVector list;
    for (uint64_t i = 0; i < count; ++i) {
        uint64_t child = 0;
        if (!objectRef(pos + static_cast<size_t>(i) * _objectRefSize, child))
            return false;
        Value value;
        bool present = false;
        if (!readObject(child, depth + 1, value, present))
            return false;
        // An element that makes no Value closes the gap: a string, a null and a string give a list
        // of two, so later indexes shift down.
        if (present)
            list.push_back(std::move(value));
    }
    out = Value(std::move(list));
    return true;
}

bool BinaryReader::readDict(uint64_t ref, size_t markerPos, int depth, Value& out)
{
    size_t pos = 0;
    uint64_t count = 0;
    if (!readCount(markerPos, pos, count))
        return false;
    if (!fits(pos, count, 2 * _objectRefSize))
        return fail("dictionary outside the data");
    // All key references come first, then all value references in the same order. With pos 20, two
    // entries and 1-byte references, the keys are at 20 and 21 and their values at 22 and 23.
    const size_t valuesPos = pos + static_cast<size_t>(count) * _objectRefSize;
    ValueMap map;
    for (uint64_t i = 0; i < count; ++i) {
        uint64_t keyRef = 0, valueRef = 0;
        size_t keyPos = 0;
        if (!objectRef(pos + static_cast<size_t>(i) * _objectRefSize, keyRef) || !objectRef(valuesPos + static_cast<size_t>(i) * _objectRefSize, valueRef) || !objectOffset(keyRef, keyPos))
            return false;
        uint8_t keyKind = _data[keyPos] >> 4;
        // The kind is tested here because keys go straight to readString, not through readObject.
        // A key is therefore charged for its text but not OBJECT_COST.
        if (keyKind != 0x5 && keyKind != 0x6)
            return fail("dictionary key is not a string");
        std::string key;
        if (!readString(keyPos, keyKind, key))
            return false;
        Value value;
        bool present = false;
        if (!readObject(valueRef, depth + 1, value, present))
            return false;
        // For a repeated key the later value wins, unless it makes no Value; then the earlier one
        // stays.
        if (present)
            map[key] = std::move(value);
    }
    out = Value(std::move(map));
    return true;
}

// Reads the object a reference names. present tells the caller whether out was filled: false with
// a true result means a well-formed object that makes no Value. depth counts the containers around
// this object, 0 for the top one.
bool BinaryReader::readObject(uint64_t ref, int depth, Value& out, bool& present)
{
    size_t off = 0;
    if (!objectOffset(ref, off))
        return false;
    // Paid on every visit, not once per object: an array of ten references to one string pays for
    // that string ten times, as the tree gets ten copies.
    if (!charge(OBJECT_COST))
        return false;

    const uint8_t marker = _data[off];
    const uint8_t kind = marker >> 4;
    const uint8_t low = marker & 0x0F;
    present = true;
    switch (kind) {
    case 0x0:
        if (low == 0x8 || low == 0x9) {
            out = Value(low == 0x9);
            return true;
        }
        if (low == 0x0 || low == 0xF) { // null, fill
            present = false;
            return true;
        }
        return fail("unknown marker");
    case 0x1: {
        // 1, 2 and 4 bytes unsigned, 8 signed, 16 (a 128-bit number) read by
        // its low 8 bytes. The Value keeps the low 32 bits.
        if (low > 4)
            return fail("bad integer size");
        size_t n = size_t(1) << low;
        uint64_t v = 0;
        if (n == 16) {
            // The whole 16 bytes must fit, though only the last eight, starting at off + 9, are
            // read; the high half is ignored.
            if (!fits(off + 1, 16, 1) || !readUInt(off + 9, 8, _offsetTable, v))
                return fail("integer outside the data");
        } else if (!readUInt(off + 1, n, _offsetTable, v)) {
            return false;
        }
        // Going through uint32_t keeps the bit pattern: eight bytes of FF and four bytes of FF
        // both become -1.
        out = Value(static_cast<int32_t>(static_cast<uint32_t>(v)));
        return true;
    }
    case 0x2: {
        uint64_t bits = 0;
        if (low == 2) {
            if (!readUInt(off + 1, 4, _offsetTable, bits))
                return false;
            uint32_t b32 = static_cast<uint32_t>(bits);
            float f;
            // memcpy moves the bit pattern into the float; a cast would convert the number
            // instead.
            memcpy(&f, &b32, sizeof f);
            out = Value(f);
            return true;
        }
        if (low == 3) {
            if (!readUInt(off + 1, 8, _offsetTable, bits))
                return false;
            double d;
            memcpy(&d, &bits, sizeof d);
            out = Value(d);
            return true;
        }
        return fail("bad real size");
    }
    case 0x3: // date: an 8-byte real, makes no Value
        if (low != 3 || !fits(off + 1, 8, 1))
            return fail("bad date");
        present = false;
        return true;
    case 0x4: { // data: makes no Value
        size_t pos = 0;
        uint64_t count = 0;
        if (!readCount(off, pos, count))
            return false;
        // The bytes are skipped, but a length running past the object area still fails the file.
        if (!fits(pos, count, 1))
            return fail("data outside the data");
        present = false;
        return true;
    }
    case 0x5:
    case 0x6: {
        std::string s;
        if (!readString(off, kind, s))
            return false;
        out = Value(std::move(s));
        return true;
    }
    case 0x8: // UID of keyed archives: makes no Value
        // The low nibble is the length less one: marker 0x80 has one byte after it, 0x83 has four.
        if (!fits(off + 1, size_t(low) + 1, 1))
            return fail("UID outside the data");
        present = false;
        return true;
    case 0xA:
    case 0xB:
    case 0xC:
    case 0xD: {
        // Members are only checked to fit, never followed, so a set neither deepens the nesting
        // nor takes part in the cycle test.
        if (kind == 0xB || kind == 0xC) { // sets make no Value
            size_t pos = 0;
            uint64_t count = 0;
            if (!readCount(off, pos, count))
                return false;
            if (!fits(pos, count, _objectRefSize))
                return fail("set outside the data");
            present = false;
            return true;
        }
        // The top object has depth 0, so 100 containers inside one another are accepted and the
        // 101st is refused.
        if (depth >= MAX_NESTING_DEPTH)
            return fail("containers nested too deeply");
        size_t index = static_cast<size_t>(ref);
        // Only an object still open on the way down counts as a cycle: an array that refers to
        // itself is refused, while two siblings may share one array. The index is in range because
        // objectOffset has checked ref against _numObjects.
        if (_active[index])
            return fail("object reference cycle at object " + std::to_string(ref));
        _active[index] = true;
        bool ok = kind == 0xA ? readArray(ref, off, depth, out) : readDict(ref, off, depth, out);
        // Cleared once the container is done, so that another parent can refer to it again.
        _active[index] = false;
        return ok;
    }
    default:
        return fail("unknown marker");
    }
}

bool BinaryReader::read(Value& root)
{
    // At least one byte of objects is needed, so 41 bytes in all. This check also keeps the
    // subtractions of TRAILER_SIZE below from wrapping.
    if (_size < HEADER_SIZE + 1 + TRAILER_SIZE)
        return fail("too short for a binary property list");
    if (memcmp(_data, "bplist00", HEADER_SIZE) != 0)
        return fail("not a bplist00 header");

    const unsigned char* trailer = _data + _size - TRAILER_SIZE;
    _offsetIntSize = trailer[6];
    _objectRefSize = trailer[7];
    uint64_t topObject = 0, offsetTable = 0;
    // These three results can be ignored: the size check above guarantees that the whole trailer
    // is there.
    readUInt(_size - TRAILER_SIZE + 8, 8, _size, _numObjects);
    readUInt(_size - TRAILER_SIZE + 16, 8, _size, topObject);
    readUInt(_size - TRAILER_SIZE + 24, 8, _size, offsetTable);

    // Must come before the object-count check, which divides by _offsetIntSize, and before any
    // fits() call that divides by _objectRefSize.
    if (_offsetIntSize < 1 || _offsetIntSize > 8 || _objectRefSize < 1 || _objectRefSize > 8)
        return fail("bad offset or reference size in the trailer");
    const size_t tableEnd = _size - TRAILER_SIZE;
    if (offsetTable <= HEADER_SIZE || offsetTable > tableEnd)
        return fail("offset table outside the data");
    _offsetTable = static_cast<size_t>(offsetTable);
    // Ten bytes between the table's start and the trailer with 2-byte offsets allow at most five
    // objects. This bound also limits the size of _active.
    if (_numObjects < 1 || _numObjects > (tableEnd - _offsetTable) / _offsetIntSize)
        return fail("object count does not fit the offset table");
    if (topObject >= _numObjects)
        return fail("top object out of range");

    _active.assign(static_cast<size_t>(_numObjects), false);
    // Objects may be shared, so a small file can describe a huge tree; the
    // tree read may be up to 64 times the file, and at least 16 MiB.
    _budget = std::max<size_t>(size_t(16) << 20, _size <= (SIZE_MAX / 64) ? _size * 64 : SIZE_MAX);

    // Read into a local, so root stays as it was on failure. A top object that makes no Value
    // leaves the local at its default, which then replaces root.
    Value value;
    bool present = false;
    if (!readObject(topObject, 0, value, present))
        return false;
    root = std::move(value);
    return true;
}

} // namespace

bool readBinary(const unsigned char* bytes, size_t size, Value& root, std::string* error)
{
    // A null pointer becomes an empty input, which the length check in read() refuses before any
    // byte is touched.
    if (!bytes)
        size = 0;
    BinaryReader reader(bytes, size);
    if (!reader.read(root)) {
        if (error)
            *error = reader.error;
        return false;
    }
    return true;
}

} // namespace PropertyList

} // namespace kite
