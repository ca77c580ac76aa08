/*
 * Draws a sprite through the program state of a single filter. The factories share one helper that
 * builds, initialises and autoreleases the sprite. setFilter then replaces the list with the given
 * filter and calls updateFilters, which lets the filter prepare itself for this sprite and takes
 * over its program state. From there the inherited draw queues the quad with that state, until
 * clearFilter puts the plain program back.
 */
#include "app/filters/FilteredSpriteWithOne.h"

#include "kite/2d/draw/RenderTexture.h"
#include "kite/2d/sprite/SpriteFrame.h"
#include "kite/2d/sprite/SpriteFrameCache.h"
#include "kite/platform/Image.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramState.h"
#include "kite/renderer/Texture2D.h"

#include <new>

namespace kite::extension {

namespace {

// Makes a sprite and runs init on it; if init answers false, the sprite is deleted and the result
// is null. init is called before this returns, so the lambdas may capture rect by reference.
template <class Init>
FilteredSpriteWithOne* filteredSpriteWithOneMake(Init init)
{
    auto* sprite = new (std::nothrow) FilteredSpriteWithOne();
    if (sprite && init(sprite)) {
        sprite->autorelease();
        return sprite;
    }
    delete sprite;
    return nullptr;
}

// The frame drawn upright into a new texture; the read-back follows the
// drawing of the target.
kite::Texture2D* filteredSpriteWithOneUpright(kite::SpriteFrame* frame)
{
    kite::Sprite* temp = kite::Sprite::createWithSpriteFrame(frame);
    if (!temp)
        return nullptr;
    // With anchor and position both at zero the frame starts at the target's origin and fills it,
    // as the target takes the frame's content size.
    temp->setAnchorPoint(kite::Vec2::ZERO);
    temp->setPosition(kite::Vec2::ZERO);
    const kite::Size size = temp->getContentSize();
    kite::RenderTexture* target = kite::RenderTexture::create(static_cast<int>(size.width), static_cast<int>(size.height));
    if (!target)
        return nullptr;
    target->begin();
    temp->visit();
    target->end();
    FilteredSprite::renderQueuedNow();
    return FilteredSprite::textureOfTarget(target);
}

} // namespace

FilteredSpriteWithOne* FilteredSpriteWithOne::create()
{
    return filteredSpriteWithOneMake([](FilteredSpriteWithOne* s) { return s->init(); });
}

FilteredSpriteWithOne* FilteredSpriteWithOne::create(const char* file)
{
    if (!file)
        return nullptr;
    return filteredSpriteWithOneMake([file](FilteredSpriteWithOne* s) { return s->initWithFile(file); });
}

FilteredSpriteWithOne* FilteredSpriteWithOne::create(const char* file, const kite::Rect& rect)
{
    if (!file)
        return nullptr;
    return filteredSpriteWithOneMake([file, &rect](FilteredSpriteWithOne* s) { return s->initWithFile(file, rect); });
}

FilteredSpriteWithOne* FilteredSpriteWithOne::createWithTexture(kite::Texture2D* texture)
{
    return filteredSpriteWithOneMake([texture](FilteredSpriteWithOne* s) { return s->initWithTexture(texture); });
}

FilteredSpriteWithOne* FilteredSpriteWithOne::createWithTexture(kite::Texture2D* texture, const kite::Rect& rect)
{
    return filteredSpriteWithOneMake(
        [texture, &rect](FilteredSpriteWithOne* s) { return s->initWithTexture(texture, rect, false); });
}

FilteredSpriteWithOne* FilteredSpriteWithOne::createWithSpriteFrame(kite::SpriteFrame* frame)
{
    if (!frame)
        return nullptr;
    // A filter steps along the texture's axes. On a frame stored with a quarter turn, a blur along
    // the texture's x would run along the picture's vertical, so such a frame is straightened
    // first and only an unrotated one is used as it is.
    if (!frame->isRotated())
        return filteredSpriteWithOneMake([frame](FilteredSpriteWithOne* s) { return s->initWithSpriteFrame(frame); });
    kite::Texture2D* upright = filteredSpriteWithOneUpright(frame);
    return filteredSpriteWithOneMake([upright](FilteredSpriteWithOne* s) { return s->initWithTexture(upright); });
}

FilteredSpriteWithOne* FilteredSpriteWithOne::createWithSpriteFrameName(const char* name)
{
    if (!name)
        return nullptr;
    // If the cache gives back null, the check in createWithSpriteFrame turns it into a null
    // result.
    return createWithSpriteFrame(kite::SpriteFrameCache::getInstance()->getSpriteFrameByName(name));
}

Filter* FilteredSpriteWithOne::getFilter(unsigned int)
{
    return filters.empty() ? nullptr : filters.at(0);
}

void FilteredSpriteWithOne::setFilter(Filter* filter)
{
    if (!filter)
        return;
    filter->retain(); // clearing the list must not free the filter set again
    filters.clear();
    filters.pushBack(filter);
    filter->release();
    updateFilters();
}

void FilteredSpriteWithOne::setFilters(kite::Vector<Filter*>&) {}

void FilteredSpriteWithOne::clearFilter()
{
    filters.clear();
    // Emptying the list alone would leave the old filter's program on the sprite. The variant
    // without MVP fits because the quad's vertices arrive already moved by the transform.
    setGLProgramState(
        kite::GLProgramState::getOrCreateWithGLProgramName(kite::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
}

void FilteredSpriteWithOne::drawFilter()
{
    if (filters.size() == 1)
        filters.at(0)->draw();
}

bool FilteredSpriteWithOne::updateFilters()
{
    if (filters.empty())
        return false;
    Filter* filter = filters.at(0);
    // Runs before the state is read, so a program state set up during this call is picked up
    // below. A filter that has none leaves the sprite's current program in place, and the result
    // is still true.
    filter->initSprite(this);
    if (filter->getGLProgramState())
        setGLProgramState(filter->getGLProgramState());
    return true;
}

} // namespace kite::extension
