#pragma once
// The quartic eases. Each reverses to its own class, In to In.

#include "kite/2d/actions/ease/ActionEase.h"

namespace kite {

class EaseQuarticActionIn : public ActionEase
{
public:
    // Null for a null action.
    static EaseQuarticActionIn* create(ActionInterval* action);

    EaseQuarticActionIn* clone() const override;
    EaseQuarticActionIn* reverse() const override;
    void update(float time) override;

protected:
    EaseQuarticActionIn() = default;
};

class EaseQuarticActionOut : public ActionEase
{
public:
    // Null for a null action.
    static EaseQuarticActionOut* create(ActionInterval* action);

    EaseQuarticActionOut* clone() const override;
    EaseQuarticActionOut* reverse() const override;
    void update(float time) override;

protected:
    EaseQuarticActionOut() = default;
};

class EaseQuarticActionInOut : public ActionEase
{
public:
    // Null for a null action.
    static EaseQuarticActionInOut* create(ActionInterval* action);

    EaseQuarticActionInOut* clone() const override;
    EaseQuarticActionInOut* reverse() const override;
    void update(float time) override;

protected:
    EaseQuarticActionInOut() = default;
};

} // namespace kite
