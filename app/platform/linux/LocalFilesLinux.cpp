/*
 * Answers questions about local paths with single system calls. Whether a symbolic link is
 * followed differs by method: isFolder follows it, exists and isPlainFile judge the link itself.
 */
#include "app/platform/LocalFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kite {

bool LocalFiles::exists(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

bool LocalFiles::isFolder(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool LocalFiles::isPlainFile(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool LocalFiles::makeFolder(const std::string& path)
{
    if (mkdir(path.c_str(), 0755) == 0)
        return true;
    struct stat info;
    // errno still belongs to mkdir here, because it is tested before lstat can change it. A folder
    // already there counts as made.
    return errno == EEXIST && lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool LocalFiles::canWriteIn(const std::string& path)
{
    return access(path.c_str(), W_OK | X_OK) == 0;
}

bool LocalFiles::flushToDisk(std::FILE* file)
{
    return std::fflush(file) == 0 && fsync(fileno(file)) == 0;
}

} // namespace kite
