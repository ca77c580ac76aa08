#pragma once
// kite::FontAtlas: the texture pages a font's letters are drawn from and one
// letter definition per UTF-16 code unit. Bitmap fonts and character maps
// fill it once; TrueType atlases grow as texts need letters: new letters are
// rendered into the current page's buffer, only the rows written are
// uploaded, and a full page opens the next one. Letters never move once
// placed. Main thread only.

#include "kite/base/Ref.h"

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <unordered_map>

namespace kite {

class Font;
class FontFreeType;
class Texture2D;

struct FontLetterDefinition
{
    // The UTF-16 code unit described.
    unsigned short charCode = 0;
    // Top-left corner and size of the letter's image in its page, in points.
    float u = 0.0f;
    float v = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    // Pixels from the pen to the image's left edge, and from the top of the
    // line box down to the image's top.
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    // Index of the page holding the image.
    int textureID = 0;
    // The letter can be laid out (with an image, or as an advance only).
    bool validDefinition = false;
    // Pen advance in pixels.
    int xAdvance = 0;
    // Pixels between the image's bottom and the line box's bottom (TrueType
    // fonts only; 0 for the others).
    int clipBottom = 0;
};

class FontAtlas : public Ref
{
public:
    // Pages are CacheTextureWidth x CacheTextureHeight pixels.
    static const int CacheTextureWidth;
    static const int CacheTextureHeight;
    // Custom events dispatched by purgeTexturesAtlas, the atlas as user data.
    static const char* CMD_PURGE_FONTATLAS;
    static const char* CMD_RESET_FONTATLAS;

    // Retains the font; a TrueType font gets its first, empty page.
    explicit FontAtlas(Font& theFont);
    ~FontAtlas() override;

    // Stores the definition under its charCode, replacing one stored before.
    void addLetterDefinition(const FontLetterDefinition& letterDefinition);
    // True with a copy in outDefinition when stored; otherwise false and only
    // outDefinition.validDefinition is written (false).
    bool getLetterDefinitionForChar(char16_t letterCharUTF16, FontLetterDefinition& outDefinition) const;

    // Renders the letters of the text the atlas lacks (TrueType fonts only;
    // false for any other font) and uploads the rows written.
    bool prepareLetterDefinitions(const std::u16string& utf16String);

    const std::unordered_map<ssize_t, Texture2D*>& getTextures() const { return _atlasTextures; }
    // Retains the texture and stores it as page slot (releasing one stored there before).
    void addTexture(Texture2D* texture, int slot);
    // The page, or null.
    Texture2D* getTexture(int slot) const;

    float getCommonLineHeight() const { return _commonLineHeight; }
    void setCommonLineHeight(float newHeight) { _commonLineHeight = newHeight; }
    const Font* getFont() const { return _font; }

    // With a TrueType font and more than one page: dispatches
    // CMD_PURGE_FONTATLAS then CMD_RESET_FONTATLAS so the labels using the
    // atlas drop it and rebuild theirs. The atlas may be gone after the first.
    void purgeTexturesAtlas();

    // The pen in the current page, in pixels, and that page's index.
    float getCurrentPageOrigX() const { return _currentPageOrigX; }
    float getCurrentPageOrigY() const { return _currentPageOrigY; }
    int getCurrentPage() const { return _currentPage; }
    float getLetterPadding() const { return _letterPadding; }
    int getFontAscender() const { return _fontAscender; }
    // The program's copy of the current page.
    const unsigned char* getCurrentPageData() const { return _currentPageData; }
    int getCurrentPageDataSize() const { return _currentPageDataSize; }

protected:
    // Uploads page rows [y, y + height) of the current page from the buffer.
    void uploadRows(int y, int height);
    // Zeroes the buffer and stores a fresh texture made from it as page slot.
    bool addEmptyPage(int slot, bool setFiltering);

    std::unordered_map<ssize_t, Texture2D*> _atlasTextures;
    std::unordered_map<char16_t, FontLetterDefinition> _letterDefinitions;
    float _commonLineHeight;
    Font* _font;
    // The TrueType font, when _font is one; null otherwise.
    FontFreeType* _fontFreeType;
    int _currentPage;
    unsigned char* _currentPageData;
    int _currentPageDataSize;
    float _currentPageOrigX;
    float _currentPageOrigY;
    // Padded height of the tallest letter in the current row, in pixels.
    float _currentRowHeight;
    float _letterPadding;
    int _fontAscender;
    bool _antialiasEnabled;
};

} // namespace kite
