#pragma once
// The platform's native text field: a one-line field of text laid over the
// GL view. While it has the keyboard it is the input-method dispatcher's
// attached delegate, so text typed into the view (or sent by the soft
// keyboard, KTSoftKeyboard) reaches it; every change is offered to its
// delegate first. It draws nothing itself: on this platform the edit box
// that owns it draws what it holds. Main thread only.

#include <string>

#include "kite/base/IMEDelegate.h"
#include "kite/platform/NativeTextField.h"
#include "kite/platform/linux/KTEAGLView.h"

namespace kite {

class KTTextFieldLinux : public NativeTextField, public KTSubview, public IMEDelegate
{
public:
    explicit KTTextFieldLinux(const Rect& frame);
    ~KTTextFieldLinux() override;

    void setDelegate(NativeTextFieldDelegate* delegate) override { _delegate = delegate; }

    void setText(const std::string& text) override { _text = text; }
    const std::string& getText() const override { return _text; }
    void setPlaceholder(const std::string& placeholder) override { _placeholder = placeholder; }
    const std::string& getPlaceholder() const override { return _placeholder; }
    void setFont(const std::string& name, float points) override;
    const std::string& getFontName() const override { return _fontName; }
    float getFontSize() const override { return _fontSize; }
    void setTextColor(const Color4B& color) override { _textColor = color; }
    const Color4B& getTextColor() const { return _textColor; }

    void setSecureTextEntry(bool secure) override { _secure = secure; }
    bool isSecureTextEntry() const override { return _secure; }
    void setKeyboardType(int type) override { _keyboardType = type; }
    int getKeyboardType() const override { return _keyboardType; }
    void setAutocorrectionDisabled(bool disabled) override { _autocorrectionDisabled = disabled; }
    bool isAutocorrectionDisabled() const override { return _autocorrectionDisabled; }
    void setAutocapitalizationType(int type) override { _autocapitalization = type; }
    int getAutocapitalizationType() const override { return _autocapitalization; }
    void setReturnKeyType(int type) override { _returnKeyType = type; }
    int getReturnKeyType() const override { return _returnKeyType; }

    void setHidden(bool hidden) override { _hidden = hidden; }
    bool isHidden() const override { return _hidden; }
    void setFrame(const Rect& frame) override { _frame = frame; }
    const Rect& getFrame() const override { return _frame; }

    void addToView() override;
    void removeFromView() override;
    bool isInView() const override { return _inView; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    bool isFirstResponder() const override { return _firstResponder; }

    const char* getClassName() const override { return "KTCustomUITextField"; }

    // Replaces `length` UTF-16 units at `location` by `text` when the
    // delegate agrees; false when refused, out of range, or not UTF-8.
    bool replaceCharacters(size_t location, size_t length, const std::string& text);
    // The return key: the delegate decides.
    void pressReturn();

protected:
    bool canAttachWithIME() override { return _firstResponder; }
    bool canDetachWithIME() override { return true; }
    void insertText(const char* text, size_t length) override;
    void deleteBackward() override;
    const std::string& getContentText() override { return _text; }

private:
    NativeTextFieldDelegate* _delegate = nullptr;
    std::string _text;
    std::string _placeholder;
    std::string _fontName;
    float _fontSize = 0.0f;
    Color4B _textColor;
    bool _secure = false;
    int _keyboardType = KEYBOARD_DEFAULT;
    bool _autocorrectionDisabled = false;
    int _autocapitalization = CAPITALIZE_NONE;
    int _returnKeyType = RETURN_DEFAULT;
    bool _hidden = true;
    Rect _frame;
    bool _inView = false;
    bool _firstResponder = false;
    KTEAGLView* _eaglView = nullptr; // the view it was added to, when there is one
};

} // namespace kite
