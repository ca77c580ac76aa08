#pragma once
// A widget that lays out rich elements (text runs, images, nodes) left to
// right. Ignoring its custom size (the default) it puts everything on one
// line and takes the size of it; with a custom size it breaks the elements
// into lines by width, splitting text at an estimated character count. The
// layout is rebuilt at the next visit after a change of the elements.

#include <string>
#include <vector>

#include "kite/base/ObjectFactory.h"
#include "kite/base/Vector.h"
#include "kite/ui/text/UIRichElement.h"
#include "kite/ui/UIWidget.h"

namespace kite {
namespace ui {

class RichText : public Widget
{
public:
    RichText();
    ~RichText() override;

    // A new autoreleased rich text in single-line mode, or null.
    static RichText* create();
    // For the object factory: create().
    static Ref* createInstance();

    // Each refuses (false, logged, the list untouched) a null element, one
    // never initialised, and an index out of range: insert takes
    // 0..count, remove 0..count-1.
    bool pushBackElement(RichElement* element);
    bool insertElement(RichElement* element, int index);
    bool removeElement(int index);
    // Its first occurrence; false when it is not there.
    bool removeElement(RichElement* element);
    ssize_t getElementCount() const { return _richElements.size(); }

    // Space above every line in wrapping mode; takes effect at the next
    // format.
    void setVerticalSpace(float space);
    void formatText();

    void setAnchorPoint(const Vec2& pt) override;
    Size getVirtualRendererSize() const override;
    void ignoreContentAdaptWithSize(bool ignore) override;
    std::string getDescription() const override;

    bool init() override;

    static ObjectFactory::TInfo __Type;

protected:
    void initRenderer() override;
    void adaptRenderers() override;

    void handleTextRenderer(const std::string& text, const std::string& fontName, float fontSize,
                            const Color3B& color, uint8_t opacity);
    void handleImageRenderer(const std::string& filePath, const Color3B& color, uint8_t opacity);
    void handleCustomRenderer(Node* renderer);
    void formarRenderers();
    void addNewLine();
    void pushToContainer(Node* renderer);
    void placeContainer();
    // True while the current line holds no renderer.
    bool currentLineIsEmpty() const;

    bool _formatTextDirty;
    Vector<RichElement*> _richElements;
    std::vector<Vector<Node*>> _elementRenders;
    float _leftSpaceWidth;
    float _verticalSpace;
    Node* _elementRenderersContainer;
};

} // namespace ui
} // namespace kite
