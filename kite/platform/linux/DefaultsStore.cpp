/*
 * Keeps typed key-value settings in memory and saves them as one file. Setters turn a value into
 * an Entry, with numbers held as a double and text or raw bytes as a string, and pass it to put,
 * which marks the store dirty; getters convert from the stored kind to the requested one. Nothing
 * reaches the disk until synchronize, called directly or by the destructor, serializes the whole
 * map and replaces the file atomically. The constructor reads it back through load and parse. One
 * mutex guards the entries, another the shared instance.
 */
#include "kite/platform/linux/DefaultsStore.h"

#include <errno.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "kite/base/Log.h"
#include "kite/platform/AtomicFile.h"
#include "kite/platform/FileUtils.h"
#include "kite/platform/linux/FileUtilsLinux.h"

namespace kite {

DefaultsStore* DefaultsStore::s_instance = nullptr;
std::mutex DefaultsStore::s_instanceMutex;

namespace {

const char kHeader[] = "KITEDEFAULTS 1\n";
// Leaves out the terminating zero, so 15 bytes are written and compared.
const size_t kHeaderLength = sizeof kHeader - 1;

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Shortest decimal text that reads back to the same value.
template <typename T>
std::string numberText(T value)
{
    // Shortest round-trip text of a double takes at most 24 characters, so to_chars cannot run out
    // of room here and its error code is not looked at.
    char buf[64];
    auto result = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, result.ptr);
}

// The whole of text as one number of type T; false for anything else.
template <typename T>
bool parseWhole(const std::string& text, T* out)
{
    if (text.empty())
        return false;
    T value {};
    auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end pointer test refuses trailing text such as "12x". from_chars itself takes no leading
    // blank or "+", and *out stays untouched on failure.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size())
        return false;
    *out = value;
    return true;
}

// A double converted to int the way a number object answers intValue:
// truncated toward zero, saturated at the int range, NaN as 0.
int doubleToInt(double d)
{
    if (std::isnan(d))
        return 0;
    // Converting a double outside the int range is undefined, so the limits are answered before
    // the cast: 3e9 gives 2147483647, while -2.7 reaches the cast and gives -2.
    if (d >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (d <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(d);
}

// Values beyond the float range become infinite, as 1e39 does, because casting them would be
// undefined. NaN fails both comparisons and passes through the cast.
float doubleToFloat(double d)
{
    if (d > std::numeric_limits<float>::max())
        return std::numeric_limits<float>::infinity();
    if (d < -std::numeric_limits<float>::max())
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(d);
}

// The leading integer of a string (after blanks, with an optional sign),
// saturated at the int range; 0 when there is none.
int leadingInt(const std::string& s)
{
    size_t i = 0;
    while (i < s.size() && isBlank(s[i]))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    long long value = 0;
    // The negative limit is 2147483648, one more than the positive, and fits only the wider type.
    // Stopping at the first excess keeps value far from overflowing however many digits follow:
    // "-2147483649" gives -2147483648.
    const long long limit = negative ? -static_cast<long long>(std::numeric_limits<int>::min())
                                     : std::numeric_limits<int>::max();
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        value = value * 10 + (s[i] - '0');
        if (value > limit) {
            value = limit;
            break;
        }
    }
    return static_cast<int>(negative ? -value : value);
}

// The leading floating-point number of a string (after blanks, with an
// optional sign); 0 when there is none. Out-of-range values become infinite
// or zero.
double leadingDouble(const std::string& s)
{
    size_t i = 0;
    while (i < s.size() && isBlank(s[i]))
        ++i;
    // from_chars does not accept a "+", so it is skipped here. Before a "-" it is left in place,
    // which makes "+-5" fail to parse and give 0 instead of -5.
    if (i < s.size() && s[i] == '+' && i + 1 < s.size() && s[i + 1] != '-')
        ++i;
    const char* begin = s.data() + i;
    const char* end = s.data() + s.size();
    double value = 0;
    auto result = std::from_chars(begin, end, value);
    // from_chars leaves value unchanged when out of range, so the result is picked from the sign
    // of the exponent: "1e999" gives infinity, "-1e999" minus infinity and "1e-999" zero.
    if (result.ec == std::errc::result_out_of_range) {
        const char* exponent = begin;
        while (exponent < result.ptr && *exponent != 'e' && *exponent != 'E')
            ++exponent;
        bool tiny = exponent + 1 < result.ptr && exponent[1] == '-';
        double magnitude = tiny ? 0.0 : std::numeric_limits<double>::infinity();
        return *begin == '-' ? -magnitude : magnitude;
    }
    return result.ec == std::errc() ? value : 0.0;
}

// A string read as a bool: true when, after blanks and an optional sign and
// zeros, it starts with Y, y, T, t or a digit 1 to 9.
bool leadingBool(const std::string& s)
{
    size_t i = 0;
    while (i < s.size() && isBlank(s[i]))
        ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    // Skipping zeros lets "007" count as true by its 7, while "0" runs out of characters and is
    // false.
    while (i < s.size() && s[i] == '0')
        ++i;
    if (i >= s.size())
        return false;
    char c = s[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

// Reads the whole file; false with *missing set when it does not exist.
bool readWholeFile(const std::string& path, std::string* out, bool* missing)
{
    *missing = false;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) {
        *missing = errno == ENOENT;
        return false;
    }
    std::string text;
    char buf[16384];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, n);
    bool ok = !ferror(f);
    fclose(f);
    if (ok)
        *out = std::move(text);
    return ok;
}

} // namespace

// Creates the store on first use, which loads the file while the instance lock is held. After
// destroyInstance the next call builds a new store from disk, and pointers handed out before are
// no longer valid.
DefaultsStore* DefaultsStore::getInstance()
{
    std::lock_guard<std::mutex> lock(s_instanceMutex);
    if (!s_instance)
        s_instance = new DefaultsStore(getStandardPath());
    return s_instance;
}

DefaultsStoreProtocol* DefaultsStoreProtocol::getInstance()
{
    return DefaultsStore::getInstance();
}

// The settings file of older versions sits in the caches folder.
std::string DefaultsStoreProtocol::getLegacyFolder()
{
    return FileUtilsLinux::getCachesPath();
}

void DefaultsStore::destroyInstance()
{
    std::lock_guard<std::mutex> lock(s_instanceMutex);
    // The destructor saves pending changes, so this may write the file. Deleting null does
    // nothing.
    delete s_instance;
    s_instance = nullptr;
}

std::string DefaultsStore::getStandardPath()
{
    FileUtils* fileUtils = FileUtils::getInstance();
    // An empty path makes a store that lives in memory only: the constructor skips load and
    // synchronize answers false.
    if (!fileUtils)
        return std::string();
    return fileUtils->getWritablePath() + "UserDefaults.store";
}

DefaultsStore::DefaultsStore(const std::string& path)
    : _path(path)
{
    if (!_path.empty())
        load();
}

DefaultsStore::~DefaultsStore()
{
    synchronize();
}

// Every setter ends here. An existing entry is replaced whatever its kind was, and the store
// becomes dirty even when the value is the same.
void DefaultsStore::put(const std::string& key, Entry entry)
{
    std::lock_guard<std::mutex> lock(_mutex);
    _entries[key] = std::move(entry);
    _dirty = true;
}

// Takes no lock, since the mutex is not recursive: the caller must hold _mutex, and go on holding
// it while it uses the returned pointer into the map.
const DefaultsStore::Entry* DefaultsStore::find(const std::string& key) const
{
    auto it = _entries.find(key);
    return it == _entries.end() ? nullptr : &it->second;
}

void DefaultsStore::setBool(const std::string& key, bool value)
{
    put(key, Entry {Kind::BOOL, value ? 1.0 : 0.0, std::string()});
}

void DefaultsStore::setInteger(const std::string& key, int value)
{
    // A double holds every 32-bit int exactly, so the casts back in getString and serialize lose
    // nothing.
    put(key, Entry {Kind::INTEGER, static_cast<double>(value), std::string()});
}

void DefaultsStore::setFloat(const std::string& key, float value)
{
    put(key, Entry {Kind::FLOAT, static_cast<double>(value), std::string()});
}

void DefaultsStore::setDouble(const std::string& key, double value)
{
    put(key, Entry {Kind::DOUBLE, value, std::string()});
}

void DefaultsStore::setString(const std::string& key, const std::string& value)
{
    put(key, Entry {Kind::STRING, 0.0, value});
}

void DefaultsStore::setData(const unsigned char* bytes, size_t size, const std::string& key)
{
    std::string blob;
    // Null or zero-length data is stored as an empty blob; the key then exists and getData answers
    // true with no bytes.
    if (bytes && size > 0)
        blob.assign(reinterpret_cast<const char*>(bytes), size);
    put(key, Entry {Kind::DATA, 0.0, std::move(blob)});
}

bool DefaultsStore::getBool(const std::string& key, bool* value) const
{
    std::lock_guard<std::mutex> lock(_mutex);
    const Entry* e = find(key);
    // Raw bytes have no reading as a bool or number. They are answered like a missing key, with
    // *value untouched, so the caller's default survives.
    if (!e || e->kind == Kind::DATA)
        return false;
    *value = e->kind == Kind::STRING ? leadingBool(e->bytes) : e->number != 0;
    return true;
}

bool DefaultsStore::getInteger(const std::string& key, int* value) const
{
    std::lock_guard<std::mutex> lock(_mutex);
    const Entry* e = find(key);
    if (!e || e->kind == Kind::DATA)
        return false;
    *value = e->kind == Kind::STRING ? leadingInt(e->bytes) : doubleToInt(e->number);
    return true;
}

bool DefaultsStore::getFloat(const std::string& key, float* value) const
{
    std::lock_guard<std::mutex> lock(_mutex);
    const Entry* e = find(key);
    if (!e || e->kind == Kind::DATA)
        return false;
    *value = doubleToFloat(e->kind == Kind::STRING ? leadingDouble(e->bytes) : e->number);
    return true;
}

bool DefaultsStore::getDouble(const std::string& key, double* value) const
{
    std::lock_guard<std::mutex> lock(_mutex);
    const Entry* e = find(key);
    if (!e || e->kind == Kind::DATA)
        return false;
    *value = e->kind == Kind::STRING ? leadingDouble(e->bytes) : e->number;
    return true;
}

bool DefaultsStore::getString(const std::string& key, std::string* value) const
{
    std::lock_guard<std::mutex> lock(_mutex);
    const Entry* e = find(key);
    if (!e)
        return false;
    switch (e->kind) {
    case Kind::STRING:
        *value = e->bytes;
        return true;
    case Kind::BOOL:
        *value = e->number != 0 ? "1" : "0";
        return true;
    case Kind::INTEGER:
        *value = std::to_string(static_cast<int>(e->number));
        return true;
    // Narrowed first so that the shortest text is found for a float: 0.1f gives "0.1", where its
    // double value would give "0.10000000149011612".
    case Kind::FLOAT:
        *value = numberText(static_cast<float>(e->number));
        return true;
    case Kind::DOUBLE:
        *value = numberText(e->number);
        return true;
    case Kind::DATA:
        break;
    }
    return false;
}

bool DefaultsStore::getData(const std::string& key, std::string* bytes) const
{
    std::lock_guard<std::mutex> lock(_mutex);
    const Entry* e = find(key);
    if (!e || e->kind != Kind::DATA)
        return false;
    *bytes = e->bytes;
    return true;
}

bool DefaultsStore::hasKey(const std::string& key) const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return find(key) != nullptr;
}

// Holds the lock through the write, so a put from another thread waits and its dirty mark cannot
// be cleared unsaved. A failed write leaves _dirty set, and the next call tries again.
bool DefaultsStore::synchronize()
{
    std::lock_guard<std::mutex> lock(_mutex);
    if (_path.empty())
        return false;
    if (!_dirty)
        return true;
    if (!writeFileAtomically(_path, serialize())) {
        // errno is meaningful here because the atomic write sets it on each of its failures.
        log("DefaultsStore: cannot write %s: %s", _path.c_str(), strerror(errno));
        return false;
    }
    _dirty = false;
    return true;
}

bool DefaultsStore::load()
{
    std::string text;
    bool missing = false;
    if (!readWholeFile(_path, &text, &missing)) {
        if (!missing)
            log("DefaultsStore: cannot read %s: %s", _path.c_str(), strerror(errno));
        // A file that does not exist yet is a normal first start and counts as success; any other
        // read failure does not.
        return missing;
    }
    // Parsed into a separate map, so damage found halfway leaves no partial set of values. The
    // damaged file stays on disk until a later change is synchronized over it.
    std::map<std::string, Entry> entries;
    if (!parse(text, entries)) {
        log("DefaultsStore: %s is damaged; starting with no values", _path.c_str());
        return false;
    }
    _entries = std::move(entries);
    return true;
}

// Writes each entry as its kind's character, the key and value lengths in bytes, a newline, then
// key and value back to back and a newline. An integer 3 under "lives" gives "5 1" after the tag,
// then "lives3". The lengths let keys and values hold newlines or zero bytes.
std::string DefaultsStore::serialize() const
{
    std::string out(kHeader, kHeaderLength);
    for (const auto& [key, entry] : _entries) {
        std::string value;
        switch (entry.kind) {
        case Kind::BOOL:
            value = entry.number != 0 ? "1" : "0";
            break;
        case Kind::INTEGER:
            value = std::to_string(static_cast<int>(entry.number));
            break;
        case Kind::FLOAT:
            value = numberText(static_cast<float>(entry.number));
            break;
        case Kind::DOUBLE:
            value = numberText(entry.number);
            break;
        case Kind::STRING:
        case Kind::DATA:
            value = entry.bytes;
            break;
        }
        out += static_cast<char>(entry.kind);
        out += ' ';
        out += std::to_string(key.size());
        out += ' ';
        out += std::to_string(value.size());
        out += '\n';
        out += key;
        out += value;
        out += '\n';
    }
    return out;
}

// Reads what serialize writes and answers false at the first deviation. out may by then hold
// earlier entries, so the caller must discard it.
bool DefaultsStore::parse(const std::string& text, std::map<std::string, Entry>& out)
{
    if (text.compare(0, kHeaderLength, kHeader) != 0)
        return false;
    const char* p = text.data() + kHeaderLength;
    const char* end = text.data() + text.size();

    // One decimal length followed by the given separator.
    auto readLength = [&](char separator, size_t* length) {
        auto result = std::from_chars(p, end, *length);
        // The end is tested before the separator is read, so a file cut off inside a length is
        // refused without reading past the text. Overflowing lengths fail through ec.
        if (result.ec != std::errc() || result.ptr == p || result.ptr == end || *result.ptr != separator)
            return false;
        p = result.ptr + 1;
        return true;
    };

    while (p < end) {
        Entry entry;
        char tag = *p;
        switch (tag) {
        case 'b':
        case 'i':
        case 'f':
        case 'd':
        case 's':
        case 'x':
            // The tag is cast straight to Kind, as serialize casts it back, so the enumerators'
            // values are part of the file format.
            entry.kind = static_cast<Kind>(tag);
            break;
        default:
            return false;
        }
        if (end - p < 2 || p[1] != ' ')
            return false;
        p += 2;
        size_t keyLength = 0;
        size_t valueLength = 0;
        if (!readLength(' ', &keyLength) || !readLength('\n', &valueLength))
            return false;
        const size_t remaining = static_cast<size_t>(end - p);
        // Subtracting step by step avoids the sum of two huge lengths wrapping around. For
        // "lives3" and its newline, 7 bytes remain: 5 fit, then 1 of 2, and the last byte is the
        // newline read below.
        if (keyLength > remaining || valueLength > remaining - keyLength
            || remaining - keyLength - valueLength < 1)
            return false;
        std::string key(p, keyLength);
        std::string value(p + keyLength, valueLength);
        p += keyLength + valueLength;
        if (*p++ != '\n')
            return false;

        switch (entry.kind) {
        case Kind::BOOL:
            if (value != "0" && value != "1")
                return false;
            entry.number = value == "1" ? 1.0 : 0.0;
            break;
        case Kind::INTEGER: {
            int v = 0;
            if (!parseWhole(value, &v))
                return false;
            entry.number = v;
            break;
        }
        case Kind::FLOAT: {
            float v = 0;
            if (!parseWhole(value, &v))
                return false;
            entry.number = v;
            break;
        }
        case Kind::DOUBLE:
            if (!parseWhole(value, &entry.number))
                return false;
            break;
        case Kind::STRING:
        case Kind::DATA:
            entry.bytes = std::move(value);
            break;
        }
        // serialize writes a map, where keys are unique, so a repeated key means damage.
        if (!out.emplace(std::move(key), std::move(entry)).second)
            return false;
    }
    return true;
}

bool DefaultsStore::writeFileAtomically(const std::string& path, const std::string& bytes)
{
    // The leading qualifier reaches the namespace function; the bare name would find this member
    // instead.
    return ::kite::writeFileAtomically(path, bytes.data(), bytes.size());
}

} // namespace kite
