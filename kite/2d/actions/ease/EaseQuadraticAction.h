#pragma once
// The quadratic eases. Each reverses to its own class, In to In.

#include "kite/2d/actions/ease/ActionEase.h"

namespace kite {

class EaseQuadraticActionIn : public ActionEase
{
public:
    // Null for a null action.
    static EaseQuadraticActionIn* create(ActionInterval* action);

    EaseQuadraticActionIn* clone() const override;
    EaseQuadraticActionIn* reverse() const override;
    void update(float time) override;

protected:
    EaseQuadraticActionIn() = default;
};

class EaseQuadraticActionOut : public ActionEase
{
public:
    // Null for a null action.
    static EaseQuadraticActionOut* create(ActionInterval* action);

    EaseQuadraticActionOut* clone() const override;
    EaseQuadraticActionOut* reverse() const override;
    void update(float time) override;

protected:
    EaseQuadraticActionOut() = default;
};

class EaseQuadraticActionInOut : public ActionEase
{
public:
    // Null for a null action.
    static EaseQuadraticActionInOut* create(ActionInterval* action);

    EaseQuadraticActionInOut* clone() const override;
    EaseQuadraticActionInOut* reverse() const override;
    void update(float time) override;

protected:
    EaseQuadraticActionInOut() = default;
};

} // namespace kite
