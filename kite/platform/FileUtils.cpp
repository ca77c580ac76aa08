/*
 * Turns the names a program asks for into full paths, and reads, measures, makes and removes files
 * and folders. A relative name is mapped through the lookup dictionary, then tried under each
 * search path with each resolution folder until a file exists; the hit is cached under the name
 * first asked for. The lists, the dictionary, the cache and its generation number are guarded by
 * _mutex, which is released before the file system is searched. Replacing a list or the dictionary
 * clears the cache and raises the generation, so that a search still running cannot store an
 * outdated path.
 */
#include "kite/platform/FileUtils.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "kite/base/Log.h"
#include "kite/base/Macros.h"
#include "kite/base/ZipFile.h"
#include "kite/platform/FileSystem.h"

namespace kite {

std::atomic<FileUtils*> FileUtils::s_sharedFileUtils {nullptr};

namespace {

// One flag for the whole process, shared by all instances; being atomic it needs no lock.
std::atomic<bool> s_popupNotify {true};

bool endsWithSlash(const std::string& s)
{
    return !s.empty() && s.back() == '/';
}

// The file behind a full path, read whole. For text a zero byte follows the
// bytes read (not counted in the size). Empty, unreadable and non-regular
// files give a null Data.
Data readWholeFile(const std::string& fullPath, bool forString)
{
    if (fullPath.empty())
        return Data::Null;
    int64_t fileSize = 0;
    FILE* fp = FileSystem::openRegularFile(fullPath, forString ? "rt" : "rb", &fileSize);
    if (!fp)
        return Data::Null;
    if (fileSize <= 0) {
        fclose(fp);
        return Data::Null;
    }
    size_t size = static_cast<size_t>(fileSize);
    // Text gets one extra byte, so the terminator fits even when all size bytes are read.
    auto* buffer = static_cast<unsigned char*>(malloc(forString ? size + 1 : size));
    if (!buffer) {
        fclose(fp);
        return Data::Null;
    }
    size_t readsize = fread(buffer, 1, size, fp);
    fclose(fp);
    // The terminator goes after the bytes really read, which may be fewer than size if the file
    // shrank after it was opened.
    if (forString)
        buffer[readsize] = '\0';
    if (readsize == 0) {
        free(buffer);
        return Data::Null;
    }
    Data ret;
    // The buffer is handed over to ret here, so unlike on the paths above it is not freed.
    ret.fastSet(buffer, static_cast<ssize_t>(readsize));
    return ret;
}

// Shared body of getStringFromFile (forString) and getDataFromFile.
Data getData(const FileUtils* fileUtils, const std::string& filename, bool forString)
{
    if (filename.empty())
        return Data::Null;
    // A name that is not found resolves to "", which readWholeFile turns into a null Data.
    return readWholeFile(fileUtils->fullPathForFilename(filename), forString);
}

void logRemoveFailure(const char* path)
{
    log("Fail to remove: %s ", path);
}

} // namespace

FileUtils::FileUtils() = default;

FileUtils::~FileUtils() = default;

void FileUtils::destroyInstance()
{
    // The exchange takes the pointer out before deleting, so two calls at once cannot delete the
    // same object; the second gets null, which delete ignores.
    delete s_sharedFileUtils.exchange(nullptr, std::memory_order_acq_rel);
}

bool FileUtils::init()
{
    std::lock_guard<std::mutex> lock(_mutex);
    // Takes the default root as it stands now; a root set later joins the search paths through the
    // next setSearchPaths. The "" entry stands for no resolution folder, so files directly under a
    // search path are found.
    _searchPathArray.push_back(_defaultResRootPath);
    _searchResolutionsOrderArray.push_back("");
    return true;
}

void FileUtils::purgeCachedEntries()
{
    std::lock_guard<std::mutex> lock(_mutex);
    _fullPathCache.clear();
    // Searches that began earlier hold the old number, and rememberFullPath drops their results.
    ++_cacheGeneration;
}

void FileUtils::rememberFullPath(const std::string& name, const std::string& path, uint64_t generation) const
{
    std::lock_guard<std::mutex> lock(_mutex);
    // A search that started at generation 4 and ends after a change to 5 is not stored, because
    // its path came from the old lists. When two threads resolve the same name, emplace keeps the
    // first entry.
    if (generation == _cacheGeneration)
        _fullPathCache.emplace(name, path);
}

std::string FileUtils::getStringFromFile(const std::string& filename)
{
    Data data = getData(this, filename, true);
    if (data.isNull())
        return "";
    // The string is built up to the first zero byte: normally the terminator added by
    // readWholeFile, or an earlier one if the file itself holds a zero.
    return std::string(reinterpret_cast<const char*>(data.getBytes()));
}

Data FileUtils::getDataFromFile(const std::string& filename)
{
    return getData(this, filename, false);
}

unsigned char* FileUtils::getFileData(const std::string& filename, const char* mode, ssize_t* size)
{
    // Cleared before the checks, so the caller reads 0 on each failure that follows.
    if (size)
        *size = 0;
    if (filename.empty() || !mode || !size)
        return nullptr;
    std::string fullPath = fullPathForFilename(filename);
    if (fullPath.empty())
        return nullptr;
    // Only regular files have a size to read.
    int64_t fileSize = 0;
    FILE* fp = FileSystem::openRegularFile(fullPath, mode, &fileSize);
    if (!fp)
        return nullptr;
    size_t length = static_cast<size_t>(fileSize);
    auto* buffer = static_cast<unsigned char*>(malloc(length));
    // malloc(0) may return null, so for an empty file a null buffer is no error. The caller owns
    // the returned buffer and releases it with free.
    if (!buffer && length > 0) {
        fclose(fp);
        return nullptr;
    }
    *size = static_cast<ssize_t>(fread(buffer, 1, length, fp));
    fclose(fp);
    return buffer;
}

unsigned char* FileUtils::getFileDataFromZip(const std::string& zipFilePath, const std::string& filename,
                                             ssize_t* size)
{
    if (size)
        *size = 0;
    if (zipFilePath.empty() || !size)
        return nullptr;
    // The archive path is used as given. The archive is read whole and
    // indexed in memory; the entry comes out checked against its size and CRC.
    Data archive = readWholeFile(zipFilePath, false);
    if (archive.isNull())
        return nullptr;
    // zip is declared after archive and so is destroyed first: the archive's bytes outlive the
    // index made over them.
    std::unique_ptr<ZipFile> zip(
        ZipFile::createWithBuffer(archive.getBytes(), static_cast<unsigned long>(archive.getSize())));
    if (!zip)
        return nullptr;
    return zip->getFileData(filename, size);
}

std::string FileUtils::getNewFilename(const std::string& filename) const
{
    // Locks _mutex itself, so a caller must not hold it: a std::mutex cannot be locked twice by
    // one thread.
    std::lock_guard<std::mutex> lock(_mutex);
    auto it = _filenameLookupDict.find(filename);
    if (it == _filenameLookupDict.end())
        return filename;
    return it->second.asString();
}

std::string FileUtils::getPathForFilename(const std::string& filename, const std::string& resolutionDirectory,
                                          const std::string& searchPath) const
{
    std::string file = filename;
    std::string filePath;
    size_t pos = filename.find_last_of('/');
    if (pos != std::string::npos) {
        filePath = filename.substr(0, pos + 1);
        file = filename.substr(pos + 1);
    }
    std::string path = searchPath;
    // The resolution folder goes between the name's own folder and the file: "ui/a.png" with "hd/"
    // under "/res/" is looked up as "/res/ui/hd/a.png".
    path += filePath;
    path += resolutionDirectory;
    return getFullPathForDirectoryAndFilename(path, file);
}

std::string FileUtils::fullPathForFilename(const std::string& filename) const
{
    if (filename.empty())
        return "";
    // An absolute path comes back unchecked, so a result here does not prove that the file exists.
    if (isAbsolutePath(filename))
        return filename;

    std::vector<std::string> searchPaths;
    std::vector<std::string> resolutions;
    uint64_t generation = 0;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        auto cached = _fullPathCache.find(filename);
        if (cached != _fullPathCache.end())
            return cached->second;
        // Copies are taken under the lock so that the slow file checks below run without it. The
        // generation is read in the same locked block, which ties it to exactly these lists.
        searchPaths = _searchPathArray;
        resolutions = _searchResolutionsOrderArray;
        generation = _cacheGeneration;
    }

    const std::string newFilename = getNewFilename(filename);
    // The search path is the outer loop, so an earlier path wins whatever the resolution. With
    // paths A, B and resolutions "hd/", "" the order is A/hd, A, B/hd, B.
    for (const auto& searchPath : searchPaths) {
        for (const auto& resolution : resolutions) {
            std::string fullpath = getPathForFilename(newFilename, resolution, searchPath);
            if (!fullpath.empty()) {
                // Stored under the name asked for, not the mapped one, because the cache is
                // consulted before the dictionary.
                rememberFullPath(filename, fullpath, generation);
                return fullpath;
            }
        }
    }

    // Misses are silent and never cached, so a file made later is found.
    isPopupNotify();
    return "";
}

std::string FileUtils::fullPathFromRelativeFile(const std::string& filename, const std::string& relativeFile)
{
    size_t pos = relativeFile.find_last_of('/');
    // The folder keeps its "/": "b.png" relative to "/res/ui/a.plist" gives "/res/ui/b.png".
    // Without a "/" the folder is empty. Nothing checks that the result exists.
    std::string folder = pos == std::string::npos ? std::string() : relativeFile.substr(0, pos + 1);
    return folder + getNewFilename(filename);
}

void FileUtils::setSearchResolutionsOrder(const std::vector<std::string>& searchResolutionsOrder)
{
    bool existDefault = false;
    std::vector<std::string> orders;
    for (const auto& entry : searchResolutionsOrder) {
        std::string resolutionDirectory = entry;
        if (!existDefault && resolutionDirectory.empty())
            existDefault = true;
        if (!resolutionDirectory.empty() && !endsWithSlash(resolutionDirectory))
            resolutionDirectory += "/";
        orders.push_back(resolutionDirectory);
    }
    // Without an empty entry, files outside the resolution folders would never be found: {"hd"}
    // becomes {"hd/", ""}.
    if (!existDefault)
        orders.push_back("");
    std::lock_guard<std::mutex> lock(_mutex);
    // After the swap the old list sits in orders, which is freed only after the lock is released.
    _searchResolutionsOrderArray.swap(orders);
    _fullPathCache.clear();
    ++_cacheGeneration;
}

void FileUtils::addSearchResolutionsOrder(const std::string& order, const bool front)
{
    std::string resOrder = order;
    if (!resOrder.empty() && !endsWithSlash(resOrder))
        resOrder += "/";
    std::lock_guard<std::mutex> lock(_mutex);
    // The position is the priority: an entry added behind "" is reached only when the plain path
    // has no such file.
    if (front)
        _searchResolutionsOrderArray.insert(_searchResolutionsOrderArray.begin(), resOrder);
    else
        _searchResolutionsOrderArray.push_back(resOrder);
}

std::vector<std::string> FileUtils::getSearchResolutionsOrder() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _searchResolutionsOrderArray;
}

std::vector<std::string> FileUtils::getSearchPaths() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _searchPathArray;
}

std::string FileUtils::fullPathForFolder(const std::string& folder) const
{
    if (!isAbsolutePath(folder))
        return "";
    return endsWithSlash(folder) ? folder : folder + "/";
}

void FileUtils::setWritablePath(const std::string& writablePath)
{
    std::lock_guard<std::mutex> lock(_mutex);
    _writablePath = writablePath;
}

void FileUtils::setDefaultResourceRootPath(const std::string& path)
{
    // Stored with its trailing "/" so that relative entries joined to it form
    // folder paths, and the root itself compares equal to the entries made
    // from it.
    std::string root = path;
    if (!root.empty() && !endsWithSlash(root))
        root += "/";
    std::lock_guard<std::mutex> lock(_mutex);
    // Only the stored root changes here; entries already in the search paths keep the root they
    // were joined with.
    _defaultResRootPath = root;
}

void FileUtils::setSearchPaths(const std::vector<std::string>& searchPaths)
{
    // isAbsolutePath is asked for each entry before locking, so it does not run while _mutex is
    // held.
    std::vector<bool> absolute;
    for (const auto& entry : searchPaths)
        absolute.push_back(isAbsolutePath(entry));
    std::lock_guard<std::mutex> lock(_mutex);
    bool existDefaultRootPath = false;
    std::vector<std::string> paths;
    for (size_t i = 0; i < searchPaths.size(); ++i) {
        const std::string& entry = searchPaths[i];
        std::string path = absolute[i] ? entry : _defaultResRootPath + entry;
        if (!path.empty() && !endsWithSlash(path))
            path += "/";
        // An entry of "" becomes the root itself, so a caller can choose where the root ranks. If
        // no entry equals it, the root is added last: with root "/res/", {"ui"} becomes
        // {"/res/ui/", "/res/"}.
        if (!existDefaultRootPath && path == _defaultResRootPath)
            existDefaultRootPath = true;
        paths.push_back(path);
    }
    if (!existDefaultRootPath)
        paths.push_back(_defaultResRootPath);
    _searchPathArray.swap(paths);
    _fullPathCache.clear();
    ++_cacheGeneration;
}

void FileUtils::addSearchPath(const std::string& searchpath, const bool front)
{
    const bool absolute = isAbsolutePath(searchpath);
    std::lock_guard<std::mutex> lock(_mutex);
    std::string path = absolute ? searchpath : _defaultResRootPath + searchpath;
    if (!path.empty() && !endsWithSlash(path))
        path += "/";
    if (front)
        _searchPathArray.insert(_searchPathArray.begin(), path);
    else
        _searchPathArray.push_back(path);
}

void FileUtils::setFilenameLookupDictionary(const ValueMap& filenameLookupDict)
{
    std::lock_guard<std::mutex> lock(_mutex);
    // The cached paths were found through the old dictionary, so they go in the same locked step
    // that replaces it.
    _fullPathCache.clear();
    ++_cacheGeneration;
    _filenameLookupDict = filenameLookupDict;
}

void FileUtils::loadFilenameLookupDictionaryFromFile(const std::string& filename)
{
    const std::string fullPath = fullPathForFilename(filename);
    if (fullPath.empty())
        return;
    ValueMap dict = getValueMapFromFile(fullPath);
    if (dict.empty())
        return;

    auto mapEntry = [&dict](const char* key) -> ValueMap {
        auto it = dict.find(key);
        // A value of another type counts as missing, so asValueMap is only called on a map.
        if (it == dict.end() || it->second.getType() != Value::Type::MAP)
            return ValueMap();
        return it->second.asValueMap();
    };

    ValueMap metadata = mapEntry("metadata");
    auto version = metadata.find("version");
    // Anything but version 1 leaves the current dictionary in place. With version 1 but no
    // "filenames" map, an empty dictionary replaces it.
    if (version == metadata.end() || version->second.asInt() != 1)
        return;
    setFilenameLookupDictionary(mapEntry("filenames"));
}

std::string FileUtils::getFullPathForDirectoryAndFilename(const std::string& directory,
                                                          const std::string& filename) const
{
    std::string ret = directory;
    if (!directory.empty() && !endsWithSlash(directory))
        ret += '/';
    ret += filename;
    // This check turns a candidate into a hit or a miss: the loop in fullPathForFilename goes on
    // for as long as it gets "".
    if (!isFileExistInternal(ret))
        ret = "";
    return ret;
}

std::string FileUtils::searchFullPathForFilename(const std::string& filename) const
{
    if (isAbsolutePath(filename))
        return filename;
    std::string path = fullPathForFilename(filename);
    // A result equal to the relative name, as an empty search path would give, counts as not
    // found.
    if (path == filename)
        return "";
    return path;
}

bool FileUtils::isFileExist(const std::string& filename) const
{
    // Absolute paths are checked directly, because the search would return them without looking.
    if (isAbsolutePath(filename))
        return isFileExistInternal(filename);
    return !searchFullPathForFilename(filename).empty();
}

bool FileUtils::isAbsolutePath(const std::string& path) const
{
    return !path.empty() && path[0] == '/';
}

bool FileUtils::isDirectoryExistInternal(const std::string& dirPath) const
{
    return FileSystem::typeOf(dirPath) == FileSystem::EntryType::FOLDER;
}

bool FileUtils::isDirectoryExist(const std::string& dirPath) const
{
    if (isAbsolutePath(dirPath))
        return isDirectoryExistInternal(dirPath);

    std::vector<std::string> searchPaths;
    std::vector<std::string> resolutions;
    uint64_t generation = 0;
    std::string cachedPath;
    bool isCached = false;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        auto cached = _fullPathCache.find(dirPath);
        if (cached != _fullPathCache.end()) {
            cachedPath = cached->second;
            isCached = true;
        } else {
            searchPaths = _searchPathArray;
            resolutions = _searchResolutionsOrderArray;
            generation = _cacheGeneration;
        }
    }
    // The cache also holds files, and a folder may have gone since it was stored, so a cached path
    // is examined again. This happens outside the lock.
    if (isCached)
        return isDirectoryExistInternal(cachedPath);

    for (const auto& searchPath : searchPaths) {
        for (const auto& resolution : resolutions) {
            // Here the resolution follows the whole name, so the name needs its trailing "/" for
            // the two to join as folders: "ui/" with "hd/" under "/res/" gives "/res/ui/hd/".
            std::string fullpath = searchPath + dirPath + resolution;
            if (isDirectoryExistInternal(fullpath)) {
                rememberFullPath(dirPath, fullpath, generation);
                return true;
            }
        }
    }
    return false;
}

bool FileUtils::createDirectory(const std::string& path)
{
    if (isDirectoryExist(path))
        return true;

    // Components run up to and including each separator; the text after the
    // last one is the last component. A path without any separator is one
    // component.
    std::vector<std::string> dirs;
    // Each component keeps its separator, so appending them in turn rebuilds the path: "/a/b"
    // splits into "/", "a/" and "b", and the loop below visits "/", "/a/" and "/a/b".
    size_t start = 0;
    size_t found = path.find_first_of("/\\", start);
    while (found != std::string::npos) {
        dirs.push_back(path.substr(start, found - start + 1));
        start = found + 1;
        found = path.find_first_of("/\\", start);
    }
    if (start < path.length())
        dirs.push_back(path.substr(start));

    std::string subpath;
    for (const auto& dir : dirs) {
        subpath += dir;
        if (FileSystem::typeOf(subpath) == FileSystem::EntryType::FOLDER)
            continue;
        // The folder can appear between the check above and this call, for example made by another
        // thread, so a failure with EEXIST leads to a second look. Parents made before a later
        // failure stay in place.
        if (!FileSystem::makeFolder(subpath, 0777)) {
            // An existing entry counts only when it is a folder; a plain file
            // in the way is a failure, not a made directory.
            if (errno != EEXIST || !isDirectoryExistInternal(subpath))
                return false;
        }
    }
    return true;
}

bool FileUtils::removeDirectory(const std::string& path)
{
    // A folder has to be named with its trailing "/"; otherwise nothing is removed and the answer
    // is false.
    if (!path.empty() && path.back() != '/')
        return false;
    return FileSystem::removeTree(path, logRemoveFailure);
}

bool FileUtils::removeFile(const std::string& filepath)
{
    // The path is used as given, with no search. On POSIX systems remove also deletes an empty
    // folder.
    return remove(filepath.c_str()) == 0;
}

bool FileUtils::renameFile(const std::string& path, const std::string& oldname, const std::string& name)
{
    // The parts are joined without adding a separator, so path must end in "/". On POSIX systems
    // an existing file under the new name is replaced.
    std::string oldPath = path + oldname;
    std::string newPath = path + name;
    return rename(oldPath.c_str(), newPath.c_str()) == 0;
}

long FileUtils::getFileSize(const std::string& filepath)
{
    std::string fullpath = filepath;
    if (!isAbsolutePath(filepath)) {
        fullpath = searchFullPathForFilename(filepath);
        // A relative name that is not found gives 0, while an absolute path that cannot be
        // examined gives the -1 of sizeOf.
        if (fullpath.empty())
            return 0;
    }
    return static_cast<long>(FileSystem::sizeOf(fullpath));
}

void FileUtils::setPopupNotify(bool notify)
{
    s_popupNotify = notify;
}

bool FileUtils::isPopupNotify() const
{
    return s_popupNotify;
}

ValueMap FileUtils::getValueMapFromFile(const std::string& filename)
{
    return ValueMap();
}

ValueMap FileUtils::getValueMapFromData(const char* filedata, int filesize)
{
    return ValueMap();
}

bool FileUtils::writeToFile(const ValueMap& dict, const std::string& fullPath)
{
    return false;
}

ValueVector FileUtils::getValueVectorFromFile(const std::string& filename)
{
    return ValueVector();
}

} // namespace kite
