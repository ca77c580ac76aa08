#pragma once
// kite::ui::TextField: a one-line text input drawn in the GL scene. Its
// renderer, a UIKTTextField, is a TextFieldTTF that is its own delegate: it
// enforces a maximum length in UTF-8 characters, shows a mask in password
// mode, and raises a flag for each happening (attached to the input method,
// detached, text offered, backward delete offered). The widget polls the
// flags once a frame and sends at most one event of each kind per frame.
// A touch on the widget attaches it to the input method; a touch that begins
// elsewhere detaches it. No text the user types is ever logged. Main thread
// only.

#include "kite/2d/label/TextFieldTTF.h"
#include "kite/base/ObjectFactory.h"
#include "kite/ui/text/UIText.h"
#include "kite/ui/UIWidget.h"

#include <functional>
#include <string>

namespace kite {
namespace ui {

// The text field's renderer.
class UIKTTextField : public TextFieldTTF, public TextFieldDelegate
{
public:
    UIKTTextField();
    ~UIKTTextField() override;

    // Autoreleased, or null when its init fails; an empty placeholder keeps
    // none.
    static UIKTTextField* create(const std::string& placeholder, const std::string& fontName, float fontSize);

    // Becomes its own delegate here.
    void onEnter() override;

    // The delegate's answers; true refuses.
    bool onTextFieldAttachWithIME(TextFieldTTF* sender) override;
    bool onTextFieldDetachWithIME(TextFieldTTF* sender) override;
    bool onTextFieldInsertText(TextFieldTTF* sender, const char* text, size_t len) override;
    bool onTextFieldDeleteBackward(TextFieldTTF* sender, const char* delText, size_t len) override;

    // Cut to the maximum length, then masked in password mode.
    void insertText(const char* text, size_t len) override;
    void deleteBackward() override;

    void setMaxLengthEnabled(bool enable) { _maxLengthEnabled = enable; }
    bool isMaxLengthEnabled() const { return _maxLengthEnabled; }
    void setMaxLength(int length) { _maxLength = length; }
    int getMaxLength() const { return _maxLength; }

    void setPasswordEnabled(bool enable) { _passwordEnabled = enable; }
    bool isPasswordEnabled() const { return _passwordEnabled; }
    // Only one printable ASCII character, '!' to '~', is taken as the unit.
    void setPasswordStyleText(const std::string& styleText);
    const std::string& getPasswordStyleText() const { return _passwordStyleText; }
    // Shows the unit once per character of text (up to the maximum length
    // while it is enforced); the entered text stays as it is.
    void setPasswordText(const std::string& text);

    void setAttachWithIME(bool attach) { _attachWithIME = attach; }
    bool getAttachWithIME() const { return _attachWithIME; }
    void setDetachWithIME(bool detach) { _detachWithIME = detach; }
    bool getDetachWithIME() const { return _detachWithIME; }
    void setInsertText(bool insert) { _insertText = insert; }
    bool getInsertText() const { return _insertText; }
    void setDeleteBackward(bool deleteBackward) { _deleteBackward = deleteBackward; }
    bool getDeleteBackward() const { return _deleteBackward; }

private:
    bool _maxLengthEnabled;
    int _maxLength;
    bool _passwordEnabled;
    std::string _passwordStyleText;
    bool _attachWithIME;
    bool _detachWithIME;
    bool _insertText;
    bool _deleteBackward;
};

class TextField : public Widget
{
public:
    // Scripts receive the numbers.
    enum class EventType
    {
        IME_ATTACHED,
        IME_DETACHED,
        TEXT_INSERTED,
        TEXT_DELETED
    };
    typedef std::function<void(Ref*, EventType)> ktTextFieldCallback;

    TextField();
    ~TextField() override;

    // Autoreleased, or null when init fails.
    static TextField* create();
    static TextField* create(const std::string& placeholder, const std::string& fontName, int fontSize);
    static Ref* createInstance();

    // Hit tests use a rectangle of this size around the node-space origin
    // (placed by the anchor) instead of the content size while enabled.
    void setTouchSize(const Size& size);
    Size getTouchSize() const;
    void setTouchAreaEnabled(bool enable);

    void setPlaceHolder(const std::string& value);
    const std::string& getPlaceHolder() const;
    Color4B getPlaceHolderColor() const;
    void setPlaceHolderColor(const Color3B& color);
    void setPlaceHolderColor(const Color4B& color);
    void setTextColor(const Color4B& textColor);

    // An existing file is a TrueType font at the stored size; any other name
    // a system font name.
    void setFontName(const std::string& name);
    const std::string& getFontName() const;
    void setFontSize(int size);
    int getFontSize() const;

    // Cut to the maximum length while it is enforced; in password mode the
    // text goes in as if typed, so a TEXT_INSERTED event follows.
    void setString(const std::string& text);
    // The entered text, never the placeholder or the mask.
    const std::string& getString() const;
    // In UTF-16 code units of what the field shows: the placeholder while
    // empty, the mask in password mode.
    int getStringLength() const;

    void setMaxLengthEnabled(bool enable);
    bool isMaxLengthEnabled() const;
    // Re-applies the current text, cutting it when the limit is enforced.
    void setMaxLength(int length);
    int getMaxLength() const;

    void setPasswordEnabled(bool enable);
    bool isPasswordEnabled() const;
    // The renderer may refuse the unit; the widget keeps the argument.
    void setPasswordStyleText(const char* styleText);
    const char* getPasswordStyleText() const;

    // To and from the input method.
    void attachWithIME();
    virtual void didNotSelectSelf();

    // The renderer's happening flags.
    bool getAttachWithIME() const;
    void setAttachWithIME(bool attach);
    bool getDetachWithIME() const;
    void setDetachWithIME(bool detach);
    bool getInsertText() const;
    void setInsertText(bool insertText);
    bool getDeleteBackward() const;
    void setDeleteBackward(bool deleteBackward);

    // Replaces the event callback; an empty function clears it.
    void addEventListener(const ktTextFieldCallback& callback);

    void setTextAreaSize(const Size& size);
    void setTextHorizontalAlignment(TextHAlignment alignment);
    void setTextVerticalAlignment(TextVAlignment alignment);
    // The renderer's size unbounded by the widget's size.
    virtual Size getAutoRenderSize();

    bool hitTest(const Vec2& pt) override;
    bool onTouchBegan(Touch* touch, Event* unusedEvent) override;

    // Sends the events of the flags raised since the last frame.
    void update(float dt) override;
    void onEnter() override;

    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override;
    std::string getDescription() const override;

    bool init() override;

    static ObjectFactory::TInfo __Type;

protected:
    void initRenderer() override;
    void onSizeChanged() override;
    void adaptRenderers() override;
    void textfieldRendererScaleChangedWithSize();
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    UIKTTextField* _textFieldRenderer;
    float _touchWidth;
    float _touchHeight;
    bool _useTouchArea;
    ktTextFieldCallback _eventCallback;
    std::string _passwordStyleText;
    bool _textFieldRendererAdaptDirty;
    std::string _fontName;
    int _fontSize;
    Text::Type _fontType;

private:
    void sendEvent(EventType type);
    // Marks the renderer for fitting and takes its size.
    void resizeToRenderer();
};

} // namespace ui
} // namespace kite
