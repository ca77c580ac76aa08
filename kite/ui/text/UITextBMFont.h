#pragma once
// A read-only text widget in a bitmap font described by a font file. Its
// only renderer is one label held as a protected child.

#include <string>

#include "kite/base/ObjectFactory.h"
#include "kite/ui/UIWidget.h"

namespace kite {

class Label;

namespace ui {

class TextBMFont : public Widget
{
public:
    TextBMFont();
    ~TextBMFont() override;

    // A new autoreleased bitmap-font text, or null when init fails.
    static TextBMFont* create();
    static TextBMFont* create(const std::string& text, const std::string& filename);
    // For the object factory: create().
    static Ref* createInstance();

    // An empty name is ignored.
    void setFntFile(const std::string& fileName);

    // Before any font file the text is kept but the widget is not resized.
    void setString(const std::string& value);
    // The text last set, even when the font failed to load.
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

    void labelBMFontScaleChangedWithSize();
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    Label* _labelBMFontRenderer;
    bool _fntFileHasInit;
    std::string _fntFileName;
    std::string _stringValue;
    bool _labelBMFontRendererAdaptDirty;
};

} // namespace ui
} // namespace kite
