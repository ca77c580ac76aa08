#pragma once
// The power eases: progress raised to a free exponent, the rate.

#include "kite/2d/actions/ease/ActionEase.h"

namespace kite {

// Holds the rate of the power eases.
class EaseRateAction : public ActionEase
{
public:
    // As ActionEase::initWithAction; the rate is stored only on success.
    bool initWithAction(ActionInterval* action, float rate);

    void setRate(float rate) { _rate = rate; }
    float getRate() const { return _rate; }

protected:
    EaseRateAction() = default;

    float _rate = 0.0f;
};

// Progress t^rate. Reverses to EaseIn with rate 1 / rate.
class EaseIn : public EaseRateAction
{
public:
    // Null for a null action.
    static EaseIn* create(ActionInterval* action, float rate);

    EaseIn* clone() const override;
    EaseIn* reverse() const override;
    void update(float time) override;

protected:
    EaseIn() = default;
};

// Progress t^(1 / rate), the inverse of EaseIn. Reverses to EaseOut with rate 1 / rate.
class EaseOut : public EaseRateAction
{
public:
    // Null for a null action.
    static EaseOut* create(ActionInterval* action, float rate);

    EaseOut* clone() const override;
    EaseOut* reverse() const override;
    void update(float time) override;

protected:
    EaseOut() = default;
};

// EaseIn's curve on the first half, mirrored on the second. Reverses to
// EaseInOut with the same rate.
class EaseInOut : public EaseRateAction
{
public:
    // Null for a null action.
    static EaseInOut* create(ActionInterval* action, float rate);

    EaseInOut* clone() const override;
    EaseInOut* reverse() const override;
    void update(float time) override;

protected:
    EaseInOut() = default;
};

} // namespace kite
