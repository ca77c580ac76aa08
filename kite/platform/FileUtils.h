#pragma once
// kite::FileUtils: turns resource names into paths and reads, tests, creates
// and deletes files. A relative name is renamed through the lookup dictionary,
// then tried in every search path crossed with every resolution order (search
// paths outermost); the first hit is remembered in the full-path cache under
// the name as requested. The platform subclass answers the existence tests,
// the writable path and the property-list operations.
//
// The Lua worker threads use the singleton while the main thread changes it:
// the lists, the lookup dictionary, the cache and the paths are guarded by
// one mutex, held only to read or change them. A search runs on copies of the
// lists, outside the lock, and a result found after the cache was emptied (so
// under lists or a dictionary since replaced) is returned but not cached.

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "kite/base/Data.h"
#include "kite/base/Value.h"

namespace kite {

class FileUtils
{
public:
    // The platform's file utilities, made and initialised on first use; null
    // when initialisation fails (a later call tries again).
    static FileUtils* getInstance();

    // The singleton when it exists, else null; makes nothing.
    static FileUtils* peekInstance() { return s_sharedFileUtils.load(std::memory_order_acquire); }

    // Deletes the singleton; the next getInstance makes a fresh one with the
    // default lists and an empty cache.
    static void destroyInstance();

    virtual ~FileUtils();

    // Empties the full-path cache.
    virtual void purgeCachedEntries();

    // The whole file as text, cut at its first zero byte; "" when unreadable
    // or empty.
    virtual std::string getStringFromFile(const std::string& filename);

    // The whole file as bytes; a null Data when unreadable or empty.
    virtual Data getDataFromFile(const std::string& filename);

    // The whole file opened with the given fopen mode, in a malloc'ed buffer
    // the caller frees; *size is the number of bytes read. Null with *size 0
    // when the file cannot be opened.
    virtual unsigned char* getFileData(const std::string& filename, const char* mode, ssize_t* size);

    // One entry of the zip archive at zipFilePath (used as given, no search),
    // in a malloc'ed buffer the caller frees; null with *size 0 on failure.
    virtual unsigned char* getFileDataFromZip(const std::string& zipFilePath, const std::string& filename,
                                              ssize_t* size);

    // The full path of a name: "" for "" and for a name found nowhere; an
    // absolute name comes back unchanged without any test.
    virtual std::string fullPathForFilename(const std::string& filename) const;

    // Installs the "filenames" map of a lookup file whose "metadata" has
    // "version" 1; any other file leaves the dictionary as it is.
    virtual void loadFilenameLookupDictionaryFromFile(const std::string& filename);

    // Replaces the lookup dictionary and empties the cache.
    virtual void setFilenameLookupDictionary(const ValueMap& filenameLookupDict);

    // The folder part of relativeFile (through its last "/") followed by the
    // looked-up name; no search.
    virtual std::string fullPathFromRelativeFile(const std::string& filename, const std::string& relativeFile);

    // Replaces the resolution orders (each gets a trailing "/"; the empty
    // order is kept or appended last) and empties the cache.
    virtual void setSearchResolutionsOrder(const std::vector<std::string>& searchResolutionsOrder);

    // Adds one resolution order at the front or the back; the cache stays.
    virtual void addSearchResolutionsOrder(const std::string& order, const bool front = false);

    // A copy: the list may change on another thread.
    virtual std::vector<std::string> getSearchResolutionsOrder() const;

    // Replaces the search paths (relative ones get the default resource root
    // in front, each gets a trailing "/"; the root itself is kept or appended
    // last) and empties the cache.
    virtual void setSearchPaths(const std::vector<std::string>& searchPaths);

    // Prefix for relative entries of later setSearchPaths/addSearchPath calls.
    void setDefaultResourceRootPath(const std::string& path);
    // The root, with its trailing "/" (empty when none was set).
    const std::string& getDefaultResourceRootPath() const { return _defaultResRootPath; }

    // Adds one search path at the front or the back, without a duplicate
    // test; the cache stays, so names already resolved keep their paths.
    void addSearchPath(const std::string& path, const bool front = false);

    // A copy: the list may change on another thread.
    virtual std::vector<std::string> getSearchPaths() const;

    // The folder a search path stands for, ending in "/": an absolute one as
    // it is, a relative one (the empty one is the bundle root) inside the
    // bundle. "" when this class cannot place a relative folder.
    virtual std::string fullPathForFolder(const std::string& folder) const;

    // A writable folder, ending in "/".
    virtual std::string getWritablePath() const = 0;

    // Stores a writable-path override (the platform decides whether it is
    // used).
    virtual void setWritablePath(const std::string& writablePath);

    virtual void setPopupNotify(bool notify);
    virtual bool isPopupNotify() const;

    // Property lists. The name is resolved like any other; the root must be
    // a dictionary (an array for getValueVectorFromFile), otherwise the
    // result is empty. This base class reads and writes nothing.
    virtual ValueMap getValueMapFromFile(const std::string& filename);
    virtual ValueMap getValueMapFromData(const char* filedata, int filesize);
    // Writes the map as an XML property list at fullPath (used as given).
    virtual bool writeToFile(const ValueMap& dict, const std::string& fullPath);
    virtual ValueVector getValueVectorFromFile(const std::string& filename);

    // An absolute name is tested as it is, any other is searched for.
    virtual bool isFileExist(const std::string& filename) const;

    // True when the first character is "/".
    virtual bool isAbsolutePath(const std::string& path) const;

    // An absolute path is tested as it is; a relative one is looked for as
    // search path + dirPath + resolution order, and a hit is cached.
    virtual bool isDirectoryExist(const std::string& dirPath) const;

    // Makes the folder and every missing parent (mode 0777 before umask).
    virtual bool createDirectory(const std::string& path);

    // Removes a folder and everything in it, without following symbolic
    // links. The path must end in "/".
    virtual bool removeDirectory(const std::string& path);

    virtual bool removeFile(const std::string& filepath);

    // Renames path + oldname to path + name (plain concatenation).
    virtual bool renameFile(const std::string& path, const std::string& oldname, const std::string& name);

    // Size in bytes; 0 for a relative name found nowhere, -1 when the file
    // cannot be examined.
    virtual long getFileSize(const std::string& filepath);

protected:
    FileUtils();

    // Gives both lists their one default entry.
    virtual bool init();

    // The lookup dictionary's replacement for a name, or the name itself.
    virtual std::string getNewFilename(const std::string& filename) const;

    virtual bool isFileExistInternal(const std::string& filePath) const = 0;

    virtual bool isDirectoryExistInternal(const std::string& dirPath) const;

    // One candidate: the name's base looked for in searchPath + the name's
    // folder part + resolutionDirectory.
    virtual std::string getPathForFilename(const std::string& filename, const std::string& resolutionDirectory,
                                           const std::string& searchPath) const;

    // directory + filename when that file exists, else "".
    virtual std::string getFullPathForDirectoryAndFilename(const std::string& directory,
                                                           const std::string& filename) const;

    // fullPathForFilename, with "" for a relative name not found.
    virtual std::string searchFullPathForFilename(const std::string& filename) const;

    // Caches path under name unless the cache was emptied since generation
    // was read (with the lists the search used).
    void rememberFullPath(const std::string& name, const std::string& path, uint64_t generation) const;

    // Guards every field below.
    mutable std::mutex _mutex;
    ValueMap _filenameLookupDict;
    std::vector<std::string> _searchResolutionsOrderArray;
    std::vector<std::string> _searchPathArray;
    std::string _defaultResRootPath;
    // Requested name -> full path; lookups from const operations fill it.
    mutable std::unordered_map<std::string, std::string> _fullPathCache;
    // Counts the times the cache was emptied.
    uint64_t _cacheGeneration = 0;
    std::string _writablePath;

    static std::atomic<FileUtils*> s_sharedFileUtils;
};

} // namespace kite
