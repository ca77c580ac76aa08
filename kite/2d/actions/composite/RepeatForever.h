#pragma once
// Runs one interval action again and again until it is removed.

#include "kite/2d/actions/ActionInterval.h"
#include "kite/base/Macros.h"

namespace kite {

// Steps its inner action itself and restarts it whenever it is done, carrying
// the time that overshot its end into the next run. Its own duration is 0 and
// its update does nothing: inside a sequence, spawn or repeat it takes no time
// and has no effect. Never done.
class RepeatForever : public ActionInterval
{
public:
    // Null when the action is null.
    static RepeatForever* create(ActionInterval* action);

    RepeatForever* clone() const override;
    RepeatForever* reverse() const override;
    bool isDone() const override;
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool containsAction(const Action* action) const override
    {
        return action == this || (_innerAction && _innerAction->containsAction(action));
    }

    bool initWithAction(ActionInterval* action);

    ActionInterval* getInnerAction() const { return _innerAction; }
    void setInnerAction(ActionInterval* action)
    {
        // An action holding this one would make a cycle: kept out.
        if (action == _innerAction || (action && action->containsAction(this)))
            return;
        KT_SAFE_RETAIN(action);
        KT_SAFE_RELEASE(_innerAction);
        _innerAction = action;
    }

    ~RepeatForever() override;

protected:
    RepeatForever();

    ActionInterval* _innerAction;
};

} // namespace kite
