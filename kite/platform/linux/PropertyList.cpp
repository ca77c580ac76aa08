// Choosing the property-list form to read, and writing files safely.

#include "kite/platform/linux/PropertyList.h"

#include <cstdio>
#include <cstring>

#include "kite/platform/AtomicFile.h"

namespace kite {

namespace PropertyList {

namespace {

// Returns false in every case, so a caller can store the message and return in one statement. A
// null error just drops the message.
bool failWith(std::string* error, const std::string& message)
{
    if (error)
        *error = message;
    return false;
}

} // namespace

bool read(const unsigned char* bytes, size_t size, Value& root, std::string* error)
{
    if (!bytes || size == 0)
        return failWith(error, "empty input");
    static const char binaryMagic[] = "bplist";
    // Only the six letters are compared here, so "bplist" with another version still goes to
    // readBinary, which refuses it. Input shorter than six bytes is taken as XML.
    if (size >= sizeof binaryMagic - 1 && memcmp(bytes, binaryMagic, sizeof binaryMagic - 1) == 0)
        return readBinary(bytes, size, root, error);
    return readXml(reinterpret_cast<const char*>(bytes), size, root, error);
}

bool writeXmlFile(const ValueMap& dict, const std::string& path, std::string* error)
{
    if (path.empty())
        return failWith(error, "empty path");
    // The whole document is built in memory before any file is touched.
    const std::string text = toXml(dict);

    AtomicWriteError failure;
    if (!writeFileAtomically(path, text.data(), text.size(), &failure))
        return failWith(error, describeAtomicWriteError(path, failure));
    return true;
}

} // namespace PropertyList

} // namespace kite
