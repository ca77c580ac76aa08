/*
 * Shows a text as a scene node, either as quads from a font atlas (TTF, bitmap font, character
 * map) or as one sprite holding a texture the platform rendered. The label is itself the batch
 * node of atlas page 0, and _batchNodes adds a child node for each further page, so an index there
 * equals a letter's textureID. Most setters only mark the content dirty; updateContent does the
 * layout at the next visit or when a size, line count or letter is asked for. For an atlas it runs
 * alignText, which records letters in _lettersInfo and has updateQuads turn them into quads.
 * Drawing uses plain quad commands per page, or a custom command ending in onDraw when there is a
 * shadow or effect.
 */
#include "kite/2d/label/Label.h"

#include "kite/2d/label/Font.h"
#include "kite/2d/label/FontAtlasCache.h"
#include "kite/2d/sprite/Sprite.h"
#include "kite/2d/NodeContext.h"
#include "kite/base/events/EventCustom.h"
#include "kite/2d/EventDispatcher.h"
#include "kite/base/events/EventListenerCustom.h"
#include "kite/base/Log.h"
#include "kite/base/Macros.h"
#include "kite/base/StringUtils.h"
#include "kite/platform/FileUtils.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramState.h"
#include "kite/renderer/Renderer.h"
#include "kite/renderer/Texture2D.h"
#include "kite/renderer/TextureAtlas.h"
#include "kite/renderer/ktGLStateCache.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <typeinfo>

namespace kite {

namespace {

// Letter sprites carry their letter index, 0 or more, as their tag. The other children use this
// value, which is how alignText and updateLetterTransforms tell the two kinds apart.
const int kNoTag = -1;

float contentScale()
{
    return NodeContext::current()->getContentScaleFactor();
}

Color4F toColor4F(const Color4B& color)
{
    return Color4F(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, color.a / 255.0f);
}

// A float the integer fields can take; out-of-range values give 0.
int truncateToInt(float value)
{
    // The comparison is also false for NaN, which therefore gives 0 too; converting such values
    // directly would be undefined.
    return std::fabs(value) < 2.0e9f ? static_cast<int>(value) : 0;
}

Label* autoreleased(Label* label)
{
    if (label)
        label->autorelease();
    return label;
}

} // namespace

// ---- creation ------------------------------------------------------------------------------------------

Label::Label(FontAtlas* atlas, TextHAlignment hAlignment, TextVAlignment vAlignment, bool useDistanceField,
             bool useA8Shader)
    : _opacityModifyRGB(false)
    , _contentDirty(false)
    , _systemFontDirty(false)
    , _systemFontSize(12.0f)
    , _currentLabelType(LabelType::SYSTEM_FONT)
    , _fontAtlas(atlas)
    , _purgedAtlas(nullptr)
    , _textSprite(nullptr)
    , _externalDefinition(false)
    , _scratchLetter(nullptr)
    , _letterRecordCount(0)
    , _additionalKerning(0.0f)
    , _commonLineHeight(0.0f)
    , _lineBreakWithoutSpaces(false)
    , _horizontalKerningCount(0)
    , _maxLineWidth(0.0f)
    , _labelWidth(0.0f)
    , _labelHeight(0.0f)
    , _hAlignment(hAlignment)
    , _vAlignment(vAlignment)
    , _lineCount(-1)
    , _fontScale(1.0f)
    , _useDistanceField(useDistanceField)
    , _useA8Shader(useA8Shader)
    , _currentEffect(LabelEffect::NORMAL)
    , _effectColor(Color4B::BLACK)
    , _effectColorF(Color4F::BLACK)
    , _uniformEffectColor(-1)
    , _uniformTextColor(-1)
    , _shadowDirty(false)
    , _shadowEnabled(false)
    , _shadowBlurRadius(0)
    , _shadowColor4F(Color4F::BLACK)
    , _shadowColor3B(Color3B::BLACK)
    , _shadowOpacity(255)
    , _shadowNode(nullptr)
    , _outlineSize(0)
    , _textColor(Color4B::WHITE)
    , _textColorF(Color4F::WHITE)
    , _clipEnabled(false)
    , _blendFuncDirty(false)
    , _lastVisible(true)
    , _purgeListener(nullptr)
    , _resetListener(nullptr)
{
    setAnchorPoint(Vec2(0.5f, 0.5f));
    reset();

    EventDispatcher* dispatcher = NodeContext::current()->getEventDispatcher();
    if (dispatcher) {
        _purgeListener = EventListenerCustom::create(FontAtlas::CMD_PURGE_FONTATLAS,
                                                     [this](EventCustom* event) { onFontAtlasPurged(event->getUserData()); });
        _resetListener = EventListenerCustom::create(FontAtlas::CMD_RESET_FONTATLAS,
                                                     [this](EventCustom* event) { onFontAtlasReset(event->getUserData()); });
        // The references let the destructor remove exactly these listeners later. Their callbacks
        // hold a bare pointer to this label, so they must not outlive it.
        KT_SAFE_RETAIN(_purgeListener);
        KT_SAFE_RETAIN(_resetListener);
        if (_purgeListener)
            dispatcher->addEventListenerWithSceneGraphPriority(_purgeListener, this);
        if (_resetListener)
            dispatcher->addEventListenerWithSceneGraphPriority(_resetListener, this);
    }
}

Label::~Label()
{
    // The listeners call into this label: they go first.
    EventDispatcher* dispatcher = NodeContext::current()->getEventDispatcher();
    if (dispatcher) {
        dispatcher->removeEventListener(_purgeListener);
        dispatcher->removeEventListener(_resetListener);
    }
    KT_SAFE_RELEASE(_purgeListener);
    KT_SAFE_RELEASE(_resetListener);
    if (_fontAtlas)
        FontAtlasCache::releaseFontAtlas(_fontAtlas);
    _fontAtlas = nullptr;
    // The scratch letter was last tied to this label as its batch node; the link is cut so that it
    // keeps no pointer to a label being destroyed.
    if (_scratchLetter)
        _scratchLetter->setBatchNode(nullptr);
    KT_SAFE_RELEASE(_scratchLetter);
}

Label* Label::create()
{
    return autoreleased(new (std::nothrow) Label());
}

Label* Label::createWithSystemFont(const std::string& text, const std::string& font, float fontSize,
                                   const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    Label* label = new (std::nothrow) Label(nullptr, hAlignment, vAlignment);
    if (!label)
        return nullptr;
    label->setSystemFontName(font);
    label->setSystemFontSize(fontSize);
    label->setDimensions(dimensions.width, dimensions.height);
    // Nothing is laid out yet: the text and the settings before it only mark the label dirty, so
    // their order does not cost extra renderings.
    label->setString(text);
    return autoreleased(label);
}

Label* Label::createWithTTF(const std::string& text, const std::string& fontFilePath, float fontSize,
                            const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    if (!FileUtils::getInstance()->isFileExist(fontFilePath)) {
        log("Label: no font file %s", fontFilePath.c_str());
        return nullptr;
    }
    Label* label = new (std::nothrow) Label(nullptr, hAlignment, vAlignment);
    if (!label)
        return nullptr;
    // The size is cut to a whole number, so 24.7 asks for a font of size 24; a size out of range
    // becomes 0.
    _ttfConfig config(fontFilePath.c_str(), truncateToInt(fontSize), GlyphCollection::DYNAMIC);
    if (!label->setTTFConfig(config)) {
        // The label is not in an autorelease pool yet and nobody else has it, so it is deleted
        // directly.
        delete label;
        return nullptr;
    }
    label->setDimensions(dimensions.width, dimensions.height);
    label->setString(text);
    return autoreleased(label);
}

Label* Label::createWithTTF(const _ttfConfig& ttfConfig, const std::string& text, TextHAlignment hAlignment,
                            int maxLineWidth)
{
    if (!FileUtils::getInstance()->isFileExist(ttfConfig.fontFilePath)) {
        log("Label: no font file %s", ttfConfig.fontFilePath.c_str());
        return nullptr;
    }
    Label* label = new (std::nothrow) Label(nullptr, hAlignment);
    if (!label)
        return nullptr;
    if (!label->setTTFConfig(ttfConfig)) {
        delete label;
        return nullptr;
    }
    // This has an effect only while no fixed width is set, which holds for a label just made.
    label->setMaxLineWidth(static_cast<float>(maxLineWidth));
    label->setString(text);
    return autoreleased(label);
}

Label* Label::createWithBMFont(const std::string& bmfontFilePath, const std::string& text, TextHAlignment hAlignment,
                               int maxLineWidth, const Vec2& imageOffset)
{
    Label* label = new (std::nothrow) Label(nullptr, hAlignment);
    if (!label)
        return nullptr;
    if (!label->setBMFontFilePath(bmfontFilePath, imageOffset)) {
        delete label;
        return nullptr;
    }
    label->setMaxLineWidth(static_cast<float>(maxLineWidth));
    label->setString(text);
    return autoreleased(label);
}

Label* Label::createWithCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap)
{
    Label* label = new (std::nothrow) Label();
    if (!label)
        return nullptr;
    if (!label->setCharMap(charMapFile, itemWidth, itemHeight, startCharMap)) {
        delete label;
        return nullptr;
    }
    // No text is given here; visit skips the label until setString supplies one.
    return autoreleased(label);
}

Label* Label::createWithCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap)
{
    Label* label = new (std::nothrow) Label();
    if (!label)
        return nullptr;
    if (!label->setCharMap(texture, itemWidth, itemHeight, startCharMap)) {
        delete label;
        return nullptr;
    }
    return autoreleased(label);
}

Label* Label::createWithCharMap(const std::string& plistFile)
{
    Label* label = new (std::nothrow) Label();
    if (!label)
        return nullptr;
    if (!label->setCharMap(plistFile)) {
        delete label;
        return nullptr;
    }
    return autoreleased(label);
}

// ---- state -------------------------------------------------------------------------------------------------

void Label::releaseAtlas()
{
    if (_fontAtlas)
        FontAtlasCache::releaseFontAtlas(_fontAtlas);
    _fontAtlas = nullptr;
}

// Puts the label back to an undrawn system-font state. The constructor uses it for the starting
// values, and the font setters call it when they get no atlas. Text, alignment and dimensions are
// kept, while colours, shadow and letter sprites are lost.
void Label::reset()
{
    _fontConfig = _ttfConfig();
    _systemFontDirty = false;
    _systemFont = "Helvetica";
    _systemFontSize = 12.0f;
    // Entry 0 is this label at all times; the loops over further pages start at 1 and rely on it.
    _batchNodes.clear();
    _batchNodes.push_back(this);
    releaseAtlas();
    _purgedAtlas = nullptr;
    _currentLabelType = LabelType::SYSTEM_FONT;
    _currentEffect = LabelEffect::NORMAL;
    _shadowBlurRadius = 0;

    if (_scratchLetter)
        _scratchLetter->setBatchNode(nullptr);
    // Also empties the label's own quads, so a font that failed leaves no
    // letters of the previous one on screen.
    SpriteBatchNode::removeAllChildrenWithCleanup(true);
    // Both sprites were children and were removed just above. These pointers own nothing, so they
    // must be cleared before anyone follows them.
    _textSprite = nullptr;
    _shadowNode = nullptr;
    KT_SAFE_RELEASE_NULL(_scratchLetter);
    _letterRecordCount = 0;

    _textColor = Color4B::WHITE;
    _textColorF = Color4F::WHITE;
    setColor(Color3B::WHITE);
    _shadowEnabled = false;
    _clipEnabled = false;
    _blendFuncDirty = false;
}

// Fetches the atlas for the config, installs it and then picks effect and shader. On failure the
// label is reset, so the previous font is gone as well, and false is returned.
bool Label::setTTFConfig(const _ttfConfig& ttfConfig)
{
    FontAtlas* atlas = FontAtlasCache::getFontAtlasTTF(ttfConfig);
    if (!atlas) {
        log("Label: can't make a font atlas for %s at size %d", ttfConfig.fontFilePath.c_str(), ttfConfig.fontSize);
        reset();
        return false;
    }
    _systemFontDirty = false;
    // Has to be set before setFontAtlas, which resets the effect and picks a shader itself for
    // every other label type.
    _currentLabelType = LabelType::TTF;
    setFontAtlas(atlas, ttfConfig.distanceFieldEnabled, true);
    _fontConfig = ttfConfig;

    // An outline wins over a distance field: a config asking for both is stored with the distance
    // field switched off, and the outline shader is used.
    if (_fontConfig.outlineSize > 0) {
        _fontConfig.distanceFieldEnabled = false;
        _useDistanceField = false;
        _useA8Shader = false;
        _currentEffect = LabelEffect::OUTLINE;
        updateShaderProgram();
    } else {
        _currentEffect = LabelEffect::NORMAL;
        updateShaderProgram();
        if (_fontConfig.distanceFieldEnabled) {
            // Distance field glyphs share one atlas size and are scaled to the wanted one: a font
            // half as large as DistanceFieldFontSize gives 0.5 at a content scale of 1.
            _fontScale = (static_cast<float>(ttfConfig.fontSize) / DistanceFieldFontSize) * contentScale();
            // Calls the base class because Label::setScale would multiply by _fontScale once more.
            // It replaces any scale set earlier, and getScale reports 1 afterwards.
            Node::setScale(_fontScale);
        }
    }
    return true;
}

bool Label::setBMFontFilePath(const std::string& bmfontFilePath, const Vec2& imageOffset)
{
    FontAtlas* atlas = FontAtlasCache::getFontAtlasFNT(bmfontFilePath, imageOffset);
    if (!atlas) {
        log("Label: can't load the bitmap font %s", bmfontFilePath.c_str());
        reset();
        return false;
    }
    _bmFontPath = bmfontFilePath;
    // Set before setFontAtlas, which sees a type other than TTF and chooses the shader without an
    // effect.
    _currentLabelType = LabelType::BMFONT;
    setFontAtlas(atlas);
    return true;
}

bool Label::setCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap)
{
    FontAtlas* atlas = FontAtlasCache::getFontAtlasCharMap(charMapFile, itemWidth, itemHeight, startCharMap);
    if (!atlas) {
        log("Label: can't make a character map from %s", charMapFile.c_str());
        reset();
        return false;
    }
    _currentLabelType = LabelType::CHARMAP;
    setFontAtlas(atlas);
    return true;
}

bool Label::setCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap)
{
    FontAtlas* atlas = FontAtlasCache::getFontAtlasCharMap(texture, itemWidth, itemHeight, startCharMap);
    if (!atlas) {
        log("Label: can't make a character map from the texture");
        reset();
        return false;
    }
    _currentLabelType = LabelType::CHARMAP;
    setFontAtlas(atlas);
    return true;
}

bool Label::setCharMap(const std::string& plistFile)
{
    FontAtlas* atlas = FontAtlasCache::getFontAtlasCharMap(plistFile);
    if (!atlas) {
        log("Label: can't make a character map from %s", plistFile.c_str());
        reset();
        return false;
    }
    _currentLabelType = LabelType::CHARMAP;
    setFontAtlas(atlas);
    return true;
}

// Takes over one reference to atlas from the caller and gives it back through releaseAtlas later.
// An atlas that is already installed returns early, with no new layout and the flags unchanged.
void Label::setFontAtlas(FontAtlas* atlas, bool distanceFieldEnabled, bool useA8Shader)
{
    if (atlas == _fontAtlas) {
        // The caller's reference is one too many.
        if (atlas)
            FontAtlasCache::releaseFontAtlas(atlas);
        return;
    }
    releaseAtlas();
    // A new font makes a reset still expected for the old, purged atlas irrelevant.
    _purgedAtlas = nullptr;
    _fontAtlas = atlas;
    if (!atlas)
        return;

    // Pages of the previous atlas must not stay on the child batch nodes.
    for (size_t i = 1; i < _batchNodes.size(); ++i)
        Node::removeChild(_batchNodes[i], true);
    // Only the label itself stays as page 0; alignText makes nodes for further pages when the text
    // needs them.
    _batchNodes.resize(1);

    Texture2D* page0 = atlas->getTexture(0);
    // An existing texture atlas is kept and only gets the new page; the first font has to create
    // it.
    if (_textureAtlas)
        setTexture(page0);
    else if (page0)
        initWithTexture(page0, 30);

    // One sprite serves for all letters: updateQuads moves it from letter to letter and copies its
    // quad. It is retained because create hands it out autoreleased, and anchored top left because
    // letter positions name that corner.
    if (!_scratchLetter) {
        _scratchLetter = Sprite::create();
        if (_scratchLetter) {
            _scratchLetter->setOpacityModifyRGB(_opacityModifyRGB);
            _scratchLetter->retain();
            _scratchLetter->setAnchorPoint(Vec2(0.0f, 1.0f));
        }
    }
    if (_scratchLetter && _textureAtlas)
        _scratchLetter->setBatchNode(this);

    // Overwrites a height set with setLineHeight, so a custom line height has to be set after the
    // font.
    _commonLineHeight = atlas->getCommonLineHeight();
    _contentDirty = true;
    _useDistanceField = distanceFieldEnabled;
    _useA8Shader = useA8Shader;
    // For TTF labels the shader is left to setTTFConfig, which knows whether there is an outline.
    if (_currentLabelType != LabelType::TTF) {
        _currentEffect = LabelEffect::NORMAL;
        updateShaderProgram();
    }
}

void Label::setSystemFontName(const std::string& font)
{
    // A change of system font also ends the use of an atlas: updateContent sees _systemFontDirty,
    // lets the atlas go and renders with the platform's font.
    if (font != _systemFont) {
        _systemFont = font;
        _systemFontDirty = true;
    }
}

void Label::setSystemFontSize(float fontSize)
{
    if (fontSize != _systemFontSize) {
        _systemFontSize = fontSize;
        _systemFontDirty = true;
    }
}

// ---- text and layout settings ------------------------------------------------------------------------

void Label::setString(const std::string& text)
{
    if (text == _utf8Text)
        return;
    // Both encodings are needed: system-font text is rendered from the UTF-8 string, atlas text is
    // laid out from the UTF-16 one. If the conversion fails, only the first changes.
    _utf8Text = text;
    _contentDirty = true;
    std::u16string utf16;
    if (StringUtils::UTF8ToUTF16(text, utf16))
        _utf16Text = std::move(utf16);
    else
        log("Label: the text is not valid UTF-8; the previous text stays laid out");
}

// Runs a pending layout first. Only the atlas path of updateContent counts lines, so a label that
// has never had an atlas still reports the constructor's -1.
int Label::getStringNumLines()
{
    if (_contentDirty)
        updateContent();
    return _lineCount;
}

void Label::setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    if (hAlignment != _hAlignment || vAlignment != _vAlignment) {
        _hAlignment = hAlignment;
        _vAlignment = vAlignment;
        _contentDirty = true;
    }
}

void Label::setLineBreakWithoutSpace(bool breakWithoutSpace)
{
    if (breakWithoutSpace != _lineBreakWithoutSpaces) {
        _lineBreakWithoutSpaces = breakWithoutSpace;
        _contentDirty = true;
    }
}

void Label::setMaxLineWidth(float maxLineWidth)
{
    // A width set with setDimensions takes precedence and makes this call do nothing.
    if (_labelWidth == 0.0f && _maxLineWidth != maxLineWidth) {
        _maxLineWidth = maxLineWidth;
        _contentDirty = true;
    }
}

void Label::setDimensions(float width, float height)
{
    if (width != _labelWidth || height != _labelHeight) {
        _labelWidth = width;
        _labelHeight = height;
        _labelDimensions = Size(width, height);
        // The fixed width is also the wrapping width. A width of 0 turns wrapping off and lets
        // setMaxLineWidth work again.
        _maxLineWidth = width;
        _contentDirty = true;
    }
}

void Label::setLineHeight(float height)
{
    if (_commonLineHeight != height) {
        _commonLineHeight = height;
        _contentDirty = true;
    }
}

float Label::getLineHeight() const
{
    // A system-font label is one picture, for which no line height is known here.
    return _textSprite ? 0.0f : _commonLineHeight;
}

void Label::setAdditionalKerning(float space)
{
    if (_additionalKerning != space) {
        _additionalKerning = space;
        _contentDirty = true;
    }
}

// ---- layout ---------------------------------------------------------------------------------------------------

void Label::computeStringNumLines()
{
    const size_t length = _utf16Text.length();
    if (length == 0) {
        _lineCount = 0;
        return;
    }
    int lines = 1;
    // The last character is left out, so a closing line break adds no line: "ab\ncd" counts 2,
    // "ab\n" counts 1. Writing i + 1 < length avoids subtracting from an unsigned length.
    for (size_t i = 0; i + 1 < length; ++i) {
        if (_utf16Text[i] == u'\n')
            ++lines;
    }
    _lineCount = lines;
}

bool Label::computeHorizontalKernings(const std::u16string& stringToRender)
{
    // The old values belong to another text, so they go first; a font without kerning then leaves
    // a null array and a count of 0.
    _horizontalKernings.reset();
    _horizontalKerningCount = 0;
    if (!_fontAtlas || !_fontAtlas->getFont())
        return false;
    int count = 0;
    _horizontalKernings = _fontAtlas->getFont()->getHorizontalKerningForTextUTF16(stringToRender, count);
    if (!_horizontalKernings)
        return false;
    _horizontalKerningCount = count;
    return true;
}

// Stores a letter's definition and position under spriteIndex and returns whether there is
// something to draw. _lettersInfo only grows, so its size says nothing about the current text;
// _letterRecordCount is the number of entries that count.
bool Label::recordLetterInfo(const Vec2& point, const FontLetterDefinition& letterDef, int spriteIndex)
{
    if (spriteIndex < 0)
        return false;
    if (static_cast<size_t>(spriteIndex) >= _lettersInfo.size())
        _lettersInfo.resize(static_cast<size_t>(spriteIndex) + 1);
    LetterInfo& info = _lettersInfo[static_cast<size_t>(spriteIndex)];
    info.def = letterDef;
    info.position = point;
    info.contentSize = Size(letterDef.width, letterDef.height);
    ++_letterRecordCount;
    return letterDef.validDefinition;
}

bool Label::recordPlaceholderInfo(int spriteIndex)
{
    if (spriteIndex < 0)
        return false;
    if (static_cast<size_t>(spriteIndex) >= _lettersInfo.size())
        _lettersInfo.resize(static_cast<size_t>(spriteIndex) + 1);
    // Only the flag is written: position and size may still come from an earlier text, so readers
    // must test validDefinition first. The entry keeps the index occupied, so the letters after it
    // stay at their own places.
    _lettersInfo[static_cast<size_t>(spriteIndex)].def.validDefinition = false;
    ++_letterRecordCount;
    return false;
}

// Rebuilds what the label shows from its current settings. Having an atlas decides the path: with
// one the text becomes quads, without one a sprite is rendered and, if wanted, a shadow sprite
// beside it.
void Label::updateContent()
{
    // Dropping the atlas here is what sends the code below down the system-font path. The page
    // nodes go first, as they draw from that atlas's textures.
    if (_systemFontDirty) {
        if (_fontAtlas) {
            for (size_t i = 1; i < _batchNodes.size(); ++i)
                Node::removeChild(_batchNodes[i], true);
            _batchNodes.clear();
            _batchNodes.push_back(this);
            releaseAtlas();
        }
        _systemFontDirty = false;
    }
    // The sprites are made anew each time, since text, colour and stroke are part of their
    // textures.
    if (_textSprite) {
        Node::removeChild(_textSprite, true);
        _textSprite = nullptr;
    }
    if (_shadowNode) {
        Node::removeChild(_shadowNode, true);
        _shadowNode = nullptr;
    }

    if (_fontAtlas) {
        std::u16string utf16;
        if (StringUtils::UTF8ToUTF16(_utf8Text, utf16))
            _utf16Text = std::move(utf16);
        computeStringNumLines();
        computeHorizontalKernings(_utf16Text);
        alignText();
    } else {
        createSpriteForSystemFont();
        if (_shadowEnabled)
            createShadowSpriteForSystemFont();
    }
    // Cleared at the very end, so the flag is still set during the whole layout; code running
    // inside it must not call getters that start a layout when they see it.
    _contentDirty = false;
}

void Label::alignText()
{
    if (!_fontAtlas || _utf16Text.empty() || !_textureAtlas) {
        _letterRecordCount = 0;
        setContentSize(Size::ZERO);
        return;
    }

    // updateQuads appends to the pages, so the quads of the previous layout have to be gone by
    // then.
    for (SpriteBatchNode* batchNode : _batchNodes) {
        if (batchNode->getTextureAtlas())
            batchNode->getTextureAtlas()->removeAllQuads();
    }
    // Comes before the page loop below, because letters new to the atlas can open further pages.
    _fontAtlas->prepareLetterDefinitions(_utf16Text);

    const auto& pages = _fontAtlas->getTextures();
    // Starts with the first page that has no node yet. It stops at the first failure instead of
    // skipping a page, since a gap would break the match between index and textureID.
    for (size_t page = _batchNodes.size(); page < pages.size(); ++page) {
        Texture2D* texture = _fontAtlas->getTexture(static_cast<int>(page));
        SpriteBatchNode* batchNode = texture ? SpriteBatchNode::createWithTexture(texture) : nullptr;
        if (!batchNode)
            break;
        batchNode->setAnchorPoint(Vec2(0.0f, 1.0f));
        batchNode->setPosition(Vec2::ZERO);
        // Calls the base class because Label::addChild ignores what it is given.
        Node::addChild(batchNode, 0, kNoTag);
        _batchNodes.push_back(batchNode);
    }

    LabelTextFormatter::createStringSprites(this);
    // The first pass measures the text with its own line breaks. Only if that is too wide, such as
    // 140 against a limit of 100, are breaks added and the letters placed again. _contentSize is
    // read directly, because getContentSize would start updateContent over.
    if (_maxLineWidth > 0.0f && _contentSize.width > _maxLineWidth) {
        if (LabelTextFormatter::multilineText(this))
            LabelTextFormatter::createStringSprites(this);
    }
    // Left-aligned text without a fixed width is already in place, and so is a single line.
    if (_labelWidth > 0.0f || (_lineCount > 1 && _hAlignment != TextHAlignment::LEFT))
        LabelTextFormatter::alignText(this);

    // Letter sprites handed out by getLetter follow the new layout. Those past
    // the text, or on a position without a drawn letter, go now, while the
    // pages hold no quads; the others take their letter's new quad below.
    const int length = static_cast<int>(_utf16Text.length());
    auto letterIsKept = [this, length](int tag, size_t page) {
        if (tag >= length || tag >= _letterRecordCount)
            return false;
        const FontLetterDefinition& def = _lettersInfo[static_cast<size_t>(tag)].def;
        // A letter may have moved to another atlas page; its old sprite then sits under the wrong
        // batch node and cannot be kept.
        return def.validDefinition && def.textureID == static_cast<int>(page);
    };
    for (size_t page = 0; page < _batchNodes.size(); ++page) {
        SpriteBatchNode* batchNode = _batchNodes[page];
        // Works on a copy, because removing a letter changes the node's own list of children.
        Vector<Node*> children = batchNode->getChildren();
        for (Node* child : children) {
            Sprite* letter = child->getTag() >= 0 ? dynamic_cast<Sprite*>(child) : nullptr;
            if (letter && letter != _textSprite && letter != _shadowNode && !letterIsKept(child->getTag(), page))
                batchNode->SpriteBatchNode::removeChild(letter, true);
        }
    }

    updateQuads();

    for (size_t page = 0; page < _batchNodes.size(); ++page) {
        SpriteBatchNode* batchNode = _batchNodes[page];
        for (Node* child : batchNode->getChildren()) {
            Sprite* letter = child->getTag() >= 0 ? dynamic_cast<Sprite*>(child) : nullptr;
            if (!letter || letter == _textSprite || letter == _shadowNode)
                continue;
            // The tag is a valid index here: sprites whose tag is past the recorded letters were
            // removed above.
            const LetterInfo& info = _lettersInfo[static_cast<size_t>(child->getTag())];
            letter->setBatchNode(batchNode);
            letter->setTextureRect(Rect(info.def.u, info.def.v, info.def.width, info.def.height), false,
                                   Size(info.def.width, info.def.height));
            // The sprite takes over the quad that updateQuads has just made for its letter, so the
            // letter is not drawn twice. Marking it dirty makes its next updateTransform write
            // that quad.
            letter->setAtlasIndex(info.atlasIndex);
            letter->setDirty(true);
        }
    }
    // The new quads came from the scratch letter, so they still need the label's own colour and
    // opacity.
    updateColor();
}

void Label::updateQuads()
{
    if (!_scratchLetter)
        return;
    for (int i = 0; i < _letterRecordCount; ++i) {
        LetterInfo& info = _lettersInfo[static_cast<size_t>(i)];
        if (!info.def.validDefinition)
            continue;
        const int page = info.def.textureID;
        if (page < 0 || static_cast<size_t>(page) >= _batchNodes.size())
            continue;
        SpriteBatchNode* batchNode = _batchNodes[static_cast<size_t>(page)];
        TextureAtlas* atlas = batchNode->getTextureAtlas();
        if (!atlas)
            continue;
        _scratchRect = Rect(info.def.u, info.def.v, info.def.width, info.def.height);
        _scratchLetter->setBatchNode(batchNode);
        _scratchLetter->setTextureRect(_scratchRect, false, _scratchRect.size);
        _scratchLetter->setPosition(info.position);
        // The index counts within one page: letters on pages 0, 1 and 0 get the indices 0, 0 and
        // 1. getLetter and alignText use it later to find the letter's quad again.
        info.atlasIndex = static_cast<int>(atlas->getTotalQuads());
        // A page that cannot grow any more leaves the letter undrawn.
        if (!batchNode->insertQuadFromSprite(_scratchLetter, info.atlasIndex))
            info.atlasIndex = -1;
    }
    // Back to the label itself, so the scratch letter does not go on pointing at a page node that
    // may be removed.
    _scratchLetter->setBatchNode(this);
}

void Label::updateColor()
{
    if (!_textureAtlas)
        return;
    Color4B color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    // With premultiplied colours the opacity is worked into each channel: red 200 at opacity 128
    // becomes 200 * 128 / 255 = 100. The product is an int, so it does not overflow the byte.
    if (_opacityModifyRGB) {
        color.r = static_cast<uint8_t>(color.r * _displayedOpacity / 255);
        color.g = static_cast<uint8_t>(color.g * _displayedOpacity / 255);
        color.b = static_cast<uint8_t>(color.b * _displayedOpacity / 255);
    }
    for (SpriteBatchNode* batchNode : _batchNodes) {
        TextureAtlas* atlas = batchNode->getTextureAtlas();
        if (!atlas)
            continue;
        V3F_C4B_T2F_Quad* quads = atlas->getQuads();
        const ssize_t count = atlas->getTotalQuads();
        for (ssize_t index = 0; index < count; ++index) {
            quads[index].bl.colors = color;
            quads[index].br.colors = color;
            quads[index].tl.colors = color;
            quads[index].tr.colors = color;
            atlas->updateQuad(&quads[index], index);
        }
    }
}

// Gives access to a single letter as a sprite, made on first request and tagged with its index;
// later calls return the same one. It is null for system-font labels, for indices outside the text
// and for letters that are not drawn. The sprite belongs to the page's batch node, and a later
// layout may remove it.
Sprite* Label::getLetter(int letterIndex)
{
    // Tested before the layout below, because a pending system font would drop the atlas and leave
    // no letters.
    if (_systemFontDirty || _currentLabelType == LabelType::SYSTEM_FONT)
        return nullptr;
    if (_contentDirty)
        updateContent();
    if (_textSprite || letterIndex < 0 || letterIndex >= _letterRecordCount)
        return nullptr;
    const LetterInfo& info = _lettersInfo[static_cast<size_t>(letterIndex)];
    if (!info.def.validDefinition || info.atlasIndex < 0)
        return nullptr;
    const int page = info.def.textureID;
    if (page < 0 || static_cast<size_t>(page) >= _batchNodes.size())
        return nullptr;
    SpriteBatchNode* batchNode = _batchNodes[static_cast<size_t>(page)];
    if (Sprite* existing = dynamic_cast<Sprite*>(batchNode->getChildByTag(letterIndex)))
        return existing;

    Texture2D* texture = _fontAtlas ? _fontAtlas->getTexture(page) : nullptr;
    Sprite* letter = Sprite::createWithTexture(texture, Rect(info.def.u, info.def.v, info.def.width, info.def.height));
    if (!letter)
        return nullptr;
    letter->setBatchNode(batchNode);
    // Recorded positions name the top left corner, while a sprite is placed by its centre: a 10 x
    // 20 letter at (30, 50) goes to (35, 40).
    letter->setPosition(Vec2(info.position.x + info.def.width / 2, info.position.y - info.def.height / 2));
    letter->setOpacity(_realOpacity);
    // Reuses the quad already in the page instead of adding one, which would shift the indices
    // stored in _lettersInfo.
    batchNode->addSpriteWithoutQuad(letter, info.atlasIndex, letterIndex);
    letter->setDirty(true);
    return letter;
}

// ---- node behaviour ---------------------------------------------------------------------------------------

std::string Label::getDescription() const
{
    std::string text;
    StringUtils::UTF16ToUTF8(_utf16Text, text);
    std::string description = "<Label | Tag = " + std::to_string(_tag) + ", Label = '" + text + "'>";
    return description;
}

// Callers see a scale without the distance field factor: with _fontScale 0.5, setting 2 stores 1
// in the node, and the getter divides to return 2 again. The other scale methods follow the same
// rule.
void Label::setScaleX(float scaleX)
{
    Node::setScaleX(_useDistanceField ? scaleX * _fontScale : scaleX);
}

float Label::getScaleX() const
{
    return _useDistanceField ? _scaleX / _fontScale : _scaleX;
}

void Label::setScaleY(float scaleY)
{
    Node::setScaleY(_useDistanceField ? scaleY * _fontScale : scaleY);
}

float Label::getScaleY() const
{
    return _useDistanceField ? _scaleY / _fontScale : _scaleY;
}

void Label::setScale(float scale)
{
    Node::setScale(_useDistanceField ? scale * _fontScale : scale);
}

void Label::setScale(float scaleX, float scaleY)
{
    if (_useDistanceField)
        Node::setScale(scaleX * _fontScale, scaleY * _fontScale);
    else
        Node::setScale(scaleX, scaleY);
}

float Label::getScale() const
{
    return _useDistanceField ? Node::getScale() / _fontScale : Node::getScale();
}

const Size& Label::getContentSize() const
{
    // A getter that may lay the text out: the size is unknown until then, so constness is cast
    // away.
    if (_systemFontDirty || _contentDirty)
        const_cast<Label*>(this)->updateContent();
    return _contentSize;
}

Rect Label::getBoundingBox() const
{
    // Called for its side effect, so that the box is computed from the finished layout.
    getContentSize();
    return Node::getBoundingBox();
}

// Ignores its arguments: the children are the label's own pages, sprites and letters, which it
// adds through Node::addChild. A node passed in is neither kept nor shown.
void Label::addChild(Node* child, int localZOrder, int tag)
{
    KT_UNUSED_PARAM(child);
    KT_UNUSED_PARAM(localZOrder);
    KT_UNUSED_PARAM(tag);
}

// Does nothing on purpose of order: _lettersInfo refers to quads by index, and sorting could
// change which quad an index means.
void Label::sortAllChildren()
{
}

// Atlas text takes the new colour through its quads, system-font text through its sprite;
// updateColor returns at once if there is no texture atlas.
void Label::updateDisplayedColor(const Color3B& parentColor)
{
    _displayedColor.r = static_cast<uint8_t>(_realColor.r * parentColor.r / 255);
    _displayedColor.g = static_cast<uint8_t>(_realColor.g * parentColor.g / 255);
    _displayedColor.b = static_cast<uint8_t>(_realColor.b * parentColor.b / 255);
    updateColor();
    if (_textSprite) {
        _textSprite->updateDisplayedColor(_displayedColor);
        if (_shadowNode)
            _shadowNode->updateDisplayedColor(_displayedColor);
    }
}

void Label::updateDisplayedOpacity(uint8_t parentOpacity)
{
    _displayedOpacity = static_cast<uint8_t>(_realOpacity * parentOpacity / 255);
    updateColor();
    if (_textSprite) {
        _textSprite->updateDisplayedOpacity(_displayedOpacity);
        if (_shadowNode)
            _shadowNode->updateDisplayedOpacity(_displayedOpacity);
    }
}

void Label::setOpacityModifyRGB(bool isOpacityModifyRGB)
{
    if (isOpacityModifyRGB != _opacityModifyRGB) {
        _opacityModifyRGB = isOpacityModifyRGB;
        updateColor();
    }
}

void Label::setCameraMask(unsigned short mask, bool applyChildren)
{
    SpriteBatchNode::setCameraMask(mask, applyChildren);
    if (_textSprite)
        _textSprite->setCameraMask(mask, applyChildren);
    if (_shadowNode)
        _shadowNode->setCameraMask(mask, applyChildren);
}

void Label::setBlendFunc(const BlendFunc& blendFunc)
{
    _blendFunc = blendFunc;
    // Remembered for sprites that do not exist yet; the functions that create them apply the blend
    // function only if it was set.
    _blendFuncDirty = true;
    if (_textSprite) {
        _textSprite->setBlendFunc(blendFunc);
        if (_shadowNode)
            _shadowNode->setBlendFunc(blendFunc);
    }
}

// ---- drawing --------------------------------------------------------------------------------------------------

void Label::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!_visible || _utf8Text.empty())
        return;
    // Layout has to come before the flags are worked out, since a new content size can change the
    // label's transform.
    if (_systemFontDirty || _contentDirty)
        updateContent();

    uint32_t flags = processParentFlags(parentTransform, parentFlags);

    if (_shadowEnabled && _shadowBlurRadius <= 0
        && (_shadowDirty || (flags & (VISIT_TRANSFORM_DIRTY | VISIT_CONTENT_SIZE_DIRTY)) != 0)) {
        // The shadow's matrix is found by moving the label for a moment: at (100, 50) with an
        // offset of (2, -2) it is computed for (102, 48). The matrix is marked dirty before, to
        // force a fresh one, and again after, because the cached one then belongs to the shadow.
        _position.x += _shadowOffset.width;
        _position.y += _shadowOffset.height;
        _nodeToParentDirty = true;
        _shadowTransform = parentTransform * getNodeToParentTransform();
        _position.x -= _shadowOffset.width;
        _position.y -= _shadowOffset.height;
        _nodeToParentDirty = true;
        _parentToNodeDirty = true;
        _shadowDirty = false;
    }

    if (!_textSprite && !isVisitableByVisitingCamera())
        return;

    _context->getMatrixStacks().pushMatrix(MATRIX_STACK_TYPE::STACK_MODELVIEW);
    _context->getMatrixStacks().loadMatrix(MATRIX_STACK_TYPE::STACK_MODELVIEW, _modelViewTransform);
    // The shadow is visited first, so the text lies on top of it.
    if (_textSprite) {
        if (_shadowNode)
            _shadowNode->visit(renderer, _modelViewTransform, flags);
        _textSprite->visit(renderer, _modelViewTransform, flags);
    } else {
        draw(renderer, _modelViewTransform, flags);
    }
    _context->getMatrixStacks().popMatrix(MATRIX_STACK_TYPE::STACK_MODELVIEW);
}

void Label::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    // The answer is kept until the transform changes, so a label at rest is not tested again each
    // frame.
    if ((flags & VISIT_TRANSFORM_DIRTY) != 0)
        _lastVisible = renderer->checkVisibility(transform, _contentSize);
    if (!_lastVisible)
        return;
    // Plain text needs just one quad command per page. A shadow or an effect needs uniforms set
    // between or before passes, which is what onDraw does.
    if (!_shadowEnabled && _currentEffect == LabelEffect::NORMAL) {
        drawPages(renderer, transform, flags);
        return;
    }
    _customCommand.init(_globalZOrder, transform, flags);
    const bool transformUpdated = (flags & VISIT_TRANSFORM_DIRTY) != 0;
    // The callback runs later, when the renderer gets to the command, so it captures the transform
    // by value.
    _customCommand.callback = [this, transform, transformUpdated]() { onDraw(transform, transformUpdated); };
    renderer->addCommand(&_customCommand);
}

// Lets the sprites write their pending changes into the page quads. With taggedOnly just the
// letters from getLetter take part; page nodes are passed over in both cases, as they are not
// sprites.
void Label::updateLetterTransforms(bool taggedOnly)
{
    for (SpriteBatchNode* batchNode : _batchNodes) {
        for (Node* child : batchNode->getChildren()) {
            if (child == _textSprite || child == _shadowNode || (taggedOnly && child->getTag() < 0))
                continue;
            if (dynamic_cast<Sprite*>(child))
                child->updateTransform();
        }
    }
}

void Label::drawPages(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    // An empty page 0 does not mean an empty label: with more pages, all letters may sit on the
    // others.
    if (!_textureAtlas || (_batchNodes.size() == 1 && _textureAtlas->getTotalQuads() == 0))
        return;
    GLProgramState* state = getGLProgramState();
    if (!state || !state->getGLProgram())
        return;
    // Must precede the commands, which refer to the quads these sprites write.
    updateLetterTransforms(true);
    for (size_t page = 0; page < _batchNodes.size(); ++page) {
        if (QuadCommand* command = preparePageCommand(page, transform, flags))
            renderer->addCommand(command);
    }
}

// Fills the reusable command of one page and returns it without submitting it; null means the page
// has nothing to draw or no usable shader.
QuadCommand* Label::preparePageCommand(size_t page, const Mat4& transform, uint32_t flags)
{
    TextureAtlas* atlas = _batchNodes[page]->getTextureAtlas();
    GLProgramState* state = getGLProgramState();
    if (!atlas || atlas->getTotalQuads() == 0 || !atlas->getTexture() || !state || !state->getGLProgram())
        return nullptr;
    // The commands are held by pointer, so one already given to the renderer stays where it is
    // when this list grows.
    while (_pageCommands.size() <= page)
        _pageCommands.push_back(std::make_unique<QuadCommand>());
    QuadCommand& command = *_pageCommands[page];
    command.init(_globalZOrder, atlas->getTexture()->getName(), state, _blendFunc, atlas->getQuads(),
                 atlas->getTotalQuads(), transform, flags);
    // Only TTF shaders colour the text through a uniform; -1 says there is none, and other labels
    // carry their colour in the quads.
    const GLint colorLocation = _currentLabelType == LabelType::TTF ? _uniformTextColor : -1;
    command.setModelViewProgram(colorLocation, Vec4(_textColorF.r, _textColorF.g, _textColorF.b, _textColorF.a));
    return &command;
}

bool Label::isPlainLeafNow() const
{
    // The exact type is compared because a subclass could override drawing, which the shortcut
    // would pass by.
    return typeid(*this) == typeid(Label) && _children.empty() && !getPhysicsBody();
}

// Mind the sense of the result: true sends the label through visit(), false allows visitPlainLeaf.
bool Label::plainLeafVisitsHereNow() const
{
    // Laid-out text of one page, drawn plainly: anything else takes visit().
    return _systemFontDirty || _contentDirty || _textSprite || _shadowEnabled || _currentEffect != LabelEffect::NORMAL
        || _batchNodes.size() != 1;
}

RenderCommand* Label::visitPlainLeaf(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    // visit() and draw() for text that is laid out: one page, no letter
    // sprites, nothing pushed on the matrix stack that anything reads.
    if (!_visible || _utf8Text.empty())
        return nullptr;
    const uint32_t flags = processPlainLeafFlags(parentTransform, parentFlags);
    if (!isVisitableByVisitingCamera())
        return nullptr;
    if ((flags & VISIT_TRANSFORM_DIRTY) != 0)
        _lastVisible = renderer->checkVisibility(_modelViewTransform, _contentSize);
    if (!_lastVisible || !_textureAtlas)
        return nullptr;
    // The command is returned for the caller to submit, unlike in drawPages, which adds it itself.
    return preparePageCommand(0, _modelViewTransform, flags);
}

// Runs when the renderer executes the custom command. It draws the same quads up to twice, first
// with the shadow's transform and colour, then with the label's own.
void Label::onDraw(const Mat4& transform, bool transformUpdated)
{
    KT_UNUSED_PARAM(transformUpdated);
    if (!_textureAtlas || (_batchNodes.size() == 1 && _textureAtlas->getTotalQuads() == 0))
        return;
    GLProgram* program = getGLProgram();
    if (!program)
        return;
    program->use();
    GL::blendFunc(_blendFunc.src, _blendFunc.dst);

    const bool ttf = _currentLabelType == LabelType::TTF;
    auto drawAtlases = [this]() {
        for (SpriteBatchNode* batchNode : _batchNodes) {
            if (batchNode->getTextureAtlas())
                batchNode->getTextureAtlas()->drawQuads();
        }
    };

    if (_shadowEnabled) {
        Color3B savedColor = _realColor;
        uint8_t savedOpacity = _displayedOpacity;
        if (ttf) {
            program->setUniformLocationWith4f(_uniformTextColor, _shadowColor4F.r, _shadowColor4F.g, _shadowColor4F.b,
                                              _shadowColor4F.a);
            program->setUniformLocationWith4f(_uniformEffectColor, _shadowColor4F.r, _shadowColor4F.g,
                                              _shadowColor4F.b, _shadowColor4F.a);
        } else {
            // Without a text colour uniform the shadow's colour has to go into the quads. The
            // opacity is set before setColor, because the repaint that call brings about reads it;
            // the restore below keeps the same order.
            _displayedOpacity = _shadowOpacity;
            setColor(_shadowColor3B);
        }
        program->setUniformsForBuiltins(_shadowTransform);
        updateLetterTransforms(false);
        drawAtlases();
        if (!ttf) {
            _displayedOpacity = savedOpacity;
            setColor(savedColor);
        }
    }

    if (ttf) {
        program->setUniformLocationWith4f(_uniformTextColor, _textColorF.r, _textColorF.g, _textColorF.b,
                                          _textColorF.a);
        // Set for this pass again, since a shadow pass leaves its own colour in the same uniform.
        if (_currentEffect == LabelEffect::OUTLINE || _currentEffect == LabelEffect::GLOW)
            program->setUniformLocationWith4f(_uniformEffectColor, _effectColorF.r, _effectColorF.g,
                                              _effectColorF.b, _effectColorF.a);
    }
    program->setUniformsForBuiltins(transform);
    updateLetterTransforms(true);
    drawAtlases();
}

// ---- effects ----------------------------------------------------------------------------------------------------

void Label::updateShaderProgram()
{
    GLProgramState* state = nullptr;
    switch (_currentEffect) {
    case LabelEffect::NORMAL:
        if (_useDistanceField)
            state = GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL);
        else if (_useA8Shader)
            state = GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_LABEL_NORMAL);
        else
            state = GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR);
        break;
    case LabelEffect::OUTLINE:
        state = GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_LABEL_OUTLINE);
        break;
    case LabelEffect::GLOW:
        // Glow exists only for distance fields; in other cases state stays null and the current
        // shader remains.
        if (_useDistanceField)
            state = GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW);
        break;
    default:
        return;
    }
    if (state)
        setGLProgramState(state);
    GLProgram* program = getGLProgram();
    if (!program)
        return;
    if (state && _currentEffect != LabelEffect::NORMAL)
        _uniformEffectColor = program->getUniformLocation("u_effectColor");
    // Uniform locations belong to one program, so they are looked up again whenever the program
    // may have changed.
    _uniformTextColor = program->getUniformLocation("u_textColor");
}

void Label::setTextColor(const Color4B& color)
{
    // System-font text has its colour in the texture, so a change needs a new rendering;
    // _fontDefinition still holds the values last used. TTF text gets its colour as a uniform and
    // needs no layout.
    if (_currentLabelType == LabelType::SYSTEM_FONT
        && (_fontDefinition.fontFillColor.r != color.r || _fontDefinition.fontFillColor.g != color.g
            || _fontDefinition.fontFillColor.b != color.b || _fontDefinition.fontAlpha != color.a))
        _contentDirty = true;
    _textColor = color;
    _textColorF = toColor4F(color);
}

void Label::enableShadow(const Color4B& shadowColor, const Size& offset, int blurRadius)
{
    KT_UNUSED_PARAM(blurRadius);
    _shadowEnabled = true;
    _shadowDirty = true;
    const float scale = contentScale();
    // Scaled by the content factor: an offset of (2, -2) at a factor of 2 is stored as (4, -4).
    _shadowOffset = Size(offset.width * scale, offset.height * scale);
    _shadowBlurRadius = 0;
    _shadowColor3B = Color3B(shadowColor.r, shadowColor.g, shadowColor.b);
    _shadowOpacity = shadowColor.a;

    const Color4F colorF = toColor4F(shadowColor);
    // Only a sprite already on show needs its shadow now; with a layout pending, updateContent
    // makes it. If the colour is unchanged, moving the existing shadow saves a rendering.
    if (!_systemFontDirty && !_contentDirty && _textSprite) {
        const bool sameColor = _shadowColor4F.r == colorF.r && _shadowColor4F.g == colorF.g
            && _shadowColor4F.b == colorF.b && _shadowColor4F.a == colorF.a;
        if (_shadowNode && sameColor) {
            _shadowNode->setPosition(Vec2(_shadowOffset.width, _shadowOffset.height));
        } else {
            if (_shadowNode) {
                Node::removeChild(_shadowNode, true);
                _shadowNode = nullptr;
            }
            createShadowSpriteForSystemFont();
        }
    }
    // Stored last, because the comparison above needs the previous colour.
    _shadowColor4F = colorF;
}

void Label::enableOutline(const Color4B& outlineColor, int outlineSize)
{
    if (outlineSize <= 0 && _currentEffect != LabelEffect::OUTLINE)
        return;
    if (_currentLabelType == LabelType::TTF) {
        _effectColorF = toColor4F(outlineColor);
        // The outline's thickness is part of the atlas glyphs, so a new size needs another atlas,
        // while the colour is just a uniform. A size of 0 changes the colour alone here;
        // disableEffect is what takes the outline off.
        if (outlineSize > 0 && _fontConfig.outlineSize != outlineSize) {
            _ttfConfig config = _fontConfig;
            config.outlineSize = outlineSize;
            setTTFConfig(config);
        }
        return;
    }
    const bool sameColor = outlineColor.r == _effectColor.r && outlineColor.g == _effectColor.g
        && outlineColor.b == _effectColor.b && outlineColor.a == _effectColor.a;
    if (!sameColor || outlineSize != _outlineSize) {
        _effectColor = outlineColor;
        _outlineSize = outlineSize;
        _currentEffect = LabelEffect::OUTLINE;
        _contentDirty = true;
    }
}

void Label::enableGlow(const Color4B& glowColor)
{
    if (_currentLabelType != LabelType::TTF)
        return;
    // The glow shader works on distance maps, so a font without them is swapped for one that has
    // them, giving up any outline.
    if (!_fontConfig.distanceFieldEnabled) {
        _ttfConfig config = _fontConfig;
        config.outlineSize = 0;
        config.distanceFieldEnabled = true;
        if (!setTTFConfig(config))
            return;
        _contentDirty = true;
    }
    // Has to follow setTTFConfig, which sets the effect back to NORMAL.
    _currentEffect = LabelEffect::GLOW;
    _effectColor = glowColor;
    _effectColorF = toColor4F(glowColor);
    updateShaderProgram();
}

void Label::disableEffect()
{
    disableEffect(LabelEffect::GLOW);
    disableEffect(LabelEffect::OUTLINE);
    disableEffect(LabelEffect::SHADOW);
}

void Label::disableEffect(LabelEffect effect)
{
    switch (effect) {
    case LabelEffect::OUTLINE:
        if (_currentEffect == LabelEffect::OUTLINE) {
            if (_currentLabelType == LabelType::TTF) {
                // Without its outline the font uses a different atlas, so the whole config is
                // applied again.
                _ttfConfig config = _fontConfig;
                config.outlineSize = 0;
                setTTFConfig(config);
            }
            _currentEffect = LabelEffect::NORMAL;
            _contentDirty = true;
        }
        break;
    case LabelEffect::SHADOW:
        if (_shadowEnabled) {
            _shadowEnabled = false;
            if (_shadowNode) {
                Node::removeChild(_shadowNode, true);
                _shadowNode = nullptr;
            }
        }
        break;
    case LabelEffect::GLOW:
        if (_currentEffect == LabelEffect::GLOW) {
            // Only the shader changes; the distance field atlas stays in use.
            _currentEffect = LabelEffect::NORMAL;
            updateShaderProgram();
        }
        break;
    case LabelEffect::ALL:
        disableEffect(LabelEffect::SHADOW);
        disableEffect(LabelEffect::GLOW);
        disableEffect(LabelEffect::OUTLINE);
        break;
    default:
        break;
    }
}

// ---- system font ------------------------------------------------------------------------------------------------

void Label::createSpriteForSystemFont()
{
    _currentLabelType = LabelType::SYSTEM_FONT;
    // A definition given through setFontDefinition is used as it stands; otherwise it is rebuilt
    // from the label's settings each time.
    if (!_externalDefinition) {
        _fontDefinition.fontName = _systemFont;
        _fontDefinition.fontSize = truncateToInt(_systemFontSize);
        _fontDefinition.fontAlignmentH = _hAlignment;
        _fontDefinition.fontAlignmentV = _vAlignment;
        _fontDefinition.fontDimensions = Size(_labelWidth, _labelHeight);
        _fontDefinition.fontFillColor = Color3B(_textColor.r, _textColor.g, _textColor.b);
        _fontDefinition.fontAlpha = _textColor.a;
        // The platform never draws the shadow into this texture; it is a separate sprite made by
        // createShadowSpriteForSystemFont.
        _fontDefinition.shadowEnabled = false;
        if (_currentEffect == LabelEffect::OUTLINE && _outlineSize > 0) {
            _fontDefinition.strokeEnabled = true;
            _fontDefinition.strokeSize = static_cast<float>(_outlineSize);
            _fontDefinition.strokeColor = Color3B(_effectColor.r, _effectColor.g, _effectColor.b);
            _fontDefinition.strokeAlpha = _effectColor.a;
        } else {
            _fontDefinition.strokeEnabled = false;
        }
    }

    Texture2D* texture = new (std::nothrow) Texture2D();
    if (!texture)
        return;
    if (!texture->initWithString(_utf8Text.c_str(), _fontDefinition)) {
        // An empty text, or one the platform cannot render: nothing to show.
        texture->release();
        setContentSize(Size::ZERO);
        return;
    }
    _textSprite = Sprite::createWithTexture(texture);
    // Gives up the reference obtained with new; from here on the sprite keeps the texture alive.
    texture->release();
    if (!_textSprite) {
        setContentSize(Size::ZERO);
        return;
    }
    // The sprite is newer than the label's settings, so camera mask, blend function, colour and
    // opacity are handed to it one by one.
    _textSprite->setCameraMask(getCameraMask());
    _textSprite->setAnchorPoint(Vec2::ZERO);
    setContentSize(_textSprite->getContentSize());
    if (_blendFuncDirty)
        _textSprite->setBlendFunc(_blendFunc);
    Node::addChild(_textSprite, 0, kNoTag);
    _textSprite->updateDisplayedColor(_displayedColor);
    _textSprite->updateDisplayedOpacity(_displayedOpacity);
}

void Label::createShadowSpriteForSystemFont()
{
    if (!_textSprite)
        return;
    // If the shadow looks exactly like the text and there is no stroke, both share one texture.
    // Otherwise the text is rendered again with fill and stroke in the shadow's colour.
    if (!_fontDefinition.strokeEnabled && _fontDefinition.fontFillColor.r == _shadowColor3B.r
        && _fontDefinition.fontFillColor.g == _shadowColor3B.g && _fontDefinition.fontFillColor.b == _shadowColor3B.b
        && _fontDefinition.fontAlpha == _shadowOpacity) {
        _shadowNode = Sprite::createWithTexture(_textSprite->getTexture());
    } else {
        FontDefinition shadowDefinition = _fontDefinition;
        shadowDefinition.fontFillColor = _shadowColor3B;
        shadowDefinition.fontAlpha = _shadowOpacity;
        shadowDefinition.strokeColor = _shadowColor3B;
        shadowDefinition.strokeAlpha = _shadowOpacity;
        Texture2D* texture = new (std::nothrow) Texture2D();
        if (!texture)
            return;
        if (texture->initWithString(_utf8Text.c_str(), shadowDefinition))
            _shadowNode = Sprite::createWithTexture(texture);
        texture->release();
    }
    if (!_shadowNode)
        return;
    if (_blendFuncDirty)
        _shadowNode->setBlendFunc(_blendFunc);
    _shadowNode->setCameraMask(getCameraMask());
    _shadowNode->setAnchorPoint(Vec2::ZERO);
    _shadowNode->setPosition(Vec2(_shadowOffset.width, _shadowOffset.height));
    Node::addChild(_shadowNode, 0, kNoTag);
    _shadowNode->updateDisplayedColor(_displayedColor);
    _shadowNode->updateDisplayedOpacity(_displayedOpacity);
}

void Label::setFontDefinition(const FontDefinition& textDefinition)
{
    _fontDefinition = textDefinition;
    // The shadow is taken out of the definition and handed to enableShadow as a black one. The
    // opacity is clamped before it becomes a byte: 0.5 gives 127, and 1.7 counts as 1.
    if (_fontDefinition.shadowEnabled) {
        _fontDefinition.shadowEnabled = false;
        const float opacity = std::min(std::max(textDefinition.shadowOpacity, 0.0f), 1.0f);
        enableShadow(Color4B(0, 0, 0, static_cast<uint8_t>(opacity * 255)), _fontDefinition.shadowOffset,
                     truncateToInt(_fontDefinition.shadowBlur));
    }
    // From now on the label's own font, alignment and colour settings no longer reach the rendered
    // text.
    _externalDefinition = true;
}

// ---- atlas purge ----------------------------------------------------------------------------------------------

void Label::onFontAtlasPurged(void* atlas)
{
    // Each label hears of every purge, so it reacts only if the atlas is its own.
    if (!_fontAtlas || _currentLabelType != LabelType::TTF || atlas != _fontAtlas)
        return;
    if (_scratchLetter)
        _scratchLetter->setBatchNode(nullptr);
    // Letters and pages draw from the textures being purged, so they go before the atlas reference
    // is given up.
    SpriteBatchNode::removeAllChildrenWithCleanup(true);
    _textSprite = nullptr;
    _shadowNode = nullptr;
    _batchNodes.clear();
    _batchNodes.push_back(this);
    releaseAtlas();
    // Only the address is kept, to recognise the reset that follows.
    _purgedAtlas = static_cast<FontAtlas*>(atlas);
}

void Label::onFontAtlasReset(void* atlas)
{
    // The old atlas may be gone by now; its address is compared but not followed.
    if (!_purgedAtlas || _currentLabelType != LabelType::TTF || atlas != _purgedAtlas)
        return;
    _purgedAtlas = nullptr;
    const _ttfConfig config = _fontConfig;
    // With _fontAtlas null since the purge, this installs an atlas in full and marks the text for
    // a new layout.
    setTTFConfig(config);
}

} // namespace kite
