#include "kite/extensions/assets-manager/PackageInstaller.h"
#include "kite/platform/ktPathParts.h"

#include <unzip.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

#include "kite/base/Log.h"
#include "kite/platform/AtomicFile.h"
#include "kite/platform/FileMd5.h"
#include "kite/platform/FileSystem.h"

namespace kite {
namespace extension {

namespace {

const size_t kBufferSize = 8192;
const size_t kNameBufferSize = 512;
// The file type in the Unix mode bits a zip entry's external attributes carry.
const unsigned kZipUnixTypeMask = 0170000;
const unsigned kZipUnixSymbolicLink = 0120000;

std::atomic<uint64_t> s_maxUnpackedSize(PackageInstaller::kDefaultMaxUnpackedSize);

// What one package may unpack into folder: the setting, lowered to the free
// space of the folder's file system less the margin. *byFreeSpace tells
// which of the two it is, for the log line.
uint64_t unpackLimit(const std::string& folder, bool* byFreeSpace)
{
    uint64_t limit = s_maxUnpackedSize.load(std::memory_order_relaxed);
    *byFreeSpace = false;
    uint64_t available = 0;
    if (FileSystem::freeSpace(folder, &available)) {
        const uint64_t room = available > PackageInstaller::kFreeSpaceMargin ? available - PackageInstaller::kFreeSpaceMargin : 0;
        if (room < limit) {
            limit = room;
            *byFreeSpace = true;
        }
    }
    return limit;
}

// Adds up the uncompressed sizes the archive's directory declares for its
// count entries: *fits false once they pass limit. False when the directory
// cannot be read.
bool checkDeclaredSizes(unzFile zip, uLong count, uint64_t limit, bool* fits)
{
    uint64_t total = 0;
    *fits = true;
    int step = unzGoToFirstFile(zip);
    for (uLong index = 0; index < count; ++index) {
        unz_file_info64 info;
        if (step != UNZ_OK || unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            return false;
        if (info.uncompressed_size > limit - total) {
            *fits = false;
            return true;
        }
        total += info.uncompressed_size;
        if (index + 1 < count)
            step = unzGoToNextFile(zip);
    }
    return true;
}

std::string withoutSlash(const std::string& path)
{
    std::string result = path;
    while (result.size() > 1 && result.back() == '/')
        result.pop_back();
    return result;
}

bool isFolder(const std::string& path)
{
    return FileSystem::typeOfEntry(path) == FileSystem::EntryType::FOLDER;
}

bool makeFolder(const std::string& path)
{
    if (FileSystem::makeFolder(path, 0755) || (errno == EEXIST && isFolder(path)))
        return true;
    log("Can not create directory %s", path.c_str());
    return false;
}

// Something is at the path itself, a symbolic link included.
bool hasEntry(const std::string& path)
{
    const FileSystem::EntryType type = FileSystem::typeOfEntry(path);
    return type != FileSystem::EntryType::MISSING && type != FileSystem::EntryType::UNKNOWN;
}

// A symbolic link recorded by a Unix zip: the made-by host in the high byte
// of version_made_by is 3 and the mode sits in the external attributes.
bool isLinkEntry(const unz_file_info& info)
{
    const unsigned mode = static_cast<unsigned>(info.external_fa >> 16);
    return (info.version >> 8) == 3 && (mode & kZipUnixTypeMask) == kZipUnixSymbolicLink;
}

bool copyFile(const std::string& from, const std::string& to)
{
    FILE* in = fopen(from.c_str(), "rb");
    if (!in)
        return false;
    FILE* out = fopen(to.c_str(), "wb");
    if (!out) {
        fclose(in);
        return false;
    }
    char buffer[kBufferSize];
    size_t length = 0;
    bool ok = true;
    while (ok && (length = fread(buffer, 1, sizeof(buffer), in)) > 0)
        ok = fwrite(buffer, 1, length, out) == length;
    ok = ok && !ferror(in);
    fclose(in);
    ok = fclose(out) == 0 && ok;
    return ok;
}

// Rebuilds the tree under from in to (both ending with "/"): folders made
// anew, files hard-linked (copied where links are refused), links and other
// kinds left out. The marker file is left out too: the new tree gets its own.
bool copyTree(const std::string& from, const std::string& to, const std::string& marker)
{
    std::vector<std::string> names;
    if (!FileSystem::listFolder(from, &names))
        return false;
    bool ok = true;
    for (const std::string& name : names) {
        if (!marker.empty() && name == marker)
            continue;
        const std::string source = from + name;
        const FileSystem::EntryType type = FileSystem::typeOfEntry(source);
        if (type == FileSystem::EntryType::FOLDER)
            ok = makeFolder(to + name) && copyTree(source + "/", to + name + "/", "");
        else if (type == FileSystem::EntryType::REGULAR)
            ok = FileSystem::hardLink(source, to + name) || copyFile(source, to + name);
        if (!ok) {
            log("Can not copy %s into the new update folder", source.c_str());
            break;
        }
    }
    return ok;
}

bool stopped(const PackageInstaller::UnzipOptions& options)
{
    return options.cancel && options.cancel->load(std::memory_order_relaxed);
}

// Inflated bytes of the whole package so far, and their limit.
struct InflatedCount
{
    uint64_t bytes = 0;
    uint64_t limit = 0;
};

bool unzipEntry(unzFile zip, const std::string& name, const std::string& destination, uLong expectedSize,
                const PackageInstaller::UnzipOptions& options, InflatedCount* inflated)
{
    if (unzOpenCurrentFile(zip) != UNZ_OK) {
        log("Can not open file %s", name.c_str());
        return false;
    }
    // A file already there (written before, or a hard link to the old
    // version's file) is replaced by a new one, never written through.
    FileSystem::unlinkFile(destination);
    FileSystem::OutputFile file;
    if (!file.create(destination)) {
        log("Can not open destination file %s", destination.c_str());
        unzCloseCurrentFile(zip);
        return false;
    }
    char buffer[kBufferSize];
    bool ok = true;
    uLong total = 0;
    for (;;) {
        if (stopped(options)) {
            ok = false;
            break;
        }
        int read = unzReadCurrentFile(zip, buffer, sizeof(buffer));
        if (read < 0) {
            log("Can not read zip file %s, error code is %d", name.c_str(), read);
            ok = false;
            break;
        }
        if (read == 0)
            break;
        total += static_cast<uLong>(read);
        if (static_cast<uint64_t>(read) > inflated->limit - inflated->bytes) {
            log("Can not unzip %s: the package inflates to more than %" PRIu64 " bytes", name.c_str(),
                inflated->limit);
            ok = false;
            break;
        }
        inflated->bytes += static_cast<uint64_t>(read);
        if (!file.write(buffer, static_cast<size_t>(read))) {
            log("Can not write destination file %s", destination.c_str());
            ok = false;
            break;
        }
    }
    ok = ok && file.sync();
    ok = file.close() && ok;
    // The entry's CRC is checked when it is closed after a complete read;
    // damaged data can also end the read early, which the size shows.
    int closed = unzCloseCurrentFile(zip);
    if (ok && (closed != UNZ_OK || total != expectedSize)) {
        log("Can not read zip file %s, error code is %d", name.c_str(), closed);
        ok = false;
    }
    return ok;
}

} // namespace

void PackageInstaller::setMaxUnpackedSize(uint64_t bytes)
{
    s_maxUnpackedSize.store(bytes, std::memory_order_relaxed);
}

uint64_t PackageInstaller::getMaxUnpackedSize()
{
    return s_maxUnpackedSize.load(std::memory_order_relaxed);
}

bool PackageInstaller::isSafeEntryName(const std::string& name)
{
    if (name.empty() || name.size() >= kNameBufferSize || name[0] == '/')
        return false;
    if (name.find('\\') != std::string::npos || name.find('\0') != std::string::npos)
        return false;
    if (name.size() >= 2 && name[1] == ':')
        return false;
    return !ktPathHasParentPart(name);
}

bool PackageInstaller::unzip(const std::string& zipPath, const std::string& folder, const UnzipOptions& options)
{
    unzFile zip = unzOpen(zipPath.c_str());
    if (!zip) {
        log("Can not open downloaded zip file %s", zipPath.c_str());
        return false;
    }
    unz_global_info global;
    if (unzGetGlobalInfo(zip, &global) != UNZ_OK) {
        log("Can not read file global info of %s", zipPath.c_str());
        unzClose(zip);
        return false;
    }
    if (options.onOpened)
        options.onOpened();
    bool byFreeSpace = false;
    InflatedCount inflated;
    inflated.limit = unpackLimit(folder, &byFreeSpace);
    bool fits = true;
    if (!checkDeclaredSizes(zip, global.number_entry, inflated.limit, &fits)) {
        log("Can not read file info");
        unzClose(zip);
        return false;
    }
    if (!fits) {
        log("Refused package %s: its entries declare more than %" PRIu64 " bytes (%s)", zipPath.c_str(),
            inflated.limit, byFreeSpace ? "the free space of its folder less the margin" : "the unpack limit");
        unzClose(zip);
        return false;
    }
    bool ok = true;
    int step = unzGoToFirstFile(zip);
    for (uLong index = 0; ok && index < global.number_entry; ++index) {
        char nameBuffer[kNameBufferSize + 1] = {};
        unz_file_info info;
        if (step != UNZ_OK) {
            log("Can not read next file");
            ok = false;
            break;
        }
        if (unzGetCurrentFileInfo(zip, &info, nameBuffer, sizeof(nameBuffer), nullptr, 0, nullptr, 0) != UNZ_OK) {
            log("Can not read file info");
            ok = false;
            break;
        }
        const std::string name(nameBuffer, strnlen(nameBuffer, info.size_filename < sizeof(nameBuffer) ? info.size_filename : sizeof(nameBuffer)));
        if (name.size() != info.size_filename || !isSafeEntryName(name) || isLinkEntry(info)) {
            log("Refused zip entry %s of %s: it would be written outside %s", name.c_str(), zipPath.c_str(),
                folder.c_str());
            ok = false;
            break;
        }
        const bool isDir = name.back() == '/';
        if (isDir || options.createParents) {
            // Every folder on the way, so a/b/ makes a and a/b.
            for (size_t slash = name.find('/'); ok && slash != std::string::npos; slash = name.find('/', slash + 1))
                ok = makeFolder(folder + name.substr(0, slash));
        }
        if (ok && !isDir)
            ok = unzipEntry(zip, name, folder + name, info.uncompressed_size, options, &inflated);
        if (ok && index + 1 < global.number_entry)
            step = unzGoToNextFile(zip);
    }
    unzClose(zip);
    return ok;
}

bool PackageInstaller::install(const std::string& target, bool keepExisting, const std::string& marker,
                               const std::function<bool(const std::string& staging)>& fill)
{
    const std::string live = withoutSlash(target);
    const std::string staging = live + ".staging";
    const std::string old = live + ".old";
    // Leftovers of an install that was stopped: never the live folder.
    removeTree(staging);
    removeTree(old);
    const size_t parentEnd = live.find_last_of('/');
    if (parentEnd != std::string::npos && parentEnd > 0 && !makeFolders(live.substr(0, parentEnd)))
        return false;
    if (!makeFolder(staging))
        return false;
    const bool hadLive = isFolder(live);
    bool ok = !hadLive || !keepExisting || copyTree(live + "/", staging + "/", marker);
    ok = ok && fill(staging + "/");
    if (ok && !marker.empty()) {
        // The old folder's marker is never copied: one there now came with
        // the package, which may not say itself that it is complete.
        const std::string markerPath = staging + "/" + marker;
        if (hasEntry(markerPath)) {
            log("Refused package for %s: it carries its own %s", live.c_str(), marker.c_str());
            removeTree(staging);
            return false;
        }
        AtomicWriteError error;
        ok = writeFileAtomically(markerPath, "1", 1, &error);
        if (!ok)
            log("%s", describeAtomicWriteError(markerPath, error).c_str());
    }
    if (ok)
        FileSystem::syncFolder(staging);
    if (!ok) {
        removeTree(staging);
        return false;
    }
    if (!hadLive) {
        if (::rename(staging.c_str(), live.c_str()) != 0) {
            log("Can not move %s to %s: %s", staging.c_str(), live.c_str(), strerror(errno));
            removeTree(staging);
            return false;
        }
    } else if (FileSystem::exchange(staging, live)) {
        // The new folder is live in one step; the old one now sits at staging.
        ::rename(staging.c_str(), old.c_str());
    } else {
        // No atomic exchange on this file system: take the old folder's marker
        // away first, so a stop between the two renames starts from the
        // bundle instead of half an update.
        if (!marker.empty())
            ::remove((live + "/" + marker).c_str());
        if (::rename(live.c_str(), old.c_str()) != 0 || ::rename(staging.c_str(), live.c_str()) != 0) {
            log("Can not move %s to %s: %s", staging.c_str(), live.c_str(), strerror(errno));
            if (!isFolder(live))
                ::rename(old.c_str(), live.c_str());
            removeTree(staging);
            return false;
        }
    }
    if (parentEnd != std::string::npos)
        FileSystem::syncFolder(parentEnd == 0 ? "/" : live.substr(0, parentEnd));
    removeTree(old);
    return true;
}

bool PackageInstaller::removeTree(const std::string& path)
{
    const std::string root = withoutSlash(path);
    if (root.empty() || !hasEntry(root))
        return false;
    return FileSystem::removeTree(root);
}

bool PackageInstaller::makeFolders(const std::string& path)
{
    const std::string root = withoutSlash(path);
    if (root.empty())
        return false;
    for (size_t slash = root.find('/', 1); slash != std::string::npos; slash = root.find('/', slash + 1)) {
        const std::string part = root.substr(0, slash);
        if (!isFolder(part) && !FileSystem::makeFolder(part, 0755) && errno != EEXIST)
            break;
    }
    return makeFolder(root);
}

std::string PackageInstaller::md5OfFile(const std::string& path) { return fileMd5Hex(path); }

} // namespace extension
} // namespace kite
