#include "app/filters/FilteredSprite.h"

#include "kite/director/Director.h"
#include "kite/renderer/Renderer.h"
#include "kite/renderer/Texture2D.h"

namespace kite::extension {

Filter* FilteredSprite::getFilter(unsigned int index)
{
    if (index >= filters.size())
        return nullptr;
    return filters.at(index);
}

kite::Vector<Filter*>& FilteredSprite::getFilters()
{
    return filters;
}

void FilteredSprite::setFilters(kite::Vector<Filter*>& list)
{
    filters = list;
    updateFilters();
}

void FilteredSprite::draw(kite::Renderer* renderer, const kite::Mat4& transform, uint32_t flags)
{
    if (flags & VISIT_TRANSFORM_DIRTY)
        _insideBounds = renderer->checkVisibility(transform, _contentSize);
    if (!_insideBounds)
        return;
    _quadCommand.init(_globalZOrder, _texture ? _texture->getName() : 0, getGLProgramState(), _blendFunc, &_quad, 1,
                      transform, 0);
    renderer->addCommand(&_quadCommand);
}

void FilteredSprite::renderQueuedNow()
{
    kite::Director::getInstance()->getRenderer()->render();
}

} // namespace kite::extension
