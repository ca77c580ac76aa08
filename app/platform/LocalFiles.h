#pragma once
// What the start-up and the updater ask of the local file system, answered
// by the platform folder from the file system itself (no search paths, no
// bundle): app/platform/linux/LocalFilesLinux.cpp.

#include <cstdio>
#include <string>

namespace kite {

class LocalFiles
{
public:
    // Whether the path names anything; a link counts itself, not its target.
    static bool exists(const std::string& path);
    // Whether the path is a folder, links followed.
    static bool isFolder(const std::string& path);
    // Whether the path itself is a regular file (a link is not).
    static bool isPlainFile(const std::string& path);
    // Makes one folder (rwxr-xr-x); true when made, or when a folder (not a
    // link to one) is there already.
    static bool makeFolder(const std::string& path);
    // Whether this process may add and remove entries in the folder.
    static bool canWriteIn(const std::string& path);
    // Writes the stream's buffered bytes and waits until the system holds
    // them on the disk; false when either fails.
    static bool flushToDisk(std::FILE* file);
};

} // namespace kite
