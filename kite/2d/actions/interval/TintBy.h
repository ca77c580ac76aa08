#pragma once
// Tints the target by adding signed amounts to its colour channels.

#include "kite/2d/actions/ActionInterval.h"

#include <cstdint>

namespace kite {

// A channel pushed past 255 or below 0 wraps around (its low 8 bits are
// kept) instead of saturating: 200 + 100 ends at 44. Scripts and saved
// data rely on this.
class TintBy : public ActionInterval
{
public:
    static TintBy* create(float duration, int16_t deltaRed, int16_t deltaGreen, int16_t deltaBlue);

    TintBy* clone() const override;
    // A tint by the negated amounts.
    TintBy* reverse() const override;
    // Reads the start colour.
    void startWithTarget(Node* target) override;
    void update(float time) override;

    ~TintBy() override;

protected:
    TintBy();

    bool initWithDuration(float duration, int16_t deltaRed, int16_t deltaGreen, int16_t deltaBlue);

    int16_t _deltaR;
    int16_t _deltaG;
    int16_t _deltaB;
    int16_t _fromR;
    int16_t _fromG;
    int16_t _fromB;
};

} // namespace kite
