/*
 * Keeps one inner label as the wrapper's child and passes text, font, box, effect and colour
 * settings on to it. init builds that label, and setters and getters test for it first, so a
 * wrapper straight from the constructor stays inert until init or an initWithString call has run.
 * Setters that can alter the text's extent raise _contentDirty; visit then copies the size once
 * before drawing, while size and box queries copy it each time. Once a text definition has been
 * given, font changes are written into it as well as into the system font settings.
 */
#include "kite/2d/label/LabelTTF.h"

#include "kite/2d/label/Label.h"
#include "kite/base/StringUtils.h"

#include <cmath>
#include <new>

namespace kite {

namespace {

// Script-given numbers truncated to an int, kept inside the int range
// (NaN gives 0).
int truncated(float value)
{
    // NaN is the one value unequal to itself; it would slip through both range checks below and
    // reach the cast.
    if (!(value == value))
        return 0;
    // As a float this limit rounds up to 2147483648, and the next float below it is 2147483520, so
    // what passes both checks fits an int. Casting a float outside the int range is undefined
    // behaviour.
    if (value >= 2147483647.0f)
        return 2147483647;
    if (value <= -2147483648.0f)
        return -2147483647 - 1;
    return static_cast<int>(value);
}

} // namespace

LabelTTF* LabelTTF::create()
{
    return createAutoreleased(new (std::nothrow) LabelTTF(),
                              [](LabelTTF* wrapper) { return wrapper->init(); });
}

LabelTTF* LabelTTF::create(const std::string& string, const std::string& fontName, float fontSize,
                           const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    // create has already run init, so the inner label exists and initWithString cannot fail here;
    // its result needs no check.
    LabelTTF* wrapper = create();
    if (wrapper)
        wrapper->initWithString(string, fontName, fontSize, dimensions, hAlignment, vAlignment);
    return wrapper;
}

LabelTTF* LabelTTF::createWithFontDefinition(const std::string& string, const FontDefinition& textDefinition)
{
    LabelTTF* wrapper = create();
    if (wrapper)
        wrapper->initWithStringAndTextDefinition(string, textDefinition);
    return wrapper;
}

LabelTTF::LabelTTF()
    : _renderLabel(nullptr)
    , _contentDirty(false)
    , _hasTextDefinition(false)
{
}

LabelTTF::~LabelTTF() {}

bool LabelTTF::init()
{
    // A wrapper that has its label is left as it is: a repeated init adds no second child and does
    // not reset the anchor or the cascade settings.
    if (_renderLabel)
        return true;
    if (!Node::init())
        return false;
    Label* label = Label::create();
    if (!label)
        return false;
    // With its bottom-left corner at the wrapper's origin and the wrapper taking the same size,
    // the label fills the wrapper's box.
    label->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    addChild(label);
    _renderLabel = label;
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    // Colour and opacity set on the wrapper are not forwarded by this class; they reach the text
    // by cascading to the child.
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

bool LabelTTF::initWithString(const std::string& string, const std::string& fontName, float fontSize,
                              const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    // A wrapper made by the bare constructor gets its label here; one from create has it already.
    if (!_renderLabel && !init())
        return false;
    _renderLabel->setString(string);
    _renderLabel->setSystemFontSize(fontSize);
    _renderLabel->setDimensions(dimensions.width, dimensions.height);
    _renderLabel->setAlignment(hAlignment, vAlignment);
    _renderLabel->setSystemFontName(fontName);
    _contentDirty = true;
    return true;
}

bool LabelTTF::initWithStringAndTextDefinition(const std::string& string, const FontDefinition& textDefinition)
{
    if (!_renderLabel && !init())
        return false;
    useTextDefinition(textDefinition);
    _renderLabel->setString(string);
    _contentDirty = true;
    return true;
}

// The callers have made sure that _renderLabel exists. Nothing clears _hasTextDefinition again, so
// from here on setFontSize and setFontName also edit the definition.
void LabelTTF::useTextDefinition(const FontDefinition& textDefinition)
{
    _renderLabel->setFontDefinition(textDefinition);
    _renderLabel->setSystemFontName(textDefinition.fontName);
    _renderLabel->setSystemFontSize(static_cast<float>(textDefinition.fontSize));
    _hasTextDefinition = true;
}

void LabelTTF::takeLabelSize() const
{
    // getContentSize is const in the node interface: the copy is made
    // through a non-const self.
    if (_renderLabel)
        const_cast<LabelTTF*>(this)->setContentSize(_renderLabel->getContentSize());
    // Cleared even without a label, when there is no size to take; initWithString sets the mark
    // again once the label exists.
    _contentDirty = false;
}

void LabelTTF::setString(const std::string& label)
{
    if (!_renderLabel)
        return;
    _renderLabel->setString(label);
    _contentDirty = true;
}

const std::string& LabelTTF::getString() const
{
    // The getter hands out a reference, so the fallback has to outlive the call.
    static const std::string empty;
    return _renderLabel ? _renderLabel->getString() : empty;
}

void LabelTTF::setHorizontalAlignment(TextHAlignment alignment)
{
    if (!_renderLabel)
        return;
    // The label takes both alignments in one call, so the vertical one is read back and passed on
    // unchanged.
    _renderLabel->setAlignment(alignment, _renderLabel->getVerticalAlignment());
    _contentDirty = true;
}

TextHAlignment LabelTTF::getHorizontalAlignment() const
{
    return _renderLabel ? _renderLabel->getHorizontalAlignment() : TextHAlignment::LEFT;
}

void LabelTTF::setVerticalAlignment(TextVAlignment verticalAlignment)
{
    if (!_renderLabel)
        return;
    _renderLabel->setAlignment(_renderLabel->getHorizontalAlignment(), verticalAlignment);
    _contentDirty = true;
}

TextVAlignment LabelTTF::getVerticalAlignment() const
{
    return _renderLabel ? _renderLabel->getVerticalAlignment() : TextVAlignment::TOP;
}

void LabelTTF::setDimensions(const Size& dimensions)
{
    if (!_renderLabel)
        return;
    _renderLabel->setDimensions(dimensions.width, dimensions.height);
    _contentDirty = true;
}

const Size& LabelTTF::getDimensions() const
{
    return _renderLabel ? _renderLabel->getDimensions() : Size::ZERO;
}

void LabelTTF::setFontSize(float fontSize)
{
    if (!_renderLabel)
        return;
    _renderLabel->setSystemFontSize(fontSize);
    // The label draws from its definition once it has one: the size goes there too.
    if (_hasTextDefinition) {
        // Edited as a copy and given back whole, so the definition's other fields stay as they
        // were. Its size is a whole number: 18.7 becomes 18 here, while the system font size above
        // is given 18.7.
        FontDefinition definition = _renderLabel->getFontDefinition();
        definition.fontSize = truncated(fontSize);
        _renderLabel->setFontDefinition(definition);
    }
    _contentDirty = true;
}

float LabelTTF::getFontSize() const
{
    return _renderLabel ? _renderLabel->getSystemFontSize() : 0.0f;
}

void LabelTTF::setFontName(const std::string& fontName)
{
    if (!_renderLabel)
        return;
    _renderLabel->setSystemFontName(fontName);
    if (_hasTextDefinition) {
        FontDefinition definition = _renderLabel->getFontDefinition();
        definition.fontName = fontName;
        _renderLabel->setFontDefinition(definition);
    }
    _contentDirty = true;
}

const std::string& LabelTTF::getFontName() const
{
    static const std::string empty;
    return _renderLabel ? _renderLabel->getSystemFontName() : empty;
}

void LabelTTF::enableShadow(const Size& shadowOffset, float shadowOpacity, float shadowBlur, bool mustUpdateTexture)
{
    if (!_renderLabel)
        return;
    (void)mustUpdateTexture;
    // An opacity outside 0 to 1 would not fit the colour's byte.
    const float alpha = shadowOpacity > 1.0f ? 255.0f : shadowOpacity > 0.0f ? shadowOpacity * 255.0f
                                                                             : 0.0f;
    // An opacity of 0.5 gives 127.5, which the cast cuts to 127. NaN fails both comparisons above
    // and ends as 0, a fully transparent shadow.
    _renderLabel->enableShadow(Color4B(0, 0, 0, static_cast<uint8_t>(alpha)), shadowOffset, truncated(shadowBlur));
    _contentDirty = true;
}

void LabelTTF::disableShadow(bool mustUpdateTexture)
{
    if (!_renderLabel)
        return;
    (void)mustUpdateTexture;
    _renderLabel->disableEffect();
    _contentDirty = true;
}

void LabelTTF::enableStroke(const Color3B& strokeColor, float strokeSize, bool mustUpdateTexture)
{
    if (!_renderLabel)
        return;
    (void)mustUpdateTexture;
    _renderLabel->enableOutline(Color4B(strokeColor.r, strokeColor.g, strokeColor.b, 255), truncated(strokeSize));
    _contentDirty = true;
}

void LabelTTF::disableStroke(bool mustUpdateTexture)
{
    if (!_renderLabel)
        return;
    (void)mustUpdateTexture;
    _renderLabel->disableEffect();
    _contentDirty = true;
}

void LabelTTF::setFontFillColor(const Color3B& tintColor, bool mustUpdateTexture)
{
    if (!_renderLabel)
        return;
    (void)mustUpdateTexture;
    // A colour does not change the text's extent, so the wrapper is not marked.
    _renderLabel->setTextColor(Color4B(tintColor.r, tintColor.g, tintColor.b, 255));
}

void LabelTTF::setTextDefinition(const FontDefinition& textDefinition)
{
    if (!_renderLabel)
        return;
    useTextDefinition(textDefinition);
    _contentDirty = true;
}

const FontDefinition& LabelTTF::getTextDefinition() const
{
    static const FontDefinition none;
    return _renderLabel ? _renderLabel->getFontDefinition() : none;
}

void LabelTTF::setBlendFunc(const BlendFunc& blendFunc)
{
    if (!_renderLabel)
        return;
    _renderLabel->setBlendFunc(blendFunc);
}

const BlendFunc& LabelTTF::getBlendFunc() const
{
    return _renderLabel ? _renderLabel->getBlendFunc() : BlendFunc::ALPHA_PREMULTIPLIED;
}

void LabelTTF::setFlippedX(bool flippedX)
{
    if (!_renderLabel)
        return;
    // Replaces the label's horizontal scale outright with 1 or -1. The wrapper's own scale is
    // untouched, and its size stays valid.
    _renderLabel->setScaleX(flippedX ? -1.0f : 1.0f);
}

void LabelTTF::setFlippedY(bool flippedY)
{
    if (!_renderLabel)
        return;
    _renderLabel->setScaleY(flippedY ? -1.0f : 1.0f);
}

void LabelTTF::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    // Anchoring depends on the content size, so the size is brought up to date before the node is
    // visited.
    if (_contentDirty)
        takeLabelSize();
    Node::visit(renderer, parentTransform, parentFlags);
}

const Size& LabelTTF::getContentSize() const
{
    // Taken whether or not the mark is set, so a change made directly on the label through
    // getRenderLabel shows here too.
    takeLabelSize();
    return Node::getContentSize();
}

Rect LabelTTF::getBoundingBox() const
{
    takeLabelSize();
    return Node::getBoundingBox();
}

std::string LabelTTF::getDescription() const
{
    return StringUtils::format("<LabelTTF | FontName = %s, FontSize = %f, Label = '%s'>", getFontName().c_str(),
                               getFontSize(), getString().c_str());
}

} // namespace kite
