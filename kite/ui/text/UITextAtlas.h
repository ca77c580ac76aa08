#pragma once
// A read-only text widget drawn from a character-map image: fixed-size cells
// of consecutive character codes from a start character. Its only renderer
// is one label held as a protected child.

#include <string>

#include "kite/base/ObjectFactory.h"
#include "kite/ui/UIWidget.h"

namespace kite {

class Label;

namespace ui {

class TextAtlas : public Widget
{
public:
    TextAtlas();
    ~TextAtlas() override;

    // A new autoreleased atlas text, or null when init fails.
    static TextAtlas* create();
    static TextAtlas* create(const std::string& stringValue, const std::string& charMapFile, int itemWidth,
                             int itemHeight, const std::string& startCharMap);
    // For the object factory: create().
    static Ref* createInstance();

    // Only the first byte of startCharMap is used, as the code of the map's
    // first cell.
    void setProperty(const std::string& stringValue, const std::string& charMapFile, int itemWidth, int itemHeight,
                     const std::string& startCharMap);

    void setString(const std::string& value);
    const std::string& getString() const;
    int getStringLength() const;

    Size getVirtualRendererSize() const override;
    Node* getVirtualRenderer() override;

    std::string getDescription() const override;

    static ObjectFactory::TInfo __Type;

protected:
    void initRenderer() override;
    void onSizeChanged() override;
    void adaptRenderers() override;

    void labelAtlasScaleChangedWithSize();
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    Label* _labelAtlasRenderer;
    std::string _stringValue;
    std::string _charMapFileName;
    int _itemWidth;
    int _itemHeight;
    std::string _startCharMap;
    bool _labelAtlasRendererAdaptDirty;
};

} // namespace ui
} // namespace kite
