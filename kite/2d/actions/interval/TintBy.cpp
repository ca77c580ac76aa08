/*
 * Adds a signed amount to each colour channel in proportion to progress. The start colour is read
 * when the action starts, and every update computes from that start instead of the current colour,
 * so rounding does not build up. The sums wrap in 8 bits.
 */
#include "kite/2d/actions/interval/TintBy.h"

#include "kite/2d/Node.h"
#include "kite/base/Types.h"

#include <new>

namespace kite {

namespace {

// The low 8 bits of from + delta x time, truncated toward zero. The value
// goes through a wide integer first: an eased progress far outside [0, 1]
// must not overflow the conversion.
uint8_t wrappedChannel(int16_t from, int16_t delta, float time)
{
    float value = from + delta * time;
    long long whole = 0;
    // The bounds lie just inside the 64-bit range. A NaN fails both comparisons and leaves whole
    // at 0, so the channel becomes 0.
    if (value > -9.2e18f && value < 9.2e18f)
        whole = static_cast<long long>(value);
    // Masking also wraps negative values: 10 - 30 is -20, whose low 8 bits are 236. Wrapping lets
    // a reverse return to the start: 44 - 100 is -56, which gives 200 again.
    return static_cast<uint8_t>(whole & 0xFF);
}

} // namespace

TintBy::TintBy()
    : _deltaR(0)
    , _deltaG(0)
    , _deltaB(0)
    , _fromR(0)
    , _fromG(0)
    , _fromB(0)
{
}

TintBy::~TintBy()
{
}

TintBy* TintBy::create(float duration, int16_t deltaRed, int16_t deltaGreen, int16_t deltaBlue)
{
    auto* action = new (std::nothrow) TintBy();
    if (!action)
        return nullptr;
    action->initWithDuration(duration, deltaRed, deltaGreen, deltaBlue);
    action->autorelease();
    return action;
}

bool TintBy::initWithDuration(float duration, int16_t deltaRed, int16_t deltaGreen, int16_t deltaBlue)
{
    ActionInterval::initWithDuration(duration);
    _deltaR = deltaRed;
    _deltaG = deltaGreen;
    _deltaB = deltaBlue;
    return true;
}

TintBy* TintBy::clone() const
{
    return TintBy::create(_duration, _deltaR, _deltaG, _deltaB);
}

TintBy* TintBy::reverse() const
{
    // Negated in 16 bits: -32768 stays -32768.
    return TintBy::create(_duration, static_cast<int16_t>(-_deltaR), static_cast<int16_t>(-_deltaG),
                          static_cast<int16_t>(-_deltaB));
}

void TintBy::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (!target)
        return;
    const Color3B& color = target->getColor();
    _fromR = color.r;
    _fromG = color.g;
    _fromB = color.b;
}

void TintBy::update(float time)
{
    if (!_target)
        return;
    // The wrap can fall in the middle of a run: 200 + 100 shows 250 at progress 0.5 and 4 at 0.6.
    _target->setColor(Color3B(wrappedChannel(_fromR, _deltaR, time), wrappedChannel(_fromG, _deltaG, time),
                              wrappedChannel(_fromB, _deltaB, time)));
}

} // namespace kite
