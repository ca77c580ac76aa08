#pragma once
// A layout fixed at creation to vertical layout.

#include "kite/ui/layout/UILayout.h"

namespace kite {
namespace ui {

class VBox : public Layout
{
public:
    VBox() {}
    ~VBox() override {}

    // Autoreleased, or null when init fails.
    static VBox* create();
    static VBox* create(const Size& size);

    virtual bool initWithSize(const Size& size);
    bool init() override;
};

} // namespace ui
} // namespace kite
