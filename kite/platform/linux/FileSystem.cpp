// The POSIX implementation of the file-system calls (kite/platform/FileSystem.h).
#include "kite/platform/FileSystem.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <ftw.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace kite {

namespace {

FileSystem::EntryType fileSystemTypeOfMode(mode_t mode)
{
    if (S_ISREG(mode))
        return FileSystem::EntryType::REGULAR;
    if (S_ISDIR(mode))
        return FileSystem::EntryType::FOLDER;
    if (S_ISLNK(mode))
        return FileSystem::EntryType::LINK;
    return FileSystem::EntryType::OTHER;
}

// Reads errno, so it must run straight after the failed call. ENOTDIR counts as missing because a
// parent in the path is not a folder; a refusal such as EACCES proves nothing about the entry and
// gives UNKNOWN.
FileSystem::EntryType fileSystemTypeOfFailure()
{
    return errno == ENOENT || errno == ENOTDIR ? FileSystem::EntryType::MISSING : FileSystem::EntryType::UNKNOWN;
}

// nftw's callback takes no context: the walk's failure report for this thread.
thread_local void (*s_fileSystemRemoveFailure)(const char* path) = nullptr;

// Runs for each entry of removeTree's walk. Any non-zero result ends the walk, so nothing after
// the first failure is touched.
int fileSystemRemoveEntry(const char* path, const struct stat*, int, struct FTW*)
{
    if (::remove(path) == 0)
        return 0;
    if (s_fileSystemRemoveFailure)
        s_fileSystemRemoveFailure(path);
    return -1;
}

} // namespace

// Follows links, so LINK is never the answer here: a link to a folder gives FOLDER and a dangling
// one MISSING. typeOfEntry gives LINK for both.
FileSystem::EntryType FileSystem::typeOf(const std::string& path)
{
    struct stat info;
    if (::stat(path.c_str(), &info) != 0)
        return fileSystemTypeOfFailure();
    return fileSystemTypeOfMode(info.st_mode);
}

FileSystem::EntryType FileSystem::typeOfEntry(const std::string& path)
{
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0)
        return fileSystemTypeOfFailure();
    return fileSystemTypeOfMode(info.st_mode);
}

int64_t FileSystem::sizeOf(const std::string& path)
{
    struct stat info;
    if (::stat(path.c_str(), &info) != 0)
        return -1;
    return static_cast<int64_t>(info.st_size);
}

int64_t FileSystem::regularFileSize(const std::string& path)
{
    struct stat info;
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return -1;
    return static_cast<int64_t>(info.st_size);
}

bool FileSystem::emptyStream(FILE* stream)
{
    // Flushing first keeps bytes still in the stream's buffer from being written after the cut.
    return fflush(stream) == 0 && ::ftruncate(fileno(stream), 0) == 0;
}

bool FileSystem::makeOwnerOnly(const std::string& path)
{
    return ::chmod(path.c_str(), 0600) == 0;
}

FILE* FileSystem::openRegularFile(const std::string& path, const char* mode, int64_t* size)
{
    struct stat info;
    // Checked before opening, since merely opening a device or pipe can have effects.
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return nullptr;
    // The path may name something else by now: O_NONBLOCK keeps a pipe without a writer from
    // blocking the open, and the fstat below checks what was really opened. The descriptor is
    // read-only, so mode must be a reading one.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    FILE* stream = ::fdopen(fd, mode);
    if (!stream) {
        ::close(fd);
        return nullptr;
    }
    *size = static_cast<int64_t>(info.st_size);
    return stream;
}

bool FileSystem::makeFolder(const std::string& path, unsigned mode)
{
    return ::mkdir(path.c_str(), static_cast<mode_t>(mode)) == 0;
}

bool FileSystem::listFolder(const std::string& path, std::vector<std::string>* names)
{
    DIR* folder = ::opendir(path.c_str());
    if (!folder)
        return false;
    // Names are appended in the order the system gives them, unsorted, and whatever the vector
    // held stays.
    while (struct dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names->push_back(name);
    }
    ::closedir(folder);
    return true;
}

bool FileSystem::removeTree(const std::string& path, void (*onFailure)(const char* path))
{
    // Kept and put back so that a removeTree called from within onFailure does not lose the outer
    // walk's callback.
    void (*outer)(const char*) = s_fileSystemRemoveFailure;
    s_fileSystemRemoveFailure = onFailure;
    // FTW_DEPTH visits a folder's contents before the folder, which must be empty to be removed.
    // FTW_PHYS removes links themselves instead of walking into their targets. At most 64 folders
    // are held open at once.
    const bool removed = ::nftw(path.c_str(), fileSystemRemoveEntry, 64, FTW_DEPTH | FTW_PHYS) == 0;
    s_fileSystemRemoveFailure = outer;
    return removed;
}

bool FileSystem::unlinkFile(const std::string& path)
{
    return ::unlink(path.c_str()) == 0;
}

bool FileSystem::hardLink(const std::string& from, const std::string& to)
{
    return ::link(from.c_str(), to.c_str()) == 0;
}

bool FileSystem::exchange(const std::string& first, const std::string& second)
{
    // Swaps the two names in one atomic step; both must exist, on the same file system.
    return ::renameat2(AT_FDCWD, first.c_str(), AT_FDCWD, second.c_str(), RENAME_EXCHANGE) == 0;
}

// Makes the folder's entries durable, such as a file just created or renamed in it; syncing the
// file alone need not do that.
bool FileSystem::syncFolder(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

bool FileSystem::syncStream(FILE* stream)
{
    // Reaches only what the stream has already handed to the system, so flush the stream first.
    return ::fsync(::fileno(stream)) == 0;
}

bool FileSystem::freeSpace(const std::string& folder, uint64_t* bytes)
{
    // f_bavail counts the blocks open to unprivileged users, in units of f_frsize: 1000 blocks of
    // 4096 give 4,096,000 bytes. It is widened before multiplying to avoid overflow.
    struct statvfs info;
    if (::statvfs(folder.c_str(), &info) != 0)
        return false;
    *bytes = static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
    return true;
}

bool FileSystem::currentFolder(std::string* path)
{
    std::vector<char> buffer(4096);
    while (!::getcwd(buffer.data(), buffer.size())) {
        // Only a too small buffer is worth another try. It doubles from 4096, and the last attempt
        // is made with 2 MiB.
        if (errno != ERANGE || buffer.size() > (1u << 20))
            return false;
        buffer.resize(buffer.size() * 2);
    }
    *path = buffer.data();
    return true;
}

bool FileSystem::canonicalPath(const std::string& path, std::string* canonical)
{
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        return false;
    canonical->assign(resolved);
    ::free(resolved);
    return true;
}

bool FileSystem::readLink(const std::string& path, std::string* target)
{
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink(path.c_str(), buffer, sizeof buffer - 1);
    if (length <= 0)
        return false;
    target->assign(buffer, static_cast<size_t>(length));
    return true;
}

FILE* FileSystem::openOwnFile(const std::string& path, const char* mode)
{
    const bool append = mode[0] == 'a';
    // There is no O_TRUNC: the file is emptied only once fstat has shown a regular file with a
    // single name, so a refused one keeps its contents. O_NOFOLLOW refuses a link as the last part
    // of the path.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (append ? O_APPEND : 0),
                          0644);
    if (fd < 0)
        return nullptr;
    struct stat info;
    int cause = 0;
    if (::fstat(fd, &info) != 0)
        cause = errno;
    else if (!S_ISREG(info.st_mode) || info.st_nlink != 1)
        cause = EINVAL;
    else if (!append && ::ftruncate(fd, 0) != 0)
        cause = errno;
    if (cause) {
        ::close(fd);
        // close may change errno, so the cause is put back for the caller.
        errno = cause;
        return nullptr;
    }
    FILE* stream = ::fdopen(fd, mode);
    if (!stream)
        ::close(fd);
    return stream;
}

bool FileSystem::hasLinkBelow(const std::string& folder, const std::string& path)
{
    // The match must end at a separator: "/a" holds "/a/b" but not "/ab".
    if (folder.empty() || path.size() <= folder.size() || path.compare(0, folder.size(), folder) != 0
        || (folder.back() != '/' && path[folder.size()] != '/'))
        return false;
    // Tests each longer prefix in turn: for "/a" and "/a/b/c" these are "/a/b", then the whole
    // path, when find returns npos. The folder itself is not tested, and a part that does not
    // exist counts as no link.
    for (size_t end = path.find('/', folder.size() + 1);; end = path.find('/', end + 1)) {
        struct stat info;
        const std::string part = path.substr(0, end);
        if (part.size() > folder.size() && ::lstat(part.c_str(), &info) == 0 && S_ISLNK(info.st_mode))
            return true;
        if (end == std::string::npos)
            return false;
    }
}

std::string FileSystem::executablePath()
{
    char buffer[4096];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    return length > 0 ? std::string(buffer, static_cast<size_t>(length)) : std::string();
}

FileSystem::OutputFile::~OutputFile()
{
    close();
}

bool FileSystem::OutputFile::create(const std::string& path)
{
    close();
    // O_EXCL makes this fail when the name already exists, even as a dangling link.
    _descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    return _descriptor >= 0;
}

bool FileSystem::OutputFile::openEmptied(const std::string& path)
{
    // Whatever was open is closed first, even if the new open then fails, which leaves the object
    // without a file.
    close();
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    struct stat info;
    if (fd >= 0 && (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink != 1 || ::ftruncate(fd, 0) != 0)) {
        ::close(fd);
        fd = -1;
    }
    _descriptor = fd;
    return fd >= 0;
}

bool FileSystem::OutputFile::write(const void* bytes, size_t size)
{
    // A partial write counts as failure, though the bytes that got through stay in the file.
    return _descriptor >= 0 && ::write(_descriptor, bytes, size) == static_cast<ssize_t>(size);
}

bool FileSystem::OutputFile::sync()
{
    return _descriptor >= 0 && ::fsync(_descriptor) == 0;
}

bool FileSystem::OutputFile::close()
{
    if (_descriptor < 0)
        return false;
    const bool closed = ::close(_descriptor) == 0;
    // Cleared even when close fails, as Linux has released the number by then and it may soon
    // belong to another file. A second call returns false.
    _descriptor = -1;
    return closed;
}

} // namespace kite
