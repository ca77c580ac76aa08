#pragma once
// The on-screen keyboard of this platform: it shows when a native text
// field takes the keyboard and hides when the last one gives it up, telling
// every input-method delegate with the will and did notices; it types into
// the field that has it through the input-method dispatcher, as keys typed
// into the GL view do; and it records how far the GL view was slid away
// from it. Tests drive it as a user would. Frames are in design units,
// origin bottom-left. Main thread only.

#include <cstddef>
#include <string>

#include "kite/math/Geometry.h"

namespace kite {

class KTTextFieldLinux;

class KTSoftKeyboard
{
public:
    // The frame the keyboard takes when shown; by default the lower 40 % of
    // the shown GL view's design size.
    static void setFrame(const Rect& frame);
    static Rect getFrame();
    // Seconds of the show and hide notices.
    static constexpr float kAnimationDuration = 0.25f;

    static bool isShown();
    // The field that has the keyboard, or null.
    static KTTextFieldLinux* getFirstResponder();

    // Typing through the input-method dispatcher; "\n" is the return key.
    static void typeText(const std::string& text);
    static void deleteBackward();
    // Selecting `length` units at `location` and typing or pasting `text`.
    static bool replaceSelection(size_t location, size_t length, const std::string& text);
    static void pressReturn();
    // The keyboard's own hide key: the field gives the keyboard up.
    static void dismiss();

    // How far the GL view is slid up, in design units (0 at rest), and how
    // many times it was asked to slide.
    static float getViewSlide();
    static int getSlideCount();
    // Forgets the frame, the slide and the last show notice.
    static void reset();

    // ---- the fields' side ---------------------------------------------------------
    static void fieldDidBecomeFirstResponder(KTTextFieldLinux* field);
    static void fieldDidResignFirstResponder(KTTextFieldLinux* field);
    // Around a field taking the keyboard from another: the keyboard stays
    // up in between, and goes down when the new field does not take it.
    static void fieldWillTakeKeyboard();
    static void fieldDidNotTakeKeyboard();
    static void recordSlide(float distance);
    static void repostShow();

    KTSoftKeyboard() = delete;
};

} // namespace kite
