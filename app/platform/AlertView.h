#pragma once
// The native alert as the engine draws it where the platform has no alert
// view of its own: over the running scene, whatever scene runs, the screen
// is dimmed and a box in the middle holds the title, the message and a row
// of buttons under them (two buttons side by side; one, or three and more,
// stacked, the cancel button then last). Its sizes are the phone's alert's,
// in screen points. While shown it takes every touch, so none reaches the
// game; a touch that begins on a button and ends on it clicks it, answered
// in the same frame's scheduler update. Main thread only.

#include <functional>
#include <string>
#include <vector>

#include "kite/2d/Node.h"
#include "kite/director/Director.h"
#include "kite/math/Geometry.h"

namespace kite {

class EventDispatcher;
class EventListenerTouchOneByOne;
class LayerColor;
class Touch;

class AlertView : public Node
{
public:
    // The clicked button's index in the alert's list of buttons.
    using ClickHandler = std::function<void(int buttonIndex)>;

    // The buttons in the alert's order; with a cancel button it is the first.
    // Autoreleased.
    static AlertView* create(const std::string& title, const std::string& message,
                             const std::vector<std::string>& buttons, bool hasCancelButton, ClickHandler onClick);

    ~AlertView() override;

    // From the next frame on it is drawn after the running scene, in every
    // frame (a scene transition's too), and takes the touches the event
    // dispatcher hands on (none while a transition has it off: a touch then
    // reaches neither the game nor the alert, whose buttons answer again once
    // it is over). Nothing when shown already.
    void show();
    // Drawn no more; touches reach the game again.
    void dismiss();
    bool isShown() const { return _touchListener != nullptr; }

private:
    struct Button
    {
        Rect frame; // in the box's space
        LayerColor* highlight = nullptr;
    };

    AlertView() = default;
    bool initWithAlert(const std::string& title, const std::string& message,
                       const std::vector<std::string>& buttons, bool hasCancelButton, ClickHandler onClick);
    // The order the buttons are laid out in, from the top (or the left).
    static std::vector<int> layoutOrder(int count, bool hasCancelButton);
    float layOutText(const std::string& title, const std::string& message, float width, float top, float unit);
    void layOutButtons(const std::vector<std::string>& titles, bool hasCancelButton, float width, float top,
                       float unit);
    // The button under the point (the Director's points), -1 for none.
    int buttonAt(const Vec2& location) const;
    void highlight(int buttonIndex);

    bool touchBegan(Touch* touch);
    void touchMoved(Touch* touch);
    void touchEnded(Touch* touch);
    void touchCancelled(Touch* touch);

    ClickHandler _onClick;
    LayerColor* _box = nullptr;
    std::vector<Button> _buttons;
    // The one touch that may click; other fingers are only kept from the game.
    Touch* _tracked = nullptr;
    int _pressed = -1;

    EventDispatcher* _dispatcher = nullptr;
    EventListenerTouchOneByOne* _touchListener = nullptr;
    Director::AfterVisitHandle _drawHandle;
};

} // namespace kite
