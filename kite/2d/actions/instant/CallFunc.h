#pragma once
// An instant action that calls a function.

#include "kite/2d/actions/ActionInstant.h"

#include <functional>

namespace kite {

class CallFunc : public ActionInstant
{
public:
    // An autoreleased action storing a copy of the function.
    static CallFunc* create(const std::function<void()>& function);

    // Calls the function when one is stored.
    virtual void execute();
    // Calls execute(), whatever the progress.
    void update(float time) override;
    CallFunc* clone() const override;
    CallFunc* reverse() const override;

    // An object kept alive (retained) for the callback's owner; not used by execute.
    Ref* getTargetCallback() const { return _selectorTarget; }
    void setTargetCallback(Ref* target);
    bool initWithTarget(Ref* target);

    ~CallFunc() override;

protected:
    CallFunc();

    Ref* _selectorTarget;
    std::function<void()> _function;
};

} // namespace kite
