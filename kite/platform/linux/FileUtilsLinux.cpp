/*
 * Resolves files against a folder that plays the application bundle, picks the per-user writable
 * and caches folders, and turns property lists into values. The bundle root is process-wide,
 * guarded by its own mutex and settled lazily: an empty string means not settled yet, and the
 * first reader fills it in. Every relative lookup goes through getBundleRoot, while absolute paths
 * go straight to the file system. The per-user folders are worked out afresh and created on each
 * call. Property list reads share one path: load the bytes, parse them, then check that the top
 * value has the wanted type, with an empty container for any failure.
 */
#include "kite/platform/linux/FileUtilsLinux.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <new>

#include "kite/base/Log.h"
#include "kite/platform/FileSystem.h"
#include "kite/platform/linux/PropertyList.h"

namespace kite {

namespace {

// The bundle root and the singleton's making are reached from the worker
// threads too.
std::mutex& fileUtilsBundleRootMutex()
{
    // Allocated once and never deleted, so a thread still running while the process exits can lock
    // it.
    static auto* mutex = new std::mutex();
    return *mutex;
}

// Hold fileUtilsBundleRootMutex for as long as the returned reference is in use.
std::string& bundleRootSetting()
{
    static auto* root = new std::string();
    return *root;
}

std::mutex& fileUtilsSingletonMutex()
{
    static auto* mutex = new std::mutex();
    return *mutex;
}

// An empty path stays empty instead of becoming "/". Callers rely on this: an empty folder then
// means the bundle root itself, and an unknown per-user folder does not turn into the file system
// root.
std::string withTrailingSlash(std::string path)
{
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path;
}

std::string workingDirectory()
{
    std::string path;
    // Falling back to "/" keeps the result absolute, which absolutePath and so the bundle root
    // depend on.
    return FileSystem::currentFolder(&path) ? path : "/";
}

std::string absolutePath(const std::string& path)
{
    if (!path.empty() && path[0] == '/')
        return path;
    return withTrailingSlash(workingDirectory()) + path;
}

std::string environment(const char* name)
{
    const char* v = getenv(name);
    // An unset variable and one set to nothing both come back empty, so callers treat the two
    // alike.
    return v ? std::string(v) : std::string();
}

// $HOME wins over the password database, so a process can be pointed at another home. The result
// is empty when neither names one.
std::string homeDirectory()
{
    std::string home = environment("HOME");
    if (!home.empty())
        return home;
    if (const passwd* pw = getpwuid(getuid()))
        if (pw->pw_dir)
            return pw->pw_dir;
    // perUserFolder then leaves its path empty, and makeFolders does nothing with it.
    return "";
}

// $override, else $xdgVariable/kite/ (the XDG rules accept absolute values
// only), else ~/fallback/kite/.
std::string perUserFolder(const char* overrideVariable, const char* xdgVariable, const char* fallback)
{
    std::string path = environment(overrideVariable);
    if (path.empty()) {
        std::string xdg = environment(xdgVariable);
        if (!xdg.empty() && xdg[0] == '/') {
            path = withTrailingSlash(xdg) + "kite/";
        } else {
            std::string home = homeDirectory();
            if (!home.empty())
                path = withTrailingSlash(home) + fallback + "/kite/";
        }
    }
    return withTrailingSlash(path);
}

// Makes a folder and its missing parents; failures show up when the folder
// is used.
void makeFolders(const std::string& path)
{
    struct stat st;
    if (path.empty() || (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)))
        return;
    // The search starts at 1 to skip the leading slash. For "/data/kite/" this makes "/data", then
    // "/data/kite", then the whole string once more, where mkdir merely reports that it exists.
    // Errors are ignored for that reason, and the process's umask trims the full mode.
    for (size_t pos = path.find('/', 1);; pos = path.find('/', pos + 1)) {
        std::string prefix = path.substr(0, pos);
        mkdir(prefix.c_str(), S_IRWXU | S_IRWXG | S_IRWXO);
        if (pos == std::string::npos)
            break;
    }
}

bool pathExists(const std::string& path)
{
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0;
}

} // namespace

// Double-checked creation: the acquire load is the fast path, and the second load under the lock
// catches a thread that lost the race. Returns null when allocation or init fails, and since
// nothing is stored then, the next call tries again.
FileUtils* FileUtils::getInstance()
{
    if (FileUtils* instance = s_sharedFileUtils.load(std::memory_order_acquire))
        return instance;
    std::lock_guard<std::mutex> lock(fileUtilsSingletonMutex());
    if (FileUtils* instance = s_sharedFileUtils.load(std::memory_order_acquire))
        return instance;
    auto* made = new (std::nothrow) FileUtilsLinux();
    if (!made)
        return nullptr;
    if (!made->init()) {
        delete made;
        return nullptr;
    }
    // Published only after init has succeeded; the release store pairs with the acquire loads, so
    // no thread sees a half-built instance.
    s_sharedFileUtils.store(made, std::memory_order_release);
    return made;
}

FileUtilsLinux::FileUtilsLinux() = default;

FileUtilsLinux::~FileUtilsLinux() = default;

void FileUtilsLinux::setBundleRoot(const std::string& path)
{
    // Worked out before locking. An empty path is stored as empty, which getBundleRoot reads as
    // not settled; "res" with a working directory of "/app" becomes "/app/res/".
    std::string root = path.empty() ? std::string() : withTrailingSlash(absolutePath(path));
    {
        std::lock_guard<std::mutex> lock(fileUtilsBundleRootMutex());
        bundleRootSetting() = root;
    }
    // Runs after the lock is released, because the mutex is not recursive and purging must stay
    // free to ask for the bundle root. The new root is already in place, so entries cached from
    // here on use it.
    if (FileUtils* instance = peekInstance())
        instance->purgeCachedEntries();
}

std::string FileUtilsLinux::getBundleRoot()
{
    std::lock_guard<std::mutex> lock(fileUtilsBundleRootMutex());
    std::string& root = bundleRootSetting();
    // The default is stored once found, so a later change of working directory or environment does
    // not move the bundle root.
    if (root.empty()) {
        std::string dir = environment("KITE_BUNDLE_DIR");
        root = withTrailingSlash(absolutePath(dir.empty() ? workingDirectory() : dir));
    }
    return root;
}

std::string FileUtilsLinux::getCachesPath()
{
    std::string path = perUserFolder("KITE_CACHES_DIR", "XDG_CACHE_HOME", ".cache");
    makeFolders(path);
    return path;
}

std::string FileUtilsLinux::getWritablePath() const
{
    std::string setting;
    {
        // The lock covers only the copy of the setting; the folder work below can block on the
        // disk and runs without it.
        std::lock_guard<std::mutex> lock(_mutex);
        setting = _writablePath;
    }
    std::string path = setting.empty() ? perUserFolder("KITE_WRITABLE_DIR", "XDG_DATA_HOME", ".local/share")
                                       : withTrailingSlash(setting);
    makeFolders(path);
    return path;
}

std::string FileUtilsLinux::fullPathForFolder(const std::string& folder) const
{
    if (isAbsolutePath(folder))
        return withTrailingSlash(folder);
    return getBundleRoot() + withTrailingSlash(folder);
}

bool FileUtilsLinux::isFileExistInternal(const std::string& filePath) const
{
    if (filePath.empty())
        return false;
    if (filePath[0] == '/')
        return pathExists(filePath);
    // Splits "ui/a.png" into "ui/" and "a.png". A relative path ending in "/" leaves an empty
    // name, which the lookup rejects, so bundle folders do not count as files here.
    size_t pos = filePath.find_last_of('/');
    std::string directory = pos == std::string::npos ? std::string() : filePath.substr(0, pos + 1);
    std::string file = pos == std::string::npos ? filePath : filePath.substr(pos + 1);
    return !getFullPathForDirectoryAndFilename(directory, file).empty();
}

bool FileUtilsLinux::isDirectoryExistInternal(const std::string& dirPath) const
{
    if (!dirPath.empty() && dirPath[0] == '/')
        return FileUtils::isDirectoryExistInternal(dirPath);
    return FileUtils::isDirectoryExistInternal(getBundleRoot() + dirPath);
}

std::string FileUtilsLinux::getFullPathForDirectoryAndFilename(const std::string& directory,
                                                               const std::string& filename) const
{
    if (!directory.empty() && directory[0] == '/') {
        // No slash is added, so an absolute directory has to bring its own.
        std::string path = directory + filename;
        return pathExists(path) ? path : std::string();
    }
    // A bundle resource needs a name.
    if (filename.empty())
        return "";
    std::string path = getBundleRoot() + withTrailingSlash(directory) + filename;
    return pathExists(path) ? path : std::string();
}

bool FileUtilsLinux::readPropertyListFile(const std::string& fullPath, Value& root)
{
    if (fullPath.empty())
        return false;
    // The bytes are fully loaded before parsing, and a file that yields no data fails without a
    // log line; only malformed content is logged.
    Data data = getDataFromFile(fullPath);
    if (data.isNull())
        return false;
    std::string error;
    if (!PropertyList::read(data.getBytes(), static_cast<size_t>(data.getSize()), root, &error)) {
        log("Malformed property list %s: %s", fullPath.c_str(), error.c_str());
        return false;
    }
    return true;
}

ValueMap FileUtilsLinux::getValueMapFromFile(const std::string& filename)
{
    Value root;
    // The type is looked at only after a successful read. A list whose top value is an array gives
    // an empty map, the same as a missing file.
    if (!readPropertyListFile(fullPathForFilename(filename), root) || root.getType() != Value::Type::MAP)
        return ValueMap();
    return std::move(root.asValueMap());
}

ValueMap FileUtilsLinux::getValueMapFromData(const char* filedata, int filesize)
{
    // Tested before the cast to size_t, where a negative size would become a huge one.
    if (!filedata || filesize <= 0)
        return ValueMap();
    Value root;
    std::string error;
    if (!PropertyList::read(reinterpret_cast<const unsigned char*>(filedata), static_cast<size_t>(filesize), root,
                            &error)) {
        log("Malformed property list data: %s", error.c_str());
        return ValueMap();
    }
    if (root.getType() != Value::Type::MAP)
        return ValueMap();
    return std::move(root.asValueMap());
}

ValueVector FileUtilsLinux::getValueVectorFromFile(const std::string& filename)
{
    Value root;
    if (!readPropertyListFile(fullPathForFilename(filename), root) || root.getType() != Value::Type::VECTOR)
        return ValueVector();
    return std::move(root.asValueVector());
}

bool FileUtilsLinux::writeToFile(const ValueMap& dict, const std::string& fullPath)
{
    std::string error;
    if (!PropertyList::writeXmlFile(dict, fullPath, &error)) {
        log("Cannot write property list %s: %s", fullPath.c_str(), error.c_str());
        return false;
    }
    return true;
}

} // namespace kite
