#pragma once
// The base of the extension controls: a layer with enabled, selected and
// highlighted flags and a state, its own one-by-one touch listener
// (swallowing, scene-graph priority), and control events sent to
// target-action subscribers and to the script engine.
// Main thread only.

#include "kite/2d/Layer.h"
#include "kite/base/Vector.h"
#include "kite/extensions/controls/Invocation.h"

#include <unordered_map>

namespace kite {
namespace extension {

class Control : public Layer
{
public:
    using EventType = ControlEventType;

    // A control's state; tables keyed by state take any integer.
    enum class State : int
    {
        NORMAL = 1,
        HIGHLIGHTED = 2,
        DISABLED = 4,
    };

    // Autoreleased, or null when init fails.
    static Control* create();

    Control();
    ~Control() override;

    bool init() override;

    virtual void setEnabled(bool enabled);
    virtual bool isEnabled() const;
    virtual void setSelected(bool selected);
    virtual bool isSelected() const;
    virtual void setHighlighted(bool highlighted);
    virtual bool isHighlighted() const;
    // Rebuilds the look from the fields; nothing in the base.
    virtual void needsLayout();

    // For each bit 0 to 8 of the set, first subscribed first: the bit's
    // target-actions, then one script event for that bit.
    virtual void sendActionsForControlEvents(EventType controlEvents);
    // One subscription a bit set in the set (bits 0 to 8).
    virtual void addTargetWithActionForControlEvents(Ref* target, ControlAction action, EventType controlEvents);
    // A null target or action matches any; both null empties the lists.
    virtual void removeTargetWithActionForControlEvents(Ref* target, ControlAction action, EventType controlEvents);

    // The touch in the control's node space.
    virtual Vec2 getTouchLocation(Touch* touch);
    // Whether the touch lies in the bounding box, edges included.
    virtual bool isTouchInside(Touch* touch);
    virtual State getState() const { return _state; }

    // False when an ancestor is invisible; the control's own visibility is
    // not part of it.
    bool hasVisibleParents() const;

    void setOpacityModifyRGB(bool value) override;
    bool isOpacityModifyRGB() const override;

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

protected:
    // The list of one event bit, made empty on first use.
    Vector<Invocation*>& dispatchListforControlEvent(EventType controlEvent);
    void removeTargetWithActionForControlEvent(Ref* target, ControlAction action, EventType controlEvent);
    // Tells the script engine about one event bit (Lua-scripted controls).
    void sendScriptControlEvent(EventType controlEvent);

    bool _enabled;
    bool _selected;
    bool _highlighted;
    std::unordered_map<int, Vector<Invocation*>> _dispatchTable;
    bool _isOpacityModifyRGB;
    State _state;
};

} // namespace extension
} // namespace kite
