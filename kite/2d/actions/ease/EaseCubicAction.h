#pragma once
// The cubic eases. Each reverses to its own class, In to In.

#include "kite/2d/actions/ease/ActionEase.h"

namespace kite {

class EaseCubicActionIn : public ActionEase
{
public:
    // Null for a null action.
    static EaseCubicActionIn* create(ActionInterval* action);

    EaseCubicActionIn* clone() const override;
    EaseCubicActionIn* reverse() const override;
    void update(float time) override;

protected:
    EaseCubicActionIn() = default;
};

class EaseCubicActionOut : public ActionEase
{
public:
    // Null for a null action.
    static EaseCubicActionOut* create(ActionInterval* action);

    EaseCubicActionOut* clone() const override;
    EaseCubicActionOut* reverse() const override;
    void update(float time) override;

protected:
    EaseCubicActionOut() = default;
};

class EaseCubicActionInOut : public ActionEase
{
public:
    // Null for a null action.
    static EaseCubicActionInOut* create(ActionInterval* action);

    EaseCubicActionInOut* clone() const override;
    EaseCubicActionInOut* reverse() const override;
    void update(float time) override;

protected:
    EaseCubicActionInOut() = default;
};

} // namespace kite
