#pragma once
// kite::DefaultsStore: this platform's per-user defaults store, the home of
// the values kept through UserDefault. Typed values (booleans, integers,
// floats, doubles, strings and byte blobs) live under byte-string keys in
// memory; the file is read once when the store is made and written by
// synchronize, through a temporary file that is renamed over the old one, so
// a crash leaves either the old or the new file, never half of one.
//
// The file ("UserDefaults.store" in the writable folder for the process's
// store) is a header line followed by one record per key:
//
//   KITEDEFAULTS 1\n
//   <tag> <key length> <value length>\n<key bytes><value bytes>\n
//
// Lengths are decimal byte counts; the tag is b (bool, value "0" or "1"),
// i (int, decimal), f (float) or d (double) (shortest decimal text that reads
// back to the same value; "nan", "inf", "-inf"), s (string) or x (data); the
// bytes of strings and data are written as they are. A file that does not
// follow this layout exactly is refused as a whole (logged) and the store
// starts empty.
//
// Reading a value of another kind converts as the platform's defaults store
// does: numbers convert among themselves; a string read as a number takes its
// leading number (as a bool: true when it starts, after blanks and an
// optional sign and zeros, with Y, y, T, t or a digit 1 to 9); a number read
// as a string gives its decimal text ("1"/"0" for bools). Data is read only
// as data and nothing else is read as data.
//
// All operations may be called from any thread.

#include <cstddef>
#include <map>
#include <mutex>
#include <string>

#include "kite/platform/DefaultsStoreProtocol.h"

namespace kite {

class DefaultsStore : public DefaultsStoreProtocol
{
public:
    // The process's store over getStandardPath(), made on first use.
    static DefaultsStore* getInstance();
    // Synchronizes and deletes the process's store; the next getInstance
    // reads the file again.
    static void destroyInstance();

    // The process's store file: the writable folder followed by
    // "UserDefaults.store" ("" when the file utilities are not available).
    static std::string getStandardPath();

    // A store over the file at path (read now; a missing file is an empty
    // store). An empty path keeps the values in memory only.
    explicit DefaultsStore(const std::string& path);
    // Writes pending changes, as the platform does when an application ends.
    ~DefaultsStore() override;

    DefaultsStore(const DefaultsStore&) = delete;
    DefaultsStore& operator=(const DefaultsStore&) = delete;

    const std::string& getPath() const { return _path; }

    // Each setter replaces whatever the key held, of any kind.
    void setBool(const std::string& key, bool value) override;
    void setInteger(const std::string& key, int value) override;
    void setFloat(const std::string& key, float value) override;
    void setDouble(const std::string& key, double value) override;
    void setString(const std::string& key, const std::string& value) override;
    void setData(const unsigned char* bytes, size_t size, const std::string& key) override;

    // True (and *value set) when the key holds a value readable as the kind
    // asked for, converted as described above; false leaves *value alone.
    bool getBool(const std::string& key, bool* value) const override;
    bool getInteger(const std::string& key, int* value) const override;
    bool getFloat(const std::string& key, float* value) const override;
    bool getDouble(const std::string& key, double* value) const override;
    bool getString(const std::string& key, std::string* value) const override;
    bool getData(const std::string& key, std::string* bytes) const override;

    bool hasKey(const std::string& key) const override;

    // Writes the values to the file when anything changed since the last
    // write. False when the write failed (the file is then as it was and the
    // changes stay pending) or the store has no file.
    bool synchronize() override;

    // Writes bytes to path through a temporary file beside it that is synced
    // and renamed over path; on failure path is left as it was.
    static bool writeFileAtomically(const std::string& path, const std::string& bytes);

private:
    enum class Kind : char
    {
        BOOL = 'b',
        INTEGER = 'i',
        FLOAT = 'f',
        DOUBLE = 'd',
        STRING = 's',
        DATA = 'x',
    };

    struct Entry
    {
        Kind kind = Kind::INTEGER;
        // The number of bool, int, float and double entries (a float is kept
        // as the double it widens to, exactly).
        double number = 0;
        // The bytes of string and data entries.
        std::string bytes;
    };

    void put(const std::string& key, Entry entry);
    const Entry* find(const std::string& key) const;

    bool load();
    std::string serialize() const;
    static bool parse(const std::string& text, std::map<std::string, Entry>& out);

    std::string _path;
    std::map<std::string, Entry> _entries;
    bool _dirty = false;
    mutable std::mutex _mutex;

    static DefaultsStore* s_instance;
    static std::mutex s_instanceMutex;
};

} // namespace kite
