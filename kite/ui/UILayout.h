#pragma once
// The container widget. So far it only carries its clipping switch, which
// the widgets below it consult before they take a touch.

#include "kite/ui/UIWidget.h"

namespace kite {
namespace ui {

class Layout : public Widget
{
public:
    Layout();
    ~Layout() override;

    // A new autoreleased layout, or null when init() fails.
    static Layout* create();

    // Whether the layout clips its children to its own rectangle.
    virtual void setClippingEnabled(bool enabled);
    virtual bool isClippingEnabled() const;

    std::string getDescription() const override;

protected:
    Widget* createCloneInstance() override;

    bool _clippingEnabled;
};

} // namespace ui
} // namespace kite
