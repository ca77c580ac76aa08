// The particle renders' geometry built on the CPU, without GL: quad atlas
// cells, origins, extents and both rotation modes; box and sphere vertices,
// their index patterns and the numbering that restarts with each draw once
// 16-bit indices run out; the beam's chains, targets, drift, segment bound
// and visual data that never outlive the render's preparation. Also the
// shape emitters, the slave behaviour, backward texture ranges and the
// names renders may load.

#include "kite/particle3d/renders/FxBeamRender.h"
#include "kite/particle3d/emitters/FxCircleEmitter.h"
#include "kite/particle3d/core/FxDynamicAttributeFixed.h"
#include "kite/particle3d/emitters/FxLineEmitter.h"
#include "kite/particle3d/renders/FxParticle3DBeamVisualData.h"
#include "kite/particle3d/renders/FxParticle3DBoxRender.h"
#include "kite/particle3d/renders/FxParticle3DQuadRender.h"
#include "kite/particle3d/emitters/FxPointEmitter.h"
#include "kite/particle3d/emitters/FxPositionEmitter.h"
#include "kite/particle3d/core/FxResourceNames.h"
#include "kite/particle3d/core/FxSlaveBehaviour.h"
#include "kite/particle3d/renders/FxSphereRender.h"
#include "kite/particle3d/emitters/KTFxBoxEmitter.h"
#include "kite/math/Mat4.h"
#include "tests/particle3d/Particle3DTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <set>
#include <vector>

using namespace kite;
using namespace kite::test;

namespace {

// Renders made through their constructors only: no program, texture or
// command, so that nothing here needs a GL context.
template <typename Render>
struct FxGeometryCpuRender : Render
{
    // The constructor is called directly, from a derived class, so it also reaches a protected
    // base constructor. The pointer goes to the autorelease pool, which is why the tests keep
    // plain pointers and never delete a render.
    static FxGeometryCpuRender* make()
    {
        auto* render = new FxGeometryCpuRender();
        render->autorelease();
        return render;
    }
};

using FxGeometryQuad = FxGeometryCpuRender<FxParticle3DQuadRender>;
using FxGeometryBox = FxGeometryCpuRender<FxParticle3DBoxRender>;
using FxGeometrySphere = FxGeometryCpuRender<FxSphereRender>;

// Compares each component within 1e-4, because corners that went through a sine and cosine rarely
// land on round numbers. The label tells which of several checks in one test failed.
void fxGeometryExpectVec3(const Vec3& expected, const Vec3& actual, const char* what)
{
    EXPECT_NEAR(expected.x, actual.x, 1e-4f) << what;
    EXPECT_NEAR(expected.y, actual.y, 1e-4f) << what;
    EXPECT_NEAR(expected.z, actual.z, 1e-4f) << what;
}

// Gives the tests particles they can set by hand. As the system is not started here, nothing ages
// or moves the particles between two calls of buildVertices, and the expected corners can be
// worked out from the fields alone.
class FxParticleRenderGeometryTest : public Particle3DFixture
{
protected:
    // A system (never started) holding `count` live particles.
    FxParticleSystem3D* withParticles(size_t count, unsigned int quota)
    {
        FxParticleSystem3D* system = FxParticleSystem3D::create();
        system->setParticleQuota(quota);
        for (size_t i = 0; i < count; ++i) {
            // The new particle enters the pool as free and is activated in the same pass, so after
            // the loop there are exactly `count` live ones. A build reads live particles, so one
            // left free would yield no vertices.
            system->getParticlePool().addFreeData(new FxParticle3D());
            system->getParticlePool().activateData();
        }
        return system;
    }

    // The live particles are in a list, so this walks `index` steps from the front. The index must
    // be below the count given to withParticles, otherwise the end iterator is dereferenced. The
    // cast holds because withParticles adds nothing but FxParticle3D objects.
    static FxParticle3D* particleAt(FxParticleSystem3D* system, size_t index)
    {
        auto it = system->getParticlePool().getActiveDataList().begin();
        std::advance(it, index);
        return static_cast<FxParticle3D*>(*it);
    }
};

TEST_F(FxParticleRenderGeometryTest, AtlasCellsRunAlongUThenTowardsSmallerV)
{
    struct Case
    {
        unsigned short rows, columns, index;
        Vec2 lowerLeft, upperRight;
    };
    // Index 5 in a 4x4 atlas is column 5 % 4 = 1 and row 5 / 4 = 1. That gives u from 0.25 to 0.5,
    // and v one row down from the top, from 0.5 to 0.75. Index 16 is taken modulo the 16 cells and
    // lands on cell 0.
    const Case cases[] = {
        {4, 4, 0, Vec2(0.f, 0.75f), Vec2(0.25f, 1.f)},
        {4, 4, 5, Vec2(0.25f, 0.5f), Vec2(0.5f, 0.75f)},
        {4, 4, 16, Vec2(0.f, 0.75f), Vec2(0.25f, 1.f)}, // past the last cell: the atlas starts over
        {0, 4, 1, Vec2(0.25f, 0.f), Vec2(0.5f, 1.f)}, // no rows counts as one
        {2, 0, 1, Vec2(0.f, 0.f), Vec2(1.f, 0.5f)}, // no columns counts as one
        {1, 1, 7, Vec2(0.1f, 0.2f), Vec2(0.3f, 0.4f)}, // one cell: the particle's own coordinates
    };
    for (const Case& c : cases) {
        FxGeometryQuad* render = FxGeometryQuad::make();
        render->setTextureCoordsRows(c.rows);
        render->setTextureCoordsColumns(c.columns);
        FxParticle3D particle;
        // These four values differ from every atlas cell in the table, so the single-cell case can
        // tell coordinates left alone from coordinates written anew.
        particle.lowerLeftUV = Vec2(0.1f, 0.2f);
        particle.upperRightUV = Vec2(0.3f, 0.4f);
        particle.textureCoordsCurrent = c.index;
        render->determineUVCoords(&particle);
        // A row or column count of zero must not reach a division, which would leave infinities or
        // NaN in the coordinates.
        EXPECT_TRUE(std::isfinite(particle.lowerLeftUV.x) && std::isfinite(particle.upperRightUV.y));
        EXPECT_NEAR(c.lowerLeft.x, particle.lowerLeftUV.x, 1e-6f) << c.rows << "x" << c.columns << " @" << c.index;
        EXPECT_NEAR(c.lowerLeft.y, particle.lowerLeftUV.y, 1e-6f) << c.rows << "x" << c.columns << " @" << c.index;
        EXPECT_NEAR(c.upperRight.x, particle.upperRightUV.x, 1e-6f) << c.rows << "x" << c.columns;
        EXPECT_NEAR(c.upperRight.y, particle.upperRightUV.y, 1e-6f) << c.rows << "x" << c.columns;
    }
}

TEST_F(FxParticleRenderGeometryTest, PointQuadsSpanTheirSizeAlongTheCameraAxesFromTheirOrigin)
{
    // One live particle under a quota of four: the quad render has to size its arrays by the first
    // number.
    FxParticleSystem3D* system = withParticles(1, 4);
    FxParticle3D* particle = particleAt(system, 0);
    particle->position = Vec3(10, 20, 30);
    particle->width = 2;
    particle->height = 4;
    particle->lowerLeftUV = Vec2(0.f, 0.f);
    particle->upperRightUV = Vec2(1.f, 1.f);
    particle->color = Vec4(0.5f, 0.25f, 1.f, 1.f);
    FxGeometryQuad* render = FxGeometryQuad::make();

    render->buildVertices(system, Mat4::IDENTITY);
    ASSERT_EQ(4u, render->getVertices().size());
    const std::vector<FxParticle3DEntityRender::VertexInfo>& v = render->getVertices();
    // The default origin is the centre, so the corners lie half a width (1) and half a height (2)
    // from (10, 20, 30). The order is lower left, lower right, upper left, upper right, and the
    // index pattern depends on it.
    fxGeometryExpectVec3(Vec3(9, 18, 30), v[0].position, "c0");
    fxGeometryExpectVec3(Vec3(11, 18, 30), v[1].position, "c1");
    fxGeometryExpectVec3(Vec3(9, 22, 30), v[2].position, "c2");
    fxGeometryExpectVec3(Vec3(11, 22, 30), v[3].position, "c3");
    // No rotation: the texture coordinates exactly.
    EXPECT_EQ(Vec2(0, 0), v[0].uv);
    EXPECT_EQ(Vec2(1, 0), v[1].uv);
    EXPECT_EQ(Vec2(0, 1), v[2].uv);
    EXPECT_EQ(Vec2(1, 1), v[3].uv);
    EXPECT_EQ(particle->color, v[2].color);
    // Two triangles share the diagonal from corner 0 to corner 3. There are six indices in all,
    // although the quota would allow four quads.
    EXPECT_EQ((std::vector<uint16_t> {0, 1, 3, 0, 3, 2}), render->getIndices());

    // Turned by the camera: its right axis is -y here, its up axis x.
    Mat4 camera;
    // A turn of -pi/2 about z takes x to -y and y to x. Corner 0 is -1 along the right axis and -2
    // along the up axis, so its offset is (0, 1) + (-2, 0) = (-2, 1).
    Mat4::createRotation(Vec3(0, 0, 1), -1.5707964f, &camera);
    render->buildVertices(system, camera);
    fxGeometryExpectVec3(Vec3(10 - 2, 20 + 1, 30), render->getVertices()[0].position, "turned camera");

    // With this origin the quad hangs right and down from the particle, so the upper left corner,
    // number 2, coincides with its position.
    render->setOrigin(FxParticle3DQuadRender::TOP_LEFT);
    render->buildVertices(system, Mat4::IDENTITY);
    fxGeometryExpectVec3(particle->position, render->getVertices()[2].position, "top-left corner on the particle");

    render->setOrigin(FxParticle3DQuadRender::CENTER);
    // The default rotation mode turns the texture coordinates about the middle of the quad. Half a
    // turn takes corner 0 from (0, 0) to (1, 1) while its position does not change. The origin
    // goes back to the centre first, so the positions can be compared with the first build.
    particle->zRotation = 3.14159265f;
    render->buildVertices(system, Mat4::IDENTITY);
    EXPECT_NEAR(1.f, render->getVertices()[0].uv.x, 1e-5f) << "a half turn swaps the corners' coordinates";
    EXPECT_NEAR(1.f, render->getVertices()[0].uv.y, 1e-5f);
    fxGeometryExpectVec3(Vec3(9, 18, 30), render->getVertices()[0].position, "the quad itself stays");

    // In this mode the corners turn and the coordinates stay. A turn of -pi/2 takes (x, y) to (y,
    // -x), so (1, -2) becomes (-2, -1). A positive zRotation is therefore clockwise when seen from
    // the camera.
    render->setRotateType(FxParticle3DQuadRender::VERTEX);
    particle->zRotation = 1.5707964f;
    render->buildVertices(system, Mat4::IDENTITY);
    // c1 = (1, -2) turned by -pi/2 about the backward axis.
    fxGeometryExpectVec3(Vec3(10 - 2, 20 - 1, 30), render->getVertices()[1].position, "corners turn");
    EXPECT_EQ(Vec2(1, 0), render->getVertices()[1].uv) << "coordinates do not";
}

TEST_F(FxParticleRenderGeometryTest, QuadArraysFollowTheLiveParticlesAndCullingTheType)
{
    FxGeometryQuad* render = FxGeometryQuad::make();
    // Ten quads need 10 * 4 vertices and 10 * 6 indices. The tenth quad's indices begin at 9 * 6 =
    // 54 and its vertices at 9 * 4 = 36.
    render->buildVertices(withParticles(10, 10), Mat4::IDENTITY);
    EXPECT_EQ(40u, render->getVertices().size());
    EXPECT_EQ(60u, render->getIndices().size());
    EXPECT_EQ(uint16_t(36), render->getIndices()[54]) << "the tenth quad's first index";
    // The same render is used again with fewer particles. Its arrays must shrink, or seven quads
    // of the previous build would still be drawn.
    render->buildVertices(withParticles(3, 10), Mat4::IDENTITY);
    EXPECT_EQ(12u, render->getVertices().size());
    EXPECT_EQ(18u, render->getIndices().size());

    // The loop counts through the enum, so it relies on the order of its values: culling stays on
    // for the types before PERPENDICULAR_COMMON and goes off from there on. It leaves the render
    // at PERPENDICULAR_SELF, which the copy below is checked against.
    for (int type = FxParticle3DQuadRender::POINT; type <= FxParticle3DQuadRender::PERPENDICULAR_SELF; ++type) {
        render->setType(static_cast<FxParticle3DQuadRender::Type>(type));
        EXPECT_EQ(type < FxParticle3DQuadRender::PERPENDICULAR_COMMON, render->getMeshDraw().isCullFaceEnabled())
            << "type " << type;
    }

    FxGeometryQuad* copy = FxGeometryQuad::make();
    render->setTextureCoordsRows(3);
    render->setOrigin(FxParticle3DQuadRender::BOTTOM_RIGHT);
    // The copy starts with its own defaults, so each value checked afterwards must have come
    // through copyAttributesTo. Culling belongs to the mesh draw and has to be brought in line
    // when the type is copied.
    render->copyAttributesTo(copy);
    EXPECT_EQ(FxParticle3DQuadRender::PERPENDICULAR_SELF, copy->getType());
    EXPECT_FALSE(copy->getMeshDraw().isCullFaceEnabled()) << "the copied type brings its culling";
    EXPECT_EQ(3, copy->getTextureCoordsRows());
    EXPECT_EQ(FxParticle3DQuadRender::BOTTOM_RIGHT, copy->getOrigin());
}

TEST_F(FxParticleRenderGeometryTest, BoxesHaveTheirCornersAndCoordinates)
{
    FxParticleSystem3D* system = withParticles(1, 2);
    FxParticle3D* particle = particleAt(system, 0);
    particle->position = Vec3(0, 0, 0);
    particle->width = 2;
    particle->height = 4;
    particle->depth = 6;
    FxGeometryBox* render = FxGeometryBox::make();
    render->buildVertices(system, Mat4::IDENTITY);
    ASSERT_EQ(8u, render->getVertices().size());
    // The half extents are 1, 2 and 3. Vertices 0 and 7 are opposite corners, so together they
    // show all three sizes and both signs.
    fxGeometryExpectVec3(Vec3(-1, -2, 3), render->getVertices()[0].position, "vertex 0");
    fxGeometryExpectVec3(Vec3(1, 2, -3), render->getVertices()[7].position, "vertex 7");
    EXPECT_EQ(Vec2(0, 1), render->getVertices()[5].uv);
    EXPECT_EQ(Vec2(0, 0), render->getVertices()[4].uv);
    // Unlike the quads, the index pattern is made for the whole quota, 2 * 36 = 72, while the
    // vertices follow the single live box. The number of indices to draw therefore can't be taken
    // from the size of this array.
    ASSERT_EQ(72u, render->getIndices().size()) << "the pattern covers the quota";
    // The second box's indices begin at 36. Its vertex numbers are the first box's plus 8, so a
    // first face of 0, 2, 3, 0, 1, 2 becomes 8, 10, 11, 8, 9, 10.
    EXPECT_EQ((std::vector<uint16_t> {8, 10, 11, 8, 9, 10}),
              std::vector<uint16_t>(render->getIndices().begin() + 36, render->getIndices().begin() + 42));
}

TEST_F(FxParticleRenderGeometryTest, IndicesRestartWithEachDrawInsteadOfWrapping)
{
    // 8,192 boxes and 226 spheres fill the 65,536 vertex numbers of one draw.
    EXPECT_EQ(8192u, FxParticle3DEntityRender::particlesPerDraw(FxParticle3DBoxRender::VERTICES_PER_PARTICLE));
    // 65,536 / 289 is about 226.8 and is rounded down, because a particle's vertices may not be
    // split between two draws.
    EXPECT_EQ(226u, FxParticle3DEntityRender::particlesPerDraw(289));

    FxGeometryBox* box = FxGeometryBox::make();
    // 8,200 boxes are 8 more than one draw holds. The first draw ends at vertex 8191 * 8 + 7 =
    // 65,535, the largest 16-bit number, and the 8 boxes left over use the numbers 0 to 63.
    box->buildVertices(withParticles(8200, 8200), Mat4::IDENTITY);
    const std::vector<uint16_t>& boxIndices = box->getIndices();
    ASSERT_EQ(8200u * 36, boxIndices.size());
    EXPECT_EQ(8191 * 8 + 7, *std::max_element(boxIndices.begin(), boxIndices.begin() + 8192 * 36));
    EXPECT_EQ(0, boxIndices[8192 * 36]) << "the second draw numbers from its own first vertex";
    EXPECT_EQ(7 * 8 + 7, *std::max_element(boxIndices.begin() + 8192 * 36, boxIndices.end()));

    FxGeometrySphere* sphere = FxGeometrySphere::make();
    // 230 spheres have 66,470 vertices, so the last four fall into a second draw. The vertex array
    // itself runs on without a break, and only the numbering starts over.
    sphere->buildVertices(withParticles(230, 230), Mat4::IDENTITY);
    ASSERT_EQ(230u * 289, sphere->getVertices().size());
    const std::vector<uint16_t>& sphereIndices = sphere->getIndices();
    const size_t perSphere = sphere->getIndicesPerParticle();
    EXPECT_EQ(1632u, perSphere);
    EXPECT_LE(*std::max_element(sphereIndices.begin(), sphereIndices.begin() + 226 * perSphere), 226 * 289 - 1);
    // The first sphere of the second draw must use the same numbers as the very first sphere.
    // Equal maxima over one sphere's indices show that its offset is back at zero.
    EXPECT_EQ(*std::max_element(sphereIndices.begin(), sphereIndices.begin() + perSphere),
              *std::max_element(sphereIndices.begin() + 226 * perSphere, sphereIndices.begin() + 227 * perSphere));

    // A quota raised after the first build extends the pattern.
    FxParticleSystem3D* grown = withParticles(1, 2);
    box->buildVertices(grown, Mat4::IDENTITY);
    // The render keeps its pattern between builds, so the second build has to notice the larger
    // quota even though the number of live particles is still one.
    grown->setParticleQuota(9000);
    box->buildVertices(grown, Mat4::IDENTITY);
    EXPECT_EQ(9000u * 36, box->getIndices().size());
}

TEST_F(FxParticleRenderGeometryTest, SpheresAreUnitSpheresScaledByTheWidth)
{
    FxParticleSystem3D* system = withParticles(1, 1);
    FxParticle3D* particle = particleAt(system, 0);
    particle->position = Vec3(5, 6, 7);
    particle->width = 2;
    FxGeometrySphere* render = FxGeometrySphere::make();
    render->buildVertices(system, Mat4::IDENTITY);
    ASSERT_EQ(289u, render->getVertices().size());
    // The width is a diameter: 2 gives a radius of 1, so the pole is at y = 6 + 1.
    fxGeometryExpectVec3(Vec3(5, 7, 7), render->getVertices()[0].position, "north pole one unit up");
    // The template is the sphere before it is scaled, turned and moved. Its first and last
    // vertices carry opposite corners of the texture, so the whole image is spread over the
    // sphere.
    const std::vector<FxParticle3DEntityRender::VertexInfo>& unit = render->getVertexTemplate();
    EXPECT_EQ(Vec2(0, 1), unit.front().uv);
    EXPECT_EQ(Vec2(1, 0), unit.back().uv);

    // Turned a quarter about z, the pole lies along -x.
    particle->orientation.set(Vec3(0, 0, 1), 1.5707964f);
    render->buildVertices(system, Mat4::IDENTITY);
    fxGeometryExpectVec3(Vec3(4, 6, 7), render->getVertices()[0].position, "the pole turns with the particle");

    FxGeometrySphere* copy = FxGeometrySphere::make();
    render->copyAttributesTo(copy);
    EXPECT_EQ(16, copy->getNumberOfRings());
    EXPECT_EQ(16, copy->getNumberOfSlices());
}

// The chain and the visual data exist only once the render is prepared, so these tests need a
// system that has really been started, unlike those using withParticles.
class FxBeamRenderGeometryTest : public FxParticleRenderGeometryTest
{
protected:
    // Builds a running system around the given render. A rate of zero means beams appear only when
    // a test asks for them, the ten seconds of life outlast the time the tests simulate, and a
    // velocity of zero keeps the particles from wandering. Quota and render are set before the
    // start because preparation sizes the chains by them.
    FxParticleSystem3D* beamTechnique(FxBeamRender* render, unsigned int quota)
    {
        FxPointEmitter* emitter = FxPointEmitter::create();
        emitter->setName("beams");
        emitter->setDynEmissionRate(new FxDynamicAttributeFixed(0.f));
        emitter->setDynTotalTimeToLive(new FxDynamicAttributeFixed(10.f));
        emitter->setDynVelocity(new FxDynamicAttributeFixed(0.f));
        FxParticleSystem3D* system = driven(FxParticleSystem3D::create());
        system->setParticleQuota(quota);
        system->addEmitter(emitter);
        system->setRender(render);
        system->startParticleSystem();
        scheduler->update(0.01f);
        return system;
    }
};

TEST_F(FxBeamRenderGeometryTest, PrepareMakesOneChainAndVisualDataAParticle)
{
    FxBeamRender* render = FxBeamRender::create();
    FxParticleSystem3D* system = beamTechnique(render, 8);
    FxBillboardChain* chain = render->getBillboardChain();
    ASSERT_NE(nullptr, chain);
    EXPECT_EQ(8u, chain->getNumberOfChains());
    EXPECT_EQ(10u, chain->getMaxChainElements());
    EXPECT_EQ(10u, chain->getNumChainElements(7));
    // One piece of visual data waits for each chain. Every emitted particle takes one, so the
    // three forced below leave 8 - 3 = 5.
    EXPECT_EQ(8u, render->getFreeVisualDataCount());
    EXPECT_FALSE(chain->getUseVertexColours());
    EXPECT_TRUE(chain->getUseTextureCoords()) << "texture coordinates exactly without vertex colours";

    system->forceEmission(system->getEmitter("beams"), 3);
    EXPECT_EQ(5u, render->getFreeVisualDataCount());
    render->buildBeams(system, Vec3(0, 0, 100));
    EXPECT_FALSE(chain->getVertices().empty());

    // A quota past what one draw's 16-bit indices reach gets fewer chains.
    FxBeamRender* big = FxBeamRender::create();
    beamTechnique(big, 5000);
    // 3276 is 65,536 / 20 rounded down, which fits ten elements of two vertices each. The visual
    // data is cut to the same number, so none of it refers to a chain that doesn't exist.
    EXPECT_EQ(3276u, big->getBillboardChain()->getNumberOfChains());
    EXPECT_EQ(3276u, big->getFreeVisualDataCount());
}

TEST_F(FxBeamRenderGeometryTest, TargetsSpreadAlongTheBeamAndPointsDriftOrJump)
{
    FxBeamRender* render = FxBeamRender::create();
    // Without deviation the targets have no random part and can be compared exactly.
    render->setDeviation(0.f);
    FxParticleSystem3D* system = beamTechnique(render, 2);
    FxParticle3D particle;
    particle.position = Vec3(3, 0, 0);
    // The particle lives on the stack, outside the pool, so the test makes the render's calls
    // itself. Emission takes visual data from the free list, and particleExpired below has to give
    // it back.
    render->particleEmitted(system, &particle);
    auto* data = static_cast<FxParticle3DBeamVisualData*>(particle.visualData);
    ASSERT_NE(nullptr, data);
    EXPECT_EQ(1u, render->getFreeVisualDataCount());

    render->updateRender(&particle, 0.5f, true);
    // The two targets divide the way to the particle into thirds: 3 gives 1 and 2. The current
    // points start at zero and drift, so after half a second the first has covered half of its
    // way.
    fxGeometryExpectVec3(Vec3(1, 0, 0), data->targetOffsets[0], "target 1");
    fxGeometryExpectVec3(Vec3(2, 0, 0), data->targetOffsets[1], "target 2");
    fxGeometryExpectVec3(Vec3(0.5f, 0, 0), data->currentOffsets[0], "halfway after half a second");
    EXPECT_NEAR(-0.4f, data->timeToNextUpdate, 1e-6f);

    // The timer was left below zero, so this call picks new targets from the moved particle: 30 /
    // 3 = 10. With jump set, the point takes the target at once instead of drifting to it.
    render->setJump(true);
    particle.position = Vec3(30, 0, 0);
    render->updateRender(&particle, 0.5f, false);
    fxGeometryExpectVec3(Vec3(10, 0, 0), data->currentOffsets[0], "jumps to the new target");

    // The particle loses its pointer, but the data object only returns to the free list. That is
    // why `data` can still be read below to find the chain, whose element width of zero keeps the
    // unused beam out of sight.
    render->particleExpired(system, &particle);
    EXPECT_EQ(nullptr, particle.visualData);
    EXPECT_EQ(2u, render->getFreeVisualDataCount());
    EXPECT_EQ(0.f, render->getBillboardChain()->getChainElement(data->chainIndex, 0).width) << "hidden";
}

TEST_F(FxBeamRenderGeometryTest, SegmentsAreBoundedAndCopiesKeepTheSettings)
{
    FxBeamRender* render = FxBeamRender::create("beam.png");
    // 150 is above the limit and is cut to 100. The settings that follow are given distinct values
    // so that one dropped by clone would show in the copy.
    render->setNumberOfSegments(150);
    EXPECT_EQ(FxParticle3DBeamVisualData::MAX_SEGMENTS, render->getNumberOfSegments());
    render->setDeviation(7.f);
    render->setUpdateInterval(0.3f);
    render->setJump(true);
    render->setTexCoordDirection(FxBillboardChain::TCD_U);
    render->setUseVertexColours(true);
    auto* copy = static_cast<FxBeamRender*>(render->clone());
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(100u, copy->getNumberOfSegments());
    EXPECT_EQ(7.f, copy->getDeviation());
    EXPECT_EQ(0.3f, copy->getUpdateInterval());
    EXPECT_TRUE(copy->isJump());
    EXPECT_EQ(FxBillboardChain::TCD_U, copy->getTexCoordDirection());
    EXPECT_TRUE(copy->isUseVertexColours());
    EXPECT_EQ("beam.png", copy->getTextureFile());

    // All 100 points of a particle are moved without passing the arrays.
    FxParticleSystem3D* system = beamTechnique(copy, 1);
    FxParticle3D particle;
    particle.position = Vec3(0, 50, 0);
    copy->particleEmitted(system, &particle);
    copy->updateRender(&particle, 0.1f, true);
    auto* data = static_cast<FxParticle3DBeamVisualData*>(particle.visualData);
    ASSERT_NE(nullptr, data);
    // Index 99 is the last of the 100 points, so a loop that ended early would leave it at zero.
    EXPECT_NE(Vec3(0, 0, 0), data->currentOffsets[99]);
    copy->particleExpired(system, &particle);
}

TEST_F(FxBeamRenderGeometryTest, UnpreparedVisualDataIsForgottenByEveryParticle)
{
    FxBeamRender* render = FxBeamRender::create();
    FxParticleSystem3D* system = beamTechnique(render, 4);
    // Four beams use up the quota, so every piece of visual data is held by a particle when the
    // render is unprepared.
    system->forceEmission(system->getEmitter("beams"), 4);
    for (Particle3D* p : system->getParticlePool().getActiveDataList())
        ASSERT_NE(nullptr, static_cast<FxParticle3D*>(p)->visualData);

    // Unpreparing removes the chain together with the visual data. Both pool lists are searched,
    // since a particle may have gone back to the free list by then, and a pointer left in either
    // would dangle when that particle is used again.
    system->unPrepared();
    EXPECT_EQ(nullptr, render->getBillboardChain());
    for (const ParticlePool::PoolList* list :
         {&system->getParticlePool().getActiveDataList(), &system->getParticlePool().getFreeDataList()})
        for (Particle3D* p : *list)
            EXPECT_EQ(nullptr, static_cast<FxParticle3D*>(p)->visualData);

    // Prepared again, the old particles come back without stale data.
    system->startParticleSystem();
    scheduler->update(0.01f);
    system->forceEmission(system->getEmitter("beams"), 4);
    for (int frame = 0; frame < 3; ++frame) {
        scheduler->update(0.05f);
        render->buildBeams(system, Vec3(0, 0, 100));
    }
    // Zero free means the four new particles hold all four pieces of the new data, with none lost
    // in the restart.
    EXPECT_EQ(0u, render->getFreeVisualDataCount());
    // Nothing is expected after this; the point is that taking the render away and running one
    // more frame doesn't touch data that has gone.
    system->setRender(nullptr); // the render goes while prepared
    scheduler->update(0.05f);
}

TEST_F(FxParticleRenderGeometryTest, BoxEmittersFillTheirBoxTurnedAndScaled)
{
    KTFxBoxEmitter* emitter = KTFxBoxEmitter::create();
    FxParticleSystem3D* technique = FxParticleSystem3D::create();
    technique->addEmitter(emitter);
    FxParticle3D particle;
    float largest = 0.f;
    // The sides are 100 by default, so no coordinate may exceed 50. With 600 coordinates drawn
    // evenly, all staying below 40 is practically impossible, so the lower bound shows that the
    // box is really filled.
    for (int i = 0; i < 200; ++i) {
        emitter->initParticlePosition(&particle);
        largest = std::max({largest, std::fabs(particle.position.x), std::fabs(particle.position.y),
                            std::fabs(particle.position.z)});
        EXPECT_EQ(particle.position, particle.emissionPosition);
    }
    EXPECT_LE(largest, 50.f);
    EXPECT_GT(largest, 40.f);

    emitter->setWidth(0.f);
    // The scale doubles the height, so y may now reach 100 * 2 / 2 = 100. The copy made below
    // still reports a depth of 100, because the scale is kept apart from the sizes that were set.
    emitter->notifyRescaled(Vec3(2, 2, 2));
    for (int i = 0; i < 50; ++i) {
        emitter->initParticlePosition(&particle);
        EXPECT_EQ(0.f, particle.position.x) << "a box of no width is a plane";
        EXPECT_LE(std::fabs(particle.position.y), 100.f);
    }
    auto* copy = static_cast<KTFxBoxEmitter*>(emitter->clone());
    EXPECT_EQ(0.f, copy->getWidth());
    EXPECT_EQ(100.f, copy->getDepth());
}

TEST_F(FxParticleRenderGeometryTest, CircleEmittersWalkOrDrawTheirAngles)
{
    FxCircleEmitter* emitter = FxCircleEmitter::create();
    FxParticleSystem3D* technique = FxParticleSystem3D::create();
    technique->addEmitter(emitter);
    emitter->setRandom(false);
    FxParticle3D particle;
    // The angle is stepped before the particle is placed, so the first one sits at 0.1 and not at
    // 0. The circle has a radius of 100 and lies in the xz plane.
    emitter->initParticlePosition(&particle);
    fxGeometryExpectVec3(Vec3(100 * std::cos(0.1f), 0, 100 * std::sin(0.1f)), particle.position, "first step");

    // 6.25 + 0.1 = 6.35 passes 2 pi, which leaves about 0.067. The value set here is also
    // remembered as the start angle, apart from the one that is stepped.
    emitter->setCircleAngle(6.25f);
    emitter->initParticlePosition(&particle);
    EXPECT_NEAR(6.35f - 6.2831853f, emitter->getCircleAngle(), 1e-5f) << "wraps past a whole turn";
    emitter->notifyStart();
    EXPECT_EQ(6.25f, emitter->getCircleAngle()) << "starts again from the start angle";

    emitter->setAutoDirection(true);
    // An angle of zero takes the random spread out of the direction. The position has to be
    // initialised first, because that step advances the circle angle the direction is taken from.
    emitter->setDynAngle(new FxDynamicAttributeFixed(0.f));
    emitter->setCircleAngle(0.f);
    emitter->initParticlePosition(&particle);
    emitter->initParticleDirection(&particle);
    fxGeometryExpectVec3(Vec3(std::cos(0.1f), 0, std::sin(0.1f)), particle.direction, "outwards");

    emitter->setNormal(Vec3(0, -1, 0));
    const Quaternion& half = emitter->getOrientation();
    // The sign is ignored because a quaternion and its negative describe the same turn. `half` is
    // a reference, so it is read before the next setNormal can change it.
    EXPECT_NEAR(1.f, std::fabs(half.x), 1e-5f) << "a half turn about x";
    emitter->setNormal(Vec3(0, 0, 0));
    EXPECT_NEAR(1.f, emitter->getOrientation().w, 1e-6f) << "no normal, no turn";

    FxCircleEmitter* forced = FxCircleEmitter::create();
    technique->addEmitter(forced);
    // A rate of 25 over 0.1 seconds would ask for two or three particles. Forced emission asks for
    // all 25 at once.
    forced->setDynEmissionRate(new FxDynamicAttributeFixed(25.f));
    forced->setForceEmission(true);
    forced->notifyStart();
    EXPECT_EQ(25, forced->calculateRequestedParticles(0.1f));
    forced->unPrepare();
    forced->notifyStart();
    EXPECT_EQ(25, forced->calculateRequestedParticles(0.1f)) << "the one shot fires again after a restart";

    emitter->setRandom(true);
    for (int i = 0; i < 20; ++i) {
        emitter->initParticlePosition(&particle);
        EXPECT_NEAR(100.f, Vec3(particle.position.x, 0, particle.position.z).length(), 1e-3f);
    }
}

TEST_F(FxParticleRenderGeometryTest, LineEmittersStepAlongTheLineAndStopAtItsEnd)
{
    FxLineEmitter* emitter = FxLineEmitter::create();
    FxParticleSystem3D* technique = FxParticleSystem3D::create();
    technique->addEmitter(emitter);
    emitter->setDynEmissionRate(new FxDynamicAttributeFixed(1000.f));
    emitter->setEnd(Vec3(100, 0, 0));
    emitter->setMinIncrement(30.f);
    emitter->setMaxIncrement(40.f);
    // The scaled increments are worked out here, so this call comes after the increments are set
    // and before the start. The span is 40 - 30 = 10, and the scale (1, 1, 1) has length sqrt(3),
    // giving about 17.32.
    emitter->notifyRescaled(Vec3(1, 1, 1));
    emitter->notifyStart();
    EXPECT_NEAR(10.f * std::sqrt(3.f), emitter->getScaledMaxIncrement(), 1e-4f) << "the span, times the length of the scale";

    FxParticle3D particle;
    emitter->initParticlePosition(&particle);
    EXPECT_EQ(Vec3(0, 0, 0), particle.position) << "the first particle at the emitter";
    float last = 0.f;
    int placed = 1;
    // At this rate 0.1 seconds asks for about 100 particles, so a request of zero can only mean
    // that the end of the line was reached. The limit of ten stops the loop if that never happens.
    // The particle that passes the end is still placed, hence the last x of at least 100.
    while (emitter->calculateRequestedParticles(0.1f) > 0 && placed < 10) {
        emitter->initParticlePosition(&particle);
        EXPECT_GT(particle.position.x, last);
        last = particle.position.x;
        ++placed;
    }
    EXPECT_GE(placed, 3);
    EXPECT_LE(placed, 5);
    EXPECT_GE(last, 100.f);
    EXPECT_EQ(0, emitter->calculateRequestedParticles(0.1f)) << "silent until the next start";

    // Equal increments: placed at random along the line.
    emitter->setMinIncrement(40.f);
    emitter->notifyRescaled(Vec3(1, 1, 1));
    emitter->notifyStart();
    for (int i = 0; i < 20; ++i) {
        emitter->initParticlePosition(&particle);
        EXPECT_GE(particle.position.x, 0.f);
        EXPECT_LE(particle.position.x, 100.f);
    }

    // A line of no length: every particle at its start, nothing undefined.
    FxLineEmitter* empty = FxLineEmitter::create();
    technique->addEmitter(empty);
    empty->setDynEmissionRate(new FxDynamicAttributeFixed(1000.f));
    // No end is set, so there is no direction to normalise and a division by the length would give
    // NaN. What distance remains can only come from the deviation, hence the bound of 2.
    empty->setMaxIncrement(5.f);
    empty->setMaxDeviation(2.f);
    empty->notifyRescaled(Vec3(1, 1, 1));
    empty->notifyStart();
    for (int i = 0; i < 3; ++i) {
        empty->initParticlePosition(&particle);
        EXPECT_TRUE(std::isfinite(particle.position.x) && std::isfinite(particle.position.y)
                    && std::isfinite(particle.position.z));
        EXPECT_LE(particle.position.length(), 2.f);
    }
    EXPECT_EQ(0, empty->calculateRequestedParticles(0.1f));

    auto* copy = static_cast<FxLineEmitter*>(emitter->clone());
    EXPECT_EQ(Vec3(100, 0, 0), copy->getEnd());
    EXPECT_EQ(100.f, copy->getLength());
}

TEST_F(FxParticleRenderGeometryTest, SlavesFollowALiveMasterOnly)
{
    FxSlaveBehaviour* behaviour = FxSlaveBehaviour::create();
    FxParticle3D slave;
    slave.position = Vec3(1, 1, 1);
    behaviour->updateBehaviour(&slave, 0.1f);
    EXPECT_EQ(Vec3(1, 1, 1), slave.position) << "no master";

    FxParticle3D master;
    master.position = Vec3(5, 6, 7);
    master.direction = Vec3(0, 2, 0);
    behaviour->setMasterParticle(&master);
    behaviour->updateBehaviour(&slave, 0.1f);
    EXPECT_EQ(Vec3(5, 6, 7), slave.position);
    // The direction is taken over with its length of 2; it is not normalised.
    EXPECT_EQ(Vec3(0, 2, 0), slave.direction);

    master.position = Vec3(9, 9, 9);
    // The master moves before it is marked as expired, so a slave that still followed it would be
    // seen at (9, 9, 9).
    master.addEventFlags(FxParticle3D::PEF_EXPIRED);
    behaviour->updateBehaviour(&slave, 0.1f);
    EXPECT_EQ(Vec3(5, 6, 7), slave.position) << "an expired master leaves it where it is";

    auto* copy = static_cast<FxSlaveBehaviour*>(behaviour->clone());
    EXPECT_EQ("Slave", copy->getBehaviourType());
    EXPECT_EQ(nullptr, copy->getMasterParticle()) << "the master is not copied";
}

TEST_F(FxParticleRenderGeometryTest, BackwardTextureRangesSpanTheSameCells)
{
    FxPointEmitter* emitter = FxPointEmitter::create();
    // The start lies above the end on purpose. Both ends count as cells, so exactly 4 and 5 must
    // turn up, and 200 draws make it practically certain that neither is missed by chance.
    emitter->setParticleTextureCoordsRangeStart(5);
    emitter->setParticleTextureCoordsRangeEnd(4);
    std::set<int> seen;
    FxParticle3D particle;
    for (int i = 0; i < 200; ++i) {
        emitter->initParticleTextureCoords(&particle);
        seen.insert(particle.textureCoordsCurrent);
    }
    EXPECT_EQ((std::set<int> {4, 5}), seen);
}

TEST(FxResourceNamesTest, OnlyNamesInsideTheSearchPathsAreLoaded)
{
    // Two dots are refused only as a whole path component, so a file name that merely begins with
    // them passes.
    for (const char* name : {"", "fx.png", "fx/spark.png", "fx/..spark.png"})
        EXPECT_TRUE(fxResourceNameAllowed(name, "texture")) << name;
    // Rooted names, drive prefixes and parent components are refused with either kind of slash and
    // on every platform, so a name is judged alike wherever the effect is loaded.
    for (const char* name : {"/etc/passwd", "\\fx.png", "C:fx.png", "../fx.png", "fx/../../a.png", "fx\\..\\a.png",
                             ".."})
        EXPECT_FALSE(fxResourceNameAllowed(name, "texture")) << name;
}

} // namespace
