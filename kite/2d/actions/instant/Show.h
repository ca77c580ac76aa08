#pragma once
// Makes the target visible.

#include "kite/2d/actions/ActionInstant.h"

namespace kite {

class Show : public ActionInstant
{
public:
    static Show* create();

    void update(float time) override;
    // A Hide.
    ActionInstant* reverse() const override;
    Show* clone() const override;

    ~Show() override;

protected:
    Show();
};

} // namespace kite
