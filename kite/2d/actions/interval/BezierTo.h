#pragma once
// Moves the target along a cubic Bézier path given in absolute points.

#include "kite/2d/actions/interval/BezierBy.h"

namespace kite {

// At start the absolute points become offsets from the target's position.
class BezierTo : public BezierBy
{
public:
    static BezierTo* create(float duration, const ktBezierConfig& config);

    BezierTo* clone() const override;
    // Null: an absolute path has no opposite.
    BezierTo* reverse() const override;
    void startWithTarget(Node* target) override;

    ~BezierTo() override;

protected:
    BezierTo();

    bool initWithDuration(float duration, const ktBezierConfig& config);

    ktBezierConfig _toConfig;
};

} // namespace kite
