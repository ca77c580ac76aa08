#pragma once
// Unpacking downloaded zip packages and putting them in place, for the
// updaters. A package carries code that came from outside, so:
//   - an entry name is refused when it is absolute, has a ".." component, a
//     backslash or a drive letter, or is 512 bytes or longer; a symbolic-link
//     entry is refused; any refusal fails the whole package;
//   - every entry is written below the folder given (never through a link:
//     the folder is a fresh staging folder holding only what we made);
//   - an install unpacks into a staging folder beside the target and swaps it
//     in only when complete, so a failure, a crash or a kill at any point
//     leaves the previous contents whole;
//   - a package may unpack to no more than a limit (getMaxUnpackedSize, and
//     never more than the free space of its folder less kFreeSpaceMargin):
//     both the sizes its directory declares and the bytes actually inflated
//     count against it, so entries sharing one deflate stream cannot fill
//     the disk;
//   - a package carrying the install's completion marker is refused.
// Folders are made 0755 and files 0644 (less what the process mask removes).

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace kite {
namespace extension {

class PackageInstaller
{
public:
    struct UnzipOptions
    {
        // Make the parent folders of a file entry; without it an archive must
        // list each folder before the entries inside it.
        bool createParents = true;
        // Polled between blocks; set, the unpacking stops and fails.
        const std::atomic<bool>* cancel = nullptr;
        // Called once the archive has been opened and its directory read.
        std::function<void()> onOpened;
    };

    // The limit of one package's unpacked bytes when none is set: 512 MiB.
    static constexpr uint64_t kDefaultMaxUnpackedSize = 512ull << 20;
    // Free space an unpacking always leaves on the file system: 64 MiB.
    static constexpr uint64_t kFreeSpaceMargin = 64ull << 20;

    // The most bytes one package may unpack to, for every updater (any
    // thread; 0 refuses every package that holds a byte).
    static void setMaxUnpackedSize(uint64_t bytes);
    static uint64_t getMaxUnpackedSize();

    // True for a relative entry name that stays below its folder.
    static bool isSafeEntryName(const std::string& name);

    // Unpacks every entry of the zip file into folder (which ends with "/"),
    // checking each entry's CRC. False, logged once, when the sizes declared
    // or inflated pass the limit (before anything is written when declared)
    // and on the first entry that is refused or cannot be read or written;
    // what was written stays (the caller unpacks into a staging folder it
    // throws away).
    static bool unzip(const std::string& zipPath, const std::string& folder, const UnzipOptions& options);

    // Replaces the folder target (ending with "/") by a new one filled by fill
    // (given the staging folder, ending with "/"). With keepExisting the new
    // folder starts as a copy of the old one (hard links where possible), so
    // files the package does not carry stay. When marker is not empty, the
    // file of that name is written last in the new folder, and a package
    // whose fill put anything of that name there is refused. False when fill
    // fails, the package carries the marker or the swap cannot be made: the
    // old folder is then untouched.
    static bool install(const std::string& target, bool keepExisting, const std::string& marker,
                        const std::function<bool(const std::string& staging)>& fill);

    // Removes path and everything under it without following links; true
    // when it existed and is gone.
    static bool removeTree(const std::string& path);
    // Makes the folder and its missing parents with mode 0755; true when it
    // exists afterwards as a folder.
    static bool makeFolders(const std::string& path);
    // The MD5 of a file as 32 lower-case hex digits; "" when unreadable.
    static std::string md5OfFile(const std::string& path);
};

} // namespace extension
} // namespace kite
