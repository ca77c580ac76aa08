#pragma once
// kite::NativeTextField: a one-line text field of the platform laid over the
// GL view (the edit box edits through one), and the few services of the GL
// view that such a field needs: its height and scale, whether the keyboard
// is shown, and sliding the view away from the keyboard. The backend
// implements it next to its views. Positions are in the view's points,
// origin top-left; lengths given to the delegate are UTF-16 code units.
// Main thread only.

#include <cstddef>
#include <string>

#include "kite/base/Types.h"
#include "kite/math/Geometry.h"

namespace kite {

class NativeTextField;

// Asked and told by a field about editing; the field's owner implements it.
class NativeTextFieldDelegate
{
public:
    virtual ~NativeTextFieldDelegate() = default;
    // Before the field takes the keyboard; false keeps it from editing.
    virtual bool textFieldShouldBeginEditing(NativeTextField* field) = 0;
    // Before `length` units at `location` become `replacement` (UTF-8).
    virtual bool textFieldShouldChangeCharacters(NativeTextField* field, size_t location, size_t length,
                                                 const std::string& replacement)
        = 0;
    // After each change of the text by typing.
    virtual void textFieldTextChanged(NativeTextField* field) = 0;
    // The return key was pressed; the delegate decides whether editing ends.
    virtual bool textFieldShouldReturn(NativeTextField* field) = 0;
    // Before the field gives up the keyboard; false keeps it editing.
    virtual bool textFieldShouldEndEditing(NativeTextField* field) = 0;
};

class NativeTextField
{
public:
    // The keyboards a field can ask for.
    enum KeyboardType
    {
        KEYBOARD_DEFAULT = 0,
        KEYBOARD_URL = 3,
        KEYBOARD_PHONE_PAD = 5,
        KEYBOARD_EMAIL_ADDRESS = 7,
        KEYBOARD_DECIMAL_PAD = 8,
    };
    // The labels of the return key.
    enum ReturnKeyType
    {
        RETURN_DEFAULT = 0,
        RETURN_GO = 1,
        RETURN_SEARCH = 6,
        RETURN_SEND = 7,
        RETURN_DONE = 9,
    };
    enum AutocapitalizationType
    {
        CAPITALIZE_NONE = 0,
        CAPITALIZE_WORDS = 1,
        CAPITALIZE_SENTENCES = 2,
        CAPITALIZE_ALL_CHARACTERS = 3,
    };

    // A hidden field, in no view yet; null when the platform has none.
    static NativeTextField* create(const Rect& frame);
    virtual ~NativeTextField() = default;

    // Not owned; null: nobody is asked.
    virtual void setDelegate(NativeTextFieldDelegate* delegate) = 0;

    virtual void setText(const std::string& text) = 0;
    virtual const std::string& getText() const = 0;
    virtual void setPlaceholder(const std::string& placeholder) = 0;
    virtual const std::string& getPlaceholder() const = 0;
    // An empty name is the system font.
    virtual void setFont(const std::string& name, float points) = 0;
    virtual const std::string& getFontName() const = 0;
    virtual float getFontSize() const = 0;
    virtual void setTextColor(const Color4B& color) = 0;

    virtual void setSecureTextEntry(bool secure) = 0;
    virtual bool isSecureTextEntry() const = 0;
    virtual void setKeyboardType(int type) = 0;
    virtual int getKeyboardType() const = 0;
    virtual void setAutocorrectionDisabled(bool disabled) = 0;
    virtual bool isAutocorrectionDisabled() const = 0;
    virtual void setAutocapitalizationType(int type) = 0;
    virtual int getAutocapitalizationType() const = 0;
    virtual void setReturnKeyType(int type) = 0;
    virtual int getReturnKeyType() const = 0;

    virtual void setHidden(bool hidden) = 0;
    virtual bool isHidden() const = 0;
    virtual void setFrame(const Rect& frame) = 0;
    virtual const Rect& getFrame() const = 0;

    // Over the GL view or not; leaving the view gives up the keyboard.
    virtual void addToView() = 0;
    virtual void removeFromView() = 0;
    virtual bool isInView() const = 0;
    // Only a field in the view can take the keyboard; both ask the delegate.
    virtual bool becomeFirstResponder() = 0;
    virtual bool resignFirstResponder() = 0;
    virtual bool isFirstResponder() const = 0;

    // ---- the GL view under the fields -----------------------------------------
    // Points to pixels.
    static float viewContentScaleFactor();
    // The view's height in pixels.
    static int viewHeight();
    static bool isKeyboardShown();
    // Slides the view up by distance design units (<= 0: back to rest).
    static void slideView(float duration, float distance);
    // Posts the last keyboard-show notice again, so that every edit box
    // recomputes its slide for the field that now has the keyboard.
    static void repostKeyboardShow();
};

} // namespace kite
