#pragma once
// A scratch folder for the files a test writes: made on construction from a
// mkdtemp pattern, removed with everything in it on destruction.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace kite {
namespace test {

class ScratchFolder
{
public:
    // `pattern` ends in "XXXXXX"; path() ends in "/".
    explicit ScratchFolder(std::string pattern)
    {
        if (mkdtemp(&pattern[0]))
            _path = pattern + "/";
    }
    ~ScratchFolder()
    {
        if (!_path.empty())
            std::filesystem::remove_all(_path);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return _path; }

    // Writes `bytes` to the file `name` in the folder; its full path.
    std::string write(const std::string& name, const std::string& bytes) const
    {
        const std::string file = _path + name;
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }

private:
    std::string _path;
};

} // namespace test
} // namespace kite
