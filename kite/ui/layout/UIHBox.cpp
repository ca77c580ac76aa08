/*
 * Makes a layout whose init sets the horizontal type; initWithSize reaches that init through the
 * virtual call in initBoxWithSize.
 */
#include "kite/ui/layout/UIHBox.h"

namespace kite {
namespace ui {

HBox* HBox::create()
{
    return createBox<HBox>(nullptr);
}

HBox* HBox::create(const Size& size)
{
    return createBox<HBox>(&size);
}

bool HBox::initWithSize(const Size& size)
{
    return initBoxWithSize(size);
}

bool HBox::init()
{
    if (!Layout::init())
        return false;
    setLayoutType(Type::HORIZONTAL);
    return true;
}

} // namespace ui
} // namespace kite
