/*
 * Resolves relative resource paths to regular files under a bundle folder, which is either the one
 * set or the running program's own. The set folder is shared by all threads under a mutex.
 */
#include "kite/audio/CDUtilities.h"

#include <mutex>

#include "kite/platform/FileSystem.h"

namespace kite {

namespace {

std::mutex s_bundleMutex;
std::string s_bundlePath;

// The folder of the running program, as the platform's main bundle is the
// application's folder.
std::string programFolder()
{
    const std::string path = FileSystem::executablePath();
    if (path.empty()) {
        return ".";
    }
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

} // namespace

void CDUtilities::setBundlePath(const std::string& path)
{
    std::lock_guard<std::mutex> lock(s_bundleMutex);
    s_bundlePath = path;
}

std::string CDUtilities::bundlePath()
{
    std::lock_guard<std::mutex> lock(s_bundleMutex);
    // Falls back on each call, so setting an empty path restores the default at once.
    return s_bundlePath.empty() ? programFolder() : s_bundlePath;
}

std::string CDUtilities::fullPathFromRelativePath(const std::string& path)
{
    if (path.empty() || path[0] == '/') {
        return path;
    }
    size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string directory = slash == std::string::npos ? std::string() : path.substr(0, slash);
    // A path ending in a slash or a dot component names no file to look up.
    if (name.empty() || name == "." || name == "..") {
        return path;
    }
    // With bundle "/opt/game", "sfx/hit.wav" becomes "/opt/game/sfx/hit.wav".
    std::string candidate = bundlePath() + "/" + (directory.empty() ? "" : directory + "/") + name;
    return FileSystem::typeOf(candidate) == FileSystem::EntryType::REGULAR ? candidate : path;
}

} // namespace kite
