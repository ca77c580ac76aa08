// Engine code reaches a platform backend only through the neutral headers of
// kite/platform/: a backend folder's headers are included from that folder
// alone (and from program entries and their tests, which are not scanned).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kEngineRoot = fs::path(KITE_TEST_DATA_DIR) / ".." / ".." / "kite";

// The backend folder named by each include of "platform/<folder>/..." in text,
// with its line number.
std::vector<std::pair<int, std::string>> backendIncludes(const std::string& text)
{
    static const std::regex include(R"(^\s*#\s*include\s*[<"](?:kite/)?platform/([^/">]+)/)");
    std::vector<std::pair<int, std::string>> found;
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        std::smatch match;
        if (std::regex_search(line, match, include))
            found.emplace_back(number, match[1].str());
    }
    return found;
}

} // namespace

TEST(PlatformSeamTest, TheScanFindsBackendIncludes)
{
    const auto found = backendIncludes("#include \"platform/FileUtils.h\"\n"
                                       "#include \"platform/linux/Application.h\"\n"
                                       "  #  include <kite/platform/other/X.h>\n"
                                       "// #include \"platform/linux/Y.h\" in a comment line\n");
    ASSERT_EQ(2u, found.size());
    EXPECT_EQ(2, found[0].first);
    EXPECT_EQ("linux", found[0].second);
    EXPECT_EQ(3, found[1].first);
    EXPECT_EQ("other", found[1].second);
}

TEST(PlatformSeamTest, EngineCodeIncludesNoBackendHeaderOfAnotherFolder)
{
    ASSERT_TRUE(fs::is_directory(kEngineRoot / "platform")) << kEngineRoot;
    const fs::path platformRoot = fs::canonical(kEngineRoot / "platform");
    int scanned = 0;
    for (const auto& entry : fs::recursive_directory_iterator(kEngineRoot)) {
        const std::string extension = entry.path().extension().string();
        if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp" && extension != ".c"))
            continue;
        const fs::path file = fs::canonical(entry.path());
        // The backend folder a file lives in, "" for neutral code.
        std::string ownFolder;
        const fs::path relative = file.lexically_relative(platformRoot);
        if (!relative.empty() && *relative.begin() != ".." && std::distance(relative.begin(), relative.end()) > 1)
            ownFolder = relative.begin()->string();

        std::ifstream in(file);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (const auto& [line, folder] : backendIncludes(text))
            EXPECT_EQ(ownFolder, folder) << file.string() << ":" << line << " includes a platform/" << folder
                                         << "/ header";
        ++scanned;
    }
    EXPECT_GT(scanned, 100);
}
