#pragma once
// The sine eases: progress along a quarter or half cosine wave.

#include "kite/2d/actions/ease/ActionEase.h"

namespace kite {

class EaseSineIn : public ActionEase
{
public:
    // Null for a null action.
    static EaseSineIn* create(ActionInterval* action);

    EaseSineIn* clone() const override;
    ActionEase* reverse() const override;
    void update(float time) override;

protected:
    EaseSineIn() = default;
};

class EaseSineOut : public ActionEase
{
public:
    // Null for a null action.
    static EaseSineOut* create(ActionInterval* action);

    EaseSineOut* clone() const override;
    ActionEase* reverse() const override;
    void update(float time) override;

protected:
    EaseSineOut() = default;
};

class EaseSineInOut : public ActionEase
{
public:
    // Null for a null action.
    static EaseSineInOut* create(ActionInterval* action);

    EaseSineInOut* clone() const override;
    EaseSineInOut* reverse() const override;
    void update(float time) override;

protected:
    EaseSineInOut() = default;
};

} // namespace kite
