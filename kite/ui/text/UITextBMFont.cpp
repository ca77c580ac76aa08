/*
 * Shows text in a bitmap font through a single label. A font file and a text can be set in either
 * order: the text is held at once, but the widget takes its size from the label only from the
 * first font file on. Later changes to either measure the label again and raise a dirty flag,
 * which adaptRenderers answers with the shared fitLabelToWidget.
 */
#include "kite/ui/text/UITextBMFont.h"

#include <new>

#include "kite/2d/label/Label.h"
#include "kite/ui/text/UIText.h"

namespace kite {
namespace ui {

namespace {

constexpr int kBMFontRendererZ = -1;
constexpr int kBMFontRendererTag = -1;

} // namespace

ObjectFactory::TInfo TextBMFont::__Type("TextBMFont", &TextBMFont::createInstance);

TextBMFont::TextBMFont()
    : _labelBMFontRenderer(nullptr)
    , _fntFileHasInit(false)
    , _labelBMFontRendererAdaptDirty(true)
{
}

TextBMFont::~TextBMFont() = default;

TextBMFont* TextBMFont::create()
{
    return createAutoreleased(new (std::nothrow) TextBMFont(), [](TextBMFont* text) { return text->init(); });
}

TextBMFont* TextBMFont::create(const std::string& text, const std::string& filename)
{
    auto* widget = new (std::nothrow) TextBMFont();
    // Nothing has been handed to the autorelease pool yet, so a failed widget is deleted here;
    // deleting null does nothing.
    if (!widget || !widget->init()) {
        delete widget;
        return nullptr;
    }
    // With the font in place first, setString measures the text in that font. An empty file name
    // leaves the text set and the widget unsized.
    widget->setFntFile(filename);
    widget->setString(text);
    widget->autorelease();
    return widget;
}

Ref* TextBMFont::createInstance()
{
    return create();
}

void TextBMFont::initRenderer()
{
    _labelBMFontRenderer = Label::create();
    addProtectedChild(_labelBMFontRenderer, kBMFontRendererZ, kBMFontRendererTag);
}

std::string TextBMFont::getDescription() const
{
    return "TextBMFont";
}

void TextBMFont::setFntFile(const std::string& fileName)
{
    if (fileName.empty())
        return;
    _fntFileName = fileName;
    _labelBMFontRenderer->setBMFontFilePath(fileName, Vec2::ZERO);
    // Records that a file name was given; the outcome of loading it is not checked here.
    _fntFileHasInit = true;
    updateContentSizeWithTextureSize(_labelBMFontRenderer->getContentSize());
    _labelBMFontRendererAdaptDirty = true;
}

void TextBMFont::setString(const std::string& value)
{
    if (value == _labelBMFontRenderer->getString())
        return;
    _stringValue = value;
    _labelBMFontRenderer->setString(value);
    // The sizing is not lost: setFntFile measures whatever text the label holds by then.
    if (!_fntFileHasInit)
        return;
    updateContentSizeWithTextureSize(_labelBMFontRenderer->getContentSize());
    _labelBMFontRendererAdaptDirty = true;
}

const std::string& TextBMFont::getString() const
{
    // Comes from the widget's own copy, whereas the length below is asked of the label.
    return _stringValue;
}

int TextBMFont::getStringLength() const
{
    return _labelBMFontRenderer->getStringLength();
}

void TextBMFont::onSizeChanged()
{
    Widget::onSizeChanged();
    _labelBMFontRendererAdaptDirty = true;
}

void TextBMFont::adaptRenderers()
{
    if (_labelBMFontRendererAdaptDirty) {
        labelBMFontScaleChangedWithSize();
        _labelBMFontRendererAdaptDirty = false;
    }
}

Size TextBMFont::getVirtualRendererSize() const
{
    return _labelBMFontRenderer->getContentSize();
}

Node* TextBMFont::getVirtualRenderer()
{
    return _labelBMFontRenderer;
}

void TextBMFont::labelBMFontScaleChangedWithSize()
{
    Vec2 scale;
    // The scale and the result are dropped; the label has already been adjusted by the call.
    detail::fitLabelToWidget(_labelBMFontRenderer, _contentSize, _ignoreSize, scale);
}

Widget* TextBMFont::createCloneInstance()
{
    return TextBMFont::create();
}

void TextBMFont::copySpecialProperties(Widget* widget)
{
    auto* text = dynamic_cast<TextBMFont*>(widget);
    if (!text)
        return;
    // The font goes first, as in create, so the text is measured in it. If the source had no font,
    // the empty name is ignored and the text alone is copied.
    setFntFile(text->_fntFileName);
    setString(text->_stringValue);
}

} // namespace ui
} // namespace kite
