#pragma once
// Resource paths of the sound classes, resolved against the application
// bundle: on Linux the bundle is a folder, by default the file utilities'
// default resource root.
#include <string>

namespace kite {

class CDUtilities
{
public:
    // An absolute or empty path unchanged; otherwise the bundle's file with
    // the path's last component as name inside the rest as directory, when it
    // exists, else the path unchanged.
    static std::string fullPathFromRelativePath(const std::string& path);

    // The bundle folder; empty gives back the default.
    static void setBundlePath(const std::string& path);
    static std::string bundlePath();
};

} // namespace kite
