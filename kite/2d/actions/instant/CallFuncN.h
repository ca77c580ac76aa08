#pragma once
// A call-function action whose function receives the action's target.

#include "kite/2d/actions/instant/CallFunc.h"

namespace kite {

class CallFuncN : public CallFunc
{
public:
    // An autoreleased action storing a copy of the node function.
    static CallFuncN* create(const std::function<void(Node*)>& function);

    // Calls the node function with the target when one is stored.
    void execute() override;
    CallFuncN* clone() const override;

    ~CallFuncN() override;

protected:
    CallFuncN();

    std::function<void(Node*)> _functionN;
};

} // namespace kite
