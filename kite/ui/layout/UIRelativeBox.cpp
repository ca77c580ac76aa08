/*
 * Builds a layout that places its children against itself or a named sibling, setting that type in
 * init() once the base layout's init has succeeded.
 */
#include "kite/ui/layout/UIRelativeBox.h"

namespace kite {
namespace ui {

RelativeBox* RelativeBox::create()
{
    return createBox<RelativeBox>(nullptr);
}

RelativeBox* RelativeBox::create(const Size& size)
{
    return createBox<RelativeBox>(&size);
}

bool RelativeBox::initWithSize(const Size& size)
{
    return initBoxWithSize(size);
}

bool RelativeBox::init()
{
    if (!Layout::init())
        return false;
    setLayoutType(Type::RELATIVE);
    return true;
}

} // namespace ui
} // namespace kite
