/*
 * Implements filters that look beyond a single pixel or bring in further images. The shader-based
 * ones build a program in loadShader, fix its vertex slots in setAttributes and copy their fields
 * to the program state in setUniforms. The mask filter instead draws once into an off-screen
 * target and swaps the sprite's texture. The setters do not call initProgram themselves, so new
 * values wait for a later set-up step.
 */
#include "app/filters/ImageFilters.h"

#include "app/filters/FilterCreate.h"
#include "app/filters/FilterShaders.h"
#include "app/filters/FilteredSprite.h"
#include "kite/2d/draw/RenderTexture.h"
#include "kite/2d/sprite/SpriteFrameCache.h"
#include "kite/director/Director.h"
#include "kite/platform/Image.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramState.h"
#include "kite/renderer/Texture2D.h"
#include "kite/renderer/TextureCache.h"
#include "kite/renderer/ktShaders.h"

namespace kite::extension {

namespace {

// Ties the three vertex inputs to the engine's fixed slots. In OpenGL such a binding takes effect
// at the next link, so it has to be made before the program is linked.
void imageFiltersBindAll(kite::GLProgram* program)
{
    program->bindAttribLocation(kite::GLProgram::ATTRIBUTE_NAME_POSITION, kite::GLProgram::VERTEX_ATTRIB_POSITION);
    program->bindAttribLocation(kite::GLProgram::ATTRIBUTE_NAME_COLOR, kite::GLProgram::VERTEX_ATTRIB_COLOR);
    program->bindAttribLocation(kite::GLProgram::ATTRIBUTE_NAME_TEX_COORD, kite::GLProgram::VERTEX_ATTRIB_TEX_COORD);
}

} // namespace

SharpenFilter::SharpenFilter()
    : sharpness(0.f)
    , widthFactor(0.f)
    , heightFactor(0.f)
    , amount(0)
{
    shaderName = "ktFilterShader_sharpen";
}

SharpenFilter* SharpenFilter::create()
{
    return filterCreateAutoreleased<SharpenFilter>();
}

SharpenFilter* SharpenFilter::create(float s, float w, float h)
{
    SharpenFilter* filter = create();
    if (filter)
        filter->setParameter(s, w, h);
    return filter;
}

SharpenFilter* SharpenFilter::create(float s, int a)
{
    SharpenFilter* filter = create();
    if (filter)
        filter->setParameter(s, a);
    return filter;
}

// Sets the factors directly, for use while amount is 0; with a non-zero amount initSprite computes
// them from the sprite instead.
void SharpenFilter::setParameter(float s, float w, float h)
{
    sharpness = s;
    widthFactor = w;
    heightFactor = h;
}

// The factors stay as they were until initSprite can read the sprite's size.
void SharpenFilter::setParameter(float s, int a)
{
    sharpness = s;
    amount = a;
}

void SharpenFilter::initSprite(FilteredSprite* sprite)
{
    if (amount != 0 && sprite) {
        const kite::Size size = sprite->getContentSize();
        // An empty side would mean a division by zero, so the former factors are kept. Otherwise
        // an amount of 2 on a 100 x 50 sprite gives 0.02 and 0.04, the same distance on both axes
        // as a fraction of each side.
        if (size.width > 0.f && size.height > 0.f) {
            widthFactor = (1.f / size.width) * static_cast<float>(amount);
            heightFactor = (1.f / size.height) * static_cast<float>(amount);
        }
    }
    // Follows the computation so that the base set-up starts from the new factors.
    Filter::initSprite(sprite);
}

kite::GLProgram* SharpenFilter::loadShader()
{
    return buildProgram(ktFilterShader_sharpen_vert, ktFilterShader_sharpen_frag);
}

void SharpenFilter::setAttributes(kite::GLProgram* program)
{
    imageFiltersBindAll(program);
}

void SharpenFilter::setUniforms(kite::GLProgram*)
{
    if (!programState)
        return;
    programState->setUniformFloat("u_sharpness", sharpness);
    programState->setUniformFloat("u_widthFactor", widthFactor);
    programState->setUniformFloat("u_heightFactor", heightFactor);
}

DropShadowFilter::DropShadowFilter()
    : resolution(480.f, 320.f)
{
    shaderName = "ktFilterShader_drop_shadow";
}

DropShadowFilter* DropShadowFilter::create()
{
    return filterCreateAutoreleased<DropShadowFilter>();
}

// The value is dropped: create(5.f) gives the same filter as create().
DropShadowFilter* DropShadowFilter::create(float)
{
    return create();
}

void DropShadowFilter::setParameter(float) {}

void DropShadowFilter::initSprite(FilteredSprite* sprite)
{
    // Written again before the base set-up, so a value a subclass put in the field does not
    // outlast this call.
    resolution = kite::Vec2(480.f, 320.f);
    Filter::initSprite(sprite);
}

kite::GLProgram* DropShadowFilter::loadShader()
{
    return buildProgram(ktFilterShader_drop_shadow_vert, ktFilterShader_drop_shadow_frag);
}

void DropShadowFilter::setAttributes(kite::GLProgram* program)
{
    imageFiltersBindAll(program);
}

void DropShadowFilter::setUniforms(kite::GLProgram*)
{
    if (programState)
        programState->setUniformVec2("u_resolution", resolution);
}

TestFilter::TestFilter()
{
    shaderName = "ktFilterShader_test";
}

TestFilter* TestFilter::create()
{
    return filterCreateAutoreleased<TestFilter>();
}

TestFilter* TestFilter::create(float)
{
    return create();
}

void TestFilter::setParameter(float) {}

// Replaces the base set-up and ignores the sprite, since the two images do not depend on it.
// initProgram has to come first: setUniforms returns early when there is no program or program
// state.
void TestFilter::initSprite(FilteredSprite*)
{
    initProgram();
    setUniforms(getProgram());
}

kite::GLProgram* TestFilter::loadShader()
{
    return buildProgram(ktFilterShader_test_vert, ktFilterShader_test_frag);
}

void TestFilter::setAttributes(kite::GLProgram* program)
{
    imageFiltersBindAll(program);
}

void TestFilter::setUniforms(kite::GLProgram* program)
{
    if (!program || !programState)
        return;
    auto* cache = kite::Director::getInstance()->getTextureCache();
    kite::Texture2D* mask = cache->addImage("mask10.png");
    kite::Texture2D* dirt = cache->addImage("dirt.png");
    // Each image is checked on its own, so if one is null the other is still bound and the missing
    // one's uniform is left untouched.
    if (mask) {
        mask->setAntiAliasTexParameters();
        programState->setUniformTexture("u_mask", mask);
    }
    if (dirt) {
        dirt->setAntiAliasTexParameters();
        programState->setUniformTexture("u_texture1", dirt);
    }
}

// No shaderName is set, because the effect comes from blending in initSprite and not from a
// program of this class.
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

// Composes mask and picture off screen and hands the result to the sprite. An empty name, a null
// sprite, or a mask, picture or target that cannot be obtained ends the call early and leaves the
// sprite's texture as it was.
void MaskFilter::initSprite(FilteredSprite* sprite)
{
    if (maskName.empty() || !sprite)
        return;
    kite::Sprite* mask = isSpriteFrame ? kite::Sprite::create(maskName) : kite::Sprite::createWithSpriteFrameName(maskName);
    kite::SpriteFrame* pictureFrame = kite::SpriteFrameCache::getInstance()->getSpriteFrameByName("helloworld.png");
    kite::Sprite* picture = pictureFrame ? kite::Sprite::createWithSpriteFrame(pictureFrame) : nullptr;
    if (!mask || !picture)
        return;
    // Equal anchors and positions make both images start at the target's origin, so they overlap
    // from the same corner even if their sizes differ.
    mask->setAnchorPoint(kite::Vec2::ZERO);
    mask->setPosition(kite::Vec2::ZERO);
    picture->setAnchorPoint(kite::Vec2::ZERO);
    picture->setPosition(kite::Vec2::ZERO);
    // Overwrites the target, leaving the mask's own alpha there for the next draw to read.
    mask->setBlendFunc(kite::BlendFunc {GL_ONE, GL_ZERO});
    // Multiplies the picture by the alpha already in the target and discards the mask's colour:
    // where that alpha is 0.5 a channel of 0.8 becomes 0.4, and where it is 0 nothing remains.
    picture->setBlendFunc(kite::BlendFunc {GL_DST_ALPHA, GL_ZERO});
    const kite::Size size = picture->getContentSize();
    // The picture decides the size, and the casts cut fractions: 100.5 becomes 100.
    kite::RenderTexture* target = kite::RenderTexture::create(static_cast<int>(size.width), static_cast<int>(size.height));
    if (!target)
        return;
    target->begin();
    // The mask must be drawn before the picture, whose blending depends on the alpha it leaves.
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
