/*
 * Builds plain, zipped and enciphered script files for tests under one temporary folder. Relative
 * names are joined to that folder, and parent folders are made before a file is opened. The static
 * helpers use no object state: they read whole files or transform bytes in memory, and their
 * results can be handed to the writers. Failures are reported through GoogleTest.
 */
#include "tests/support/LuaScriptFiles.h"

#include "kite/base/xxtea.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace kite {
namespace test {

LuaScriptFiles::LuaScriptFiles()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "kite-lua-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's, so it needs a writable buffer that ends in a
    // NUL.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const char* made = mkdtemp(buffer.data());
    // A constructor cannot use the fatal ASSERT form. On failure _dir stays empty, and the
    // destructor then removes nothing.
    EXPECT_NE(made, nullptr);
    _dir = made ? made : "";
}

LuaScriptFiles::~LuaScriptFiles()
{
    // With an error_code, a failed removal does not throw; an exception leaving a destructor would
    // end the process.
    std::error_code ignored;
    if (!_dir.empty())
        std::filesystem::remove_all(_dir, ignored);
}

void LuaScriptFiles::write(const std::string& relative, const std::string& bytes) const
{
    std::filesystem::path full = path(relative);
    std::filesystem::create_directories(full.parent_path());
    std::ofstream out(full, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    EXPECT_TRUE(out.good()) << full;
}

void LuaScriptFiles::writeZip(const std::string& relative,
                              const std::vector<std::pair<std::string, std::string>>& entries) const
{
    std::filesystem::path full = path(relative);
    std::filesystem::create_directories(full.parent_path());
    zipFile zf = zipOpen(full.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zf, nullptr);
    for (const auto& entry : entries) {
        zip_fileinfo info = {};
        ASSERT_EQ(zipOpenNewFileInZip(zf, entry.first.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                      Z_DEFAULT_COMPRESSION),
                  ZIP_OK);
        // An entry without bytes, such as a folder, is just opened and closed.
        if (!entry.second.empty()) {
            ASSERT_EQ(zipWriteInFileInZip(zf, entry.second.data(), static_cast<unsigned>(entry.second.size())), ZIP_OK);
        }
        ASSERT_EQ(zipCloseFileInZip(zf), ZIP_OK);
    }
    ASSERT_EQ(zipClose(zf, nullptr), ZIP_OK);
}

// A file that cannot be opened reads as an empty string, which bytecode() reports as a test
// failure.
std::string LuaScriptFiles::readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string LuaScriptFiles::bytecode(const std::string& name)
{
    std::string bytes = readFile(std::string(KITE_LUAC_DIR) + "/" + name + ".luac");
    EXPECT_FALSE(bytes.empty()) << name;
    // LuaJIT dumps start with ESC 'L' 'J'.
    EXPECT_EQ(bytes.compare(0, 3, "\x1bLJ"), 0) << name;
    return bytes;
}

std::string LuaScriptFiles::encipher(const std::string& plain, const std::string& key, const std::string& sign)
{
    unsigned int length = 0;
    unsigned char* cipher = xxtea_encrypt(reinterpret_cast<const unsigned char*>(plain.data()),
                                          static_cast<unsigned int>(plain.size()),
                                          reinterpret_cast<const unsigned char*>(key.data()),
                                          static_cast<unsigned int>(key.size()), &length);
    // The cipher buffer is binary and may hold NULs, so its length is passed along. With the
    // default sign the ciphertext starts at byte 5.
    std::string out = sign + std::string(reinterpret_cast<char*>(cipher), length);
    free(cipher);
    return out;
}

} // namespace test
} // namespace kite
