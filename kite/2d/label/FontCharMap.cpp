#include "kite/2d/label/FontCharMap.h"

#include "kite/2d/label/CharMapFile.h"
#include "kite/2d/label/FontAtlas.h"
#include "kite/2d/NodeContext.h"
#include "kite/renderer/Texture2D.h"
#include "kite/renderer/TextureCache.h"

#include <cmath>
#include <new>

namespace kite {

namespace {

// A cell size in pixels from the property list in points, truncated; 0 for
// sizes that do not fit (they make no cells).
int pixelsToPoints(int pixels, float contentScaleFactor)
{
    if (!(contentScaleFactor > 0.0f))
        return 0;
    const double points = std::trunc(pixels / static_cast<double>(contentScaleFactor));
    return points >= -2147483648.0 && points <= 2147483647.0 ? static_cast<int>(points) : 0;
}

} // namespace

FontCharMap* FontCharMap::create(const std::string& plistFile)
{
    CharMapFile file;
    if (!file.read(plistFile) || file.textureFilename.empty())
        return nullptr;
    const float scale = NodeContext::current()->getContentScaleFactor();
    const int width = pixelsToPoints(file.itemWidth, scale);
    const int height = pixelsToPoints(file.itemHeight, scale);

    Texture2D* texture = NodeContext::current()->getTextureCache()->addImage(file.folder + file.textureFilename);
    return create(texture, width, height, file.firstChar);
}

FontCharMap* FontCharMap::create(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap)
{
    Texture2D* texture = NodeContext::current()->getTextureCache()->addImage(charMapFile);
    return create(texture, itemWidth, itemHeight, startCharMap);
}

FontCharMap* FontCharMap::create(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap)
{
    // Cells of no size (a key missing from the property list, or fewer
    // pixels than the content scale factor) make no font.
    if (!texture || itemWidth <= 0 || itemHeight <= 0)
        return nullptr;
    auto* font = new (std::nothrow) FontCharMap(texture, itemWidth, itemHeight, startCharMap);
    if (!font)
        return nullptr;
    font->autorelease();
    return font;
}

FontCharMap::FontCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap)
    : _texture(texture)
    , _mapStartChar(startCharMap)
    , _itemWidth(itemWidth)
    , _itemHeight(itemHeight)
{
    _texture->retain();
}

FontCharMap::~FontCharMap() { _texture->release(); }

std::unique_ptr<int[]> FontCharMap::getHorizontalKerningForTextUTF16(const std::u16string& text,
                                                                     int& outNumLetters) const
{
    outNumLetters = static_cast<int>(text.size());
    if (text.empty())
        return nullptr;
    return std::unique_ptr<int[]>(new (std::nothrow) int[text.size()]());
}

FontAtlas* FontCharMap::createFontAtlas()
{
    auto* atlas = new (std::nothrow) FontAtlas(*this);
    if (!atlas)
        return nullptr;
    atlas->setCommonLineHeight(static_cast<float>(_itemHeight));

    // Cells are refused at creation when they have no size; kept here for
    // fonts constructed directly.
    if (_itemWidth > 0 && _itemHeight > 0) {
        const Size size = _texture->getContentSize();
        const long long rows = static_cast<long long>(size.height / _itemHeight);
        const long long columns = static_cast<long long>(size.width / _itemWidth);
        FontLetterDefinition letter;
        letter.textureID = 0;
        letter.offsetX = 0.0f;
        letter.offsetY = 0.0f;
        letter.validDefinition = true;
        letter.width = static_cast<float>(_itemWidth);
        letter.height = static_cast<float>(_itemHeight);
        // A cell fits the image whenever there are columns, so this stays small.
        if (columns > 0)
            letter.xAdvance = static_cast<int>(_itemWidth * NodeContext::current()->getContentScaleFactor());
        for (long long r = 0; r < rows; ++r) {
            for (long long c = 0; c < columns; ++c) {
                // Codes are 16-bit: a map running past U+FFFF wraps to 0.
                letter.charCode = static_cast<unsigned short>(_mapStartChar + r * columns + c);
                letter.u = static_cast<float>(c * _itemWidth);
                letter.v = static_cast<float>(r * _itemHeight);
                atlas->addLetterDefinition(letter);
            }
        }
    }
    atlas->addTexture(_texture, 0);
    return atlas;
}

} // namespace kite
