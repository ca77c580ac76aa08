#pragma once
// Fades the target in to full opacity.

#include "kite/2d/actions/interval/FadeTo.h"

namespace kite {

// When linked to another fade (its reverse link), the fade ends at the
// opacity that fade started from instead of at 255: the FadeOut made by
// reversing a FadeIn returns the node to the opacity it had before.
class FadeIn : public FadeTo
{
public:
    static FadeIn* create(float duration);

    // A FadeIn of the same duration, without a link.
    FadeIn* clone() const override;
    // A FadeOut of the same duration linked to this action.
    FadeTo* reverse() const override;
    void startWithTarget(Node* target) override;

    // Retains the linked action (null unlinks) and releases the previous one.
    void setReverseAction(FadeTo* ac);

    ~FadeIn() override;

protected:
    FadeIn();

    FadeTo* _reverseAction;
};

} // namespace kite
