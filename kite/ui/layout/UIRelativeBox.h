#pragma once
// A layout fixed at creation to relative layout.

#include "kite/ui/layout/UILayout.h"

namespace kite {
namespace ui {

class RelativeBox : public Layout
{
public:
    RelativeBox() {}
    ~RelativeBox() override {}

    // Autoreleased, or null when init fails.
    static RelativeBox* create();
    static RelativeBox* create(const Size& size);

    virtual bool initWithSize(const Size& size);
    bool init() override;
};

} // namespace ui
} // namespace kite
