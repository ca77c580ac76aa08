// Choosing the property-list form to read, and writing files safely.

#include "platform/linux/PropertyList.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>

namespace kite {

namespace PropertyList {

namespace {

bool failWith(std::string* error, const std::string& message)
{
    if (error)
        *error = message;
    return false;
}

bool writeAll(int fd, const char* bytes, size_t size)
{
    while (size > 0) {
        ssize_t n = ::write(fd, bytes, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

} // namespace

bool read(const unsigned char* bytes, size_t size, Value& root, std::string* error)
{
    if (!bytes || size == 0)
        return failWith(error, "empty input");
    static const char binaryMagic[] = "bplist";
    if (size >= sizeof binaryMagic - 1 && memcmp(bytes, binaryMagic, sizeof binaryMagic - 1) == 0)
        return readBinary(bytes, size, root, error);
    return readXml(reinterpret_cast<const char*>(bytes), size, root, error);
}

bool writeXmlFile(const ValueMap& dict, const std::string& path, std::string* error)
{
    if (path.empty())
        return failWith(error, "empty path");
    const std::string text = toXml(dict);

    // A unique name beside the target, so the final rename stays on one file
    // system and replaces the target in one step.
    static std::atomic<unsigned> counter{0};
    std::string tempPath;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        tempPath = path + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(counter++);
        fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return failWith(error, std::string("cannot create a temporary file: ") + strerror(errno));

    bool ok = writeAll(fd, text.data(), text.size()) && fsync(fd) == 0;
    int savedErrno = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        savedErrno = errno;
    }
    if (ok && ::rename(tempPath.c_str(), path.c_str()) != 0) {
        ok = false;
        savedErrno = errno;
    }
    if (!ok) {
        ::unlink(tempPath.c_str());
        return failWith(error, strerror(savedErrno));
    }
    return true;
}

} // namespace PropertyList

} // namespace kite
