// The zip reader over archives of outside bytes (script archives, asset
// packages): the directory walk, the name index and every entry's data. The
// walk and the index must agree on what a readable archive holds.

#include "kite/base/ZipFile.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::unique_ptr<kite::ZipFile> zip(kite::ZipFile::createWithBuffer(data, size));
    if (!zip)
        return 0;
    std::vector<std::string> names;
    const bool complete = zip->getFilenames(&names);
    for (const std::string& name : names) {
        ssize_t length = -1;
        unsigned char* bytes = zip->getFileData(name, &length);
        if (!bytes && length != 0)
            abort(); // a failed read must say it read nothing
        free(bytes);
    }
    size_t walked = 0;
    for (std::string name = zip->getFirstFilename(); !name.empty(); name = zip->getNextFilename())
        ++walked;
    // The cursor walk stops at the first damaged record or at an empty name,
    // so it never finds more than a walk that read the directory to its end.
    if (complete && walked > names.size())
        abort();
    return 0;
}
