#pragma once
// Tints the target to a colour.

#include "kite/2d/actions/ActionInterval.h"
#include "kite/base/Types.h"

#include <cstdint>

namespace kite {

class TintTo : public ActionInterval
{
public:
    static TintTo* create(float duration, uint8_t red, uint8_t green, uint8_t blue);
    static TintTo* create(float duration, const Color3B& color);

    TintTo* clone() const override;
    // Null: a tint to a colour has no opposite.
    TintTo* reverse() const override;
    // Reads the start colour.
    void startWithTarget(Node* target) override;
    // Each channel from + (to - from) x time, truncated toward zero.
    void update(float time) override;

    ~TintTo() override;

protected:
    TintTo();

    bool initWithDuration(float duration, uint8_t red, uint8_t green, uint8_t blue);

    Color3B _to;
    Color3B _from;
};

} // namespace kite
