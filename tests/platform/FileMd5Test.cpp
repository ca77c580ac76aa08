// MD5 of bytes fed whole or in pieces, and of files: known digests, files
// longer than one read, and files that cannot be read give no digest.

#include "kite/platform/FileMd5.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

using kite::Md5;

namespace {

struct FileMd5Case
{
    const char* text;
    const char* hex;
};

// RFC 1321's test suite.
const FileMd5Case kFileMd5Cases[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

class FileMd5Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // TempDir ends in a slash, so the name is joined directly. mkdtemp fills in the X's
        // through data(), which leaves the finished path in the string.
        std::string folder = testing::TempDir() + "kite-filemd5-XXXXXX";
        ASSERT_NE(mkdtemp(folder.data()), nullptr);
        _folder = folder + "/";
    }
    void TearDown() override
    {
        unlink((_folder + "f").c_str());
        rmdir((_folder + "sub").c_str());
        rmdir(_folder.c_str());
    }
    void write(const std::string& bytes)
    {
        std::ofstream out(_folder + "f", std::ios::binary);
        out << bytes;
    }
    std::string _folder;
};

TEST_F(FileMd5Test, KnownDigestsWholeInPiecesAndFromFiles)
{
    for (const FileMd5Case& c : kFileMd5Cases) {
        SCOPED_TRACE(c.text);
        const std::string text = c.text;
        unsigned char digest[Md5::kLength];
        Md5::digest(text.data(), text.size(), digest);
        EXPECT_EQ(c.hex, Md5::toHex(digest));

        // Fed one byte at a time, the 80-byte text also crosses MD5's 64-byte block boundary in
        // the middle of the updates, so bytes kept between calls have to be carried over
        // correctly.
        Md5 pieces;
        for (char byte : text)
            ASSERT_TRUE(pieces.update(&byte, 1));
        ASSERT_TRUE(pieces.finish(digest));
        EXPECT_EQ(c.hex, Md5::toHex(digest));
        // Finished: it takes no more bytes and gives no second digest.
        EXPECT_FALSE(pieces.update("x", 1));
        EXPECT_FALSE(pieces.finish(digest));

        write(text);
        EXPECT_EQ(c.hex, kite::fileMd5Hex(_folder + "f"));
    }
    unsigned char digest[Md5::kLength];
    // A null pointer counts as no input whatever length comes with it: the result is the digest of
    // the empty text.
    Md5::digest(nullptr, 5, digest);
    EXPECT_EQ("d41d8cd98f00b204e9800998ecf8427e", Md5::toHex(digest));
}

TEST_F(FileMd5Test, FileLongerThanOneReadMatchesItsBytes)
{
    std::string bytes;
    // The low byte of i * 7 repeats every 256 bytes, so i >> 8 shifts each run by one: i = 0 gives
    // 0, while i = 256 gives 1792 + 1, whose low byte is 1. Neighbouring runs therefore differ,
    // and a chunk that is read twice or skipped changes the digest.
    for (int i = 0; i < 100000; ++i)
        bytes += char(i * 7 + (i >> 8));
    write(bytes);
    unsigned char expected[Md5::kLength];
    Md5::digest(bytes.data(), bytes.size(), expected);
    unsigned char digest[Md5::kLength] = {};
    ASSERT_TRUE(kite::fileMd5(_folder + "f", digest));
    EXPECT_EQ(Md5::toHex(expected), Md5::toHex(digest));
}

TEST_F(FileMd5Test, UnreadableFileGivesNoDigest)
{
    ASSERT_EQ(0, mkdir((_folder + "sub").c_str(), 0755));
    for (const std::string& path : {_folder + "missing", _folder + "sub", std::string()}) {
        SCOPED_TRACE(path);
        // The non-zero start shows that a failed call leaves the caller's buffer alone; the hex
        // form reports the same failure as an empty string.
        unsigned char digest[Md5::kLength] = {1, 2, 3};
        EXPECT_FALSE(kite::fileMd5(path, digest));
        EXPECT_EQ(1, digest[0]);
        EXPECT_EQ("", kite::fileMd5Hex(path));
    }
}

} // namespace
