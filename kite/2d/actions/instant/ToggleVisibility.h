#pragma once
// Flips the target's visibility.

#include "kite/2d/actions/ActionInstant.h"

namespace kite {

class ToggleVisibility : public ActionInstant
{
public:
    static ToggleVisibility* create();

    void update(float time) override;
    // Another toggle.
    ActionInstant* reverse() const override;
    ToggleVisibility* clone() const override;

    ~ToggleVisibility() override;

protected:
    ToggleVisibility();
};

} // namespace kite
