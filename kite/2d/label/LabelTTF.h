#pragma once
// kite::LabelTTF: the older system-font label interface. A plain node that
// owns one kite::Label (its only child, anchored bottom-left) showing the
// text in the platform's system font, and forwards every call to it. Calls
// that change the text's size mark the wrapper; its content size follows
// the label's at the next visit or size query. Main thread only.

#include "kite/platform/FontDefinition.h"
#include "kite/2d/label/LabelProtocol.h"
#include "kite/2d/Layer.h"
#include "kite/2d/Node.h"

#include <string>

namespace kite {

class Label;

class LabelTTF : public Node, public LabelProtocol, public BlendProtocol
{
public:
    // An empty wrapper, autoreleased, or null.
    static LabelTTF* create();
    // Every system-font text renders, at worst empty: null only when the
    // wrapper cannot be allocated.
    static LabelTTF* create(const std::string& string, const std::string& fontName, float fontSize,
                            const Size& dimensions = Size::ZERO, TextHAlignment hAlignment = TextHAlignment::CENTER,
                            TextVAlignment vAlignment = TextVAlignment::TOP);
    static LabelTTF* createWithFontDefinition(const std::string& string, const FontDefinition& textDefinition);

    // An empty wrapper without its inner label, as scripts' "new" makes it:
    // calls do nothing and getters give defaults until an initWithString
    // gives it the label.
    LabelTTF();
    ~LabelTTF() override;

    bool initWithString(const std::string& string, const std::string& fontName, float fontSize,
                        const Size& dimensions = Size::ZERO, TextHAlignment hAlignment = TextHAlignment::CENTER,
                        TextVAlignment vAlignment = TextVAlignment::TOP);
    bool initWithStringAndTextDefinition(const std::string& string, const FontDefinition& textDefinition);

    // LabelProtocol
    void setString(const std::string& label) override;
    const std::string& getString() const override;

    void setHorizontalAlignment(TextHAlignment alignment);
    TextHAlignment getHorizontalAlignment() const;
    void setVerticalAlignment(TextVAlignment verticalAlignment);
    TextVAlignment getVerticalAlignment() const;
    void setDimensions(const Size& dimensions);
    const Size& getDimensions() const;
    void setFontSize(float fontSize);
    float getFontSize() const;
    void setFontName(const std::string& fontName);
    const std::string& getFontName() const;

    // The shadow is black at shadowOpacity (0 to 1); the blur is accepted and
    // not used. mustUpdateTexture is accepted and not used here and below.
    void enableShadow(const Size& shadowOffset, float shadowOpacity, float shadowBlur,
                      bool mustUpdateTexture = true);
    // Switches every effect off, the stroke too.
    void disableShadow(bool mustUpdateTexture = true);
    void enableStroke(const Color3B& strokeColor, float strokeSize, bool mustUpdateTexture = true);
    // Switches every effect off, the shadow too.
    void disableStroke(bool mustUpdateTexture = true);
    void setFontFillColor(const Color3B& tintColor, bool mustUpdateTexture = true);

    void setTextDefinition(const FontDefinition& textDefinition);
    const FontDefinition& getTextDefinition() const;

    // BlendProtocol: the label's.
    void setBlendFunc(const BlendFunc& blendFunc) override;
    const BlendFunc& getBlendFunc() const override;

    // Mirror the text about the inner label's anchor (its bottom-left).
    virtual void setFlippedX(bool flippedX);
    virtual void setFlippedY(bool flippedY);

    // Takes the label's size first when it may have changed.
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::visit;
    const Size& getContentSize() const override;
    Rect getBoundingBox() const override;

    // "<LabelTTF | FontName = %s, FontSize = %f, Label = '%s'>"
    std::string getDescription() const override;

    Label* getRenderLabel() const { return _renderLabel; }

protected:
    bool init() override;

    // Copies the label's content size into the wrapper's and clears the mark.
    void takeLabelSize() const;
    // Gives the label the definition and its font as the system font, so the
    // font getters report what is drawn.
    void useTextDefinition(const FontDefinition& textDefinition);

    // A child; the child list holds the reference.
    Label* _renderLabel;
    // The wrapper's content size must be taken from the label again.
    mutable bool _contentDirty;
    // A text definition was given: the label draws from it from then on.
    bool _hasTextDefinition;

private:
    LabelTTF(const LabelTTF&) = delete;
    LabelTTF& operator=(const LabelTTF&) = delete;
};

} // namespace kite
