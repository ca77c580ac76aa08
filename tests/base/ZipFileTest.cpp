/*
 * Checks how ZipFile lists and reads archives held in memory, both intact ones and ones with
 * damaged bytes. makeZip builds an archive with minizip and returns its bytes; a test may patch
 * them through le32 and zipFilePutLE32 at offsets found by centralRecord and localHeader, then
 * opens them with ZipFile::createWithBuffer. Entries are read back through getFileData, whose
 * buffers the caller frees. The damage tests accept a refusal or, where a change may be harmless,
 * the correct data, but not wrong data.
 */
#include "kite/base/ZipFile.h"
#include "kite/base/ZipUtils.h"

#include <gtest/gtest.h>
#include <unzip.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using kite::ZipFile;

namespace {

typedef std::vector<unsigned char> Bytes;

struct Entry
{
    std::string name;
    std::string data;
    int method; // 0 stored, Z_DEFLATED
};

Bytes zipFileReadFile(const std::string& path)
{
    Bytes out;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return out;
    unsigned char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof(chunk), f)) > 0)
        out.insert(out.end(), chunk, chunk + n);
    fclose(f);
    return out;
}

// Writes a zip archive with minizip's writer into a temporary file, answers
// the file's bytes and leaves the path in *pathOut (removed unless asked for).
Bytes makeZip(const std::vector<Entry>& entries, std::string* pathOut = nullptr)
{
    char path[] = "/tmp/kite_zip_XXXXXX";
    int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    // mkstemp serves to reserve a unique name. Minizip opens the path itself, so the descriptor is
    // not needed further.
    close(fd);

    zipFile zf = zipOpen(path, APPEND_STATUS_CREATE);
    EXPECT_NE(nullptr, zf);
    for (const Entry& e : entries) {
        zip_fileinfo info;
        memset(&info, 0, sizeof(info));
        EXPECT_EQ(ZIP_OK, zipOpenNewFileInZip(zf, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, e.method, e.method ? Z_DEFAULT_COMPRESSION : 0));
        // An empty entry skips the write but is still opened and closed, so it gets its headers
        // and its directory record.
        if (!e.data.empty()) {
            EXPECT_EQ(ZIP_OK, zipWriteInFileInZip(zf, e.data.data(), static_cast<unsigned>(e.data.size())));
        }
        EXPECT_EQ(ZIP_OK, zipCloseFileInZip(zf));
    }
    EXPECT_EQ(ZIP_OK, zipClose(zf, nullptr));

    Bytes bytes = zipFileReadFile(path);
    if (pathOut)
        *pathOut = path;
    else
        unlink(path);
    return bytes;
}

std::string text(size_t length, char seed)
{
    // Each byte is seed plus 0 to 22. The i / 13 term shifts the cycle slowly: with seed 'a', i =
    // 1 gives 7 and so 'h', while i = 13 gives (91 + 1) % 23 = 0 and so 'a'. The data compresses
    // well, yet a misplaced block would show.
    std::string s(length, ' ');
    for (size_t i = 0; i < length; ++i)
        s[i] = static_cast<char>(seed + (i * 7 + i / 13) % 23);
    return s;
}

const std::vector<Entry>& sampleEntries()
{
    // The order matters: tests compare it with the directory order and pick entries by index. The
    // set mixes deflated, stored and empty entries. Being static, it is built once and the
    // returned reference stays valid.
    static const std::vector<Entry> entries = {
        {"a/x", text(5000, 'a'), Z_DEFLATED},
        {"b/y", "stored bytes", 0},
        {"a/empty", "", Z_DEFLATED},
        {"start/main.luac", text(700, 'k'), Z_DEFLATED},
    };
    return entries;
}

// getFileData buffers are released with free, so the default delete of unique_ptr would not match
// them.
struct FreeDeleter
{
    void operator()(unsigned char* p) const { free(p); }
};
typedef std::unique_ptr<unsigned char, FreeDeleter> Buffer;

std::string entryData(ZipFile* zip, const std::string& name, bool* found)
{
    // Preset to -1, so that a lookup that leaves the size untouched fails the check for 0 below.
    ssize_t size = -1;
    Buffer data(zip->getFileData(name, &size));
    *found = data != nullptr;
    if (!data) {
        EXPECT_EQ(0, size) << name;
        return std::string();
    }
    return std::string(reinterpret_cast<char*>(data.get()), size);
}

// Zip fields are little-endian, whatever the host is. The top byte is widened first because
// shifting a value of 0x80 or more by 24 would not fit a signed int.
uint32_t le32(const Bytes& b, size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24);
}

// Counterpart of le32: overwrites four bytes in place, lowest byte first. The vector must already
// reach at + 4.
void zipFilePutLE32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

// Offsets of the first entry's central-directory record and local header
// (archives here have no comment, so the end record is the last 22 bytes).
size_t centralRecord(const Bytes& zip)
{
    // The end record holds the directory's start offset in the four bytes at its offset 16. This
    // also gives the first record, as the directory starts with it.
    return le32(zip, zip.size() - 22 + 16);
}

size_t localHeader(const Bytes& zip)
{
    // A directory record stores the offset of its entry's local header at byte 42.
    return le32(zip, centralRecord(zip) + 42);
}

// Opens an exact-size heap copy, so reads past the end show under
// AddressSanitizer, and reads every entry: each is either refused or whole.
void openAndReadAll(const Bytes& bytes, const std::vector<Entry>& expected, const std::string& what)
{
    Bytes copy(bytes);
    // copy is declared before zip and so is destroyed after it; the bytes outlive the archive
    // object reading them.
    std::unique_ptr<ZipFile> zip(ZipFile::createWithBuffer(copy.data(), copy.size()));
    if (!zip)
        return;
    // A missing entry is accepted here, since damage may have hit its name or its headers. What is
    // not accepted is an entry that is handed out with other contents.
    for (const Entry& e : expected) {
        bool found = false;
        std::string got = entryData(zip.get(), e.name, &found);
        if (found) {
            EXPECT_EQ(e.data, got) << what << ": " << e.name;
        }
    }
    // Reads again under the names the damaged directory itself gives, which may differ from the
    // expected ones. The contents are not compared, as the point is to drive the reads; free
    // accepts the null of a refused entry.
    for (std::string name = zip->getFirstFilename(); !name.empty(); name = zip->getNextFilename()) {
        ssize_t size = -1;
        free(zip->getFileData(name, &size));
    }
}

} // namespace

TEST(ZipFileTest, ReadsEntriesOfAnArchiveFile)
{
    std::string path;
    Bytes bytes = makeZip(sampleEntries(), &path);
    // The archive as it lies on disk, read into memory by the caller.
    Bytes fromDisk = zipFileReadFile(path);
    // The bytes are in memory by now, so the file can go before the archive is opened.
    unlink(path.c_str());
    ASSERT_EQ(bytes, fromDisk);

    std::unique_ptr<ZipFile> zip(ZipFile::createWithBuffer(fromDisk.data(), fromDisk.size()));
    ASSERT_NE(nullptr, zip);
    for (const Entry& e : sampleEntries()) {
        bool found = false;
        EXPECT_EQ(e.data, entryData(zip.get(), e.name, &found));
        EXPECT_TRUE(found) << e.name;
    }

    // An empty entry answers a buffer and size 0, unlike a missing one.
    ssize_t size = -1;
    Buffer empty(zip->getFileData("a/empty", &size));
    EXPECT_NE(nullptr, empty);
    EXPECT_EQ(0, size);
    size = -1;
    EXPECT_EQ(nullptr, zip->getFileData("missing", &size));
    EXPECT_EQ(0, size);
    // An empty name matches no entry.
    EXPECT_EQ(nullptr, zip->getFileData("", &size));

    // Directory order, then "" after the last entry and again after that.
    std::vector<std::string> names;
    for (std::string name = zip->getFirstFilename(); !name.empty(); name = zip->getNextFilename())
        names.push_back(name);
    ASSERT_EQ(4u, names.size());
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(sampleEntries()[i].name, names[i]);
    EXPECT_EQ("", zip->getNextFilename());

    // Reading an entry leaves the cursor on it.
    bool found = false;
    // b/y is the second entry, so the next name must be the third, a/empty. Code that reads
    // entries while walking the names relies on this.
    entryData(zip.get(), "b/y", &found);
    EXPECT_EQ("a/empty", zip->getNextFilename());

    // getCurrentFileInfo describes the entry under the cursor, here a/x, whose text was made 5000
    // bytes long.
    unz_file_info info;
    std::string name;
    EXPECT_EQ("a/x", zip->getFirstFilename());
    ASSERT_EQ(UNZ_OK, zip->getCurrentFileInfo(&name, &info));
    EXPECT_EQ("a/x", name);
    EXPECT_EQ(5000u, info.uncompressed_size);
}

TEST(ZipFileTest, FilterKeepsOnlyMatchingNames)
{
    Bytes bytes = makeZip(sampleEntries());
    std::unique_ptr<ZipFile> zip(ZipFile::createWithBuffer(bytes.data(), bytes.size()));
    ASSERT_NE(nullptr, zip);

    // The filter is a prefix of the names: a/x passes, while b/y is in the archive but no longer
    // found by getFileData.
    ASSERT_TRUE(zip->setFilter("a/"));
    bool found = false;
    EXPECT_EQ(sampleEntries()[0].data, entryData(zip.get(), "a/x", &found));
    EXPECT_TRUE(found);
    entryData(zip.get(), "b/y", &found);
    EXPECT_FALSE(found);
    // The cursor still walks every entry.
    EXPECT_EQ("a/x", zip->getFirstFilename());
    EXPECT_EQ("b/y", zip->getNextFilename());

    // A name shorter than the filter never matches.
    ASSERT_TRUE(zip->setFilter("a/x/longer"));
    entryData(zip.get(), "a/x", &found);
    EXPECT_FALSE(found);

    // An empty filter is a prefix of any name, so b/y can be read again.
    ASSERT_TRUE(zip->setFilter(""));
    EXPECT_EQ("stored bytes", entryData(zip.get(), "b/y", &found));

    // An object that was not given an archive must answer each call with its failure value and not
    // crash.
    ZipFile closed;
    EXPECT_FALSE(closed.setFilter(""));
    EXPECT_EQ("", closed.getFirstFilename());
    ssize_t size = -1;
    EXPECT_EQ(nullptr, closed.getFileData("a/x", &size));
    EXPECT_EQ(0, size);
}

TEST(ZipFileTest, NamesAndDuplicates)
{
    // 5 + 600 + 4 = 609 characters, long enough to overrun or be cut by a modest fixed-size name
    // buffer.
    const std::string longName = "deep/" + std::string(600, 'n') + ".lua";
    Bytes bytes = makeZip({{"dup", "first", Z_DEFLATED}, {longName, "long", 0}, {"dup", "second", Z_DEFLATED}});
    std::unique_ptr<ZipFile> zip(ZipFile::createWithBuffer(bytes.data(), bytes.size()));
    ASSERT_NE(nullptr, zip);

    bool found = false;
    // A later entry of the same name replaces the earlier one.
    EXPECT_EQ("second", entryData(zip.get(), "dup", &found));
    // Long names are kept whole, so the entry is found under its real name.
    EXPECT_EQ("long", entryData(zip.get(), longName, &found));
    EXPECT_TRUE(found);
    // The walk follows the directory and so starts at the first "dup", although the lookup by name
    // above answered the second one.
    EXPECT_EQ("dup", zip->getFirstFilename());
    EXPECT_EQ(longName, zip->getNextFilename());
}

TEST(ZipFileTest, FilenamesInDirectoryOrder)
{
    const std::string longName = "deep/" + std::string(600, 'n') + ".lua";
    Bytes bytes = makeZip({{"dup", "first", Z_DEFLATED}, {longName, "long", 0}, {"dup", "second", Z_DEFLATED}});
    std::unique_ptr<ZipFile> zip(ZipFile::createWithBuffer(bytes.data(), bytes.size()));
    ASSERT_NE(nullptr, zip);
    std::vector<std::string> names;
    EXPECT_TRUE(zip->getFilenames(&names));
    // Both "dup" records are listed, since the list mirrors the directory and not the lookup by
    // name.
    EXPECT_EQ((std::vector<std::string> {"dup", longName, "dup"}), names);

    // No entries behind a stub: complete and empty.
    Bytes bare = makeZip({});
    Bytes empty(8 + bare.size(), 'S');
    std::copy(bare.begin(), bare.end(), empty.begin() + 8);
    zip.reset(ZipFile::createWithBuffer(empty.data(), empty.size()));
    ASSERT_NE(nullptr, zip);
    // A leftover name shows whether getFilenames clears the vector before filling it.
    names.push_back("stale");
    EXPECT_TRUE(zip->getFilenames(&names));
    EXPECT_TRUE(names.empty());

    // The second directory record damaged: incomplete, with the names before it.
    Bytes good = makeZip(sampleEntries());
    const size_t cd = centralRecord(good);
    // A directory record is 46 fixed bytes followed by name, extra field and comment, whose 16-bit
    // lengths stand at 28, 30 and 32. For "a/x" without the other two, the second record starts at
    // cd + 46 + 3 = cd + 49.
    const size_t second = cd + 46 + (good[cd + 28] | good[cd + 29] << 8) + (good[cd + 30] | good[cd + 31] << 8)
        + (good[cd + 32] | good[cd + 33] << 8);
    // Overwrites the record's signature. The archive still opens, because the first record is
    // intact; the damage shows when the walk goes on to the second.
    zipFilePutLE32(good, second, 0x12345678u);
    zip.reset(ZipFile::createWithBuffer(good.data(), good.size()));
    ASSERT_NE(nullptr, zip);
    EXPECT_FALSE(zip->getFilenames(&names));
    EXPECT_EQ(std::vector<std::string> {"a/x"}, names);

    // An end record that counts no entries in front of a directory that has
    // them: the count lies, so the archive is damaged, not empty.
    Bytes uncounted = makeZip(sampleEntries());
    // Without an archive comment the end record is exactly the last 22 bytes; the signature check
    // below proves the offset before bytes are patched.
    const size_t end = uncounted.size() - 22;
    ASSERT_EQ(0x06054b50u, static_cast<uint32_t>(uncounted[end] | uncounted[end + 1] << 8 | uncounted[end + 2] << 16 | uncounted[end + 3] << 24));
    // Clears the two 16-bit entry counts, the one for this disk at 8 and the total at 10, so that
    // they agree with each other and contradict just the directory.
    for (size_t at : {end + 8, end + 9, end + 10, end + 11})
        uncounted[at] = 0;
    zip.reset(ZipFile::createWithBuffer(uncounted.data(), uncounted.size()));
    ASSERT_NE(nullptr, zip);
    EXPECT_FALSE(zip->getFilenames(&names));
    // The first record can still be read, which is what tells this archive from a truly empty one.
    EXPECT_FALSE(zip->getFirstFilename().empty());

    ZipFile closed;
    EXPECT_FALSE(closed.getFilenames(&names));
}

TEST(ZipFileTest, EmptyArchiveAndNonArchives)
{
    // An archive without entries behind a leading stub (minizip cannot find
    // an end record that starts at byte 0, so the bare 22-byte form is
    // refused like any unreadable archive).
    Bytes bare = makeZip({});
    // With no entries the archive is nothing but its end record.
    ASSERT_EQ(22u, bare.size());
    EXPECT_EQ(nullptr, ZipFile::createWithBuffer(bare.data(), bare.size()));
    // Sized at once and filled: GCC 12 falsely warns (-Warray-bounds) on an insert here.
    Bytes empty(8 + bare.size(), 'S');
    std::copy(bare.begin(), bare.end(), empty.begin() + 8);
    std::unique_ptr<ZipFile> zip(ZipFile::createWithBuffer(empty.data(), empty.size()));
    ASSERT_NE(nullptr, zip);
    EXPECT_EQ("", zip->getFirstFilename());
    EXPECT_EQ("", zip->getNextFilename());
    // No reopen over an open archive.
    EXPECT_FALSE(zip->initWithBuffer(empty.data(), empty.size()));

    const char junk[] = "this is not a zip archive at all, just some text bytes";
    // A null buffer must be refused even with a positive length, and a length of 0 even with a
    // real pointer.
    EXPECT_EQ(nullptr, ZipFile::createWithBuffer(nullptr, 100));
    EXPECT_EQ(nullptr, ZipFile::createWithBuffer(junk, 0));
    EXPECT_EQ(nullptr, ZipFile::createWithBuffer(junk, sizeof(junk)));
}

TEST(ZipFileTest, TruncatedArchivesAreRefused)
{
    const Bytes bytes = makeZip(sampleEntries());
    // n stops at size - 1, so each copy lacks at least the last byte of the end record.
    for (size_t n = 1; n < bytes.size(); ++n) {
        Bytes copy(bytes.begin(), bytes.begin() + n);
        std::unique_ptr<ZipFile> zip(ZipFile::createWithBuffer(copy.data(), copy.size()));
        // Cutting the end record loses the directory, so nothing opens.
        EXPECT_EQ(nullptr, zip) << "cut at " << n;
    }
}

TEST(ZipFileTest, LyingHeadersGiveNull)
{
    // Both entries are called data.bin, so the name takes 8 bytes and the entry's data starts at
    // 30 + 8 = 38 in the local header. The patches below count on that.
    const Entry deflated = {"data.bin", text(20000, 'd'), Z_DEFLATED};
    const Entry stored = {"data.bin", text(3000, 's'), 0};

    struct Case
    {
        const char* what;
        Entry entry;
        // Changes the finished archive in place. A lambda without captures converts to this plain
        // function pointer.
        void (*patch)(Bytes&);
    };
    // Offsets used by the patches: in the directory record the CRC is at 16, the compressed size
    // at 20, the uncompressed size at 24 and the local header offset at 42; in the local header
    // the CRC is at 14, the sizes at 18 and 22 and the name length at 26.
    const Case cases[] = {
        {"uncompressed size larger, both headers", deflated,
         [](Bytes& z) {
             // Both headers are raised from 20000 to 20100, so they agree and comparing them
             // reveals nothing; the lie shows when the data ends early.
             zipFilePutLE32(z, centralRecord(z) + 24, le32(z, centralRecord(z) + 24) + 100);
             zipFilePutLE32(z, localHeader(z) + 22, le32(z, localHeader(z) + 22) + 100);
         }},
        {"uncompressed size smaller, both headers", deflated,
         [](Bytes& z) {
             // Here the data is 100 bytes longer than the 19900 claimed, so a reader that stops at
             // the claimed size would hand out a cut entry.
             zipFilePutLE32(z, centralRecord(z) + 24, le32(z, centralRecord(z) + 24) - 100);
             zipFilePutLE32(z, localHeader(z) + 22, le32(z, localHeader(z) + 22) - 100);
         }},
        {"uncompressed size larger, directory only", deflated,
         [](Bytes& z) { zipFilePutLE32(z, centralRecord(z) + 24, le32(z, centralRecord(z) + 24) + 1); }},
        {"uncompressed size huge", deflated,
         [](Bytes& z) {
             // Just 16 below 2^31, so it still fits a signed 32-bit size and has to be refused on
             // other grounds than its sign.
             zipFilePutLE32(z, centralRecord(z) + 24, 0x7ffffff0u);
             zipFilePutLE32(z, localHeader(z) + 22, 0x7ffffff0u);
         }},
        {"stored size larger than the data", stored,
         [](Bytes& z) {
             // For a stored entry both sizes are equal, so both are raised from 3000 to 8000 in
             // each header; otherwise the mismatch alone would give it away.
             for (size_t at : {centralRecord(z) + 20, centralRecord(z) + 24})
                 zipFilePutLE32(z, at, le32(z, at) + 5000);
             for (size_t at : {localHeader(z) + 18, localHeader(z) + 22})
                 zipFilePutLE32(z, at, le32(z, at) + 5000);
         }},
        {"compressed size beyond the archive", deflated,
         [](Bytes& z) {
             zipFilePutLE32(z, centralRecord(z) + 20, 0x00ffffffu);
             zipFilePutLE32(z, localHeader(z) + 18, 0x00ffffffu);
         }},
        {"wrong CRC, both headers", stored,
         [](Bytes& z) {
             // The data stays intact and the headers agree, so the checksum over the data is the
             // one thing left to refuse it.
             zipFilePutLE32(z, centralRecord(z) + 16, le32(z, centralRecord(z) + 16) ^ 1);
             zipFilePutLE32(z, localHeader(z) + 14, le32(z, localHeader(z) + 14) ^ 1);
         }},
        {"stored data changed", stored, [](Bytes& z) { z[localHeader(z) + 30 + 8 + 10] ^= 0x20; }},
        {"deflated data changed", deflated, [](Bytes& z) { z[localHeader(z) + 30 + 8 + 40] ^= 0x20; }},
        {"local header offset beyond the archive", deflated,
         [](Bytes& z) { zipFilePutLE32(z, centralRecord(z) + 42, 0x0fffffffu); }},
        {"local header name length beyond the archive", deflated,
         [](Bytes& z) { z[localHeader(z) + 26] = 0xff; z[localHeader(z) + 27] = 0xff; }},
    };

    for (const Case& c : cases) {
        // Each case patches a newly built archive, so no damage carries over from the case before.
        Bytes bytes = makeZip({c.entry});
        c.patch(bytes);
        Bytes copy(bytes);
        std::unique_ptr<ZipFile> zip(ZipFile::createWithBuffer(copy.data(), copy.size()));
        // The archive itself must open: these lies concern one entry and have to be caught when it
        // is read.
        ASSERT_NE(nullptr, zip) << c.what;
        ssize_t size = -1;
        unsigned char* data = zip->getFileData("data.bin", &size);
        EXPECT_EQ(nullptr, data) << c.what;
        EXPECT_EQ(0, size) << c.what;
        // Null when the expectation above holds; frees the buffer when it does not.
        free(data);
    }
}

TEST(ZipFileTest, DirectoryRecordsThatLie)
{
    const std::vector<Entry> entries = sampleEntries();
    const Bytes good = makeZip(entries);
    const size_t cd = centralRecord(good);
    const size_t end = good.size() - 22;

    struct Case
    {
        const char* what;
        // Absolute offset into the archive. value is written there lowest byte first, in width
        // bytes.
        size_t at;
        uint32_t value;
        int width;
    };
    // In the end record, 8 and 10 hold the entry counts, 12 the directory size and 16 its offset;
    // in the directory record, 28, 30 and 32 hold the lengths of name, extra field and comment.
    const Case cases[] = {
        {"entry count huge", end + 8, 0xffff, 2},
        {"entry count zero", end + 10, 0, 2},
        {"directory size huge", end + 12, 0x7fffffffu, 4},
        {"directory offset beyond", end + 16, 0x7fffffffu, 4},
        {"name length huge", cd + 28, 0xffff, 2},
        {"extra length huge", cd + 30, 0xffff, 2},
        {"comment length huge", cd + 32, 0xffff, 2},
        {"record signature", cd, 0x12345678u, 4},
    };
    for (const Case& c : cases) {
        Bytes bytes = good;
        for (int i = 0; i < c.width; ++i)
            bytes[c.at + i] = static_cast<unsigned char>(c.value >> (8 * i));
        // No particular outcome is demanded, since a reader may do without some of these fields;
        // openAndReadAll checks that whatever is found is right.
        openAndReadAll(bytes, entries, c.what);
    }

    // Every single-byte change anywhere in the archive: refused or correct,
    // never a read outside the buffer.
    for (size_t i = 0; i < good.size(); ++i) {
        // Flips the lowest bit, the highest bit and all eight bits of the byte, giving three
        // damaged archives per position.
        for (unsigned char flip : {0x01, 0x80, 0xff}) {
            Bytes bytes = good;
            bytes[i] ^= flip;
            openAndReadAll(bytes, entries, "byte " + std::to_string(i));
        }
    }
}
