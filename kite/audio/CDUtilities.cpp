#include "kite/audio/CDUtilities.h"

#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace kite {

namespace {

std::mutex s_bundleMutex;
std::string s_bundlePath;

// The folder of the running program, as the platform's main bundle is the
// application's folder.
std::string programFolder()
{
    char buffer[4096];
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length <= 0) {
        return ".";
    }
    std::string path(buffer, size_t(length));
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

bool isRegularFile(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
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
    if (name.empty() || name == "." || name == "..") {
        return path;
    }
    std::string candidate = bundlePath() + "/" + (directory.empty() ? "" : directory + "/") + name;
    return isRegularFile(candidate) ? candidate : path;
}

} // namespace kite
