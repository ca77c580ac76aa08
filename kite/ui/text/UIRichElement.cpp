/*
 * Builds the elements that a rich text reads when it lays itself out. A constructor only fixes the
 * element's kind; the matching create goes through createRichElement, which allocates, runs init
 * and gives null on failure. A derived init stores its own values first and then calls
 * RichElement::init, which stores the shared ones and marks the element as initialised. Only the
 * custom node element holds a counted reference, to its node.
 */
#include "kite/ui/text/UIRichElement.h"

#include <new>
#include <utility>

#include "kite/2d/Node.h"
#include "kite/base/Log.h"

namespace kite {
namespace ui {

namespace {

// Allocates without throwing, runs init with the arguments, autoreleases;
// null when allocation or init fails.
template <typename Element, typename... Args>
Element* createRichElement(Args&&... args)
{
    // The lambda captures the arguments by reference and forwards them, so it has to run before
    // this call returns.
    return createAutoreleased(new (std::nothrow) Element(),
                              [&](Element* element) { return element->init(std::forward<Args>(args)...); });
}

} // namespace

RichElement::RichElement()
    : _type(Type::TEXT)
    , _tag(0)
    , _color(Color3B::WHITE)
    , _opacity(255)
    , _initialised(false)
{
}

RichElement::~RichElement() = default;

bool RichElement::init(int tag, const Color3B& color, uint8_t opacity)
{
    _tag = tag;
    _color = color;
    _opacity = opacity;
    _initialised = true;
    return true;
}

// ---- text ------------------------------------------------------------------------

RichElementText::RichElementText()
    : _fontSize(0)
{
    // A derived class cannot name an inherited member in its initialiser list, so the kind is
    // assigned in the body. RichText::formatText picks its static_cast by this value, so it must
    // match the class.
    _type = Type::TEXT;
}

RichElementText::~RichElementText() = default;

RichElementText* RichElementText::create(int tag, const Color3B& color, uint8_t opacity, const std::string& text,
                                         const std::string& fontName, float fontSize)
{
    return createRichElement<RichElementText>(tag, color, opacity, text, fontName, fontSize);
}

bool RichElementText::init(int tag, const Color3B& color, uint8_t opacity, const std::string& text,
                           const std::string& fontName, float fontSize)
{
    _text = text;
    _fontName = fontName;
    _fontSize = fontSize;
    return RichElement::init(tag, color, opacity);
}

// ---- image -----------------------------------------------------------------------

RichElementImage::RichElementImage()
{
    _type = Type::IMAGE;
}

RichElementImage::~RichElementImage() = default;

RichElementImage* RichElementImage::create(int tag, const Color3B& color, uint8_t opacity,
                                           const std::string& filePath)
{
    return createRichElement<RichElementImage>(tag, color, opacity, filePath);
}

// Only stores the path; the sprite is made from it at layout time, so a bad path does not make
// create fail.
bool RichElementImage::init(int tag, const Color3B& color, uint8_t opacity, const std::string& filePath)
{
    _filePath = filePath;
    return RichElement::init(tag, color, opacity);
}

// ---- custom node -----------------------------------------------------------------

RichElementCustomNode::RichElementCustomNode()
    : _customNode(nullptr)
{
    _type = Type::CUSTOM;
}

RichElementCustomNode::~RichElementCustomNode()
{
    // Null when init never ran or refused its node.
    if (_customNode)
        _customNode->release();
}

RichElementCustomNode* RichElementCustomNode::create(int tag, const Color3B& color, uint8_t opacity,
                                                     Node* customNode)
{
    return createRichElement<RichElementCustomNode>(tag, color, opacity, customNode);
}

bool RichElementCustomNode::init(int tag, const Color3B& color, uint8_t opacity, Node* customNode)
{
    if (!customNode) {
        log("RichElementCustomNode: no node given; refused");
        return false;
    }
    // Retained before the old node is released, so that giving the same node again cannot drop its
    // last reference: a count of 1 goes to 2 and back to 1, not through 0.
    customNode->retain();
    if (_customNode)
        _customNode->release();
    _customNode = customNode;
    return RichElement::init(tag, color, opacity);
}

} // namespace ui
} // namespace kite
