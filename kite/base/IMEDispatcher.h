#pragma once
// The process-wide input-method dispatcher: knows every IMEDelegate, keeps at most
// one of them attached to the keyboard, routes typed text and deletions to it and
// tells every delegate about keyboard show and hide. Main thread only.

#include <cstddef>

#include "kite/base/IMEDelegate.h"

namespace kite {

class IMEDispatcher
{
public:
    // Created on first use, destroyed at program exit.
    static IMEDispatcher* sharedDispatcher();

    // Text from the keyboard to the attached delegate; null text, a length of 0
    // or no attached delegate drops it.
    void dispatchInsertText(const char* text, size_t length);
    void dispatchDeleteBackward();

    // Keyboard notices to every delegate, the most recently constructed first.
    void dispatchKeyboardWillShow(IMEKeyboardNotificationInfo& info);
    void dispatchKeyboardDidShow(IMEKeyboardNotificationInfo& info);
    void dispatchKeyboardWillHide(IMEKeyboardNotificationInfo& info);
    void dispatchKeyboardDidHide(IMEKeyboardNotificationInfo& info);

    // True while some delegate is attached.
    bool isAnyDelegateAttachedWithIME() const;

    // A null delegate or one already registered is ignored; otherwise it goes to the front.
    void addDelegate(IMEDelegate* delegate);
    // A null or unknown delegate is ignored; removing the attached one leaves none
    // attached and calls no didDetachWithIME.
    void removeDelegate(IMEDelegate* delegate);

    // See IMEDelegate::attachWithIME / detachWithIME.
    bool attachDelegateWithIME(IMEDelegate* delegate);
    bool detachDelegateWithIME(IMEDelegate* delegate);

private:
    struct Impl;

    IMEDispatcher();
    ~IMEDispatcher();
    IMEDispatcher(const IMEDispatcher&) = delete;
    IMEDispatcher& operator=(const IMEDispatcher&) = delete;

    Impl* _impl;
};

} // namespace kite
