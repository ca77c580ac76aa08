/*
 * Builds a masked picture off screen and gives it to the sprite as its texture. The name and flag
 * are set first, since initSprite does all the work in one pass and reads them there. No shader
 * program is involved; the masking is done by blend functions.
 */
#include "app/filters/MaskFilter.h"

#include "app/filters/FilterCreate.h"
#include "app/filters/FilteredSprite.h"
#include "kite/2d/draw/RenderTexture.h"
#include "kite/2d/sprite/Sprite.h"
#include "kite/2d/sprite/SpriteFrameCache.h"
#include "kite/math/Vec2.h"
#include "kite/renderer/Texture2D.h"

namespace kite::extension {

MaskFilter::MaskFilter()
    : isSpriteFrame(false)
{}

MaskFilter* MaskFilter::create()
{
    return filterCreateAutoreleased<MaskFilter>();
}

void MaskFilter::setIsSpriteFrame(bool value)
{
    isSpriteFrame = value;
}

void MaskFilter::setMaskName(const std::string& name)
{
    maskName = name;
}

void MaskFilter::initSprite(FilteredSprite* sprite)
{
    // Each early return here comes before setTexture, so a failed step leaves the sprite's present
    // texture in place.
    if (maskName.empty() || !sprite)
        return;
    kite::Sprite* mask = isSpriteFrame ? kite::Sprite::create(maskName) : kite::Sprite::createWithSpriteFrameName(maskName);
    kite::SpriteFrame* pictureFrame = kite::SpriteFrameCache::getInstance()->getSpriteFrameByName("helloworld.png");
    kite::Sprite* picture = pictureFrame ? kite::Sprite::createWithSpriteFrame(pictureFrame) : nullptr;
    if (!mask || !picture)
        return;
    mask->setAnchorPoint(kite::Vec2::ZERO);
    mask->setPosition(kite::Vec2::ZERO);
    picture->setAnchorPoint(kite::Vec2::ZERO);
    picture->setPosition(kite::Vec2::ZERO);
    // Source only: the target takes over the mask's alpha unchanged.
    mask->setBlendFunc(kite::BlendFunc {GL_ONE, GL_ZERO});
    // The stored alpha becomes the picture's weight, so at 0.25 a channel of 0.8 is written as
    // 0.2.
    picture->setBlendFunc(kite::BlendFunc {GL_DST_ALPHA, GL_ZERO});
    const kite::Size size = picture->getContentSize();
    kite::RenderTexture* target = kite::RenderTexture::create(static_cast<int>(size.width), static_cast<int>(size.height));
    if (!target)
        return;
    target->begin();
    // Drawing order matters: the second draw reads what the first left in the target.
    mask->visit();
    picture->visit();
    target->end();
    // The composition is read back once the renderer has drawn it.
    FilteredSprite::renderQueuedNow();
    kite::Texture2D* texture = FilteredSprite::textureOfTarget(target);
    if (texture)
        sprite->setTexture(texture);
}

} // namespace kite::extension
