#pragma once
// Runs an interval action at another rate.

#include "kite/2d/actions/Action.h"

namespace kite {

class ActionInterval;

// Steps its inner action with the frame's delta times multiplied by the
// factor. Has no duration of its own, so it cannot be a part of a sequence,
// spawn or repeat. A factor of 0 holds the inner action; a negative one keeps
// it at progress 0 and it never finishes.
class Speed : public Action
{
public:
    // Null when the action is null.
    static Speed* create(ActionInterval* action, float speed);

    Speed* clone() const override;
    Speed* reverse() const override;
    // The inner action's.
    bool isDone() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;

    bool initWithAction(ActionInterval* action, float speed);

    float getSpeed() const { return _speed; }
    void setSpeed(float speed) { _speed = speed; }
    ActionInterval* getInnerAction() const { return _innerAction; }
    void setInnerAction(ActionInterval* action);

    ~Speed() override;

protected:
    Speed();

    float _speed;
    ActionInterval* _innerAction;
};

} // namespace kite
