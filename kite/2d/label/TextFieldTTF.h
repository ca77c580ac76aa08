#pragma once
// kite::TextFieldTTF: an editable one-line system-font label that takes
// keyboard text through the input-method dispatcher. It keeps the entered
// text as UTF-8, shows a grey placeholder while it is empty, can show one
// bullet per byte for secret entry, and asks an optional delegate before
// every change. Main thread only; nothing is logged.

#include "kite/2d/label/Label.h"
#include "kite/base/IMEDelegate.h"

#include <string>

namespace kite {

class TextFieldTTF;

// Asked by the field before it changes; each answer true refuses.
class TextFieldDelegate
{
public:
    virtual ~TextFieldDelegate() {}

    virtual bool onTextFieldAttachWithIME(TextFieldTTF* sender)
    {
        (void)sender;
        return false;
    }
    virtual bool onTextFieldDetachWithIME(TextFieldTTF* sender)
    {
        (void)sender;
        return false;
    }
    // `text` holds `len` bytes of UTF-8.
    virtual bool onTextFieldInsertText(TextFieldTTF* sender, const char* text, size_t len)
    {
        (void)sender;
        (void)text;
        (void)len;
        return false;
    }
    // The bytes about to be deleted.
    virtual bool onTextFieldDeleteBackward(TextFieldTTF* sender, const char* delText, size_t len)
    {
        (void)sender;
        (void)delText;
        (void)len;
        return false;
    }
    // True: the delegate drew the field itself and the field draws nothing.
    virtual bool onVisit(TextFieldTTF* sender, Renderer* renderer, const Mat4& transform, uint32_t flags)
    {
        (void)sender;
        (void)renderer;
        (void)transform;
        (void)flags;
        return false;
    }
};

class TextFieldTTF : public Label, public IMEDelegate
{
public:
    ~TextFieldTTF() override;

    // Stores the placeholder, sets the system font and shows the placeholder.
    bool initWithPlaceHolder(const std::string& placeholder, const std::string& fontName, float fontSize);

    TextFieldDelegate* getDelegate() const { return _delegate; }
    // Not retained.
    void setDelegate(TextFieldDelegate* delegate) { _delegate = delegate; }
    // UTF-8 characters in the entered text.
    int getCharCount() const { return _charCount; }

    // Attach to (detach from) the keyboard; on success the view's keyboard is
    // shown (hidden). False when the dispatcher or the delegate refuses.
    bool attachWithIME() override;
    bool detachWithIME() override;

    virtual const Color4B& getColorSpaceHolder();
    // Alpha 255.
    virtual void setColorSpaceHolder(const Color3B& color);
    virtual void setColorSpaceHolder(const Color4B& color);
    virtual void setPlaceHolder(const std::string& text);
    virtual const std::string& getPlaceHolder() const;
    virtual void setSecureTextEntry(bool value);
    virtual bool isSecureTextEntry() const;

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    // The entered text (never the bullets or the placeholder).
    void setString(const std::string& text) override;
    const std::string& getString() const override;
    void setTextColor(const Color4B& color) override;

    // The dispatcher's calls, public so that the dispatcher and the UI text
    // field reach them alike.
    bool canAttachWithIME() override;
    bool canDetachWithIME() override;
    void insertText(const char* text, size_t len) override;
    void deleteBackward() override;
    const std::string& getContentText() override;

protected:
    TextFieldTTF();

private:
    // What the label shows: the placeholder while nothing is entered,
    // otherwise the text or its bullets.
    void showPlaceHolder();

    TextFieldDelegate* _delegate = nullptr;
    int _charCount = 0;
    std::string _inputText;
    std::string _placeHolder;
    Color4B _colorSpaceHolder = Color4B(127, 127, 127, 255);
    Color4B _colorText = Color4B(255, 255, 255, 255);
    bool _secureTextEntry = false;

    static const char* const bulletString;
};

} // namespace kite
