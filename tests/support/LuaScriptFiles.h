#pragma once
// A scratch folder of script files and zip archives for the loading tests;
// removed with everything in it when the object dies.

#include <string>
#include <utility>
#include <vector>

namespace kite {
namespace test {

class LuaScriptFiles
{
public:
    LuaScriptFiles();
    ~LuaScriptFiles();

    const std::string& dir() const { return _dir; }
    std::string path(const std::string& relative) const { return _dir + "/" + relative; }

    // Writes bytes to dir/relative, making the folders on the way.
    void write(const std::string& relative, const std::string& bytes) const;
    // Writes a zip archive of (name, bytes) entries in that order; a name
    // ending in "/" is a folder entry.
    void writeZip(const std::string& relative, const std::vector<std::pair<std::string, std::string>>& entries) const;

    // The bytes of a compiled fixture (built from data/scripting/lua/bytecode).
    static std::string bytecode(const std::string& name);
    static std::string readFile(const std::string& path);
    // sign + XXTEA ciphertext of plain.
    static std::string encipher(const std::string& plain, const std::string& key, const std::string& sign = "XXTEA");

private:
    std::string _dir;
};

} // namespace test
} // namespace kite
