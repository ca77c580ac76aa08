#pragma once
// kite::ZipFile: a zip archive held in memory. The entries are indexed once
// (name -> position and size), so each read is a map lookup and a seek; whole
// entries are handed out as new malloc buffers.
//
// The archive reads the caller's bytes directly: they must stay alive and
// unchanged for the lifetime of the ZipFile. One thread at a time: the
// archive's current-entry cursor makes even reads stateful.

#include <sys/types.h>

#include <string>
#include <vector>

// minizip's entry information (unzip.h).
struct unz_file_info_s;
typedef struct unz_file_info_s unz_file_info;

namespace kite {

// Answered where there is no name.
extern const std::string emptyFilename;

struct ZipFilePrivate;

class ZipFile
{
public:
    // A new archive over buffer, owned by the caller (delete it), or null for
    // a null or empty buffer or bytes that are not a zip archive.
    static ZipFile* createWithBuffer(const void* buffer, unsigned long size);

    ZipFile();
    virtual ~ZipFile();

    ZipFile(const ZipFile&) = delete;
    ZipFile& operator=(const ZipFile&) = delete;

    // Opens the archive over buffer and indexes every entry. False for a null
    // buffer, size 0, bytes minizip does not accept, or an archive already
    // open.
    bool initWithBuffer(const void* buffer, unsigned long size);

    // Re-indexes the entries whose names start with filter (all of them for
    // ""). False only when no archive is open.
    bool setFilter(const std::string& filter);

    // The whole entry in a new malloc buffer (the caller frees it) with its
    // length in *size; null with *size 0 when the name is not indexed or the
    // entry cannot be read completely and intact (short data, CRC mismatch,
    // a size above ZipUtils::MAX_INFLATED_LENGTH). An empty entry answers a
    // one-byte buffer with *size 0.
    unsigned char* getFileData(const std::string& name, ssize_t* size);

    // Every entry name (folders included) in the archive's directory order,
    // duplicates kept. False when the directory cannot be read to its end:
    // names then holds the ones read before the damage.
    bool getFilenames(std::vector<std::string>* names);

    // Move the archive's cursor to the first or the next entry (all entries,
    // whatever the filter) and answer its name, or "" when there is none.
    std::string getFirstFilename();
    std::string getNextFilename();

    // minizip's code for reading the current entry's information into *info
    // (when given) and its name into *name; the name is "" on an error.
    int getCurrentFileInfo(std::string* name, unz_file_info* info);

private:
    ZipFilePrivate* _data;
};

} // namespace kite
