/*
 * Shows text cut from a character-map image through a single label. setProperty installs the map
 * and the text together, while setString changes the text alone; both then take the content size
 * from the label and raise a dirty flag that adaptRenderers answers with the shared
 * fitLabelToWidget. The arguments are also kept in fields, from which a clone is set up. The label
 * comes from initRenderer, so the widget must be initialised before either setter is called.
 */
#include "kite/ui/text/UITextAtlas.h"

#include <new>

#include "kite/2d/label/Label.h"
#include "kite/ui/text/UIText.h"

namespace kite {
namespace ui {

namespace {

constexpr int kAtlasRendererZ = -1;
constexpr int kAtlasRendererTag = -1;

} // namespace

ObjectFactory::TInfo TextAtlas::__Type("TextAtlas", &TextAtlas::createInstance);

TextAtlas::TextAtlas()
    : _labelAtlasRenderer(nullptr)
    , _itemWidth(0)
    , _itemHeight(0)
    , _labelAtlasRendererAdaptDirty(true)
{
}

TextAtlas::~TextAtlas() = default;

TextAtlas* TextAtlas::create()
{
    return createAutoreleased(new (std::nothrow) TextAtlas(), [](TextAtlas* atlas) { return atlas->init(); });
}

TextAtlas* TextAtlas::create(const std::string& stringValue, const std::string& charMapFile, int itemWidth,
                             int itemHeight, const std::string& startCharMap)
{
    TextAtlas* atlas = create();
    // The properties need the label, so they are applied after a successful init; a failed create
    // passes its null on.
    if (atlas)
        atlas->setProperty(stringValue, charMapFile, itemWidth, itemHeight, startCharMap);
    return atlas;
}

Ref* TextAtlas::createInstance()
{
    return create();
}

void TextAtlas::initRenderer()
{
    _labelAtlasRenderer = Label::create();
    // fitLabelToWidget places the label at the widget's midpoint, so a middle anchor is what makes
    // it centred.
    _labelAtlasRenderer->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    addProtectedChild(_labelAtlasRenderer, kAtlasRendererZ, kAtlasRendererTag);
}

std::string TextAtlas::getDescription() const
{
    return "TextAtlas";
}

void TextAtlas::setProperty(const std::string& stringValue, const std::string& charMapFile, int itemWidth,
                            int itemHeight, const std::string& startCharMap)
{
    // These copies are what copySpecialProperties hands to a clone.
    _stringValue = stringValue;
    _charMapFileName = charMapFile;
    _itemWidth = itemWidth;
    _itemHeight = itemHeight;
    _startCharMap = startCharMap;

    // The first byte as a signed char, so an empty start string gives 0.
    const int startChar = static_cast<int>(static_cast<signed char>(startCharMap.c_str()[0]));
    // The map goes in before the text, and the size is read once both are set. A start string of
    // "0" gives code 48, so '5', code 53, is the sixth cell. A first byte of 0x80 or above gives a
    // negative code.
    _labelAtlasRenderer->setCharMap(charMapFile, itemWidth, itemHeight, startChar);
    _labelAtlasRenderer->setString(stringValue);
    updateContentSizeWithTextureSize(_labelAtlasRenderer->getContentSize());
    _labelAtlasRendererAdaptDirty = true;
}

void TextAtlas::setString(const std::string& value)
{
    // The comparison is with the label's text; equal text skips the measuring and the refit.
    if (value == _labelAtlasRenderer->getString())
        return;
    _stringValue = value;
    _labelAtlasRenderer->setString(value);
    updateContentSizeWithTextureSize(_labelAtlasRenderer->getContentSize());
    _labelAtlasRendererAdaptDirty = true;
}

const std::string& TextAtlas::getString() const
{
    return _labelAtlasRenderer->getString();
}

int TextAtlas::getStringLength() const
{
    return _labelAtlasRenderer->getStringLength();
}

void TextAtlas::onSizeChanged()
{
    Widget::onSizeChanged();
    _labelAtlasRendererAdaptDirty = true;
}

void TextAtlas::adaptRenderers()
{
    if (_labelAtlasRendererAdaptDirty) {
        labelAtlasScaleChangedWithSize();
        _labelAtlasRendererAdaptDirty = false;
    }
}

Size TextAtlas::getVirtualRendererSize() const
{
    return _labelAtlasRenderer->getContentSize();
}

Node* TextAtlas::getVirtualRenderer()
{
    return _labelAtlasRenderer;
}

void TextAtlas::labelAtlasScaleChangedWithSize()
{
    Vec2 scale;
    // The fitted scale is not kept, as there is no press feedback to restore it for. A label of
    // zero width or height just stays at scale 1.
    detail::fitLabelToWidget(_labelAtlasRenderer, _contentSize, _ignoreSize, scale);
}

Widget* TextAtlas::createCloneInstance()
{
    return TextAtlas::create();
}

void TextAtlas::copySpecialProperties(Widget* widget)
{
    auto* atlas = dynamic_cast<TextAtlas*>(widget);
    if (!atlas)
        return;
    // One setProperty call carries over map, cell size, start character and text, and leaves the
    // clone marked for a refit. A widget of another class has already been turned away.
    setProperty(atlas->_stringValue, atlas->_charMapFileName, atlas->_itemWidth, atlas->_itemHeight,
                atlas->_startCharMap);
}

} // namespace ui
} // namespace kite
