// The POSIX implementation of the small file-system calls (kite/platform/FileAccess.h).
#include "kite/platform/FileAccess.h"

#include <sys/stat.h>
#include <unistd.h>

namespace kite {

long long regularFileSize(const std::string& path)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return -1;
    return info.st_size;
}

bool emptyOpenFile(std::FILE* file)
{
    return fflush(file) == 0 && ftruncate(fileno(file), 0) == 0;
}

bool makeOwnerOnly(const std::string& path)
{
    return chmod(path.c_str(), 0600) == 0;
}

} // namespace kite
