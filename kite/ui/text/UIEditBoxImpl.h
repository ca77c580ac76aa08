#pragma once
// kite::ui::EditBoxImpl: the platform half of an edit box, which edits the
// text in a native field and shows it in the scene while not editing.
// __createSystemEditBox makes the platform's one. Main thread only.

#include "kite/base/Types.h"
#include "kite/math/Geometry.h"
#include "kite/math/Vec2.h"
#include "kite/ui/text/UIEditBox.h"

namespace kite {
namespace ui {

class EditBoxImpl
{
public:
    explicit EditBoxImpl(EditBox* editBox)
        : _editBox(editBox)
    {
    }
    virtual ~EditBoxImpl() = default;

    virtual bool initWithSize(const Size& size) = 0;
    virtual void setFont(const char* fontName, int fontSize) = 0;
    virtual void setFontColor(const Color4B& color) = 0;
    virtual void setPlaceholderFont(const char* fontName, int fontSize) = 0;
    virtual void setPlaceholderFontColor(const Color4B& color) = 0;
    virtual void setInputMode(EditBox::InputMode inputMode) = 0;
    virtual void setInputFlag(EditBox::InputFlag inputFlag) = 0;
    // Negative: no limit. Counted in UTF-16 code units.
    virtual void setMaxLength(int maxLength) = 0;
    virtual int getMaxLength() = 0;
    virtual void setReturnType(EditBox::KeyboardReturnType returnType) = 0;
    virtual bool isEditing() = 0;
    virtual void setText(const char* text) = 0;
    virtual const char* getText() = 0;
    virtual void setPlaceHolder(const char* text) = 0;
    virtual void doAnimationWhenKeyboardMove(float duration, float distance) = 0;
    virtual void openKeyboard() = 0;
    virtual void closeKeyboard() = 0;
    virtual void setPosition(const Vec2& pos) = 0;
    virtual void setVisible(bool visible) = 0;
    virtual void setContentSize(const Size& size) = 0;
    virtual void setAnchorPoint(const Vec2& anchorPoint) = 0;
    // Every 0.1 s while the box is in a running scene.
    virtual void updatePosition(float dt) = 0;
    virtual void visit() = 0;
    virtual void onEnter() = 0;

    EditBox* getEditBox() const { return _editBox; }

protected:
    EditBox* _editBox;
};

// The platform's implementation for a new edit box; owned by the box.
EditBoxImpl* __createSystemEditBox(EditBox* editBox);

} // namespace ui
} // namespace kite
