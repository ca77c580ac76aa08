/*
 * Runs a list of filters over a source texture or frame, drawing every pass into one render target
 * and spreading the passes over frames. The inherited setFilters stores the list and calls
 * updateFilters, which makes the target and sets passIndex to 0, so the source has to be set
 * before the filters. Each update then draws one pass, and the update after the last pass makes
 * the target's content this sprite's own texture.
 */
#include "app/filters/FilteredSpriteWithMulti.h"

#include "app/filters/FilteredSpriteWithOne.h"
#include "kite/2d/draw/RenderTexture.h"
#include "kite/2d/sprite/SpriteFrame.h"
#include "kite/2d/sprite/SpriteFrameCache.h"
#include "kite/platform/Image.h"
#include "kite/renderer/Texture2D.h"
#include "kite/renderer/TextureCache.h"
#include "kite/base/Macros.h"
#include "kite/director/Director.h"

#include <new>

namespace kite::extension {

FilteredSpriteWithMulti::FilteredSpriteWithMulti()
    : tsTexture(nullptr)
    , tsFrame(nullptr)
    , tsRect(0, 0, 0, 0)
    , passSprite(nullptr)
    , passTarget(nullptr)
    , passIndex(-1)
{
}

FilteredSpriteWithMulti::~FilteredSpriteWithMulti()
{
    KT_SAFE_RELEASE(tsTexture);
    KT_SAFE_RELEASE(tsFrame);
    KT_SAFE_RELEASE(passSprite);
    KT_SAFE_RELEASE(passTarget);
}

FilteredSpriteWithMulti* FilteredSpriteWithMulti::create()
{
    auto* sprite = new (std::nothrow) FilteredSpriteWithMulti();
    if (sprite && sprite->init()) {
        // The chain moves on in update alone, so without this a started chain would never draw a
        // pass. The other factories all build on this one and get it too.
        sprite->scheduleUpdate();
        sprite->autorelease();
        return sprite;
    }
    delete sprite;
    return nullptr;
}

FilteredSpriteWithMulti* FilteredSpriteWithMulti::create(const char* file)
{
    kite::Texture2D* texture = file ? kite::Director::getInstance()->getTextureCache()->addImage(file) : nullptr;
    if (!texture)
        return nullptr;
    return createWithTexture(texture);
}

FilteredSpriteWithMulti* FilteredSpriteWithMulti::create(const char* file, const kite::Rect& rect)
{
    kite::Texture2D* texture = file ? kite::Director::getInstance()->getTextureCache()->addImage(file) : nullptr;
    FilteredSpriteWithMulti* sprite = create();
    if (sprite) {
        sprite->setTSTexture(texture);
        sprite->setTSRect(rect);
    }
    return sprite;
}

FilteredSpriteWithMulti* FilteredSpriteWithMulti::createWithTexture(kite::Texture2D* texture)
{
    if (!texture)
        return nullptr;
    const kite::Size size = texture->getContentSize();
    return createWithTexture(texture, kite::Rect(0, 0, size.width, size.height));
}

FilteredSpriteWithMulti* FilteredSpriteWithMulti::createWithTexture(kite::Texture2D* texture, const kite::Rect& rect)
{
    // The source is just recorded here. The sprite is given a texture when a chain finishes or
    // clearFilter runs.
    FilteredSpriteWithMulti* sprite = create();
    if (sprite) {
        sprite->setTSTexture(texture);
        sprite->setTSRect(rect);
    }
    return sprite;
}

FilteredSpriteWithMulti* FilteredSpriteWithMulti::createWithSpriteFrame(kite::SpriteFrame* frame)
{
    FilteredSpriteWithMulti* sprite = create();
    if (sprite)
        sprite->setTSFrame(frame);
    return sprite;
}

FilteredSpriteWithMulti* FilteredSpriteWithMulti::createWithSpriteFrameName(const char* name)
{
    kite::SpriteFrame* frame = name ? kite::SpriteFrameCache::getInstance()->getSpriteFrameByName(name) : nullptr;
    if (!frame)
        return nullptr;
    return createWithSpriteFrame(frame);
}

void FilteredSpriteWithMulti::setTSTexture(kite::Texture2D* texture)
{
    // Retained before the old one is released, so setting the texture already held cannot free it.
    KT_SAFE_RETAIN(texture);
    KT_SAFE_RELEASE(tsTexture);
    tsTexture = texture;
}

// The frame serves as the source only while tsTexture is null, because the texture is looked at
// first everywhere.
void FilteredSpriteWithMulti::setTSFrame(kite::SpriteFrame* frame)
{
    KT_SAFE_RETAIN(frame);
    KT_SAFE_RELEASE(tsFrame);
    tsFrame = frame;
}

void FilteredSpriteWithMulti::setFilter(Filter*) {}

void FilteredSpriteWithMulti::clearFilter()
{
    filters.clear();
    // A chain still running would install its target over the source.
    passIndex = -1;
    KT_SAFE_RELEASE_NULL(passSprite);
    if (tsTexture)
        initWithTexture(tsTexture, tsRect);
    else if (tsFrame)
        initWithSpriteFrame(tsFrame);
}

void FilteredSpriteWithMulti::drawFilter() {}

bool FilteredSpriteWithMulti::updateFilters()
{
    kite::Size size;
    if (tsTexture)
        size = tsTexture->getContentSize();
    else if (tsFrame)
        size = tsFrame->getRect().size;
    else
        return false;
    KT_SAFE_RELEASE_NULL(passTarget);
    // Fractions of the size are cut off: a source of 100.5 by 60 gets a target of 100 by 60.
    passTarget = kite::RenderTexture::create(static_cast<int>(size.width), static_cast<int>(size.height));
    if (!passTarget) {
        passIndex = -1;
        return false;
    }
    // The target must last through all the frames of the chain, so the sprite holds its own
    // reference.
    passTarget->retain();
    passIndex = 0;
    return true;
}

void FilteredSpriteWithMulti::update(float)
{
    if (passIndex < 0 || !passTarget)
        return;
    // Two filters take three updates: passIndex 0 and 1 each draw a pass, then 2 equals the list
    // size and the result is installed. The index returns to -1 before the read-back, so a failed
    // one also ends the chain and leaves the sprite's texture as it was.
    if (passIndex >= static_cast<int>(filters.size())) {
        passIndex = -1;
        kite::Texture2D* result = textureOfTarget(passTarget);
        if (result)
            initWithTexture(result);
        KT_SAFE_RELEASE_NULL(passSprite);
        return;
    }
    Filter* filter = filters.at(passIndex);
    KT_SAFE_RELEASE_NULL(passSprite);
    FilteredSpriteWithOne* input = nullptr;
    // The first pass draws the source. Later passes draw a texture copied from the target, since a
    // pass cannot sample the target it is drawing into.
    if (passIndex == 0)
        input = tsTexture ? FilteredSpriteWithOne::createWithTexture(tsTexture)
                          : FilteredSpriteWithOne::createWithSpriteFrame(tsFrame);
    else
        input = FilteredSpriteWithOne::createWithTexture(textureOfTarget(passTarget));
    // Counted up before the null check, so a pass without an input is skipped instead of being
    // tried again every frame.
    ++passIndex;
    if (!input)
        return;
    passSprite = input;
    passSprite->retain();
    passSprite->setFilter(filter);
    // Puts the picture's corner on the target's origin. With a centred anchor, a picture 100 wide
    // would span -50 to 50 and lose half its width.
    passSprite->setAnchorPoint(kite::Vec2::ZERO);
    passTarget->begin();
    passSprite->visit();
    passTarget->end();
    // Drawn at once: the next pass and the result read the target back.
    renderQueuedNow();
}

} // namespace kite::extension
