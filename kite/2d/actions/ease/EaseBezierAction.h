#pragma once
// An ease along a cubic Bezier time curve of four scalar control values.

#include "kite/2d/actions/ease/ActionEase.h"

namespace kite {

// Progress bezieratFunction(p0, p1, p2, p3, t): p0 at the start, p3 at the
// end, p1 and p2 pulling between. All four are 0 until setBezierParamer.
// Reverses to an EaseBezierAction with the values in the order p3, p2, p1, p0.
class EaseBezierAction : public ActionEase
{
public:
    // Null for a null action.
    static EaseBezierAction* create(ActionInterval* action);

    virtual void setBezierParamer(float p0, float p1, float p2, float p3);

    EaseBezierAction* clone() const override;
    EaseBezierAction* reverse() const override;
    void update(float time) override;

protected:
    EaseBezierAction() = default;

    float _p0 = 0.0f;
    float _p1 = 0.0f;
    float _p2 = 0.0f;
    float _p3 = 0.0f;
};

} // namespace kite
