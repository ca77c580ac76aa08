/*
 * A native text field without a toolkit widget: it holds its text as UTF-8 and edits it in UTF-16
 * units, so locations and lengths count those units. Text typed through the input-method
 * dispatcher arrives in insertText and deleteBackward, which both end in replaceCharacters, where
 * the delegate may veto the change. Taking the keyboard needs the field to be in the view first,
 * then attaches it to the dispatcher and tells KTSoftKeyboard; resigning undoes both. The
 * NativeTextField functions at the end answer for the shown GL view, with fallbacks when there is
 * none.
 */
#include "kite/platform/linux/KTTextFieldLinux.h"

#include <cmath>

#include "kite/base/IMEDispatcher.h"
#include "kite/base/StringUtils.h"
#include "kite/platform/GLView.h"
#include "kite/platform/linux/KTSoftKeyboard.h"

namespace kite {

namespace {

GLView* textFieldShownGLView()
{
    GLView::Sink* sink = GLView::getSink();
    return sink ? sink->getShownView() : nullptr;
}

KTEAGLView* textFieldShownEAGLView()
{
    GLView* glView = textFieldShownGLView();
    return glView ? glView->getEAGLView() : nullptr;
}

} // namespace

KTTextFieldLinux::KTTextFieldLinux(const Rect& frame)
    : _textColor(255, 255, 255, 255)
    , _frame(frame)
{
}

KTTextFieldLinux::~KTTextFieldLinux()
{
    // Going away gives the keyboard up without asking anyone.
    _delegate = nullptr;
    // Both the dispatcher and the keyboard hold a pointer to this field while it is first
    // responder, so both must drop it before the object is gone.
    if (_firstResponder) {
        _firstResponder = false;
        IMEDispatcher::sharedDispatcher()->detachDelegateWithIME(this);
        KTSoftKeyboard::fieldDidResignFirstResponder(this);
    }
    if (_eaglView)
        _eaglView->removeSubview(this);
}

void KTTextFieldLinux::setFont(const std::string& name, float points)
{
    _fontName = name;
    // A NaN, infinite, zero or negative size is stored as 0.
    _fontSize = std::isfinite(points) && points > 0.0f ? points : 0.0f;
}

void KTTextFieldLinux::addToView()
{
    if (_inView)
        return;
    // Set even when no GL view is shown, so the field can still take the keyboard without one.
    _inView = true;
    _eaglView = textFieldShownEAGLView();
    if (_eaglView)
        _eaglView->addSubview(this);
}

void KTTextFieldLinux::removeFromView()
{
    if (!_inView)
        return;
    // resignFirstResponder fails only when the delegate refuses; the steps it would have taken are
    // then done here without asking. The field leaves the keyboard before it leaves the view,
    // since only a field in the view may hold it.
    if (_firstResponder && !resignFirstResponder()) {
        // Leaving the view ends editing even when the delegate would not.
        _firstResponder = false;
        IMEDispatcher::sharedDispatcher()->detachDelegateWithIME(this);
        KTSoftKeyboard::fieldDidResignFirstResponder(this);
    }
    _inView = false;
    if (_eaglView)
        _eaglView->removeSubview(this);
    _eaglView = nullptr;
}

bool KTTextFieldLinux::becomeFirstResponder()
{
    if (_firstResponder)
        return true;
    if (!_inView)
        return false;
    // The field that had the keyboard ends its editing first.
    KTTextFieldLinux* previous = KTSoftKeyboard::getFirstResponder();
    if (previous) {
        // Must come before the previous field resigns, or its resignation would hide the keyboard
        // and this field would show it again.
        KTSoftKeyboard::fieldWillTakeKeyboard();
        if (!previous->resignFirstResponder()) {
            KTSoftKeyboard::fieldDidNotTakeKeyboard();
            return false;
        }
    }
    // Asked after the previous field has resigned, so a refusal here leaves no field with the
    // keyboard, and fieldDidNotTakeKeyboard then hides it.
    if (_delegate && !_delegate->textFieldShouldBeginEditing(this)) {
        KTSoftKeyboard::fieldDidNotTakeKeyboard();
        return false;
    }
    // The flag is set before the keyboard is told, so handlers of the show notices already find
    // this field editing.
    _firstResponder = true;
    IMEDispatcher::sharedDispatcher()->attachDelegateWithIME(this);
    KTSoftKeyboard::fieldDidBecomeFirstResponder(this);
    return true;
}

bool KTTextFieldLinux::resignFirstResponder()
{
    if (!_firstResponder)
        return true;
    if (_delegate && !_delegate->textFieldShouldEndEditing(this))
        return false;
    _firstResponder = false;
    IMEDispatcher::sharedDispatcher()->detachDelegateWithIME(this);
    KTSoftKeyboard::fieldDidResignFirstResponder(this);
    return true;
}

bool KTTextFieldLinux::replaceCharacters(size_t location, size_t length, const std::string& text)
{
    std::u16string current;
    std::u16string replacement;
    // Text that cannot be converted is refused before anything changes.
    if (!StringUtils::UTF8ToUTF16(_text, current) || !StringUtils::UTF8ToUTF16(text, replacement))
        return false;
    // The location is tested first so that the unsigned subtraction cannot wrap. With 5 units,
    // location 3 and length 3 is refused because only 2 remain; location 5 with length 0 appends.
    if (location > current.size() || length > current.size() - location)
        return false;
    if (_delegate && !_delegate->textFieldShouldChangeCharacters(this, location, length, text))
        return false;
    current.replace(location, length, replacement);
    std::string updated;
    // The result is converted into a separate string, so _text keeps its old value if the edit
    // left something that is not valid UTF-16, such as half a surrogate pair.
    if (!StringUtils::UTF16ToUTF8(current, updated))
        return false;
    _text = updated;
    if (_delegate)
        _delegate->textFieldTextChanged(this);
    return true;
}

void KTTextFieldLinux::pressReturn()
{
    if (_firstResponder && _delegate)
        _delegate->textFieldShouldReturn(this);
}

void KTTextFieldLinux::insertText(const char* text, size_t length)
{
    const std::string typed(text, length);
    // Only a lone newline is the return key; "a\n" is inserted as text.
    if (typed == "\n") {
        pressReturn();
        return;
    }
    std::u16string current;
    if (!StringUtils::UTF8ToUTF16(_text, current))
        return;
    // The end is given in UTF-16 units, not bytes: after "é", two bytes in UTF-8, the location is
    // 1.
    replaceCharacters(current.size(), 0, typed);
}

void KTTextFieldLinux::deleteBackward()
{
    std::u16string current;
    if (!StringUtils::UTF8ToUTF16(_text, current) || current.empty())
        return;
    // A character outside the basic plane is two units: delete both.
    size_t units = 1;
    // A low surrogate at the end marks the second half of a pair: U+1F600 is stored as D83D DE00,
    // so the last unit DE00 makes the count 2.
    const char16_t last = current.back();
    if (last >= 0xDC00 && last <= 0xDFFF && current.size() >= 2)
        units = 2;
    replaceCharacters(current.size() - units, units, "");
}

// ---- NativeTextField on this platform ------------------------------------------

NativeTextField* NativeTextField::create(const Rect& frame)
{
    return new KTTextFieldLinux(frame);
}

float NativeTextField::viewContentScaleFactor()
{
    KTEAGLView* view = textFieldShownEAGLView();
    return view ? view->getContentScaleFactor() : 1.0f;
}

int NativeTextField::viewHeight()
{
    // The GL view's own height is preferred; without that view the frame height is used, its
    // fraction cut off, and 0 when no view is shown at all.
    if (KTEAGLView* view = textFieldShownEAGLView())
        return view->getHeight();
    GLView* glView = textFieldShownGLView();
    return glView ? static_cast<int>(glView->getFrameSize().height) : 0;
}

bool NativeTextField::isKeyboardShown()
{
    return KTSoftKeyboard::isShown();
}

void NativeTextField::slideView(float duration, float distance)
{
    // Recorded before the view is looked up, so a slide counts even when there is no view to move.
    // The view receives the distance as given, not the cleaned value that is recorded.
    KTSoftKeyboard::recordSlide(distance);
    if (KTEAGLView* view = textFieldShownEAGLView())
        view->doAnimationWhenKeyboardMoveWithDuration(duration, distance);
}

void NativeTextField::repostKeyboardShow()
{
    KTSoftKeyboard::repostShow();
}

} // namespace kite
