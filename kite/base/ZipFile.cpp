#include "kite/base/ZipFile.h"

#include "kite/base/Log.h"
#include "kite/base/ZipUtils.h"

#include <unzip.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

namespace kite {

const std::string emptyFilename;

// Where an indexed entry lies and how long it is once inflated.
struct ZipEntryInfo
{
    unz64_file_pos pos;
    uint64_t uncompressed_size;
};

namespace {

// minizip reads the archive through these callbacks over the caller's bytes.
struct MemoryArchive
{
    const unsigned char* data = nullptr;
    ZPOS64_T size = 0;
};

struct MemoryCursor
{
    const MemoryArchive* archive;
    ZPOS64_T pos;
    // The last read delivered fewer bytes than asked. minizip treats a short
    // header read as success unless the error test says otherwise, and would
    // then use fields it never read.
    bool shortRead;
};

voidpf ZCALLBACK memoryOpen(voidpf opaque, const void* /*filename*/, int mode)
{
    if (mode & ZLIB_FILEFUNC_MODE_WRITE)
        return nullptr;
    return new (std::nothrow) MemoryCursor {static_cast<const MemoryArchive*>(opaque), 0, false};
}

uLong ZCALLBACK memoryRead(voidpf /*opaque*/, voidpf stream, void* buf, uLong size)
{
    MemoryCursor* cursor = static_cast<MemoryCursor*>(stream);
    const ZPOS64_T left = cursor->archive->size - cursor->pos;
    const ZPOS64_T count = size < left ? size : left;
    if (count > 0)
        memcpy(buf, cursor->archive->data + cursor->pos, static_cast<size_t>(count));
    cursor->pos += count;
    cursor->shortRead = count < size;
    return static_cast<uLong>(count);
}

uLong ZCALLBACK memoryWrite(voidpf /*opaque*/, voidpf /*stream*/, const void* /*buf*/, uLong /*size*/)
{
    return 0;
}

ZPOS64_T ZCALLBACK memoryTell(voidpf /*opaque*/, voidpf stream)
{
    return static_cast<MemoryCursor*>(stream)->pos;
}

long ZCALLBACK memorySeek(voidpf /*opaque*/, voidpf stream, ZPOS64_T offset, int origin)
{
    MemoryCursor* cursor = static_cast<MemoryCursor*>(stream);
    const ZPOS64_T size = cursor->archive->size;
    ZPOS64_T base;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET:
        base = 0;
        break;
    case ZLIB_FILEFUNC_SEEK_CUR:
        base = cursor->pos;
        break;
    case ZLIB_FILEFUNC_SEEK_END:
        base = size;
        break;
    default:
        return -1;
    }
    // Offsets from lying headers may point anywhere: only positions inside
    // the buffer (or just past its end) are accepted.
    if (offset > size - base)
        return -1;
    cursor->pos = base + offset;
    return 0;
}

int ZCALLBACK memoryClose(voidpf /*opaque*/, voidpf stream)
{
    delete static_cast<MemoryCursor*>(stream);
    return 0;
}

int ZCALLBACK memoryError(voidpf /*opaque*/, voidpf stream)
{
    return static_cast<MemoryCursor*>(stream)->shortRead ? 1 : 0;
}

// Entry names are at most 65535 bytes, so a buffer of this size always holds
// the whole name and its terminator: long names are never cut.
const size_t kNameBufferSize = 65536;

} // namespace

struct ZipFilePrivate
{
    MemoryArchive archive;
    unzFile zipFile = nullptr;
    std::unordered_map<std::string, ZipEntryInfo> fileList;
    std::vector<char> nameBuffer = std::vector<char>(kNameBufferSize);
};

ZipFile* ZipFile::createWithBuffer(const void* buffer, unsigned long size)
{
    ZipFile* zip = new (std::nothrow) ZipFile();
    if (zip && zip->initWithBuffer(buffer, size))
        return zip;
    delete zip;
    return nullptr;
}

ZipFile::ZipFile()
    : _data(new ZipFilePrivate())
{
}

ZipFile::~ZipFile()
{
    if (_data->zipFile)
        unzClose(_data->zipFile);
    delete _data;
}

bool ZipFile::initWithBuffer(const void* buffer, unsigned long size)
{
    if (!buffer || size == 0)
        return false;
    if (_data->zipFile)
        return false;

    _data->archive.data = static_cast<const unsigned char*>(buffer);
    _data->archive.size = size;

    zlib_filefunc64_def functions;
    functions.zopen64_file = memoryOpen;
    functions.zread_file = memoryRead;
    functions.zwrite_file = memoryWrite;
    functions.ztell64_file = memoryTell;
    functions.zseek64_file = memorySeek;
    functions.zclose_file = memoryClose;
    functions.zerror_file = memoryError;
    functions.opaque = &_data->archive;

    // The name is only handed back to memoryOpen, which ignores it.
    _data->zipFile = unzOpen2_64(buffer, &functions);
    if (!_data->zipFile) {
        log("ZipFile: %lu bytes are not a readable zip archive", size);
        _data->archive = MemoryArchive();
        return false;
    }

    setFilter(emptyFilename);
    return true;
}

bool ZipFile::setFilter(const std::string& filter)
{
    if (!_data->zipFile)
        return false;

    _data->fileList.clear();

    char* nameBuffer = _data->nameBuffer.data();
    for (int err = unzGoToFirstFile(_data->zipFile); err == UNZ_OK; err = unzGoToNextFile(_data->zipFile)) {
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(_data->zipFile, &info, nameBuffer, kNameBufferSize, nullptr, 0, nullptr, 0)
            != UNZ_OK)
            continue;
        std::string name(nameBuffer);
        ZipEntryInfo entry;
        if (unzGetFilePos64(_data->zipFile, &entry.pos) != UNZ_OK)
            continue;
        if (!filter.empty() && (name.size() < filter.size() || name.compare(0, filter.size(), filter) != 0))
            continue;
        entry.uncompressed_size = info.uncompressed_size;
        // A later entry of the same name replaces the earlier one.
        _data->fileList[name] = entry;
    }
    return true;
}

unsigned char* ZipFile::getFileData(const std::string& name, ssize_t* size)
{
    if (size)
        *size = 0;
    if (!_data->zipFile || name.empty())
        return nullptr;

    auto it = _data->fileList.find(name);
    if (it == _data->fileList.end())
        return nullptr;

    const uint64_t length = it->second.uncompressed_size;
    if (length > static_cast<uint64_t>(ZipUtils::MAX_INFLATED_LENGTH)) {
        log("ZipFile: entry %s claims %llu bytes, more than the limit of %zd", name.c_str(),
            static_cast<unsigned long long>(length), ZipUtils::MAX_INFLATED_LENGTH);
        return nullptr;
    }

    if (unzGoToFilePos64(_data->zipFile, &it->second.pos) != UNZ_OK) {
        log("ZipFile: cannot find entry %s", name.c_str());
        return nullptr;
    }
    int err = unzOpenCurrentFile(_data->zipFile);
    if (err != UNZ_OK) {
        log("ZipFile: cannot open entry %s (%d)", name.c_str(), err);
        return nullptr;
    }

    unsigned char* buffer = static_cast<unsigned char*>(malloc(length ? length : 1));
    if (!buffer) {
        log("ZipFile: cannot allocate %llu bytes for entry %s", static_cast<unsigned long long>(length),
            name.c_str());
        unzCloseCurrentFile(_data->zipFile);
        return nullptr;
    }

    int read = length ? unzReadCurrentFile(_data->zipFile, buffer, static_cast<unsigned>(length)) : 0;
    // Closing after the last byte checks the entry's CRC.
    int closeErr = unzCloseCurrentFile(_data->zipFile);
    if (read < 0 || static_cast<uint64_t>(read) != length || closeErr != UNZ_OK) {
        if (read < 0 || static_cast<uint64_t>(read) != length)
            log("ZipFile: entry %s is damaged: read %d of %llu bytes", name.c_str(), read,
                static_cast<unsigned long long>(length));
        else
            log("ZipFile: entry %s is damaged (%d)", name.c_str(), closeErr);
        free(buffer);
        return nullptr;
    }

    if (size)
        *size = static_cast<ssize_t>(length);
    return buffer;
}

bool ZipFile::getFilenames(std::vector<std::string>* names)
{
    names->clear();
    if (!_data->zipFile)
        return false;
    unz_global_info64 global;
    if (unzGetGlobalInfo64(_data->zipFile, &global) != UNZ_OK)
        return false;
    // An empty archive has no first entry to go to; one that has a first
    // entry behind a count of none is damaged (the count lies), not empty.
    if (global.number_entry == 0)
        return unzGoToFirstFile(_data->zipFile) != UNZ_OK;
    char* nameBuffer = _data->nameBuffer.data();
    int err = unzGoToFirstFile(_data->zipFile);
    while (err == UNZ_OK) {
        err = unzGetCurrentFileInfo64(_data->zipFile, nullptr, nameBuffer, kNameBufferSize, nullptr, 0, nullptr, 0);
        if (err != UNZ_OK)
            break;
        names->push_back(nameBuffer);
        err = unzGoToNextFile(_data->zipFile);
    }
    return err == UNZ_END_OF_LIST_OF_FILE;
}

std::string ZipFile::getFirstFilename()
{
    if (!_data->zipFile || unzGoToFirstFile(_data->zipFile) != UNZ_OK)
        return emptyFilename;
    std::string name;
    getCurrentFileInfo(&name, nullptr);
    return name;
}

std::string ZipFile::getNextFilename()
{
    if (!_data->zipFile || unzGoToNextFile(_data->zipFile) != UNZ_OK)
        return emptyFilename;
    std::string name;
    getCurrentFileInfo(&name, nullptr);
    return name;
}

int ZipFile::getCurrentFileInfo(std::string* name, unz_file_info* info)
{
    if (!_data->zipFile) {
        if (name)
            name->clear();
        return UNZ_PARAMERROR;
    }
    unz_file_info local;
    char* nameBuffer = _data->nameBuffer.data();
    int err = unzGetCurrentFileInfo(_data->zipFile, info ? info : &local, nameBuffer, kNameBufferSize, nullptr, 0,
                                    nullptr, 0);
    if (name) {
        if (err == UNZ_OK)
            name->assign(nameBuffer);
        else
            name->clear();
    }
    return err;
}

} // namespace kite
