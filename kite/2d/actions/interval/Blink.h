#pragma once
// Blinks the target a number of times by toggling its visibility.

#include "kite/2d/actions/ActionInterval.h"

namespace kite {

// Each blink hides the node for the first half of its slice of the
// duration and shows it for the second half. Stopping puts back the
// visibility the node had at start.
class Blink : public ActionInterval
{
public:
    // A negative count is taken as 0 (the node stays hidden).
    static Blink* create(float duration, int blinks);

    Blink* clone() const override;
    // A blink of the same duration and count.
    Blink* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float time) override;

    ~Blink() override;

protected:
    Blink();

    bool initWithDuration(float duration, int blinks);

    int _times;
    // The target's visibility at start, put back by stop().
    bool _originalState;
};

} // namespace kite
