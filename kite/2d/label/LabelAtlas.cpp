/*
 * Turns a line of text into one textured quad per byte and keeps those quads in the node's texture
 * atlas. The init overloads funnel into the one that takes a texture, which sets up the atlas and
 * then calls setString. That makes room, stores the text, has updateAtlasValues write the quads,
 * and last sets the content size and the number of quads to draw. updateColor rewrites the colours
 * alone. Both quad writers read _string and clamp to the atlas capacity, so the stored text and
 * the atlas have to change together.
 */
#include "kite/2d/label/LabelAtlas.h"

#include <algorithm>
#include <new>

#include "kite/2d/label/CharMapFile.h"
#include "kite/2d/NodeContext.h"
#include "kite/base/StringUtils.h"
#include "kite/renderer/Texture2D.h"
#include "kite/renderer/TextureAtlas.h"
#include "kite/renderer/TextureCache.h"

namespace kite {

namespace {

// A cell size in pixels from the property list turned into points; 0 (which
// fails the set-up) for sizes that make no sense.
int cellPoints(int pixels, float contentScaleFactor)
{
    // The negated comparison refuses a NaN scale factor as well as zero and negative ones.
    if (pixels <= 0 || !(contentScaleFactor > 0.0f))
        return 0;
    // The cast below drops the fraction: 33 pixels at a scale factor of 2 give 16.5 and so 16
    // points, while 1 pixel gives 0.5 and so 0, which fails the set-up too.
    const float points = pixels / contentScaleFactor;
    // As a float the literal rounds to 2147483648, so a value strictly below it fits an int;
    // casting a larger one would be undefined.
    return points < 2147483647.0f ? static_cast<int>(points) : 0;
}

} // namespace

LabelAtlas* LabelAtlas::create()
{
    LabelAtlas* label = new (std::nothrow) LabelAtlas();
    if (label) {
        label->autorelease();
        return label;
    }
    return nullptr;
}

LabelAtlas* LabelAtlas::create(const std::string& string, const std::string& charMapFile, int itemWidth,
                               int itemHeight, int startCharMap)
{
    return createAutoreleased(new (std::nothrow) LabelAtlas(),
                              [&](LabelAtlas* label) { return label->initWithString(string, charMapFile, itemWidth, itemHeight, startCharMap); });
}

LabelAtlas* LabelAtlas::create(const std::string& string, const std::string& fntFile)
{
    return createAutoreleased(new (std::nothrow) LabelAtlas(),
                              [&](LabelAtlas* label) { return label->initWithString(string, fntFile); });
}

LabelAtlas::LabelAtlas()
    : _mapStartChar(0)
{
}

LabelAtlas::~LabelAtlas()
{
}

bool LabelAtlas::initWithString(const std::string& string, const std::string& charMapFile, int itemWidth,
                                int itemHeight, int startCharMap)
{
    TextureCache* cache = _context->getTextureCache();
    Texture2D* texture = cache ? cache->addImage(charMapFile) : nullptr;
    return initWithString(string, texture, itemWidth, itemHeight, startCharMap);
}

bool LabelAtlas::initWithString(const std::string& string, Texture2D* texture, int itemWidth, int itemHeight,
                                int startCharMap)
{
    // One past MAX_CAPACITY is enough to mark a text as too long, and clamping there keeps the
    // cast to int from overflowing on a huge string.
    if (!AtlasNode::initWithTexture(texture, itemWidth, itemHeight, static_cast<int>(std::min<size_t>(string.size(), static_cast<size_t>(TextureAtlas::MAX_CAPACITY) + 1))))
        return false;
    // Has to come before setString, because updateAtlasValues subtracts it from each byte to find
    // the cell.
    _mapStartChar = startCharMap;
    setString(string);
    return true;
}

bool LabelAtlas::initWithString(const std::string& string, const std::string& fntFile)
{
    CharMapFile file;
    if (!file.read(fntFile))
        return false;
    const float scale = _context->getContentScaleFactor();
    const int width = cellPoints(file.itemWidth, scale);
    const int height = cellPoints(file.itemHeight, scale);
    return initWithString(string, file.folder + file.textureFilename, width, height, file.firstChar);
}

void LabelAtlas::setString(const std::string& label)
{
    const ssize_t n = static_cast<ssize_t>(std::min<size_t>(label.size(), TextureAtlas::MAX_CAPACITY + 1));
    // Room is requested only when the text outgrows the quads in use. Without an atlas this step
    // is skipped and the text is still stored.
    if (_textureAtlas && n > _textureAtlas->getTotalQuads()) {
        // No room can be had for this text: keep showing the old one.
        if (!_textureAtlas->resizeCapacity(n))
            return;
    }

    // Stored only once there is room, and before updateAtlasValues, which builds the quads from
    // _string.
    _string = label;
    updateAtlasValues();

    setContentSize(Size(static_cast<float>(n) * static_cast<float>(_itemWidth), static_cast<float>(_itemHeight)));
    // Quads of a longer earlier text stay in the atlas: going from 5 letters to 3 leaves 5 in use
    // and lowers only this count to 3.
    _quadsToDraw = n;
}

const std::string& LabelAtlas::getString() const
{
    return _string;
}

std::string LabelAtlas::getDescription() const
{
    return StringUtils::format("<LabelAtlas | Tag = %d, Label = '%s'>", _tag, _string.c_str());
}

void LabelAtlas::updateAtlasValues()
{
    // _itemsPerRow is a divisor in the loop below, so zero has to stop here.
    if (_itemsPerRow == 0 || !_textureAtlas)
        return;
    Texture2D* texture = _textureAtlas->getTexture();
    if (!texture)
        return;

    const float texWide = static_cast<float>(texture->getPixelsWide());
    const float texHigh = static_cast<float>(texture->getPixelsHigh());
    const float scale = _ignoreContentScaleFactor ? 1.0f : _context->getContentScaleFactor();
    // Cells are kept in points but texture coordinates are fractions of the pixel size, so the
    // cell is scaled back to pixels here; the vertices stay in points.
    const float cellW = _itemWidth * scale;
    const float cellH = _itemHeight * scale;

    // Never more quads than the atlas holds.
    const ssize_t n = std::min(static_cast<ssize_t>(_string.size()), _textureAtlas->getCapacity());
    V3F_C4B_T2F_Quad* quads = _textureAtlas->getQuads();
    const Color4B color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    const float w = static_cast<float>(_itemWidth);
    const float h = static_cast<float>(_itemHeight);

    for (ssize_t i = 0; i < n; ++i) {
        // Unsigned: the low 8 bits of the difference, for every start character.
        const uint8_t a = static_cast<uint8_t>(static_cast<unsigned char>(_string[i]) - static_cast<unsigned>(_mapStartChar));
        // With 16 cells per row and a first character of 48, byte 65 gives cell 17, which is
        // column 1, row 1. Byte 32 lies before the first character and wraps to 240, which is
        // column 0, row 15.
        const int column = a % _itemsPerRow;
        const int row = a / _itemsPerRow;

        // A 16 pixel cell in a 256 pixel wide texture spans 0.0625 to 0.125 for column 1.
        const float left = column * cellW / texWide;
        const float right = left + cellW / texWide;
        const float top = row * cellH / texHigh;
        const float bottom = top + cellH / texHigh;
        const float x = i * w;

        V3F_C4B_T2F_Quad& quad = quads[i];
        quad.bl.vertices = Vec3(x, 0, 0);
        quad.bl.texCoords = Tex2F(left, bottom);
        quad.br.vertices = Vec3(x + w, 0, 0);
        quad.br.texCoords = Tex2F(right, bottom);
        quad.tl.vertices = Vec3(x, h, 0);
        quad.tl.texCoords = Tex2F(left, top);
        quad.tr.vertices = Vec3(x + w, h, 0);
        quad.tr.texCoords = Tex2F(right, top);
        quad.bl.colors = quad.br.colors = quad.tl.colors = quad.tr.colors = color;
    }

    if (n > 0) {
        _textureAtlas->setDirty(true);
        // The in-use count is raised to n when needed and not lowered for a shorter text.
        const ssize_t inUse = _textureAtlas->getTotalQuads();
        if (inUse < n)
            _textureAtlas->increaseTotalQuadsWith(n - inUse);
    }
}

void LabelAtlas::updateColor()
{
    if (!_textureAtlas)
        return;
    // The node's colour already carries the opacity when colours are
    // premultiplied (AtlasNode::setColor), so it is used as it is.
    const Color4B color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    const ssize_t n = std::min(static_cast<ssize_t>(_string.size()), _textureAtlas->getCapacity());
    V3F_C4B_T2F_Quad* quads = _textureAtlas->getQuads();
    for (ssize_t i = 0; i < n; ++i) {
        // Changing a copy keeps the positions and texture coordinates; updateQuad then writes the
        // whole quad back.
        V3F_C4B_T2F_Quad quad = quads[i];
        quad.bl.colors = quad.br.colors = quad.tl.colors = quad.tr.colors = color;
        _textureAtlas->updateQuad(&quad, i);
    }
}

} // namespace kite
