// copyAttributesTo on every render type: each attribute a script can set,
// given a value other than its default, reads back the same from the copy,
// and the settings that reach a render's drawing parts come along.

#include "kite/particle3d/FxParticleSystem3D.h"
#include "kite/particle3d/core/FxParticle3D.h"
#include "kite/particle3d/core/FxRender.h"
#include "kite/particle3d/renders/FxBeamRender.h"
#include "kite/particle3d/renders/FxBillboardChain.h"
#include "kite/particle3d/renders/FxParticle3DBoxRender.h"
#include "kite/particle3d/renders/FxParticle3DEntityRender.h"
#include "kite/particle3d/renders/FxParticle3DModelRender.h"
#include "kite/particle3d/renders/FxParticle3DQuadRender.h"
#include "kite/particle3d/renders/FxRibbonTrailRender.h"
#include "kite/particle3d/renders/FxSphereRender.h"
#include "tests/particle3d/Particle3DTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace kite;
using namespace kite::test;

namespace {

// Checks a table of render types one after another with a single procedure. renderCases() gives a
// factory, a setter and a comparison per type; the test makes two renders from the same factory,
// changes the source alone, calls copyAttributesTo once and compares the pair. Base-class values
// are set and compared in the test body, the type's own values in its setter and comparison.
// Expectations compare source with copy rather than with literals, so a new attribute needs a
// setter value that differs from its default, or its check shows nothing.
class FxRenderAttributeCopyTest : public Particle3DFixture
{
};

// The draws of a render that builds its own geometry test and write depth
// as the render says.
void expectEntityDraw(FxRender* s, FxRender* c)
{
    // The draws are separate objects with depth flags of their own, so equal flags on the two
    // renders do not yet show that the setting reached what is drawn. The test turns depth test
    // off and depth write on before the copy.
    FxParticleMeshDraw& source = particle3DAs<FxParticle3DEntityRender>(s)->getMeshDraw();
    FxParticleMeshDraw& copy = particle3DAs<FxParticle3DEntityRender>(c)->getMeshDraw();
    EXPECT_EQ(source.isDepthTest(), copy.isDepthTest());
    EXPECT_EQ(source.isDepthWrite(), copy.isDepthWrite());
}

void setQuad(FxRender* r)
{
    auto* quad = particle3DAs<FxParticle3DQuadRender>(r);
    quad->setType(FxParticle3DQuadRender::PERPENDICULAR_SELF);
    quad->setOrigin(FxParticle3DQuadRender::BOTTOM_RIGHT);
    quad->setRotateType(FxParticle3DQuadRender::VERTEX);
    // The two directions lie on different axes, x and z, so a copy that mixed them up would fail.
    quad->setCommonDirection(Vec3(1, 0, 0));
    quad->setCommonUpVector(Vec3(0, 0, 1));
    // Unequal counts, 4 rows and 2 columns, expose a copy that swaps them, and their 8 cells leave
    // room for the frame 5 that expectQuad asks for.
    quad->setTextureCoordsRows(4);
    quad->setTextureCoordsColumns(2);
}

void expectQuad(FxRender* s, FxRender* c)
{
    auto* source = particle3DAs<FxParticle3DQuadRender>(s);
    auto* copy = particle3DAs<FxParticle3DQuadRender>(c);
    expectEntityDraw(s, c);
    EXPECT_EQ(source->getType(), copy->getType());
    EXPECT_EQ(source->getMeshDraw().isCullFaceEnabled(), copy->getMeshDraw().isCullFaceEnabled());
    EXPECT_EQ(source->getOrigin(), copy->getOrigin());
    EXPECT_EQ(source->getRotateType(), copy->getRotateType());
    expectParticle3DVec3(source->getCommonDirection(), copy->getCommonDirection(), "Quad common direction");
    expectParticle3DVec3(source->getCommonUpVector(), copy->getCommonUpVector(), "Quad common up");
    EXPECT_EQ(source->getTextureCoordsRows(), copy->getTextureCoordsRows());
    EXPECT_EQ(source->getTextureCoordsColumns(), copy->getTextureCoordsColumns());
    int sourceX = 0, sourceY = 0, copyX = 0, copyY = 0;
    source->getOriginOffset(sourceX, sourceY);
    copy->getOriginOffset(copyX, copyY);
    EXPECT_EQ(sourceX, copyX);
    EXPECT_EQ(sourceY, copyY);
    // The steps show in the texture frame a particle is given.
    FxParticle3D fromSource;
    // Each render gets its own particle, because determineUVCoords writes its result into the
    // particle it is given.
    FxParticle3D fromCopy;
    fromSource.textureCoordsCurrent = 5;
    fromCopy.textureCoordsCurrent = 5;
    // Equal row and column counts are not enough: the corners come from what the render derives
    // from them, so this catches a copy that takes over the counts but not the derived steps.
    source->determineUVCoords(&fromSource);
    copy->determineUVCoords(&fromCopy);
    EXPECT_FLOAT_EQ(fromSource.lowerLeftUV.x, fromCopy.lowerLeftUV.x);
    EXPECT_FLOAT_EQ(fromSource.lowerLeftUV.y, fromCopy.lowerLeftUV.y);
    EXPECT_FLOAT_EQ(fromSource.upperRightUV.x, fromCopy.upperRightUV.x);
    EXPECT_FLOAT_EQ(fromSource.upperRightUV.y, fromCopy.upperRightUV.y);
}

std::vector<Particle3DCopyCase<FxRender>> renderCases()
{
    auto none = [](FxRender*) {};
    auto nothingMore = [](FxRender*, FxRender*) {};
    // Each entry holds, in this order, the name for the failure trace, the factory, the setter and
    // the comparison.
    return {
        {"Box", [] { return static_cast<FxRender*>(FxParticle3DBoxRender::create("ball.png")); }, none,
         expectEntityDraw},
        {"Sphere", [] { return static_cast<FxRender*>(FxSphereRender::create("ball.png")); }, none,
         [](FxRender* s, FxRender* c) {
             expectEntityDraw(s, c);
             EXPECT_EQ(particle3DAs<FxSphereRender>(s)->getNumberOfRings(), particle3DAs<FxSphereRender>(c)->getNumberOfRings());
             EXPECT_EQ(particle3DAs<FxSphereRender>(s)->getNumberOfSlices(), particle3DAs<FxSphereRender>(c)->getNumberOfSlices());
         }},
        {"Quad", [] { return static_cast<FxRender*>(FxParticle3DQuadRender::create("ball.png")); }, setQuad,
         expectQuad},
        {"Model", [] { return static_cast<FxRender*>(FxParticle3DModelRender::create("rock.obj", "ball.png")); },
         none, nothingMore},
        {"Beam", [] { return static_cast<FxRender*>(FxBeamRender::create("ball.png")); },
         [](FxRender* r) {
             auto* beam = particle3DAs<FxBeamRender>(r);
             beam->setUseVertexColours(true);
             beam->setMaxChainElements(7);
             beam->setUpdateInterval(0.25f);
             beam->setDeviation(3.f);
             beam->setNumberOfSegments(4);
             beam->setJump(true);
             beam->setTexCoordDirection(FxBillboardChain::TCD_U);
         },
         [](FxRender* s, FxRender* c) {
             auto* source = particle3DAs<FxBeamRender>(s);
             auto* copy = particle3DAs<FxBeamRender>(c);
             EXPECT_EQ(source->isUseVertexColours(), copy->isUseVertexColours());
             EXPECT_EQ(source->getMaxChainElements(), copy->getMaxChainElements());
             EXPECT_FLOAT_EQ(source->getUpdateInterval(), copy->getUpdateInterval());
             EXPECT_FLOAT_EQ(source->getDeviation(), copy->getDeviation());
             EXPECT_EQ(source->getNumberOfSegments(), copy->getNumberOfSegments());
             EXPECT_EQ(source->isJump(), copy->isJump());
             EXPECT_EQ(source->getTexCoordDirection(), copy->getTexCoordDirection());
             // The chain of a prepared copy draws with vertex colours.
             copy->prepare();
             // An ASSERT in this lambda returns from the lambda alone, so a missing chain ends
             // this case and the loop goes on with the next type.
             ASSERT_NE(nullptr, copy->getBillboardChain());
             EXPECT_TRUE(copy->getBillboardChain()->getUseVertexColours());
             // The one setting is expected to decide both flags: vertex colours on means texture
             // coordinates off.
             EXPECT_FALSE(copy->getBillboardChain()->getUseTextureCoords());
             copy->unPrepare();
         }},
        {"RibbonTrail", [] { return static_cast<FxRender*>(FxRibbonTrailRender::create("ball.png")); },
         [](FxRender* r) {
             auto* ribbon = particle3DAs<FxRibbonTrailRender>(r);
             ribbon->setUseVertexColors(false);
             // 9, 30 and 2.5 differ from the 10, 400 and 5 that a newly created render works with.
             ribbon->setMaxChainElements(9);
             ribbon->setTrailLength(30.f);
             ribbon->setTrailWidth(2.5f);
             ribbon->setRandomInitialColor(false);
             // The eight components of the two colours all differ, so a component or a whole
             // vector copied to the wrong place shows.
             ribbon->setInitialColor(Vec4(0.1f, 0.2f, 0.3f, 0.4f));
             ribbon->setColorChange(Vec4(0.5f, 0.6f, 0.7f, 0.8f));
         },
         [](FxRender* s, FxRender* c) {
             auto* source = particle3DAs<FxRibbonTrailRender>(s);
             auto* copy = particle3DAs<FxRibbonTrailRender>(c);
             EXPECT_EQ(source->isUseVertexColors(), copy->isUseVertexColors());
             EXPECT_EQ(source->getMaxChainElements(), copy->getMaxChainElements());
             EXPECT_FLOAT_EQ(source->getTrailLength(), copy->getTrailLength());
             EXPECT_FLOAT_EQ(source->getTrailWidth(), copy->getTrailWidth());
             EXPECT_EQ(source->isRandomInitialColor(), copy->isRandomInitialColor());
             expectParticle3DVec4(source->getInitialColor(), copy->getInitialColor(), "RibbonTrail initial colour");
             expectParticle3DVec4(source->getColorChange(), copy->getColorChange(), "RibbonTrail colour change");
         }},
    };
}

TEST_F(FxRenderAttributeCopyTest, EveryRenderTypeCopiesEverySettableAttribute)
{
    FxParticleSystem3D* system = FxParticleSystem3D::create();
    ASSERT_NE(nullptr, system);
    for (const Particle3DCopyCase<FxRender>& item : renderCases()) {
        SCOPED_TRACE(item.type);
        FxRender* source = item.make();
        // Made by the same factory and left untouched, so a changed value found here can have come
        // from copyAttributesTo alone.
        FxRender* copy = item.make();
        ASSERT_NE(nullptr, source);
        ASSERT_NE(nullptr, copy);
        // Replaces the type name left by the factory, which both renders would share without any
        // copying.
        source->setRenderType("Custom");
        source->setParticleSystem(system);
        source->notifyStop();
        // A different factor on each axis shows a scale whose axes were mixed up.
        source->notifyRescaled(Vec3(2, 3, 4));
        // Opposite values for the two depth flags, so that one copied into the other is noticed.
        source->setDepthTest(false);
        source->setDepthWrite(true);
        // Runs last, so the type's own setter finds the base values in place; nothing may change
        // the source between the copy and the comparisons.
        item.set(source);
        source->copyAttributesTo(copy);
        EXPECT_EQ(source->getRenderType(), copy->getRenderType());
        EXPECT_EQ(source->getParticleSystem(), copy->getParticleSystem());
        EXPECT_EQ(source->isVisible(), copy->isVisible());
        expectParticle3DVec3(source->getRendererScale(), copy->getRendererScale(), "renderer scale");
        EXPECT_EQ(source->isDepthTest(), copy->isDepthTest());
        EXPECT_EQ(source->isDepthWrite(), copy->isDepthWrite());
        EXPECT_EQ(source->autoRotate(), copy->autoRotate());
        // Comes after the base comparisons because the Beam comparison prepares and unprepares the
        // copy.
        item.expectSame(source, copy);
    }
}

} // namespace
