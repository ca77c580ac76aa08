#pragma once
// kite::FontFNT: a bitmap font, a description (kite::BMFontConfiguration)
// plus its one page image. Its atlas holds every letter from the start;
// kerning comes from the description's pairs. Main thread only.

#include "kite/2d/label/Font.h"
#include "kite/math/Vec2.h"

#include <memory>
#include <string>

namespace kite {

class BMFontConfiguration;

class FontFNT : public Font
{
public:
    // The cached description of the file and its page image, which must
    // load; autoreleased, or null. imageOffset is in points.
    static FontFNT* create(const std::string& fntFilePath, const Vec2& imageOffset = Vec2::ZERO);

    // Empties and deletes the description cache (the Director's purge and
    // reset call it); fonts keep their own descriptions.
    static void purgeCachedData();

    // Retains the configuration; the offset is divided by the content scale
    // factor, per axis.
    FontFNT(BMFontConfiguration* configuration, const Vec2& imageOffset);
    ~FontFNT() override;

    FontAtlas* createFontAtlas() override;
    std::unique_ptr<int[]> getHorizontalKerningForTextUTF16(const std::u16string& text,
                                                            int& outNumLetters) const override;

    // The amount stored for the pair, or 0.
    int getHorizontalKerningForChars(char16_t firstChar, char16_t secondChar) const;

    const BMFontConfiguration* getConfiguration() const { return _configuration; }
    const Vec2& getImageOffset() const { return _imageOffset; }

private:
    BMFontConfiguration* _configuration;
    Vec2 _imageOffset;
};

} // namespace kite
