#pragma once
// The bounce eases: the target bounces against its end (Out), its start (In)
// or both, in four arcs.

#include "kite/2d/actions/ease/ActionEase.h"

namespace kite {

// Groups the three bounce eases; adds nothing to ActionEase.
class EaseBounce : public ActionEase
{
protected:
    EaseBounce() = default;
};

class EaseBounceIn : public EaseBounce
{
public:
    // Null for a null action.
    static EaseBounceIn* create(ActionInterval* action);

    EaseBounceIn* clone() const override;
    ActionEase* reverse() const override;
    void update(float time) override;

protected:
    EaseBounceIn() = default;
};

class EaseBounceOut : public EaseBounce
{
public:
    // Null for a null action.
    static EaseBounceOut* create(ActionInterval* action);

    EaseBounceOut* clone() const override;
    ActionEase* reverse() const override;
    void update(float time) override;

protected:
    EaseBounceOut() = default;
};

class EaseBounceInOut : public EaseBounce
{
public:
    // Null for a null action.
    static EaseBounceInOut* create(ActionInterval* action);

    EaseBounceInOut* clone() const override;
    EaseBounceInOut* reverse() const override;
    void update(float time) override;

protected:
    EaseBounceInOut() = default;
};

} // namespace kite
