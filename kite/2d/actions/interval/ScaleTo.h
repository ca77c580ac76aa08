#pragma once
// Scales the target to absolute scale factors.

#include "kite/2d/actions/ActionInterval.h"

namespace kite {

class ScaleTo : public ActionInterval
{
public:
    // X, Y and Z alike.
    static ScaleTo* create(float duration, float s);
    // Z ends at 1.
    static ScaleTo* create(float duration, float sx, float sy);
    static ScaleTo* create(float duration, float sx, float sy, float sz);

    ScaleTo* clone() const override;
    // Null: an absolute scale has no opposite.
    ScaleTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

    ~ScaleTo() override;

protected:
    ScaleTo();

    bool initWithDuration(float duration, float sx, float sy, float sz);

    float _startScaleX;
    float _startScaleY;
    float _startScaleZ;
    float _endScaleX;
    float _endScaleY;
    float _endScaleZ;
    float _deltaX;
    float _deltaY;
    float _deltaZ;
};

} // namespace kite
