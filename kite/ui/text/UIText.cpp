/*
 * Forwards a widget's text, font, alignment and effects to one label and keeps the label fitted to
 * the widget. Setters that alter the label's measurements take the content size from it again and
 * raise a dirty flag; adaptRenderers later does the refit and clears the flag. Calls go straight
 * to the label without a null check, so initRenderer must have run before them. The detail helpers
 * here also serve the other text widgets: the fit for the atlas and bitmap fonts, the font setters
 * for the input field.
 */
#include "kite/ui/text/UIText.h"

#include <new>

#include "kite/platform/FileUtils.h"

namespace kite {
namespace ui {

namespace {

constexpr int kTextRendererZ = -1;
constexpr int kTextRendererTag = -1;

} // namespace

ObjectFactory::TInfo Text::__Type("Text", &Text::createInstance);

// The label is null until initRenderer. The font name and size here are just the widget's own
// record; they reach a label through setFontName and setFontSize.
Text::Text()
    : _touchScaleChangeEnabled(false)
    , _normalScaleValueX(1.0f)
    , _normalScaleValueY(1.0f)
    , _fontName("Thonburi")
    , _fontSize(10)
    , _onSelectedScaleOffset(0.5f)
    , _labelRenderer(nullptr)
    , _labelRendererAdaptDirty(true)
    , _type(Type::SYSTEM)
{
}

Text::~Text() = default;

Text* Text::create()
{
    return createAutoreleased(new (std::nothrow) Text(), [](Text* text) { return text->init(); });
}

Text* Text::create(const std::string& textContent, const std::string& fontName, int fontSize)
{
    return createAutoreleased(new (std::nothrow) Text(),
                              [&](Text* text) { return text->init(textContent, fontName, fontSize); });
}

Ref* Text::createInstance()
{
    return create();
}

bool Text::init()
{
    return Widget::init();
}

bool Text::init(const std::string& textContent, const std::string& fontName, int fontSize)
{
    if (!Widget::init())
        return false;
    // The name settles _type, which setFontSize then uses to pick the route for the size. With a
    // font file and size 24, the label is first configured at the stored 10 and then at 24.
    setFontName(fontName);
    setFontSize(fontSize);
    setString(textContent);
    return true;
}

void Text::initRenderer()
{
    _labelRenderer = Label::create();
    // The destructor frees nothing, so the label's lifetime rests with the protected children.
    addProtectedChild(_labelRenderer, kTextRendererZ, kTextRendererTag);
}

std::string Text::getDescription() const
{
    return "Label";
}

// ---- text and font ---------------------------------------------------------------

void Text::setString(const std::string& text)
{
    if (text == _labelRenderer->getString())
        return;
    _labelRenderer->setString(text);
    updateContentSizeWithTextureSize(_labelRenderer->getContentSize());
    // Raised here as well as in onSizeChanged, so the label is refitted even when the widget's
    // size comes out the same.
    _labelRendererAdaptDirty = true;
}

const std::string& Text::getString() const
{
    return _labelRenderer->getString();
}

int Text::getStringLength() const
{
    return _labelRenderer->getStringLength();
}

void Text::setFontName(const std::string& name)
{
    // _type goes in by reference: it tells the helper which kind of font was in use and comes back
    // with the new kind. The stored size applies if the name is a file.
    detail::setLabelFontName(_labelRenderer, name, _fontSize, _type);
    _fontName = name;
    updateContentSizeWithTextureSize(_labelRenderer->getContentSize());
    _labelRendererAdaptDirty = true;
}

const std::string& Text::getFontName() const
{
    return _fontName;
}

void Text::setFontSize(int size)
{
    detail::setLabelFontSize(_labelRenderer, size, _type);
    _fontSize = size;
    updateContentSizeWithTextureSize(_labelRenderer->getContentSize());
    _labelRendererAdaptDirty = true;
}

int Text::getFontSize() const
{
    return _fontSize;
}

Text::Type Text::getType() const
{
    return _type;
}

// ---- area and alignment ----------------------------------------------------------

void Text::setTextAreaSize(const Size& size)
{
    _labelRenderer->setDimensions(size.width, size.height);
    // A widget that keeps its own size records the area as its custom size before the content size
    // is worked out again.
    if (!_ignoreSize)
        _customSize = size;
    updateContentSizeWithTextureSize(_labelRenderer->getContentSize());
    _labelRendererAdaptDirty = true;
}

const Size& Text::getTextAreaSize() const
{
    return _labelRenderer->getDimensions();
}

void Text::setTextHorizontalAlignment(TextHAlignment alignment)
{
    // The label takes both alignments in one call, so the other one is read back and passed on
    // unchanged.
    _labelRenderer->setAlignment(alignment, _labelRenderer->getVerticalAlignment());
}

TextHAlignment Text::getTextHorizontalAlignment() const
{
    return _labelRenderer->getHorizontalAlignment();
}

void Text::setTextVerticalAlignment(TextVAlignment alignment)
{
    _labelRenderer->setAlignment(_labelRenderer->getHorizontalAlignment(), alignment);
}

TextVAlignment Text::getTextVerticalAlignment() const
{
    return _labelRenderer->getVerticalAlignment();
}

void Text::setTextColor(const Color4B color)
{
    _labelRenderer->setTextColor(color);
}

const Color4B& Text::getTextColor() const
{
    return _labelRenderer->getTextColor();
}

// ---- effects ---------------------------------------------------------------------

void Text::enableShadow(const Color4B& shadowColor, const Size& offset, int blurRadius)
{
    _labelRenderer->enableShadow(shadowColor, offset, blurRadius);
}

void Text::enableOutline(const Color4B& outlineColor, int outlineSize)
{
    _labelRenderer->enableOutline(outlineColor, outlineSize);
    updateContentSizeWithTextureSize(_labelRenderer->getContentSize());
    _labelRendererAdaptDirty = true;
}

void Text::enableGlow(const Color4B& glowColor)
{
    // A request made under a system font is dropped, not remembered: switching to a font file
    // later does not turn the glow on.
    if (_type == Type::TTF)
        _labelRenderer->enableGlow(glowColor);
}

void Text::disableEffect()
{
    // This covers the outline too, so the label is measured again.
    _labelRenderer->disableEffect();
    updateContentSizeWithTextureSize(_labelRenderer->getContentSize());
    _labelRendererAdaptDirty = true;
}

void Text::disableEffect(LabelEffect effect)
{
    _labelRenderer->disableEffect(effect);
    // Only the outline changes the label's size.
    if (effect == LabelEffect::OUTLINE) {
        updateContentSizeWithTextureSize(_labelRenderer->getContentSize());
        _labelRendererAdaptDirty = true;
    }
}

// ---- touch feedback --------------------------------------------------------------

void Text::setTouchScaleChangeEnabled(bool enabled)
{
    _touchScaleChangeEnabled = enabled;
}

bool Text::isTouchScaleChangeEnabled() const
{
    return _touchScaleChangeEnabled;
}

void Text::onPressStateChangedToNormal()
{
    if (!_touchScaleChangeEnabled)
        return;
    // Goes back to the scale recorded by the last successful fit, which need not be 1.
    _labelRenderer->setScaleX(_normalScaleValueX);
    _labelRenderer->setScaleY(_normalScaleValueY);
}

void Text::onPressStateChangedToPressed()
{
    if (!_touchScaleChangeEnabled)
        return;
    // The offset is added, not multiplied: a normal scale of 1.0 becomes 1.5, and 2.0 becomes 2.5.
    _labelRenderer->setScaleX(_normalScaleValueX + _onSelectedScaleOffset);
    _labelRenderer->setScaleY(_normalScaleValueY + _onSelectedScaleOffset);
}

void Text::onPressStateChangedToDisabled() {}

// ---- size ------------------------------------------------------------------------

void Text::onSizeChanged()
{
    Widget::onSizeChanged();
    _labelRendererAdaptDirty = true;
}

void Text::adaptRenderers()
{
    // Several setters in a row cost one refit, because each just raises the flag.
    if (_labelRendererAdaptDirty) {
        labelScaleChangedWithSize();
        _labelRendererAdaptDirty = false;
    }
}

Node* Text::getVirtualRenderer()
{
    return _labelRenderer;
}

Size Text::getVirtualRendererSize() const
{
    return _labelRenderer->getContentSize();
}

Size Text::getAutoRenderSize()
{
    Size size = _labelRenderer->getContentSize();
    if (!_ignoreSize) {
        // Lifts the bounds to measure the free text, then sets them to the widget's content size.
        // Skipping the second step would leave the label unbounded.
        _labelRenderer->setDimensions(0, 0);
        size = _labelRenderer->getContentSize();
        _labelRenderer->setDimensions(_contentSize.width, _contentSize.height);
    }
    return size;
}

void Text::labelScaleChangedWithSize()
{
    // The dimensions must be set before the fit, which measures the label. Zero by zero removes
    // any text area.
    if (_ignoreSize)
        _labelRenderer->setDimensions(0, 0);
    else
        _labelRenderer->setDimensions(_contentSize.width, _contentSize.height);
    Vec2 scale;
    // On false the recorded scales keep their earlier values, although the label itself is set to
    // scale 1.
    if (detail::fitLabelToWidget(_labelRenderer, _contentSize, _ignoreSize, scale)) {
        _normalScaleValueX = scale.x;
        _normalScaleValueY = scale.y;
    }
}

namespace detail {

bool fitLabelToWidget(Label* label, const Size& contentSize, bool ignoreSize, Vec2& scale)
{
    scale = Vec2(1.0f, 1.0f);
    if (!ignoreSize) {
        const Size labelSize = label->getContentSize();
        // Guards the divisions below against a zero width or height.
        if (labelSize.width <= 0.0f || labelSize.height <= 0.0f) {
            label->setScale(1.0f);
            return false;
        }
        // Each axis is stretched on its own, so the proportions can change: a 100 by 20 label in a
        // 200 by 50 widget gets scales 2 and 2.5.
        scale = Vec2(contentSize.width / labelSize.width, contentSize.height / labelSize.height);
    }
    label->setScaleX(scale.x);
    label->setScaleY(scale.y);
    // This is the middle of the widget, (100, 25) for 200 by 50, and centres a label whose anchor
    // point is its own middle.
    label->setPosition(contentSize.width * 0.5f, contentSize.height * 0.5f);
    return true;
}

} // namespace detail

// ---- cloning ---------------------------------------------------------------------

Widget* Text::createCloneInstance()
{
    return Text::create();
}

// Replays the source's settings through the setters, so that label, content size and dirty flag
// stay in step. A widget of another class is ignored.
void Text::copySpecialProperties(Widget* widget)
{
    auto* label = dynamic_cast<Text*>(widget);
    if (!label)
        return;
    setFontName(label->_fontName);
    setFontSize(label->getFontSize());
    setString(label->getString());
    setTouchScaleChangeEnabled(label->_touchScaleChangeEnabled);
    setTextHorizontalAlignment(label->_labelRenderer->getHorizontalAlignment());
    setTextVerticalAlignment(label->_labelRenderer->getVerticalAlignment());
    setTextAreaSize(label->_labelRenderer->getDimensions());
    // Comes last because the text, font and area setters above each work out the content size
    // again.
    setContentSize(label->getContentSize());
}

namespace detail {

void setLabelFontName(Label* label, const std::string& name, int size, Text::Type& type)
{
    if (FileUtils::getInstance()->isFileExist(name)) {
        // Starts from the label's present configuration, so the fields other than path and size
        // carry over.
        _ttfConfig config = label->getTTFConfig();
        config.fontFilePath = name;
        config.fontSize = size;
        label->setTTFConfig(config);
        type = Text::Type::TTF;
        return;
    }
    // The size is not used on this path; a system font gets its size through setLabelFontSize.
    label->setSystemFontName(name);
    // type still holds the previous kind here, so it must not be overwritten until after this
    // test.
    if (type == Text::Type::TTF)
        label->requestSystemFontRefresh();
    type = Text::Type::SYSTEM;
}

// The type must be the one setLabelFontName last reported, since it decides whether the size goes
// into the font file configuration or the system font setting.
void setLabelFontSize(Label* label, int size, Text::Type type)
{
    if (type == Text::Type::TTF) {
        _ttfConfig config = label->getTTFConfig();
        config.fontSize = size;
        label->setTTFConfig(config);
    } else {
        label->setSystemFontSize(static_cast<float>(size));
    }
}

} // namespace detail

} // namespace ui
} // namespace kite
