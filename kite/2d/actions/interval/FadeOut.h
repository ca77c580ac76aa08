#pragma once
// Fades the target out to transparency.

#include "kite/2d/actions/interval/FadeTo.h"

namespace kite {

// When linked to another fade (its reverse link), the fade ends at the
// opacity that fade started from instead of at 0: the FadeIn made by
// reversing a FadeOut returns the node to the opacity it had before.
class FadeOut : public FadeTo
{
public:
    static FadeOut* create(float duration);

    // A FadeOut of the same duration, without a link.
    FadeOut* clone() const override;
    // A FadeIn of the same duration linked to this action.
    FadeTo* reverse() const override;
    void startWithTarget(Node* target) override;

    // Retains the linked action (null unlinks) and releases the previous one.
    void setReverseAction(FadeTo* ac);

    ~FadeOut() override;

protected:
    FadeOut();

    FadeTo* _reverseAction;
};

} // namespace kite
