#pragma once
// kite::FontCharMap: a font whose letters are equal cells of one image, laid
// out row by row from the top-left in consecutive character codes starting at
// a first code. Its atlas holds one letter per cell from the start; kerning
// is always zero. Given as an image file, a texture, or a character-map
// property list ("textureFilename", "itemWidth", "itemHeight", "firstChar").
// Main thread only.

#include "kite/2d/label/Font.h"

#include <memory>
#include <string>

namespace kite {

class Texture2D;

class FontCharMap : public Font
{
public:
    // The map a property list describes: the image is relative to the list's
    // folder, the cell sizes are pixels. Autoreleased, or null when the image
    // cannot be loaded (an unreadable list names no image) or a cell size is
    // 0 or less in points.
    static FontCharMap* create(const std::string& plistFile);
    // The image through the texture cache; cell sizes in points. Autoreleased,
    // or null when the image cannot be loaded or a cell size is 0 or less.
    static FontCharMap* create(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap);
    // Autoreleased, or null without a texture or for a cell size of 0 or less.
    static FontCharMap* create(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);

    FontCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);
    ~FontCharMap() override;

    // One letter per cell, texture 0 the image. Cells of no size give an
    // atlas without letters.
    FontAtlas* createFontAtlas() override;
    // Zeros, one per UTF-16 unit; null for an empty text.
    std::unique_ptr<int[]> getHorizontalKerningForTextUTF16(const std::u16string& text,
                                                            int& outNumLetters) const override;

    Texture2D* getTexture() const { return _texture; }
    int getMapStartChar() const { return _mapStartChar; }
    int getItemWidth() const { return _itemWidth; }
    int getItemHeight() const { return _itemHeight; }

private:
    // Held by the font as well as by the texture cache, so that a font made
    // over a texture the caller later drops still has its image.
    Texture2D* _texture;
    int _mapStartChar;
    int _itemWidth;
    int _itemHeight;
};

} // namespace kite
