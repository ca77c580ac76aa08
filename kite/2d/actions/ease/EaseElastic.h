#pragma once
// The elastic eases: the target swings around its start (In), its end (Out)
// or both, with a damped wave of the given period.

#include "kite/2d/actions/ease/ActionEase.h"

namespace kite {

// Holds the period of the elastic eases.
class EaseElastic : public ActionEase
{
public:
    static constexpr float DEFAULT_PERIOD = 0.3f;

    // As ActionEase::initWithAction; the period is stored only on success.
    bool initWithAction(ActionInterval* action, float period = DEFAULT_PERIOD);

    void setPeriod(float period) { _period = period; }
    float getPeriod() const { return _period; }

protected:
    EaseElastic() = default;

    float _period = DEFAULT_PERIOD;
};

// A period of 0 gives no finite progress: only EaseElasticInOut replaces it.
class EaseElasticIn : public EaseElastic
{
public:
    // Null for a null action; the first form uses the period 0.3.
    static EaseElasticIn* create(ActionInterval* action);
    static EaseElasticIn* create(ActionInterval* action, float period);

    EaseElasticIn* clone() const override;
    ActionEase* reverse() const override;
    void update(float time) override;

protected:
    EaseElasticIn() = default;
};

// A period of 0 gives no finite progress: only EaseElasticInOut replaces it.
class EaseElasticOut : public EaseElastic
{
public:
    // Null for a null action; the first form uses the period 0.3.
    static EaseElasticOut* create(ActionInterval* action);
    static EaseElasticOut* create(ActionInterval* action, float period);

    EaseElasticOut* clone() const override;
    ActionEase* reverse() const override;
    void update(float time) override;

protected:
    EaseElasticOut() = default;
};

// A period of 0 is taken as 0.45.
class EaseElasticInOut : public EaseElastic
{
public:
    // Null for a null action; the first form uses the period 0.3.
    static EaseElasticInOut* create(ActionInterval* action);
    static EaseElasticInOut* create(ActionInterval* action, float period);

    EaseElasticInOut* clone() const override;
    EaseElasticInOut* reverse() const override;
    void update(float time) override;

protected:
    EaseElasticInOut() = default;
};

} // namespace kite
