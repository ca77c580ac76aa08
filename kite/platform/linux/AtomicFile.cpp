// The POSIX implementation of the atomic file write (kite/platform/AtomicFile.h).
#include "kite/platform/AtomicFile.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace kite {

namespace {

bool failAt(AtomicWriteStep step, int code, AtomicWriteError* error)
{
    if (error) {
        error->step = step;
        error->code = code;
    }
    errno = code;
    return false;
}

// Writes every byte, retrying when a signal interrupts; false with errno set
// otherwise.
bool writeAll(int fd, const char* bytes, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

const char* fileKind(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISLNK(mode))
        return "a symbolic link";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a regular file";
}

// Refuses a target that exists and is not a regular file: renaming over it
// would put a file in place of a device, pipe, folder or link.
bool checkTarget(const std::string& path, AtomicWriteError* error)
{
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0)
        return true; // missing (or unreachable: creating the temporary file says why)
    if (S_ISREG(info.st_mode))
        return true;
    const int code = S_ISDIR(info.st_mode) ? EISDIR : (S_ISLNK(info.st_mode) ? ELOOP : EINVAL);
    if (error)
        error->targetMode = info.st_mode & S_IFMT;
    return failAt(AtomicWriteStep::TARGET, code, error);
}

} // namespace

std::string describeAtomicWriteError(const std::string& path, const AtomicWriteError& error)
{
    const std::string quoted = "\"" + path + "\"";
    const std::string cause = strerror(error.code);
    switch (error.step) {
    case AtomicWriteStep::TARGET:
        return "refusing to replace " + quoted + ": it is " + fileKind(error.targetMode) + ", not a regular file";
    case AtomicWriteStep::CREATE:
        return "cannot create a file beside " + quoted + ": " + cause;
    case AtomicWriteStep::WRITE:
        return "cannot write " + quoted + ": " + cause;
    case AtomicWriteStep::REPLACE:
        return "cannot replace " + quoted + ": " + cause;
    case AtomicWriteStep::SYNC:
        break;
    }
    return "replaced " + quoted + " but cannot sync its folder: " + cause;
}

bool writeFileAtomically(const std::string& path, const void* data, size_t size, AtomicWriteError* error)
{
    if (path.empty())
        return failAt(AtomicWriteStep::CREATE, EINVAL, error);
    if (!checkTarget(path, error))
        return false;

    // A unique name beside the target keeps the rename on one file system,
    // where it replaces the target in one step.
    static std::atomic<unsigned> counter {0};
    std::string tempPath;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        tempPath = path + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(counter++);
        fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return failAt(AtomicWriteStep::CREATE, errno, error);

    // fchmod gives the file its mode whatever the process umask is.
    bool ok = writeAll(fd, static_cast<const char*>(data), size) && ::fchmod(fd, 0644) == 0 && ::fsync(fd) == 0;
    int savedErrno = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        savedErrno = errno;
    }
    if (!ok) {
        ::unlink(tempPath.c_str());
        return failAt(AtomicWriteStep::WRITE, savedErrno, error);
    }
    if (::rename(tempPath.c_str(), path.c_str()) != 0) {
        savedErrno = errno;
        ::unlink(tempPath.c_str());
        return failAt(AtomicWriteStep::REPLACE, savedErrno, error);
    }

    // Make the rename itself durable.
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return failAt(AtomicWriteStep::SYNC, errno, error);
    // File systems that cannot sync a folder answer EINVAL: nothing to do there.
    const bool synced = ::fsync(dirFd) == 0 || errno == EINVAL;
    savedErrno = errno;
    ::close(dirFd);
    if (!synced)
        return failAt(AtomicWriteStep::SYNC, savedErrno, error);
    return true;
}

} // namespace kite
