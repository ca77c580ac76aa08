#pragma once
// Base of text-entry objects that take keyboard text through the input-method dispatcher.

#include <cstddef>
#include <string>

#include "kite/math/Geometry.h"

namespace kite {

// The on-screen keyboard's frames around a show or hide, in design coordinates
// with the origin at the bottom left.
struct IMEKeyboardNotificationInfo
{
    Rect begin; // frame before the change
    Rect end; // frame after the change
    float duration = 0.0f; // seconds of the keyboard animation
};

// A text-entry object. Constructing one registers it with the dispatcher;
// destroying one removes it (and leaves no delegate attached when it was the
// attached one, without a didDetachWithIME call). A delegate must override
// canAttachWithIME (and canDetachWithIME) to ever be attached (or detached on request).
class IMEDelegate
{
public:
    virtual ~IMEDelegate();

    // Ask the dispatcher to attach / detach this delegate; false when refused.
    virtual bool attachWithIME();
    virtual bool detachWithIME();

protected:
    friend class IMEDispatcher;

    IMEDelegate();

    virtual bool canAttachWithIME() { return false; }
    virtual void didAttachWithIME() {}
    virtual bool canDetachWithIME() { return false; }
    virtual void didDetachWithIME() {}

    // |text| holds |length| bytes of UTF-8, not necessarily terminated.
    virtual void insertText(const char* text, size_t length)
    {
        (void)text;
        (void)length;
    }
    virtual void deleteBackward() {}
    virtual const std::string& getContentText();

    virtual void keyboardWillShow(IMEKeyboardNotificationInfo& info) { (void)info; }
    virtual void keyboardDidShow(IMEKeyboardNotificationInfo& info) { (void)info; }
    virtual void keyboardWillHide(IMEKeyboardNotificationInfo& info) { (void)info; }
    virtual void keyboardDidHide(IMEKeyboardNotificationInfo& info) { (void)info; }

private:
    IMEDelegate(const IMEDelegate&) = delete;
    IMEDelegate& operator=(const IMEDelegate&) = delete;
};

} // namespace kite
