/*
 * Combines two fixed images in a shader, taking no parameter from the caller. initSprite prepares
 * the program and then binds both images through setUniforms, without using the sprite it is
 * given.
 */
#include "app/filters/TestFilter.h"

#include "app/filters/FilterCreate.h"
#include "app/filters/FilterShaders.h"
#include "kite/director/Director.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramState.h"
#include "kite/renderer/Texture2D.h"
#include "kite/renderer/TextureCache.h"

namespace kite::extension {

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

// Does nothing, as the effect has no adjustable value.
void TestFilter::setParameter(float) {}

void TestFilter::initSprite(FilteredSprite*)
{
    // Must precede setUniforms, which does nothing without a program and a program state.
    initProgram();
    setUniforms(getProgram());
}

kite::GLProgram* TestFilter::loadShader()
{
    return buildProgram(ktFilterShader_test_vert, ktFilterShader_test_frag);
}

void TestFilter::setAttributes(kite::GLProgram* program)
{
    filterBindAttributes(program, true);
}

void TestFilter::setUniforms(kite::GLProgram* program)
{
    if (!program || !programState)
        return;
    auto* cache = kite::Director::getInstance()->getTextureCache();
    kite::Texture2D* mask = cache->addImage("mask10.png");
    kite::Texture2D* dirt = cache->addImage("dirt.png");
    // The two images are handled separately, so a null mask does not stop the other from being
    // bound.
    if (mask) {
        mask->setAntiAliasTexParameters();
        programState->setUniformTexture("u_mask", mask);
    }
    if (dirt) {
        dirt->setAntiAliasTexParameters();
        programState->setUniformTexture("u_texture1", dirt);
    }
}

} // namespace kite::extension
