#pragma once
// kite::FileSystem: the file-system calls of the engine's own code: what a path names,
// folders made, listed, synced and removed, files opened, written, linked and
// exchanged, the free space and the program's own path. The platform backend
// implements them (kite/platform/linux/FileSystem.cpp). A call that fails
// leaves the cause in errno.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace kite {

class FileSystem
{
public:
    // What a path names. MISSING: nothing there, or a part of the path is no
    // folder; UNKNOWN: the path cannot be examined (errno says why).
    enum class EntryType
    {
        MISSING,
        REGULAR,
        FOLDER,
        LINK,
        OTHER,
        UNKNOWN,
    };

    // What the path names, symbolic links followed (never LINK).
    static EntryType typeOf(const std::string& path);

    // What the last part of the path is itself: a symbolic link is LINK.
    static EntryType typeOfEntry(const std::string& path);

    // The size in bytes of what the path names (links followed); -1 when it
    // cannot be examined.
    static int64_t sizeOf(const std::string& path);

    // The size in bytes of the regular file the path names (links followed);
    // -1 for anything else: nothing there, a folder, a device.
    static int64_t regularFileSize(const std::string& path);

    // Flushes the stream and cuts its file to nothing: a stream opened to
    // append then writes from the start. False when either step fails.
    static bool emptyStream(FILE* stream);

    // Lets only the file's owner read and write it (mode 0600).
    static bool makeOwnerOnly(const std::string& path);

    // Opens a regular file for reading with the given fopen mode; *size is its
    // size. Anything else (a folder, a FIFO, a device) is refused before it is
    // opened, and the open does not wait should the name change in between.
    static FILE* openRegularFile(const std::string& path, const char* mode, int64_t* size);

    // Opens a file to write with the given fopen mode ("wb" or "ab"), made
    // (mode 0644 before the umask) when missing. A symbolic link in its place
    // is refused (ELOOP), never followed, and so is anything but a regular
    // file of one name (EINVAL): the bytes go to no other file.
    static FILE* openOwnFile(const std::string& path, const char* mode);

    // A part of path below folder (path starts with it), the last part
    // included, is a symbolic link. False when path lies outside folder.
    static bool hasLinkBelow(const std::string& folder, const std::string& path);

    // Makes one folder with the given mode (before the umask). False when it
    // cannot be made, EEXIST when something is already there.
    static bool makeFolder(const std::string& path, unsigned mode);

    // The names in the folder, "." and ".." left out, in the order the file
    // system gives them; false when the folder cannot be opened.
    static bool listFolder(const std::string& path, std::vector<std::string>* names);

    // Removes what the path names and, for a folder, everything in it, deepest
    // first, without following symbolic links. The walk stops at the first entry
    // that cannot be removed, which it hands to onFailure (when given).
    static bool removeTree(const std::string& path, void (*onFailure)(const char* path) = nullptr);

    // Removes a name that is no folder.
    static bool unlinkFile(const std::string& path);

    // Makes `to` a second name of the file at `from`.
    static bool hardLink(const std::string& from, const std::string& to);

    // Swaps what the two paths name in one step; false where the file system
    // cannot (the caller then renames).
    static bool exchange(const std::string& first, const std::string& second);

    // Makes the folder's changed entries (renames, new files) last.
    static bool syncFolder(const std::string& path);

    // Makes what was written to the stream and flushed last.
    static bool syncStream(FILE* stream);

    // The bytes an unprivileged writer may still use on the folder's file system.
    static bool freeSpace(const std::string& folder, uint64_t* bytes);

    // The working folder.
    static bool currentFolder(std::string* path);

    // The target a symbolic link holds, as written in it; false when the link
    // cannot be read.
    static bool readLink(const std::string& path, std::string* target);

    // The absolute path naming what path names, with no ".", ".." or
    // symbolic link left in it; false when nothing is there.
    static bool canonicalPath(const std::string& path, std::string* canonical);

    // The running program's own file; "" when unknown.
    static std::string executablePath();

    // A file written through the platform's descriptor: every write is one call,
    // true when all its bytes went out. Closed when it goes.
    class OutputFile
    {
    public:
        OutputFile() = default;
        ~OutputFile();
        OutputFile(const OutputFile&) = delete;
        OutputFile& operator=(const OutputFile&) = delete;

        // Makes a new file (mode 0644); fails when anything is at the path, a
        // symbolic link included.
        bool create(const std::string& path);
        // Opens the regular file at the path, made when missing (mode 0644), and
        // empties it. Refused through a symbolic link, for anything but a regular
        // file and for a file that has other names too; the open never waits.
        bool openEmptied(const std::string& path);

        bool isOpen() const { return _descriptor >= 0; }
        bool write(const void* bytes, size_t size);
        bool sync();
        bool close();

    private:
        int _descriptor = -1;
    };
};

} // namespace kite
