#pragma once
// The circle eases: progress along a quarter circle. Each reverses to its own
// class, In to In.

#include "kite/2d/actions/ease/ActionEase.h"

namespace kite {

class EaseCircleActionIn : public ActionEase
{
public:
    // Null for a null action.
    static EaseCircleActionIn* create(ActionInterval* action);

    EaseCircleActionIn* clone() const override;
    EaseCircleActionIn* reverse() const override;
    void update(float time) override;

protected:
    EaseCircleActionIn() = default;
};

class EaseCircleActionOut : public ActionEase
{
public:
    // Null for a null action.
    static EaseCircleActionOut* create(ActionInterval* action);

    EaseCircleActionOut* clone() const override;
    EaseCircleActionOut* reverse() const override;
    void update(float time) override;

protected:
    EaseCircleActionOut() = default;
};

class EaseCircleActionInOut : public ActionEase
{
public:
    // Null for a null action.
    static EaseCircleActionInOut* create(ActionInterval* action);

    EaseCircleActionInOut* clone() const override;
    EaseCircleActionInOut* reverse() const override;
    void update(float time) override;

protected:
    EaseCircleActionInOut() = default;
};

} // namespace kite
