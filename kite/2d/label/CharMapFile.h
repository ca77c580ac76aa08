#pragma once
// The property list that describes a character-map image (its name and the
// cell size in pixels, with the first character), read once for the
// char-map font and the atlas label.

#include <string>

namespace kite {

struct CharMapFile
{
    // The image, named relative to the property list's folder: the folder
    // (with its trailing slash, empty for none) and the name as written.
    std::string folder;
    std::string textureFilename;
    // The cell size in pixels, as written.
    int itemWidth = 0;
    int itemHeight = 0;
    int firstChar = 0;

    // Reads plistFile (looked up through FileUtils); false when no such file
    // is found. Missing keys are left empty or 0.
    bool read(const std::string& plistFile);
};

} // namespace kite
