#pragma once
// The quintic eases. Each reverses to its own class, In to In.

#include "kite/2d/actions/ease/ActionEase.h"

namespace kite {

class EaseQuinticActionIn : public ActionEase
{
public:
    // Null for a null action.
    static EaseQuinticActionIn* create(ActionInterval* action);

    EaseQuinticActionIn* clone() const override;
    EaseQuinticActionIn* reverse() const override;
    void update(float time) override;

protected:
    EaseQuinticActionIn() = default;
};

class EaseQuinticActionOut : public ActionEase
{
public:
    // Null for a null action.
    static EaseQuinticActionOut* create(ActionInterval* action);

    EaseQuinticActionOut* clone() const override;
    EaseQuinticActionOut* reverse() const override;
    void update(float time) override;

protected:
    EaseQuinticActionOut() = default;
};

class EaseQuinticActionInOut : public ActionEase
{
public:
    // Null for a null action.
    static EaseQuinticActionInOut* create(ActionInterval* action);

    EaseQuinticActionInOut* clone() const override;
    EaseQuinticActionInOut* reverse() const override;
    void update(float time) override;

protected:
    EaseQuinticActionInOut() = default;
};

} // namespace kite
