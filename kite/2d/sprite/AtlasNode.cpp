/*
 * Keeps a texture atlas of quads and submits them to the renderer as a single command per draw.
 * Initialisation checks its arguments, builds the atlas, then derives the blend function, the
 * opacity mode and the cell counts from the texture. The atlas is the only holder of the texture,
 * so texture lookups and drawing go through it and do nothing without one. Colour and opacity are
 * linked: in premultiplied mode the colour as set is kept apart from the darkened one handed to
 * Node.
 */
#include "kite/2d/sprite/AtlasNode.h"

#include <algorithm>
#include <new>

#include "kite/2d/NodeContext.h"
#include "kite/base/Macros.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramState.h"
#include "kite/renderer/Renderer.h"
#include "kite/renderer/Texture2D.h"
#include "kite/renderer/TextureAtlas.h"
#include "kite/renderer/TextureCache.h"

namespace kite {

AtlasNode* AtlasNode::create(const std::string& tileFile, int tileWidth, int tileHeight, int itemsToRender)
{
    return createAutoreleased(new (std::nothrow) AtlasNode(),
                              [&](AtlasNode* node) { return node->initWithTileFile(tileFile, tileWidth, tileHeight, itemsToRender); });
}

AtlasNode::AtlasNode()
    : _itemsPerRow(0)
    , _itemsPerColumn(0)
    , _itemWidth(0)
    , _itemHeight(0)
    , _colorUnmodified(Color3B::WHITE)
    , _textureAtlas(nullptr)
    , _isOpacityModifyRGB(false)
    , _blendFunc(BlendFunc::ALPHA_PREMULTIPLIED)
    , _quadsToDraw(0)
    , _ignoreContentScaleFactor(false)
{
}

AtlasNode::~AtlasNode()
{
    KT_SAFE_RELEASE(_textureAtlas);
}

bool AtlasNode::initWithTileFile(const std::string& tileFile, int tileWidth, int tileHeight, int itemsToRender)
{
    TextureCache* cache = _context->getTextureCache();
    // Without a cache the texture is null, which initWithTexture turns into a plain failure.
    Texture2D* texture = cache ? cache->addImage(tileFile) : nullptr;
    return initWithTexture(texture, tileWidth, tileHeight, itemsToRender);
}

bool AtlasNode::initWithTexture(Texture2D* texture, int tileWidth, int tileHeight, int itemsToRender)
{
    // Cells of no size would divide by zero below and draw nothing anyway.
    if (!texture || tileWidth <= 0 || tileHeight <= 0)
        return false;

    TextureAtlas* atlas = new (std::nothrow) TextureAtlas();
    // The atlas is built before any member is assigned, so a failure up to here leaves the node as
    // it was.
    if (!atlas || !atlas->initWithTexture(texture, itemsToRender)) {
        KT_SAFE_RELEASE(atlas);
        return false;
    }

    _itemWidth = tileWidth;
    _itemHeight = tileHeight;
    _colorUnmodified = Color3B::WHITE;
    _isOpacityModifyRGB = true;
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;

    // The atlas must be in place before updateBlendFunc, which finds the texture through it. The
    // node retains it, so the release below drops only the creation reference.
    setTextureAtlas(atlas);
    atlas->release();

    updateBlendFunc();
    updateOpacityModifyRGB();

    // The texture's size in points is its pixel size over the Director's
    // content scale factor.
    Size size = texture->getContentSizeInPixels();
    const float scale = _context->getContentScaleFactor();
    if (!_ignoreContentScaleFactor && scale > 0.0f)
        size = Size(size.width / scale, size.height / scale);
    // Only whole cells count: a texture 256 pixels wide at scale factor 2 is 128 points, so cells
    // 30 wide give 4 per row and the last 8 points are unused.
    _itemsPerColumn = static_cast<int>(size.height / _itemHeight);
    _itemsPerRow = static_cast<int>(size.width / _itemWidth);

    _quadsToDraw = itemsToRender;
    setGLProgramState(
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
    return true;
}

void AtlasNode::updateAtlasValues()
{
}

void AtlasNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    Texture2D* texture = getTexture();
    if (!renderer || !texture)
        return;
    // The count may come from scripts: never let the renderer read past the
    // quads the atlas holds.
    const ssize_t count = std::min(_quadsToDraw, _textureAtlas->getCapacity());
    if (count <= 0)
        return;
    // The command is a member handed over by address, so another draw of this node refills the
    // same object. It is given the atlas's quad pointer.
    _quadCommand.init(_globalZOrder, texture->getName(), getGLProgramState(), _blendFunc,
                      _textureAtlas->getQuads(), count, transform, flags);
    renderer->addCommand(&_quadCommand);
}

const Color3B& AtlasNode::getColor() const
{
    if (_isOpacityModifyRGB)
        return _colorUnmodified;
    return Node::getColor();
}

void AtlasNode::setColor(const Color3B& color)
{
    _colorUnmodified = color;
    Color3B shown = color;
    if (_isOpacityModifyRGB) {
        // The product is computed as int, at most 255 * 255, so it cannot overflow. The division
        // truncates: 200 at opacity 128 becomes 25600 / 255 = 100.
        shown.r = static_cast<uint8_t>(shown.r * _displayedOpacity / 255);
        shown.g = static_cast<uint8_t>(shown.g * _displayedOpacity / 255);
        shown.b = static_cast<uint8_t>(shown.b * _displayedOpacity / 255);
    }
    Node::setColor(shown);
}

void AtlasNode::setOpacity(uint8_t opacity)
{
    // Node goes first because setColor multiplies by the displayed opacity. Recolouring starts
    // from the colour as set, so repeated fades do not add up rounding losses.
    Node::setOpacity(opacity);
    // Premultiplied colours follow the opacity.
    if (_isOpacityModifyRGB)
        setColor(_colorUnmodified);
}

void AtlasNode::setOpacityModifyRGB(bool value)
{
    // Copied before the flag changes, because getColor chooses its source by that flag. Read
    // afterwards, switching the mode off would pick up the already darkened colour.
    const Color3B color = getColor();
    _isOpacityModifyRGB = value;
    setColor(color);
}

bool AtlasNode::isOpacityModifyRGB() const
{
    return _isOpacityModifyRGB;
}

void AtlasNode::setIgnoreContentScaleFactor(bool ignoreContentScaleFactor)
{
    // Only stored: the cell counts are worked out in initWithTexture, so a later change does not
    // alter them.
    _ignoreContentScaleFactor = ignoreContentScaleFactor;
}

Texture2D* AtlasNode::getTexture() const
{
    return _textureAtlas ? _textureAtlas->getTexture() : nullptr;
}

void AtlasNode::setTexture(Texture2D* texture)
{
    // Without an atlas there is nothing to hold the texture.
    if (!_textureAtlas)
        return;
    _textureAtlas->setTexture(texture);
    updateBlendFunc();
    updateOpacityModifyRGB();
}

void AtlasNode::setBlendFunc(const BlendFunc& blendFunc)
{
    // Lasts until the next setTexture or initialisation, where updateBlendFunc picks the function
    // again from the texture.
    _blendFunc = blendFunc;
}

const BlendFunc& AtlasNode::getBlendFunc() const
{
    return _blendFunc;
}

void AtlasNode::setTextureAtlas(TextureAtlas* textureAtlas)
{
    // Retaining first keeps the atlas alive when the same one is passed again.
    KT_SAFE_RETAIN(textureAtlas);
    KT_SAFE_RELEASE(_textureAtlas);
    _textureAtlas = textureAtlas;
}

void AtlasNode::setQuadsToDraw(ssize_t quadsToDraw)
{
    _quadsToDraw = quadsToDraw;
}

void AtlasNode::updateBlendFunc()
{
    Texture2D* texture = getTexture();
    if (!texture)
        return;
    if (texture->hasPremultipliedAlpha()) {
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
        setOpacityModifyRGB(true);
    } else {
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
        setOpacityModifyRGB(false);
    }
}

void AtlasNode::updateOpacityModifyRGB()
{
    Texture2D* texture = getTexture();
    // Sets the flag without recolouring; both callers run updateBlendFunc first, which does that
    // through setOpacityModifyRGB.
    if (texture)
        _isOpacityModifyRGB = texture->hasPremultipliedAlpha();
}

} // namespace kite
