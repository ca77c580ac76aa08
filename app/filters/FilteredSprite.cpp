/*
 * Shared base of the filtered sprites: it holds the filter list, queues the sprite's quad for
 * drawing and copies a render target into a texture. Replacing the list ends in the subclass's
 * updateFilters, which decides how the filters take effect. The two static helpers depend on
 * order: renderQueuedNow has to run after a target was drawn into and before textureOfTarget, or
 * the copy misses that drawing.
 */
#include "app/filters/FilteredSprite.h"

#include "kite/2d/draw/RenderTexture.h"
#include "kite/director/Director.h"
#include "kite/platform/Image.h"
#include "kite/renderer/Renderer.h"
#include "kite/renderer/Texture2D.h"

#include <new>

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
    // Visibility is worked out again when the transform has changed; otherwise the last answer
    // still holds.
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

kite::Texture2D* FilteredSprite::textureOfTarget(kite::RenderTexture* target)
{
    kite::Image* image = target ? target->newImage(true) : nullptr;
    if (!image)
        return nullptr;
    auto* texture = new (std::nothrow) kite::Texture2D();
    const bool made = texture && texture->initWithImage(image);
    image->release();
    if (!made) {
        delete texture;
        return nullptr;
    }
    // The caller gets no reference of its own and must retain the texture to keep it.
    texture->autorelease();
    return texture;
}

} // namespace kite::extension
