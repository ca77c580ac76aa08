#pragma once
// The base of the ease actions: wraps one interval action and runs it along a
// reshaped time curve.

#include "kite/2d/actions/ActionInterval.h"

#include <new>

namespace kite {

// An ease takes its inner action's duration and is stepped like any interval
// action, but drives only the inner action's `update`, never its `step`: the
// inner action's own elapsed time, first tick and `isDone` play no part. The
// eased progress is handed on unclamped, so curves that leave 0..1 (back,
// elastic) carry the target beyond its start or end values.
class ActionEase : public ActionInterval
{
public:
    // False for a null action; otherwise takes the action's present duration,
    // retains the action as the inner action and returns true.
    bool initWithAction(ActionInterval* action);

    virtual ActionInterval* getInnerAction() { return _inner; }

    // The base itself has no copy and no reverse: both null.
    ActionEase* clone() const override;
    ActionEase* reverse() const override;
    // Starts the ease, then the inner action on the same target.
    void startWithTarget(Node* target) override;
    // Stops the inner action first, then the ease.
    void stop() override;
    // Hands the progress on unchanged; the concrete eases hand on the eased one.
    void update(float time) override;
    bool containsAction(const Action* action) const override
    {
        return action == this || (_inner && _inner->containsAction(action));
    }

    ~ActionEase() override;

protected:
    ActionEase();

    // The tail of every `create`: runs the initialisation on a freshly
    // allocated ease and returns it autoreleased, or releases it and returns
    // null when allocation or initialisation failed.
    template <class Ease, class... Params>
    static Ease* initAndAutorelease(Ease* ease, ActionInterval* action, Params... params)
    {
        if (!ease)
            return nullptr;
        if (!ease->initWithAction(action, params...)) {
            ease->release();
            return nullptr;
        }
        ease->autorelease();
        return ease;
    }

    ActionInterval* _inner;
};

} // namespace kite
