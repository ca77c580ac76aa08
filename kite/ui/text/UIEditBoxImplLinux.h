#pragma once
// kite::ui::EditBoxImplLinux: the edit box's platform half here. It edits
// through the platform's native text field (kite::NativeTextField) laid over
// the GL view and, while not editing, shows the text (or the placeholder)
// with two labels that are children of the box, so that the box draws in
// the scene like any node. It holds the nodes it puts on the box and takes
// them off when it goes. The native field here has no drawing of its own:
// while it is shown, the box draws what it holds (the text, dots for secure
// entry, or the placeholder, and the caret while editing) in the field's
// text rectangle. It is the field's delegate: it turns the field's editing
// into the box's script events and enforces the length limit.
// Main thread only.

#include "kite/platform/NativeTextField.h"
#include "kite/ui/text/UIEditBoxImpl.h"

#include <memory>
#include <string>

namespace kite {

class ClippingRectangleNode;
class DrawNode;
class Label;

namespace ui {

class EditBoxImplLinux : public EditBoxImpl, public NativeTextFieldDelegate
{
public:
    explicit EditBoxImplLinux(EditBox* editBox);
    ~EditBoxImplLinux() override;

    bool initWithSize(const Size& size) override;
    void setFont(const char* fontName, int fontSize) override;
    void setFontColor(const Color4B& color) override;
    void setPlaceholderFont(const char* fontName, int fontSize) override;
    void setPlaceholderFontColor(const Color4B& color) override;
    void setInputMode(EditBox::InputMode inputMode) override;
    void setInputFlag(EditBox::InputFlag inputFlag) override;
    void setMaxLength(int maxLength) override;
    int getMaxLength() override { return _maxTextLength; }
    void setReturnType(EditBox::KeyboardReturnType returnType) override;
    bool isEditing() override { return _editState; }
    void setText(const char* text) override;
    const char* getText() override;
    void setPlaceHolder(const char* text) override;
    void doAnimationWhenKeyboardMove(float duration, float distance) override;
    void openKeyboard() override;
    void closeKeyboard() override;
    void setPosition(const Vec2& pos) override;
    void setVisible(bool visible) override;
    void setContentSize(const Size& size) override;
    void setAnchorPoint(const Vec2& anchorPoint) override;
    void updatePosition(float dt) override;
    void visit() override;
    void onEnter() override;

    // While the field is hidden: the label or the placeholder label shows.
    void refreshInactiveText();
    // Editing ended: the field hides and a label shows.
    void onEndEditing();

    // The native field and the two labels, for those who look at them.
    NativeTextField* getTextField() const { return _textField.get(); }
    Label* getLabel() const { return _label; }
    Label* getPlaceholderLabel() const { return _labelPlaceHolder; }
    // What the field shows while it is shown, and its caret.
    Label* getFieldLabel() const { return _fieldLabel; }
    DrawNode* getFieldCaret() const { return _fieldCaret; }

    // The field's questions and news.
    bool textFieldShouldBeginEditing(NativeTextField* field) override;
    bool textFieldShouldChangeCharacters(NativeTextField* field, size_t location, size_t length,
                                         const std::string& replacement) override;
    void textFieldTextChanged(NativeTextField* field) override;
    bool textFieldShouldReturn(NativeTextField* field) override;
    bool textFieldShouldEndEditing(NativeTextField* field) override;

private:
    void initInactiveLabels(const Size& size);
    void initFieldView();
    // Draws the field's present state; hidden while the field is.
    void refreshFieldView();
    void setInactiveText(const char* text);
    void adjustTextFieldPosition();
    void sendScriptEvent(const char* eventName);

    Label* _label = nullptr;
    Label* _labelPlaceHolder = nullptr;
    ClippingRectangleNode* _fieldView = nullptr; // clips the field's drawing to its text rectangle
    Label* _fieldLabel = nullptr;
    DrawNode* _fieldCaret = nullptr;
    Size _contentSize;
    Vec2 _position;
    Vec2 _anchorPoint = Vec2(0.5f, 0.5f);
    std::unique_ptr<NativeTextField> _textField;
    bool _editState = false;
    int _maxTextLength = -1;
    std::string _textCache; // what getText hands out
};

} // namespace ui
} // namespace kite
