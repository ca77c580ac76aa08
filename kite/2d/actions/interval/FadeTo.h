#pragma once
// Fades the target's opacity to a value.

#include "kite/2d/actions/ActionInterval.h"

#include <cstdint>

namespace kite {

class FadeTo : public ActionInterval
{
public:
    static FadeTo* create(float duration, uint8_t opacity);

    FadeTo* clone() const override;
    // Null: a fade to a value has no opposite.
    FadeTo* reverse() const override;
    // Reads the start opacity.
    void startWithTarget(Node* target) override;
    // from + (to - from) x time, truncated toward zero.
    void update(float time) override;

    ~FadeTo() override;

protected:
    FadeTo();

    bool initWithDuration(float duration, uint8_t opacity);

    uint8_t _toOpacity;
    uint8_t _fromOpacity;

    // A linked fade-in or fade-out ends where its linked action started.
    friend class FadeIn;
    friend class FadeOut;
};

} // namespace kite
