/*
 * Feeds a file to Md5 in blocks of 16384 bytes, so memory use does not grow with the file, and
 * closes it on each way out through the unique_ptr.
 */
#include "kite/platform/FileMd5.h"

#include <cstdio>
#include <memory>

namespace kite {

namespace {

struct FileMd5Close
{
    void operator()(FILE* file) const { fclose(file); }
};

} // namespace

bool fileMd5(const std::string& path, unsigned char* digest)
{
    std::unique_ptr<FILE, FileMd5Close> file(fopen(path.c_str(), "rb"));
    if (!file)
        return false;
    Md5 md5;
    char buffer[16384];
    size_t read = 0;
    while ((read = fread(buffer, 1, sizeof buffer, file.get())) > 0)
        if (!md5.update(buffer, read))
            return false;
    // fread returns 0 both at the end of the file and on an error; only ferror tells them apart.
    if (ferror(file.get()))
        return false;
    return md5.finish(digest);
}

std::string fileMd5Hex(const std::string& path)
{
    unsigned char digest[Md5::kLength];
    return fileMd5(path, digest) ? Md5::toHex(digest) : std::string();
}

} // namespace kite
