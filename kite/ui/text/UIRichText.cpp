/*
 * Turns a list of rich elements into child nodes of one container, in two steps. Changes to the
 * list or to the size mode mark the layout dirty; formatText then empties the container and sorts
 * labels, sprites and custom nodes into lines, with _leftSpaceWidth as the room left on the
 * current line. formarRenderers positions those lines, adds their nodes to the container and
 * passes the resulting size to the widget. The container comes from initRenderer, which must have
 * run before any formatting. _ignoreSize chooses between a single line and wrapping at
 * _customSize.width.
 */
#include "kite/ui/text/UIRichText.h"

#include <algorithm>
#include <new>

#include "kite/2d/label/Label.h"
#include "kite/2d/sprite/Sprite.h"
#include "kite/base/Log.h"
#include "kite/base/StringUtils.h"
#include "kite/platform/FileUtils.h"
#include "kite/ui/UIHelper.h"

namespace kite {
namespace ui {

namespace {

constexpr int kRichTextContainerZ = 0;
constexpr int kRichTextContainerTag = -1;
constexpr int kRichTextRendererZ = 1;

// A TrueType label when the font name is an existing file, else a system
// font label; null when the TrueType font cannot be loaded.
Label* makeRichTextLabel(const std::string& text, const std::string& fontName, float fontSize)
{
    if (FileUtils::getInstance()->isFileExist(fontName))
        return Label::createWithTTF(text, fontName, fontSize, Size::ZERO, TextHAlignment::LEFT, TextVAlignment::TOP);
    return Label::createWithSystemFont(text, fontName, fontSize, Size::ZERO, TextHAlignment::LEFT,
                                       TextVAlignment::TOP);
}

bool checkRichElement(const RichElement* element, const char* operation)
{
    // Tested first because the next check calls a method on the element.
    if (!element) {
        log("RichText: %s without an element; ignored", operation);
        return false;
    }
    if (!element->isInitialised()) {
        log("RichText: %s of an element never initialised; ignored", operation);
        return false;
    }
    return true;
}

} // namespace

ObjectFactory::TInfo RichText::__Type("RichText", &RichText::createInstance);

RichText::RichText()
    : _formatTextDirty(true)
    , _leftSpaceWidth(0)
    , _verticalSpace(0)
    , _elementRenderersContainer(nullptr)
{
}

RichText::~RichText() = default;

RichText* RichText::create()
{
    return createAutoreleased(new (std::nothrow) RichText(), [](RichText* widget) { return widget->init(); });
}

Ref* RichText::createInstance()
{
    return create();
}

bool RichText::init()
{
    if (!Widget::init())
        return false;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    // The first format does not depend on this call changing the mode, since the constructor
    // already set _formatTextDirty.
    ignoreContentAdaptWithSize(true);
    return true;
}

void RichText::initRenderer()
{
    _elementRenderersContainer = Node::create();
    _elementRenderersContainer->setAnchorPoint(Vec2(0.5f, 0.5f));
    addProtectedChild(_elementRenderersContainer, kRichTextContainerZ, kRichTextContainerTag);
}

std::string RichText::getDescription() const
{
    return "RichText";
}

// ---- elements --------------------------------------------------------------------

bool RichText::pushBackElement(RichElement* element)
{
    if (!checkRichElement(element, "pushBackElement"))
        return false;
    _richElements.pushBack(element);
    _formatTextDirty = true;
    return true;
}

bool RichText::insertElement(RichElement* element, int index)
{
    if (!checkRichElement(element, "insertElement"))
        return false;
    // An index equal to the count is allowed and appends; removeElement has to stop one short of
    // it.
    if (index < 0 || index > _richElements.size()) {
        log("RichText: insertElement at index %d, outside 0..%ld; ignored", index, _richElements.size());
        return false;
    }
    _richElements.insert(index, element);
    _formatTextDirty = true;
    return true;
}

bool RichText::removeElement(int index)
{
    if (index < 0 || index >= _richElements.size()) {
        log("RichText: removeElement at index %d of %ld elements; ignored", index, _richElements.size());
        return false;
    }
    _richElements.erase(index);
    _formatTextDirty = true;
    return true;
}

bool RichText::removeElement(RichElement* element)
{
    // Unlike a bad index, an element that is not in the list is refused without a log line.
    if (!element || !_richElements.contains(element))
        return false;
    _richElements.eraseObject(element);
    _formatTextDirty = true;
    return true;
}

void RichText::setVerticalSpace(float space)
{
    _verticalSpace = space;
}

// ---- size and anchor -------------------------------------------------------------

void RichText::setAnchorPoint(const Vec2& pt)
{
    Widget::setAnchorPoint(pt);
    // The constructor leaves the container null until initRenderer runs, and the anchor may be set
    // before that.
    if (!_elementRenderersContainer)
        return;
    _elementRenderersContainer->setAnchorPoint(pt);
    placeContainer();
}

// The size the last format gave the container; before the first format it does not reflect the
// elements.
Size RichText::getVirtualRendererSize() const
{
    return _elementRenderersContainer->getContentSize();
}

void RichText::ignoreContentAdaptWithSize(bool ignore)
{
    // The two modes build different lines from the same elements, so a real change of mode needs a
    // new layout, while repeating the present mode costs nothing.
    if (_ignoreSize != ignore) {
        _formatTextDirty = true;
        Widget::ignoreContentAdaptWithSize(ignore);
    }
}

// ---- formatting ------------------------------------------------------------------

void RichText::adaptRenderers()
{
    formatText();
}

void RichText::formatText()
{
    if (!_formatTextDirty)
        return;
    // Takes the nodes of the last layout out first. Labels and sprites are made anew below, but a
    // custom node is the same object each time and must have left the container before it is added
    // again.
    _elementRenderersContainer->removeAllChildrenWithCleanup(true);
    _elementRenders.clear();
    // There must be a line before any renderer is placed: pushToContainer and currentLineIsEmpty
    // use back() and formarRenderers uses front(), which are undefined on an empty vector.
    addNewLine();
    if (_ignoreSize) {
        for (RichElement* element : _richElements) {
            Node* renderer = nullptr;
            switch (element->getType()) {
            case RichElement::Type::TEXT: {
                auto* text = static_cast<RichElementText*>(element);
                renderer = makeRichTextLabel(text->getText(), text->getFontName(), text->getFontSize());
                break;
            }
            case RichElement::Type::IMAGE:
                renderer = Sprite::create(static_cast<RichElementImage*>(element)->getFilePath());
                break;
            case RichElement::Type::CUSTOM:
                renderer = static_cast<RichElementCustomNode*>(element)->getCustomNode();
                break;
            }
            // An element whose label or sprite could not be made is left out; the rest close up
            // around it.
            if (!renderer)
                continue;
            // In this mode custom nodes are coloured too, so the element's colour and opacity
            // replace the node's own.
            renderer->setColor(element->getColor());
            renderer->setOpacity(element->getOpacity());
            pushToContainer(renderer);
        }
    } else {
        for (RichElement* element : _richElements) {
            switch (element->getType()) {
            case RichElement::Type::TEXT: {
                auto* text = static_cast<RichElementText*>(element);
                handleTextRenderer(text->getText(), text->getFontName(), text->getFontSize(), text->getColor(),
                                   text->getOpacity());
                break;
            }
            case RichElement::Type::IMAGE:
                handleImageRenderer(static_cast<RichElementImage*>(element)->getFilePath(), element->getColor(),
                                    element->getOpacity());
                break;
            case RichElement::Type::CUSTOM:
                // When wrapping, the element's colour and opacity are not passed on, so a custom
                // node keeps its own.
                handleCustomRenderer(static_cast<RichElementCustomNode*>(element)->getCustomNode());
                break;
            }
        }
    }
    formarRenderers();
    _formatTextDirty = false;
}

void RichText::handleTextRenderer(const std::string& text, const std::string& fontName, float fontSize,
                                  const Color3B& color, uint8_t opacity)
{
    // Each pass places a part of the text and starts a new line for the
    // rest, until the rest fits.
    std::string rest = text;
    for (;;) {
        Label* whole = makeRichTextLabel(rest, fontName, fontSize);
        if (!whole)
            return;
        // Kept from before the subtraction below, because the split needs the room that was there,
        // not the shortfall.
        const float roomLeft = _leftSpaceWidth;
        const float width = whole->getContentSize().width;
        _leftSpaceWidth -= width;
        // Text without width is placed even when no room is left, which also keeps the division
        // below from dividing by zero.
        if (_leftSpaceWidth >= 0 || width <= 0) {
            whole->setColor(color);
            whole->setOpacity(opacity);
            pushToContainer(whole);
            return;
        }
        const int count = StringUtils::getCharacterCountInUTF8String(rest);
        // Treats all characters as equally wide. With 10 characters, a width of 200 and 90 left,
        // 10 * 0.45 = 4.5 is cut to 4, and the other 6 go on to the next line. The room is
        // negative after something wider than its line, and max turns that into 0.
        int fitting = std::max(0, static_cast<int>(count * (roomLeft / width)));
        // Not one character fits even an empty line: take one anyway, so
        // every line makes progress.
        if (fitting == 0 && currentLineIsEmpty())
            fitting = 1;
        // With 0 fitting on a line already in use, nothing is placed, the substring below keeps
        // the whole rest, and the next pass tries it on a fresh line.
        if (fitting > 0) {
            Label* head = makeRichTextLabel(Helper::getSubStringOfUTF8String(rest, 0, fitting), fontName, fontSize);
            if (head) {
                head->setColor(color);
                head->setOpacity(opacity);
                pushToContainer(head);
            }
        }
        rest = Helper::getSubStringOfUTF8String(rest, fitting, std::string::npos);
        if (rest.empty())
            return;
        addNewLine();
    }
}

void RichText::handleImageRenderer(const std::string& filePath, const Color3B& /*color*/, uint8_t /*opacity*/)
{
    // In wrapping mode an image keeps its own colour and opacity.
    if (Sprite* sprite = Sprite::create(filePath))
        handleCustomRenderer(sprite);
}

// Places a node that cannot be split. With 30 left on a line of 100, a node 50 wide gives -20, so
// a new line is opened and 50 remain on it. A node wider than a whole line is placed all the same
// and leaves the room negative, which sends the next node or any text with width to a new line.
void RichText::handleCustomRenderer(Node* renderer)
{
    const float width = renderer->getContentSize().width;
    _leftSpaceWidth -= width;
    if (_leftSpaceWidth < 0) {
        addNewLine();
        _leftSpaceWidth -= width;
    }
    pushToContainer(renderer);
}

void RichText::addNewLine()
{
    // The full width is restored, so any shortfall from the previous line is forgotten.
    _leftSpaceWidth = _customSize.width;
    _elementRenders.emplace_back();
}

void RichText::pushToContainer(Node* renderer)
{
    _elementRenders.back().pushBack(renderer);
}

bool RichText::currentLineIsEmpty() const
{
    return _elementRenders.back().empty();
}

void RichText::formarRenderers()
{
    if (_ignoreSize) {
        float x = 0;
        float height = 0;
        // In this mode formatText opened one line and nothing adds another, so the front line
        // holds everything.
        for (Node* renderer : _elementRenders.front()) {
            renderer->setAnchorPoint(Vec2::ZERO);
            renderer->setPosition(x, 0);
            _elementRenderersContainer->addChild(renderer, kRichTextRendererZ);
            const Size& size = renderer->getContentSize();
            x += size.width;
            height = std::max(height, size.height);
        }
        _elementRenderersContainer->setContentSize(Size(x, height));
    } else {
        float y = _customSize.height;
        for (const Vector<Node*>& line : _elementRenders) {
            float lineHeight = 0;
            // The tallest node sets the line height, so it has to be known before the first node
            // is positioned; lower nodes share its bottom edge.
            for (Node* renderer : line)
                lineHeight = std::max(lineHeight, renderer->getContentSize().height);
            y -= lineHeight + _verticalSpace;
            float x = 0;
            for (Node* renderer : line) {
                renderer->setAnchorPoint(Vec2::ZERO);
                renderer->setPosition(x, y);
                _elementRenderersContainer->addChild(renderer, kRichTextRendererZ);
                x += renderer->getContentSize().width;
            }
        }
        _elementRenderersContainer->setContentSize(_contentSize);
    }
    // The lines are only working storage between the two steps; from here the container holds the
    // nodes.
    _elementRenders.clear();
    if (_ignoreSize)
        updateContentSizeWithTextureSize(_elementRenderersContainer->getContentSize());
    else
        updateContentSizeWithTextureSize(_customSize);
    // Comes after the size update because it reads _contentSize.
    placeContainer();
}

// For a widget of 200 by 50 with anchor (0.5, 0.5) the position is (100, 25), from which a
// container of the same size and anchor reaches from (0, 0) to (200, 50).
void RichText::placeContainer()
{
    // The container shares the widget's anchor; at the widget's anchor
    // point it covers the widget's own box, whatever the anchor.
    _elementRenderersContainer->setPosition(_contentSize.width * _anchorPoint.x,
                                            _contentSize.height * _anchorPoint.y);
}

} // namespace ui
} // namespace kite
