#pragma once
// The back eases: the target first moves the wrong way (In) or overshoots its
// end (Out) by about a tenth.

#include "kite/2d/actions/ease/ActionEase.h"

namespace kite {

class EaseBackIn : public ActionEase
{
public:
    // Null for a null action.
    static EaseBackIn* create(ActionInterval* action);

    EaseBackIn* clone() const override;
    ActionEase* reverse() const override;
    void update(float time) override;

protected:
    EaseBackIn() = default;
};

class EaseBackOut : public ActionEase
{
public:
    // Null for a null action.
    static EaseBackOut* create(ActionInterval* action);

    EaseBackOut* clone() const override;
    ActionEase* reverse() const override;
    void update(float time) override;

protected:
    EaseBackOut() = default;
};

class EaseBackInOut : public ActionEase
{
public:
    // Null for a null action.
    static EaseBackInOut* create(ActionInterval* action);

    EaseBackInOut* clone() const override;
    EaseBackInOut* reverse() const override;
    void update(float time) override;

protected:
    EaseBackInOut() = default;
};

} // namespace kite
