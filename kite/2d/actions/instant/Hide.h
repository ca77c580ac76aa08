#pragma once
// Makes the target invisible.

#include "kite/2d/actions/ActionInstant.h"

namespace kite {

class Hide : public ActionInstant
{
public:
    static Hide* create();

    void update(float time) override;
    // A Show.
    ActionInstant* reverse() const override;
    Hide* clone() const override;

    ~Hide() override;

protected:
    Hide();
};

} // namespace kite
