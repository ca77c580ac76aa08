#pragma once
// kite::LabelBMFont: the older bitmap-font label interface. A plain node
// that owns one kite::Label (its only child, anchored bottom-left) and
// forwards every call to it, copying the label's content size into its own
// so that anchoring and bounding boxes work on the wrapper. Main thread only.

#include "kite/platform/FontDefinition.h"
#include "kite/2d/label/LabelProtocol.h"
#include "kite/2d/Layer.h"
#include "kite/2d/Node.h"
#include "kite/math/Vec2.h"

#include <string>

namespace kite {

class Label;
class Sprite;

class LabelBMFont : public Node, public LabelProtocol, public BlendProtocol
{
public:
    // An empty wrapper, autoreleased, or null.
    static LabelBMFont* create();
    // Autoreleased, or null when the bitmap font cannot be loaded.
    static LabelBMFont* create(const std::string& str, const std::string& fntFile, float width = 0.0f,
                               TextHAlignment alignment = TextHAlignment::LEFT, const Vec2& imageOffset = Vec2::ZERO);

    // An empty wrapper without its inner label, as scripts' "new" makes it:
    // initWithString gives it the label; calls before do nothing.
    LabelBMFont();
    ~LabelBMFont() override;

    bool initWithString(const std::string& str, const std::string& fntFile, float width = 0.0f,
                        TextHAlignment alignment = TextHAlignment::LEFT, const Vec2& imageOffset = Vec2::ZERO);

    // LabelProtocol
    void setString(const std::string& newString) override;
    const std::string& getString() const override;

    virtual void setAlignment(TextHAlignment alignment);
    virtual void setWidth(float width);
    virtual void setLineBreakWithoutSpace(bool breakWithoutSpace);

    // Only a file other than the current one is taken; one that cannot be
    // loaded resets the inner label while the name is kept.
    void setFntFile(const std::string& fntFile, const Vec2& imageOffset = Vec2::ZERO);
    const std::string& getFntFile() const { return _fntFile; }

    // BlendProtocol: the label's.
    void setBlendFunc(const BlendFunc& blendFunc) override;
    const BlendFunc& getBlendFunc() const override;

    // The letter at a code-unit index as a sprite, or null.
    virtual Sprite* getLetter(int index);
    // Letters take the place of tagged children: the same as getLetter.
    Node* getChildByTag(int tag) const override;

    // The label's colour; the wrapper's own stays as it was.
    void setColor(const Color3B& color) override;
    void setOpacityModifyRGB(bool isOpacityModifyRGB) override;
    bool isOpacityModifyRGB() const override;

    // Takes the label's size first.
    const Size& getContentSize() const override;
    // The wrapper's box with the size it last took.
    Rect getBoundingBox() const override;

    // "<LabelBMFont | Tag = %d, Label = '%s'>"
    std::string getDescription() const override;

    Label* getLabel() const { return _label; }

protected:
    bool init() override;

    // Copies the label's content size into the wrapper's.
    void takeLabelSize() const;

    std::string _fntFile;
    // A child; the child list holds the reference.
    Label* _label;

private:
    LabelBMFont(const LabelBMFont&) = delete;
    LabelBMFont& operator=(const LabelBMFont&) = delete;
};

} // namespace kite
