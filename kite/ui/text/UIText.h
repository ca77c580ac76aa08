#pragma once
// A read-only text widget in a system font or a TrueType font file (chosen
// by whether the font name names an existing file), with a text area,
// alignments, colour, the label effects and an optional grow-while-pressed
// feedback. Its only renderer is one label held as a protected child.

#include <string>

#include "kite/2d/label/Label.h"
#include "kite/base/ObjectFactory.h"
#include "kite/ui/UIWidget.h"

namespace kite {
namespace ui {

class Text : public Widget
{
public:
    enum class Type
    {
        SYSTEM,
        TTF
    };

    Text();
    ~Text() override;

    // A new autoreleased text, or null when init fails.
    static Text* create();
    static Text* create(const std::string& textContent, const std::string& fontName, int fontSize);
    // For the object factory: create().
    static Ref* createInstance();

    void setString(const std::string& text);
    const std::string& getString() const;
    // In UTF-16 code units.
    int getStringLength() const;

    // An existing file makes the label a TrueType one at the stored size;
    // any other name is a system font name.
    void setFontName(const std::string& name);
    const std::string& getFontName() const;
    void setFontSize(int size);
    int getFontSize() const;
    Type getType() const;

    void setTouchScaleChangeEnabled(bool enabled);
    bool isTouchScaleChangeEnabled() const;

    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override;
    // The label's size unbounded by the text area.
    virtual Size getAutoRenderSize();

    std::string getDescription() const override;

    void setTextAreaSize(const Size& size);
    const Size& getTextAreaSize() const;
    void setTextHorizontalAlignment(TextHAlignment alignment);
    TextHAlignment getTextHorizontalAlignment() const;
    void setTextVerticalAlignment(TextVAlignment alignment);
    TextVAlignment getTextVerticalAlignment() const;

    void setTextColor(const Color4B color);
    const Color4B& getTextColor() const;

    void enableShadow(const Color4B& shadowColor = Color4B(0, 0, 0, 255), const Size& offset = Size(2, -2),
                      int blurRadius = 0);
    void enableOutline(const Color4B& outlineColor, int outlineSize = 1);
    // Only a TrueType text glows.
    void enableGlow(const Color4B& glowColor);
    void disableEffect();
    void disableEffect(LabelEffect effect);

    virtual bool init(const std::string& textContent, const std::string& fontName, int fontSize);
    bool init() override;

    static ObjectFactory::TInfo __Type;

protected:
    void initRenderer() override;
    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;
    void onPressStateChangedToDisabled() override;
    void onSizeChanged() override;
    void adaptRenderers() override;

    void labelScaleChangedWithSize();
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    bool _touchScaleChangeEnabled;
    float _normalScaleValueX;
    float _normalScaleValueY;
    std::string _fontName;
    int _fontSize;
    float _onSelectedScaleOffset;
    Label* _labelRenderer;
    bool _labelRendererAdaptDirty;
    Type _type;
};

namespace detail {

// Fits a text widget's label to the widget of the given content size: scale
// 1 when the widget ignores its size, else the scale that stretches the
// label over the size; then centres it. A label measuring zero either way
// gets scale 1 and stays where it is, and false comes back. The scale
// applied is left in scale.
bool fitLabelToWidget(Label* label, const Size& contentSize, bool ignoreSize, Vec2& scale);

// Gives a text widget's label its font: a name that is an existing file as a
// TrueType font at the size, any other as a system font name (the label is
// asked to refresh when it used a file). type receives the kind now in use.
void setLabelFontName(Label* label, const std::string& name, int size, Text::Type& type);
// The size, for the kind of font the label uses.
void setLabelFontSize(Label* label, int size, Text::Type type);

} // namespace detail

} // namespace ui
} // namespace kite
