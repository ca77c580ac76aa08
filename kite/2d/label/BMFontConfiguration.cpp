/*
 * Reads a bitmap font description, binary or text, into a table of letters by ID, a table of
 * kerning amounts by pair key, a set of the IDs and the path of the page image. initWithFNTData
 * picks the parser from the first bytes; both parsers store through setPageName, addFontDef and
 * addKerning, so repeated entries and page paths are treated alike in either form.
 * FNTConfigLoadFile keeps loaded descriptions in one shared map until FNTConfigRemoveCache drops
 * it.
 */
#include "kite/2d/label/BMFontConfiguration.h"

#include "kite/base/Log.h"
#include "kite/base/Map.h"
#include "kite/platform/FileUtils.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace kite {

namespace {

// Null until the first load and again after FNTConfigRemoveCache; FNTConfigLoadFile makes the map
// when it finds none.
Map<std::string, BMFontConfiguration*>* s_configurations = nullptr;

// A decimal integer after optional spaces and a sign, as "%d" reads it;
// false (value untouched) when there is no digit. Saturates instead of
// overflowing; the callers narrow the result to their field's width. p is
// left after the number.
bool readInteger(const char*& p, long long& value)
{
    // The cast matters because isspace and isdigit are undefined for negative values, which a
    // plain char can hold for bytes above 127.
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    // On this return p has already moved past the spaces and the sign; only value is unchanged.
    if (!std::isdigit(static_cast<unsigned char>(*p)))
        return false;
    unsigned long long magnitude = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
        // The bound leaves room for one more digit, even a 9, so neither the product nor the sum
        // can wrap. A digit beyond it is consumed without being added, so that p still ends up
        // after the number.
        if (magnitude <= (ULLONG_MAX - 9) / 10)
            magnitude = magnitude * 10 + static_cast<unsigned>(*p - '0');
    }
    // Keeps the cast to a signed type in range, and the negation too, since -LLONG_MAX can be
    // represented.
    if (magnitude > static_cast<unsigned long long>(LLONG_MAX))
        magnitude = static_cast<unsigned long long>(LLONG_MAX);
    value = negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
    return true;
}

int32_t readInt32(const char* text)
{
    // Starts at 0 because readInteger leaves it alone when there is no digit, so such text reads
    // as zero. The casts below keep the low 32 bits: 4294967295 becomes -1.
    long long value = 0;
    readInteger(text, value);
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<unsigned long long>(value)));
}

uint32_t readUInt32(const char* text)
{
    long long value = 0;
    readInteger(text, value);
    // A negative number wraps around: -1 gives 4294967295.
    return static_cast<uint32_t>(static_cast<unsigned long long>(value));
}

int16_t readInt16(const char* text)
{
    long long value = 0;
    readInteger(text, value);
    // Keeps the low 16 bits, so 40000 becomes -25536.
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<unsigned long long>(value)));
}

float readFloat(const char* p)
{
    char* end = nullptr;
    const float value = std::strtof(p, &end);
    // strtof leaves end at p when it converts nothing. Fractions survive here, unlike in the
    // integer readers.
    return end == p ? 0.0f : value;
}

bool startsWith(const char* line, const char* prefix)
{
    return std::strncmp(line, prefix, std::strlen(prefix)) == 0;
}

// Finds the keys of one line in order, each after the one found before;
// a missing key reads as null and leaves the search where it was.
class KeyCursor
{
public:
    explicit KeyCursor(const char* line)
        : _at(line)
    {
    }

    // Plain substring search, so the calls have to follow the order of the keys in the line. In
    // "char id=65 x=10 y=20", asking for "id=" and then "x=" returns "10 y=20"; had "y=" been
    // asked for first, "x=" would no longer be found. The result points into the line and lasts
    // only as long as its buffer is unchanged.
    const char* next(const char* key)
    {
        const char* found = std::strstr(_at, key);
        if (!found)
            return nullptr;
        _at = found + std::strlen(key);
        return _at;
    }

private:
    const char* _at;
};

// Low byte first, whatever the byte order of the machine: the bytes 0x2C 0x01 give 300.
uint16_t readU16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
int16_t readS16(const unsigned char* p) { return static_cast<int16_t>(readU16(p)); }
uint32_t readU32(const unsigned char* p)
{
    // Each byte is widened before the shift, because shifting a high top byte as an int would run
    // into the sign bit.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16)
        | (static_cast<uint32_t>(p[3]) << 24);
}

} // namespace

BMFontConfiguration* BMFontConfiguration::create(const std::string& fntFile)
{
    Data data = FileUtils::getInstance()->getDataFromFile(fntFile);
    if (data.isNull() || data.getSize() <= 0) {
        log("BMFontConfiguration: cannot read '%s'", fntFile.c_str());
        return nullptr;
    }
    auto* configuration = new BMFontConfiguration();
    if (!configuration->initWithFNTData(data.getBytes(), static_cast<size_t>(data.getSize()), fntFile)) {
        configuration->release();
        return nullptr;
    }
    // The caller gets no reference of its own and has to retain the configuration to keep it
    // beyond the current autorelease pool.
    configuration->autorelease();
    return configuration;
}

BMFontConfiguration::BMFontConfiguration()
    : _fontDefDictionary(nullptr)
    , _commonHeight(0)
    , _kerningDictionary(nullptr)
{
}

BMFontConfiguration::~BMFontConfiguration() { purgeDictionaries(); }

void BMFontConfiguration::purgeDictionaries()
{
    BMFontDefHashElement* def = nullptr;
    BMFontDefHashElement* nextDef = nullptr;
    // HASH_ITER fetches the next element before the body runs, so the current one can be deleted.
    // HASH_DEL only unlinks it, hence the delete, and leaves the head null after the last one,
    // ready for refilling.
    HASH_ITER(hh, _fontDefDictionary, def, nextDef)
    {
        HASH_DEL(_fontDefDictionary, def);
        delete def;
    }
    KerningHashElement* pair = nullptr;
    KerningHashElement* nextPair = nullptr;
    HASH_ITER(hh, _kerningDictionary, pair, nextPair)
    {
        HASH_DEL(_kerningDictionary, pair);
        delete pair;
    }
}

bool BMFontConfiguration::initWithFNTData(const unsigned char* data, size_t size, const std::string& fntFile)
{
    // Clearing first makes a repeated call replace the old contents instead of adding to them.
    purgeDictionaries();
    _commonHeight = 0;
    _padding = _BMFontPadding();
    _atlasName.clear();
    // Has to exist before parsing, since addFontDef inserts into it without a check.
    _characterSet.reset(new std::set<uint32_t>());

    bool parsed = false;
    // The size is tested before the bytes are read, so data shorter than the signature is not read
    // past its end.
    if (size >= 3 && std::memcmp(data, "BMF", 3) == 0)
        parsed = parseBinaryData(data, size, fntFile);
    else if (size > 0 && data[0] != 0)
        parsed = parseTextData(reinterpret_cast<const char*>(data), size, fntFile);
    else
        log("BMFontConfiguration: '%s' is empty or starts with a zero byte", fntFile.c_str());

    // Letters and pairs stored before the error go too, so a failed parse leaves no half-filled
    // tables. The set pointer is null from then on.
    if (!parsed) {
        purgeDictionaries();
        _characterSet.reset();
    }
    return parsed;
}

bool BMFontConfiguration::parseTextData(const char* text, size_t size, const std::string& fntFile)
{
    // The text ends at its first zero byte, and a line at a line feed; what
    // follows the last line feed is not a line.
    if (const void* zero = std::memchr(text, 0, size))
        size = static_cast<size_t>(static_cast<const char*>(zero) - text);
    const char* const end = text + size;

    // Each line is copied here and zero-terminated, because strstr, strchr and strtof need a
    // terminator that the raw data does not have within a line. A carriage return before the line
    // feed stays in the copy and ends a number as a space would.
    char line[MaxLineLength + 1];
    int lineNumber = 0;
    for (const char* start = text; start < end;) {
        const char* feed = static_cast<const char*>(std::memchr(start, '\n', static_cast<size_t>(end - start)));
        if (!feed)
            break;
        ++lineNumber;
        const size_t length = static_cast<size_t>(feed - start);
        if (length > static_cast<size_t>(MaxLineLength)) {
            log("BMFontConfiguration: line %d of '%s' is longer than %d bytes", lineNumber, fntFile.c_str(),
                MaxLineLength);
            return false;
        }
        std::memcpy(line, start, length);
        line[length] = 0;
        start = feed + 1;

        KeyCursor keys(line);
        if (startsWith(line, "info face")) {
            if (const char* p = keys.next("padding=")) {
                // Filled in the order top, right, bottom, left until a number or comma is missing;
                // the rest stay 0. "padding=1,2" gives top 1, right 2, bottom 0 and left 0.
                int values[4] = {0, 0, 0, 0};
                for (int i = 0; i < 4; ++i) {
                    long long value = 0;
                    if (!readInteger(p, value))
                        break;
                    values[i] = static_cast<int32_t>(static_cast<uint32_t>(static_cast<unsigned long long>(value)));
                    if (*p != ',')
                        break;
                    ++p;
                }
                _padding.top = values[0];
                _padding.right = values[1];
                _padding.bottom = values[2];
                _padding.left = values[3];
            }
        } else if (startsWith(line, "common lineHeight")) {
            if (const char* p = keys.next("lineHeight="))
                _commonHeight = readInt32(p);
        } else if (startsWith(line, "page id")) {
            const char* open = std::strchr(line, '"');
            // Without both quotes the line is passed over and the atlas name stays. For "font.png"
            // in quotes, close - open - 1 is 8, the length without them.
            const char* close = open ? std::strchr(open + 1, '"') : nullptr;
            if (close && !setPageName(open + 1, static_cast<size_t>(close - open - 1), fntFile))
                return false;
        } else if (startsWith(line, "chars c")) {
            // The letter count: the letters themselves are counted as read.
        } else if (startsWith(line, "char")) {
            // The count line also begins with "char", so its branch has to come first; otherwise
            // it would be stored as a letter.
            _BMFontDef def;
            const char* p = nullptr;
            if ((p = keys.next("id=")))
                def.charID = readUInt32(p);
            // A key missing from the line leaves its part of the rectangle at 0.
            float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
            if ((p = keys.next("x=")))
                x = readFloat(p);
            if ((p = keys.next("y=")))
                y = readFloat(p);
            if ((p = keys.next("width=")))
                width = readFloat(p);
            if ((p = keys.next("height=")))
                height = readFloat(p);
            def.rect.setRect(x, y, width, height);
            if ((p = keys.next("xoffset=")))
                def.xOffset = readInt16(p);
            if ((p = keys.next("yoffset=")))
                def.yOffset = readInt16(p);
            if ((p = keys.next("xadvance=")))
                def.xAdvance = readInt16(p);
            addFontDef(def);
        } else if (startsWith(line, "kerning first")) {
            int32_t first = 0, second = 0, amount = 0;
            const char* p = nullptr;
            if ((p = keys.next("first=")))
                first = readInt32(p);
            if ((p = keys.next("second=")))
                second = readInt32(p);
            if ((p = keys.next("amount=")))
                amount = readInt32(p);
            addKerning(kerningPairKey(static_cast<uint32_t>(first), static_cast<uint32_t>(second)), amount);
        }
    }
    return true;
}

bool BMFontConfiguration::parseBinaryData(const unsigned char* data, size_t size, const std::string& fntFile)
{
    // "BMF", a version byte, then blocks of a type byte, a 32-bit size and
    // that many bytes. Reading stops at the first block that does not fit.
    size_t offset = 4;
    // offset < size is tested first, so the unsigned subtraction cannot wrap. The 5 bytes are the
    // type and the size field.
    while (offset < size && size - offset >= 5) {
        const unsigned char type = data[offset];
        const uint32_t blockSize = readU32(data + offset + 1);
        const size_t remaining = size - offset - 5;
        // The claimed size is compared with what is left instead of being added to offset, so a
        // huge claim cannot overflow. In 50 bytes of data the block at offset 4 may have up to 41
        // bytes, which moves offset to exactly 50.
        if (blockSize > remaining) {
            log("BMFontConfiguration: block %u of '%s' claims %u bytes, %zu remain", type, fntFile.c_str(), blockSize,
                remaining);
            // Ends the loop but not in failure: the blocks read so far are kept and the result is
            // still true.
            break;
        }
        const unsigned char* block = data + offset + 5;
        switch (type) {
        case 1: // info
            // Byte 10 is the last one read; a shorter block leaves the padding as initWithFNTData
            // reset it.
            if (blockSize >= 11) {
                _padding.top = block[7];
                _padding.right = block[8];
                _padding.bottom = block[9];
                _padding.left = block[10];
            }
            break;
        case 2: // common
            if (blockSize >= 2)
                _commonHeight = readU16(block);
            break;
        case 3: { // pages: the first name, zero-terminated within the block
            const void* zero = std::memchr(block, 0, blockSize);
            // A block without a zero byte is taken as the name in full.
            const size_t length = zero ? static_cast<size_t>(static_cast<const unsigned char*>(zero) - block) : blockSize;
            if (!setPageName(reinterpret_cast<const char*>(block), length, fntFile))
                return false;
            break;
        }
        case 4: // chars
            // Each letter takes 20 bytes, of which the last two are not read. The division drops
            // an incomplete record at the end: 50 bytes give 2 letters.
            for (uint32_t i = 0; i < blockSize / 20; ++i) {
                const unsigned char* record = block + i * 20;
                _BMFontDef def;
                def.charID = readU32(record);
                def.rect.setRect(readU16(record + 4), readU16(record + 6), readU16(record + 8), readU16(record + 10));
                def.xOffset = readS16(record + 12);
                def.yOffset = readS16(record + 14);
                def.xAdvance = readS16(record + 16);
                addFontDef(def);
            }
            break;
        case 5: // kerning pairs
            // Two 32-bit letter IDs and a signed 16-bit amount make 10 bytes a pair; a 25-byte
            // block gives 2 pairs.
            for (uint32_t i = 0; i < blockSize / 10; ++i) {
                const unsigned char* record = block + i * 10;
                addKerning(kerningPairKey(readU32(record), readU32(record + 4)), readS16(record + 8));
            }
            break;
        default:
            break;
        }
        // Advances by the stated size, not by what a case has read, so unknown types and longer
        // known blocks are stepped over correctly.
        offset += 5 + static_cast<size_t>(blockSize);
    }
    return true;
}

// The name needs no terminator, because length bounds it. One that is too long returns false, on
// which both parsers give up the whole description.
bool BMFontConfiguration::setPageName(const char* name, size_t length, const std::string& fntFile)
{
    if (length > static_cast<size_t>(MaxPageNameLength)) {
        log("BMFontConfiguration: the page name in '%s' is longer than %d bytes", fntFile.c_str(), MaxPageNameLength);
        return false;
    }
    // Relative to the folder the description was found in.
    FileUtils* fileUtils = FileUtils::getInstance();
    std::string base = fileUtils->fullPathForFilename(fntFile);
    // When the description's full path cannot be found, the name as given serves as the base.
    if (base.empty())
        base = fntFile;
    _atlasName = fileUtils->fullPathFromRelativeFile(std::string(name, length), base);
    return true;
}

void BMFontConfiguration::addFontDef(const _BMFontDef& def)
{
    BMFontDefHashElement* element = nullptr;
    HASH_FIND(hh, _fontDefDictionary, &def.charID, sizeof(def.charID), element);
    if (!element) {
        element = new BMFontDefHashElement();
        // Set before HASH_ADD, which hashes the bytes of this field and links the element itself
        // into the table; changing the key afterwards would make it unfindable.
        element->key = def.charID;
        HASH_ADD(hh, _fontDefDictionary, key, sizeof(element->key), element);
    }
    // Runs for new and existing elements alike, so the last definition of a repeated ID wins.
    element->fontDef = def;
    _characterSet->insert(def.charID);
}

// A repeated pair keeps its element and takes the newer amount. The table compares raw key bytes,
// so lookups need a key of the same 32-bit width.
void BMFontConfiguration::addKerning(int32_t key, int32_t amount)
{
    KerningHashElement* element = nullptr;
    HASH_FIND(hh, _kerningDictionary, &key, sizeof(key), element);
    if (!element) {
        element = new KerningHashElement();
        element->key = key;
        HASH_ADD(hh, _kerningDictionary, key, sizeof(element->key), element);
    }
    element->amount = amount;
}

const _BMFontDef* BMFontConfiguration::getFontDef(uint32_t charID) const
{
    BMFontDefHashElement* element = nullptr;
    HASH_FIND(hh, _fontDefDictionary, &charID, sizeof(charID), element);
    // Points into the table, so it is valid only until the configuration is destroyed or
    // initialised again.
    return element ? &element->fontDef : nullptr;
}

int32_t BMFontConfiguration::getKerningAmount(int32_t pairKey) const
{
    KerningHashElement* element = nullptr;
    HASH_FIND(hh, _kerningDictionary, &pairKey, sizeof(pairKey), element);
    // 0 stands both for an unknown pair and for a stored amount of zero.
    return element ? element->amount : 0;
}

size_t BMFontConfiguration::getKerningPairCount() const { return HASH_COUNT(_kerningDictionary); }

// The key is the name exactly as passed, so two spellings of one path are loaded separately.
// Failures are not stored, and the next call tries the file again.
BMFontConfiguration* FNTConfigLoadFile(const std::string& fntFile)
{
    if (!s_configurations)
        s_configurations = new Map<std::string, BMFontConfiguration*>();
    if (BMFontConfiguration* cached = s_configurations->at(fntFile))
        return cached;
    BMFontConfiguration* configuration = BMFontConfiguration::create(fntFile);
    if (configuration)
        s_configurations->insert(fntFile, configuration);
    return configuration;
}

void FNTConfigRemoveCache()
{
    // Deleting null does nothing, so this may run before any load or twice in a row.
    delete s_configurations;
    s_configurations = nullptr;
}

} // namespace kite
