#pragma once
// Removes the target from its parent.

#include "kite/2d/actions/ActionInstant.h"

namespace kite {

// With cleanup the target's actions (this one included: the manager keeps it
// alive until its step ends) and scheduled callbacks are removed as well;
// without, the target only leaves its parent and its actions are paused by
// its exit.
class RemoveSelf : public ActionInstant
{
public:
    static RemoveSelf* create(bool isNeedCleanUp = true);

    void update(float time) override;
    // The same removal.
    RemoveSelf* reverse() const override;
    RemoveSelf* clone() const override;

    ~RemoveSelf() override;

protected:
    RemoveSelf();

    bool init(bool isNeedCleanUp);

    bool _isNeedCleanUp;
};

} // namespace kite
