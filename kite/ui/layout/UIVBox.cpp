/*
 * Builds a layout that stacks its children from the top down, setting that type once the base init
 * has succeeded.
 */
#include "kite/ui/layout/UIVBox.h"

namespace kite {
namespace ui {

VBox* VBox::create()
{
    return createBox<VBox>(nullptr);
}

VBox* VBox::create(const Size& size)
{
    return createBox<VBox>(&size);
}

bool VBox::initWithSize(const Size& size)
{
    return initBoxWithSize(size);
}

bool VBox::init()
{
    if (!Layout::init())
        return false;
    setLayoutType(Type::VERTICAL);
    return true;
}

} // namespace ui
} // namespace kite
