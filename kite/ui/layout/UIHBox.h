#pragma once
// A layout fixed at creation to horizontal layout.

#include "kite/ui/layout/UILayout.h"

namespace kite {
namespace ui {

class HBox : public Layout
{
public:
    HBox() {}
    ~HBox() override {}

    // Autoreleased, or null when init fails.
    static HBox* create();
    static HBox* create(const Size& size);

    virtual bool initWithSize(const Size& size);
    bool init() override;
};

} // namespace ui
} // namespace kite
