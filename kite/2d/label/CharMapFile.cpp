/*
 * Resolves a property list's path, takes the folder from that path and copies four entries into
 * the struct, leaving folder and image name unjoined.
 */
#include "kite/2d/label/CharMapFile.h"

#include "kite/base/Value.h"
#include "kite/platform/FileUtils.h"

namespace kite {

namespace {

// A map entry, or the empty value when the key is missing.
const Value& entry(const ValueMap& dict, const char* key)
{
    // Static, so the reference returned for a missing key stays valid after the call.
    static const Value none;
    auto it = dict.find(key);
    return it == dict.end() ? none : it->second;
}

} // namespace

bool CharMapFile::read(const std::string& plistFile)
{
    FileUtils* files = FileUtils::getInstance();
    const std::string path = files->fullPathForFilename(plistFile);
    if (path.empty())
        return false;
    const size_t slash = path.rfind('/');
    // The slash is kept: "fonts/a.plist" gives "fonts/", a path without a slash gives an empty
    // folder.
    folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);

    const ValueMap dict = files->getValueMapFromFile(path);
    textureFilename = entry(dict, "textureFilename").asString();
    itemWidth = entry(dict, "itemWidth").asInt();
    itemHeight = entry(dict, "itemHeight").asInt();
    firstChar = entry(dict, "firstChar").asInt();
    return true;
}

} // namespace kite
