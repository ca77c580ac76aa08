/*
 * Keeps the on-screen keyboard as plain static state: its frame, the field that holds it, and
 * whether it is up. Fields report gaining and losing the keyboard; those reports decide when the
 * will and did notices go out through the input-method dispatcher. Typing goes through the same
 * dispatcher, while replacing a selection, return and dismissal go straight to the holding field.
 * A handover between fields is bracketed by a switching flag, so the keyboard stays up without a
 * hide and a second show.
 */
#include "kite/platform/linux/KTSoftKeyboard.h"

#include <cmath>

#include "kite/base/IMEDispatcher.h"
#include "kite/platform/GLView.h"
#include "kite/platform/linux/KTTextFieldLinux.h"

namespace kite {

namespace {

bool s_softKeyboardHasFrame = false;
Rect s_softKeyboardFrame;
KTTextFieldLinux* s_softKeyboardResponder = nullptr;
bool s_softKeyboardShown = false;
// Set while one field hands the keyboard to another: no hide in between.
bool s_softKeyboardSwitching = false;
bool s_softKeyboardHasShowInfo = false;
IMEKeyboardNotificationInfo s_softKeyboardShowInfo;
float s_softKeyboardSlide = 0.0f;
int s_softKeyboardSlideCount = 0;

// The frame the keyboard covers, and the same frame just off the bottom.
IMEKeyboardNotificationInfo softKeyboardInfo(bool showing)
{
    const Rect onScreen = KTSoftKeyboard::getFrame();
    Rect offScreen = onScreen;
    // Moves the frame down until its top edge sits at y = 0: a keyboard 128 units high gets y =
    // -128. Width and height stay the same, so begin and end differ only in origin.
    offScreen.origin.y = -onScreen.size.height;
    IMEKeyboardNotificationInfo info;
    info.begin = showing ? offScreen : onScreen;
    info.end = showing ? onScreen : offScreen;
    info.duration = KTSoftKeyboard::kAnimationDuration;
    return info;
}

void softKeyboardHide()
{
    // The frame is read afresh here, so a setFrame made while the keyboard is up changes where the
    // hide starts from. Handlers of the first notice still see isShown() true, those of the second
    // see it false.
    IMEKeyboardNotificationInfo info = softKeyboardInfo(false);
    IMEDispatcher* dispatcher = IMEDispatcher::sharedDispatcher();
    dispatcher->dispatchKeyboardWillHide(info);
    s_softKeyboardShown = false;
    dispatcher->dispatchKeyboardDidHide(info);
}

} // namespace

void KTSoftKeyboard::setFrame(const Rect& frame)
{
    s_softKeyboardFrame = frame;
    s_softKeyboardHasFrame = true;
}

Rect KTSoftKeyboard::getFrame()
{
    if (s_softKeyboardHasFrame)
        return s_softKeyboardFrame;
    GLView::Sink* sink = GLView::getSink();
    GLView* view = sink ? sink->getShownView() : nullptr;
    // With no frame set and no view shown the keyboard has an empty frame, and the notices carry
    // that. With a 480x320 design size the default is 480x128.
    if (!view)
        return Rect::ZERO;
    const Size design = view->getDesignResolutionSize();
    return Rect(0, 0, design.width, design.height * 0.4f);
}

bool KTSoftKeyboard::isShown()
{
    return s_softKeyboardShown;
}

KTTextFieldLinux* KTSoftKeyboard::getFirstResponder()
{
    return s_softKeyboardResponder;
}

void KTSoftKeyboard::typeText(const std::string& text)
{
    IMEDispatcher::sharedDispatcher()->dispatchInsertText(text.data(), text.size());
}

void KTSoftKeyboard::deleteBackward()
{
    IMEDispatcher::sharedDispatcher()->dispatchDeleteBackward();
}

bool KTSoftKeyboard::replaceSelection(size_t location, size_t length, const std::string& text)
{
    return s_softKeyboardResponder && s_softKeyboardResponder->replaceCharacters(location, length, text);
}

void KTSoftKeyboard::pressReturn()
{
    if (s_softKeyboardResponder)
        s_softKeyboardResponder->pressReturn();
}

void KTSoftKeyboard::dismiss()
{
    if (s_softKeyboardResponder)
        s_softKeyboardResponder->resignFirstResponder();
}

float KTSoftKeyboard::getViewSlide()
{
    return s_softKeyboardSlide;
}

int KTSoftKeyboard::getSlideCount()
{
    return s_softKeyboardSlideCount;
}

// Leaves the holding field and the shown flag alone, so an open keyboard stays open; repostShow
// then does nothing until the next real show.
void KTSoftKeyboard::reset()
{
    s_softKeyboardHasFrame = false;
    s_softKeyboardFrame = Rect::ZERO;
    s_softKeyboardHasShowInfo = false;
    s_softKeyboardSlide = 0.0f;
    s_softKeyboardSlideCount = 0;
}

void KTSoftKeyboard::fieldDidBecomeFirstResponder(KTTextFieldLinux* field)
{
    s_softKeyboardResponder = field;
    s_softKeyboardSwitching = false;
    // In a handover the keyboard never went down, so the new field takes it without any notice.
    if (s_softKeyboardShown)
        return;
    IMEKeyboardNotificationInfo info = softKeyboardInfo(true);
    s_softKeyboardShowInfo = info;
    s_softKeyboardHasShowInfo = true;
    IMEDispatcher* dispatcher = IMEDispatcher::sharedDispatcher();
    dispatcher->dispatchKeyboardWillShow(info);
    s_softKeyboardShown = true;
    dispatcher->dispatchKeyboardDidShow(info);
}

void KTSoftKeyboard::fieldDidResignFirstResponder(KTTextFieldLinux* field)
{
    // A field that no longer holds the keyboard must not close it for the one that does.
    if (field != s_softKeyboardResponder)
        return;
    s_softKeyboardResponder = nullptr;
    if (!s_softKeyboardShown || s_softKeyboardSwitching)
        return;
    softKeyboardHide();
}

void KTSoftKeyboard::fieldWillTakeKeyboard()
{
    s_softKeyboardSwitching = true;
}

// When the previous field refused to give the keyboard up it is still the responder and nothing
// changes. When it had already resigned, its hide was held back by the switching flag and is made
// up for here.
void KTSoftKeyboard::fieldDidNotTakeKeyboard()
{
    s_softKeyboardSwitching = false;
    if (s_softKeyboardResponder || !s_softKeyboardShown)
        return;
    softKeyboardHide();
}

void KTSoftKeyboard::recordSlide(float distance)
{
    // Negative, NaN and infinite distances are recorded as 0, yet the request still counts.
    s_softKeyboardSlide = std::isfinite(distance) && distance > 0.0f ? distance : 0.0f;
    ++s_softKeyboardSlideCount;
}

void KTSoftKeyboard::repostShow()
{
    if (!s_softKeyboardHasShowInfo || !s_softKeyboardShown)
        return;
    // Sends the stored notice rather than a new one, so the frames are those of the original show
    // even if setFrame was called since.
    IMEKeyboardNotificationInfo info = s_softKeyboardShowInfo;
    IMEDispatcher::sharedDispatcher()->dispatchKeyboardWillShow(info);
}

} // namespace kite
