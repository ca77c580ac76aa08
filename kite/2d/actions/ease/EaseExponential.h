#pragma once
// The exponential eases: progress along powers of two.

#include "kite/2d/actions/ease/ActionEase.h"

namespace kite {

class EaseExponentialIn : public ActionEase
{
public:
    // Null for a null action.
    static EaseExponentialIn* create(ActionInterval* action);

    EaseExponentialIn* clone() const override;
    ActionEase* reverse() const override;
    void update(float time) override;

protected:
    EaseExponentialIn() = default;
};

class EaseExponentialOut : public ActionEase
{
public:
    // Null for a null action.
    static EaseExponentialOut* create(ActionInterval* action);

    EaseExponentialOut* clone() const override;
    ActionEase* reverse() const override;
    void update(float time) override;

protected:
    EaseExponentialOut() = default;
};

class EaseExponentialInOut : public ActionEase
{
public:
    // Null for a null action.
    static EaseExponentialInOut* create(ActionInterval* action);

    EaseExponentialInOut* clone() const override;
    EaseExponentialInOut* reverse() const override;
    void update(float time) override;

protected:
    EaseExponentialInOut() = default;
};

} // namespace kite
