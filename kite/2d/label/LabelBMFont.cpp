/*
 * Wraps a single child Label in a node and forwards text, font, wrapping, colour and blending
 * calls to it. init creates the child and has to succeed before the forwarding methods do
 * anything; until then setters return early and getters give fallback values. The wrapper does no
 * layout of its own: it copies its content size from the label, after most layout changes and
 * again whenever the size is asked for.
 */
#include "kite/2d/label/LabelBMFont.h"

#include "kite/2d/label/Label.h"
#include "kite/2d/sprite/Sprite.h"
#include "kite/base/StringUtils.h"

#include <new>

namespace kite {

LabelBMFont* LabelBMFont::create()
{
    return createAutoreleased(new (std::nothrow) LabelBMFont(),
                              [](LabelBMFont* wrapper) { return wrapper->init(); });
}

LabelBMFont* LabelBMFont::create(const std::string& str, const std::string& fntFile, float width,
                                 TextHAlignment alignment, const Vec2& imageOffset)
{
    return createAutoreleased(new (std::nothrow) LabelBMFont(),
                              [&](LabelBMFont* wrapper) { return wrapper->init() && wrapper->initWithString(str, fntFile, width, alignment, imageOffset); });
}

LabelBMFont::LabelBMFont()
    : _label(nullptr)
{
}

LabelBMFont::~LabelBMFont() {}

// Can be called repeatedly: once the label exists it returns true at once, so create followed by
// initWithString does not add a second child.
bool LabelBMFont::init()
{
    if (_label)
        return true;
    if (!Node::init())
        return false;
    Label* label = Label::create();
    if (!label)
        return false;
    // With its anchor at the bottom left and a size the wrapper copies, the label covers the same
    // box as the wrapper.
    label->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    addChild(label);
    _label = label;
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    // Lets an opacity set on the wrapper reach the label.
    setCascadeOpacityEnabled(true);
    return true;
}

bool LabelBMFont::initWithString(const std::string& str, const std::string& fntFile, float width,
                                 TextHAlignment alignment, const Vec2& imageOffset)
{
    // A wrapper made by its constructor alone gets its label here.
    if (!init() || !_label->setBMFontFilePath(fntFile, imageOffset))
        return false;
    _fntFile = fntFile;
    // Width, alignment and text only mark the label's content dirty, so setting all three before
    // takeLabelSize costs one layout instead of three.
    _label->setMaxLineWidth(width);
    _label->setAlignment(alignment, _label->getVerticalAlignment());
    _label->setString(str);
    takeLabelSize();
    return true;
}

// Asking the label for its size runs any pending layout, so the copied value matches the current
// text and settings.
void LabelBMFont::takeLabelSize() const
{
    // The wrapper's size mirrors the label's; getContentSize is const in
    // the node interface, so the copy is made through a non-const self.
    if (_label)
        const_cast<LabelBMFont*>(this)->setContentSize(_label->getContentSize());
}

void LabelBMFont::setString(const std::string& newString)
{
    if (!_label)
        return;
    _label->setString(newString);
    takeLabelSize();
}

const std::string& LabelBMFont::getString() const
{
    // Static because the method returns a reference, which must outlive the call.
    static const std::string empty;
    return _label ? _label->getString() : empty;
}

void LabelBMFont::setAlignment(TextHAlignment alignment)
{
    if (!_label)
        return;
    _label->setAlignment(alignment, _label->getVerticalAlignment());
    takeLabelSize();
}

// The width is the label's wrap width, not a fixed box, so the copied size still follows the
// laid-out text.
void LabelBMFont::setWidth(float width)
{
    if (!_label)
        return;
    _label->setMaxLineWidth(width);
    takeLabelSize();
}

void LabelBMFont::setLineBreakWithoutSpace(bool breakWithoutSpace)
{
    if (!_label)
        return;
    _label->setLineBreakWithoutSpace(breakWithoutSpace);
    takeLabelSize();
}

void LabelBMFont::setFntFile(const std::string& fntFile, const Vec2& imageOffset)
{
    if (!_label || fntFile == _fntFile)
        return;
    _fntFile = fntFile;
    _label->setBMFontFilePath(fntFile, imageOffset);
}

void LabelBMFont::setBlendFunc(const BlendFunc& blendFunc)
{
    if (_label)
        _label->setBlendFunc(blendFunc);
}

const BlendFunc& LabelBMFont::getBlendFunc() const
{
    static const BlendFunc none = BlendFunc::ALPHA_PREMULTIPLIED;
    return _label ? _label->getBlendFunc() : none;
}

Sprite* LabelBMFont::getLetter(int index)
{
    return _label ? _label->getLetter(index) : nullptr;
}

// The tag is taken as a letter index, not looked up among the children: tag 2 gives the sprite of
// the code unit at index 2, or null if no letter is drawn there. The inner label cannot be reached
// this way.
Node* LabelBMFont::getChildByTag(int tag) const
{
    return _label ? _label->getLetter(tag) : nullptr;
}

void LabelBMFont::setColor(const Color3B& color)
{
    if (_label)
        _label->setColor(color);
}

void LabelBMFont::setOpacityModifyRGB(bool isOpacityModifyRGB)
{
    if (!_label)
        return;
    _label->setOpacityModifyRGB(isOpacityModifyRGB);
    // The label is one of these children; the loop is there for other nodes added to the wrapper.
    for (Node* child : getChildren())
        child->setOpacityModifyRGB(isOpacityModifyRGB);
}

bool LabelBMFont::isOpacityModifyRGB() const
{
    return _label ? _label->isOpacityModifyRGB() : false;
}

const Size& LabelBMFont::getContentSize() const
{
    // Copies the size on every query, since a change such as setFntFile does not copy it itself.
    // The reference returned is to the wrapper's own size, not the label's.
    takeLabelSize();
    return Node::getContentSize();
}

Rect LabelBMFont::getBoundingBox() const
{
    return Node::getBoundingBox();
}

std::string LabelBMFont::getDescription() const
{
    return StringUtils::format("<LabelBMFont | Tag = %d, Label = '%s'>", _tag, getString().c_str());
}

} // namespace kite
