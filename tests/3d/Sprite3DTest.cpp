// 3D sprites on the headless context: a cube bundle drawn unlit and lit (the
// lit programs and darker, tinted pixels while a light of the running scene
// matches the light mask), the skinned strip bending with its bone, the
// cache sharing data per path, frustum culling, the transparency rules of
// the global Z order, the dummy texture and attach nodes, and models whose
// vertices name bones their skins lack refused.

#include "kite/3d/Sprite3D.h"

#include "kite/2d/Camera.h"
#include "kite/2d/Scene.h"
#include "kite/3d/AttachNode.h"
#include "kite/3d/Bone3D.h"
#include "kite/3d/Bundle3DData.h"
#include "kite/3d/Light.h"
#include "kite/3d/Mesh.h"
#include "kite/3d/MeshSkin.h"
#include "kite/3d/MeshVertexData.h"
#include "kite/3d/Skeleton3D.h"
#include "kite/base/AutoreleasePool.h"
#include "kite/director/Director.h"
#include "kite/platform/Image.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramCache.h"
#include "kite/renderer/GLProgramState.h"
#include "kite/renderer/Renderer.h"
#include "kite/renderer/TextureCache.h"
#include "kite/renderer/VertexAttribValue.h"
#include "tests/support/GLTestContext.h"
#include "tests/support/GLTestFixture.h"
#include "tests/support/TestGLView.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

using namespace kite;

namespace {

// The trailing slash matters, since file names are appended as they are. The same joined text is
// the texture cache key that SetUp seeds, so a model's textures are looked up under this exact
// spelling.
const std::string kSprite3DTestData = std::string(KITE_TEST_DATA_DIR) + "/3d/";
using Sprite3DPixel = std::array<uint8_t, 4>;

// Makes a scene the Director's running one for a scope.
struct Sprite3DTestDirectorAccess : Director
{
    // Naming the protected member through the derived struct yields a plain Director member
    // pointer, so it applies to the singleton without a cast. The result is a reference: tests
    // read the old scene and assign a new one through it, and neither step retains, enters or
    // exits a scene.
    static Scene*& runningScene() { return Director::getInstance()->*(&Sprite3DTestDirectorAccess::_runningScene); }
};

class Sprite3DTest : public GLTestFixture
{
protected:
    void SetUp() override
    {
        GLTestFixture::SetUp();
        ensureDirectorHasTestView();
        _renderer = Director::getInstance()->getRenderer();
        Mat4 projection;
        // One world unit is one framebuffer pixel here, so the positions given to sprites are also
        // the coordinates passed to readPixel. The depth range of 1024 either way leaves room for
        // a cube reaching 40 units from z = 0.
        Mat4::createOrthographicOffCenter(0, GLTestContext::kWidth, 0, GLTestContext::kHeight, -1024, 1024,
                                          &projection);
        Director::getInstance()->loadMatrix(MATRIX_STACK_TYPE::STACK_PROJECTION, projection);
        // The fixtures name textures that are not there: white ones stand in.
        for (const char* name : {"cube.png", "strip.png"})
            seedWhiteTexture(kSprite3DTestData + name);
        // Opaque black is the value the background checks expect, {0, 0, 0, 255}.
        _renderer->setClearColor(Color4F(0, 0, 0, 1));
        _renderer->clear();
        _renderer->resetDrawCounters();
    }

    void TearDown() override
    {
        // Queued mesh commands live inside their meshes, so the queue is emptied before the pool
        // below can free those meshes. Some tests visit a sprite without rendering it and would
        // leave such commands behind.
        _renderer->clean();
        // This is null unless the test called scene(). The Director gets its earlier pointer back
        // before the scene is released, so it is not left pointing at a freed one.
        if (_scene) {
            Sprite3DTestDirectorAccess::runningScene() = _previousScene;
            _scene->onExit();
            _scene->release();
        }
        // The visiting camera is static and outlives the test. Left set, it would cull the next
        // test's sprites against a camera that may be gone.
        Camera::setVisitingCamera(nullptr);
        _renderer->setDepthTest(false);
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        // Autoreleased sprites, meshes and lights go now, ahead of the base teardown. The _pool
        // member is destroyed later, with the fixture object.
        PoolManager::getInstance()->getCurrentPool()->clear();
        GLTestFixture::TearDown();
    }

    static void seedWhiteTexture(const std::string& key)
    {
        TextureCache* cache = Director::getInstance()->getTextureCache();
        // The texture cache belongs to the Director and can still hold the key from an earlier
        // test.
        if (cache->getTextureForKey(key))
            return;
        // Two by two pixels of four bytes each, all 255. White leaves a lit colour unchanged when
        // multiplied, so the pixels read back show the lighting alone.
        const unsigned char white[16] = {255, 255, 255, 255, 255, 255, 255, 255,
                                         255, 255, 255, 255, 255, 255, 255, 255};
        auto* image = new Image();
        // A failed fatal assertion returns from this helper but does not stop SetUp, which goes on
        // to the next name.
        ASSERT_TRUE(image->initWithRawData(white, 16, 2, 2, 8, false));
        cache->addImage(image, key);
        image->release();
    }

    // The running scene, made on first use.
    Scene* scene()
    {
        // The scene is retained because create() hands it over autoreleased, and TearDown releases
        // it. Making it once also means _previousScene is recorded once and cannot be overwritten
        // with _scene itself.
        if (!_scene) {
            _scene = Scene::create();
            _scene->retain();
            _scene->onEnter();
            _previousScene = Sprite3DTestDirectorAccess::runningScene();
            Sprite3DTestDirectorAccess::runningScene() = _scene;
        }
        return _scene;
    }

    // A cube two units wide shown 80 pixels wide at the centre.
    static Sprite3D* cube(const std::string& name = "cube.c3b")
    {
        // A refused model gives null, which is passed on for the caller to assert.
        Sprite3D* sprite = Sprite3D::create(kSprite3DTestData + name);
        if (sprite) {
            sprite->setPosition3D(Vec3(128, 128, 0));
            // At scale 40 the cube covers 88 to 168 on both axes, so pixel (128, 128) lies on it
            // and (20, 20) is background.
            sprite->setScale(40);
        }
        return sprite;
    }

    // Draws the sprite into a cleared framebuffer.
    void drawFrame(Node* node)
    {
        _renderer->clear();
        // The node has no visited parent, so the dirty flag makes it compute its transforms from
        // the identity. The visit queues commands and render() then executes them. Draw counters
        // are left alone: a test comparing counts across frames resets them itself.
        node->visit(_renderer, Mat4::IDENTITY, Node::VISIT_TRANSFORM_DIRTY);
        _renderer->render();
    }

    static std::string programKey(Mesh* mesh)
    {
        GLProgram* program = mesh->getGLProgramState()->getGLProgram();
        GLProgramCache* cache = GLProgramCache::getInstance();
        for (const char* key : {GLProgram::SHADER_3D_POSITION, GLProgram::SHADER_3D_POSITION_TEXTURE,
                                GLProgram::SHADER_3D_POSITION_NORMAL_TEXTURE,
                                GLProgram::SHADER_3D_SKINPOSITION_TEXTURE,
                                GLProgram::SHADER_3D_SKINPOSITION_NORMAL_TEXTURE}) {
            // The lookup runs backwards: the cache shares one program per key, so comparing
            // pointers finds the key. A program outside the five listed gives "other".
            if (cache->getGLProgram(key) == program)
                return key;
        }
        return "other";
    }

    // Borrowed from the Director, like _previousScene below; _scene is the one pointer here that
    // holds a reference.
    Renderer* _renderer = nullptr;
    Scene* _scene = nullptr;
    Scene* _previousScene = nullptr;
    AutoreleasePool _pool {"Sprite3DTest"};
};

TEST_F(Sprite3DTest, ACubeDrawsUnlitAndShadedByALight)
{
    // Both encodings of the model must give the same mesh, names, program and pixels.
    for (const char* name : {"cube.c3b", "cube.c3t"}) {
        SCOPED_TRACE(name);
        Sprite3D* sprite = cube(name);
        ASSERT_NE(nullptr, sprite);
        ASSERT_EQ(1, sprite->getMeshCount());
        Mesh* mesh = sprite->getMeshByIndex(0);
        EXPECT_EQ(mesh, sprite->getMeshByName("cube"));
        EXPECT_EQ("cube", sprite->getName());
        EXPECT_EQ(std::string("Shader3DPositionTexture"), programKey(mesh));

        drawFrame(sprite);
        EXPECT_EQ((Sprite3DPixel {255, 255, 255, 255}), GLTestContext::readPixel(128, 128));
        EXPECT_EQ((Sprite3DPixel {0, 0, 0, 255}), GLTestContext::readPixel(20, 20));
        EXPECT_EQ(1, _renderer->getDrawCallCount());
        // Counts add up over frames, so without this the second model would report two draw calls.
        _renderer->resetDrawCounters();
    }

    // A light at 45 degrees to the front face darkens it; a red one tints it.
    Sprite3D* sprite = cube();
    // The direction runs along x and into the screen, halfway between the two, while the front
    // face looks out along +z.
    DirectionLight* light = DirectionLight::create(Vec3(1, 0, -1), Color3B(255, 255, 255));
    // The sprite itself is not in this scene: it finds lights through the Director's running scene
    // when it is visited.
    scene()->addChild(light);
    drawFrame(sprite);
    EXPECT_EQ(std::string("Shader3DPositionNormalTexture"), programKey(sprite->getMeshByIndex(0)));
    const Sprite3DPixel lit = GLTestContext::readPixel(128, 128);
    // The cosine of 45 degrees is 0.7071, and 255 * 0.7071 is about 180.3. The tolerance of 3
    // covers rounding in the shader and framebuffer.
    EXPECT_NEAR(180, lit[0], 3);
    EXPECT_EQ(lit[0], lit[1]);
    EXPECT_EQ(lit[0], lit[2]);

    light->setColor(Color3B(255, 0, 0));
    drawFrame(sprite);
    const Sprite3DPixel red = GLTestContext::readPixel(128, 128);
    EXPECT_NEAR(180, red[0], 3);
    EXPECT_EQ(0, red[1]);

    // A light whose flag misses the mask does not make the programs lit;
    // with the light gone the cube is white again.
    sprite->setLightMask(2);
    // The program is chosen during the visit, so a frame has to be drawn after each mask or light
    // change before the key is checked.
    drawFrame(sprite);
    EXPECT_EQ(std::string("Shader3DPositionTexture"), programKey(sprite->getMeshByIndex(0)));
    sprite->setLightMask(1);
    drawFrame(sprite);
    EXPECT_EQ(std::string("Shader3DPositionNormalTexture"), programKey(sprite->getMeshByIndex(0)));
    light->removeFromParent();
    drawFrame(sprite);
    EXPECT_EQ(std::string("Shader3DPositionTexture"), programKey(sprite->getMeshByIndex(0)));
    EXPECT_EQ((Sprite3DPixel {255, 255, 255, 255}), GLTestContext::readPixel(128, 128));
}

TEST_F(Sprite3DTest, TheSkinnedStripBendsWithItsBone)
{
    Sprite3D* sprite = Sprite3D::create(kSprite3DTestData + "strip.c3b");
    ASSERT_NE(nullptr, sprite);
    ASSERT_EQ(1, sprite->getMeshCount());
    Mesh* mesh = sprite->getMeshByIndex(0);
    ASSERT_NE(nullptr, mesh->getSkin());
    EXPECT_EQ(std::string("Shader3DSkinPositionTexture"), programKey(mesh));

    // Model x 0..1, y 0..2 shown at (100, 50), 50 pixels a unit.
    sprite->setPosition3D(Vec3(100, 50, 0));
    sprite->setScale(50);
    auto pixelAt = [](float x, float y) {
        // Model (0.5, 1.8) becomes pixel (125, 140), and (-0.7, 1.5) becomes (65, 125), left of
        // the unbent strip's edge at 100.
        return GLTestContext::readPixel(static_cast<int>(100 + x * 50), static_cast<int>(50 + y * 50));
    };
    const Sprite3DPixel white {255, 255, 255, 255};
    const Sprite3DPixel black {0, 0, 0, 255};
    drawFrame(sprite);
    EXPECT_EQ(white, pixelAt(0.5f, 1.8f));
    EXPECT_EQ(white, pixelAt(0.5f, 0.5f));
    EXPECT_EQ(black, pixelAt(-0.7f, 1.5f));

    // The tip turns 90 degrees about z at y = 1: the upper half swings left.
    Bone3D* tip = sprite->getSkeleton()->getBoneByName("tip");
    ASSERT_NE(nullptr, tip);
    Mat4 pose;
    Mat4::createTranslation(0, 1, 0, &pose);
    Mat4 turn;
    Mat4::createRotation(Vec3(0, 0, 1), 1.5707964f, &turn);
    // Translation times rotation turns the bone about its own origin at y = 1. The other order
    // would swing that origin about the model's. A point carried wholly by the bone moves from (x,
    // y) to (1 - y, 1 + x), so (0.5, 1.7) lands on (-0.7, 1.5), the pixel checked below.
    pose *= turn;
    tip->setOriPose(pose);
    // Puts the bone into the pose just set, so it must follow setOriPose and precede the draw.
    tip->resetPose();
    drawFrame(sprite);
    EXPECT_EQ(black, pixelAt(0.5f, 1.8f));
    EXPECT_EQ(white, pixelAt(0.5f, 0.5f));
    EXPECT_EQ(white, pixelAt(-0.7f, 1.5f));
}

TEST_F(Sprite3DTest, AModelWhoseVerticesNameABoneItsSkinLacksIsRefused)
{
    // The stray strip's top row names bone 2 of a skin of two: drawn, it
    // would follow palette rows that no skin uploaded.
    for (const char* name : {"strip_stray.c3b", "strip_stray.c3t"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(nullptr, Sprite3D::create(kSprite3DTestData + name));
    }
}

TEST_F(Sprite3DTest, TheCacheSharesDataPerPathText)
{
    Sprite3D* first = cube();
    Sprite3D* second = cube();
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    Mesh* a = first->getMeshByIndex(0);
    Mesh* b = second->getMeshByIndex(0);
    // Each sprite has its own Mesh object, while the index data and the program state are the same
    // objects. A change made directly to that shared state would therefore reach both sprites.
    EXPECT_NE(a, b);
    EXPECT_EQ(a->getMeshIndexData(), b->getMeshIndexData());
    EXPECT_EQ(a->getGLProgramState(), b->getGLProgramState());

    // Another text for the same file is another entry.
    Sprite3D* other = Sprite3D::create(kSprite3DTestData + "../3d/cube.c3b");
    // The cache compares path text without resolving "..", so the same file is loaded again with
    // its own index data.
    ASSERT_NE(nullptr, other);
    EXPECT_NE(a->getMeshIndexData(), other->getMeshByIndex(0)->getMeshIndexData());
}

TEST_F(Sprite3DTest, ModelsThatCannotBeLoadedMakeNoSprite)
{
    for (const char* name : {"", "a.c", "missing.c3b", "cube.mtl", "cube.png"})
        EXPECT_EQ(nullptr, Sprite3D::create(kSprite3DTestData + name)) << name;
    // This name is shorter than an extension such as ".c3b", so code inspecting the end of the
    // path must cope with too few characters.
    EXPECT_EQ(nullptr, Sprite3D::create("ab"));
}

TEST_F(Sprite3DTest, ASpriteOutsideTheFrustumSubmitsNothing)
{
    Sprite3D* sprite = cube();
    // From 300 units away, a 60 degree view reaches 300 * tan(30), about 173 units, each side of
    // the centre. That is x from -45 to 301, which holds the cube at 88 to 168.
    Camera* camera = Camera::createPerspective(60, 1, 1, 1000);
    camera->setPosition3D(Vec3(128, 128, 300));
    Camera::setVisitingCamera(camera);
    drawFrame(sprite);
    EXPECT_EQ(1, _renderer->getDrawCallCount());

    // The view now spans about 1827 to 2173. Drawing still uses the projection from SetUp, under
    // which the cube would be on screen, so a count of zero comes from culling and not from
    // clipping.
    camera->setPosition3D(Vec3(2000, 128, 300));
    _renderer->resetDrawCounters();
    drawFrame(sprite);
    EXPECT_EQ(0, _renderer->getDrawCallCount());
}

TEST_F(Sprite3DTest, TransparentMeshesTakeGlobalZZero)
{
    Sprite3D* opaque = cube();
    opaque->setGlobalZOrder(5);
    opaque->visit(_renderer, Mat4::IDENTITY, Node::VISIT_TRANSFORM_DIRTY);
    // The mesh reuses one command, so this reference shows the values of the latest visit. Nothing
    // needs to be rendered to read them.
    MeshCommand& opaqueCommand = opaque->getMeshByIndex(0)->getMeshCommand();
    EXPECT_EQ(5.0f, opaqueCommand.getGlobalOrder());
    EXPECT_FALSE(opaqueCommand.isTransparent());

    // Opacity below 255 makes every mesh transparent.
    opaque->setOpacity(128);
    opaque->visit(_renderer, Mat4::IDENTITY, Node::VISIT_TRANSFORM_DIRTY);
    EXPECT_EQ(0.0f, opaqueCommand.getGlobalOrder());
    EXPECT_TRUE(opaqueCommand.isTransparent());

    // The strip's material has a transparency texture.
    Sprite3D* strip = Sprite3D::create(kSprite3DTestData + "strip.c3t");
    ASSERT_NE(nullptr, strip);
    strip->setGlobalZOrder(3);
    // The mesh is transparent from loading, before any visit and with the sprite's opacity
    // untouched.
    EXPECT_TRUE(strip->getMeshByIndex(0)->isTransparent());
    strip->visit(_renderer, Mat4::IDENTITY, Node::VISIT_TRANSFORM_DIRTY);
    EXPECT_EQ(0.0f, strip->getMeshByIndex(0)->getMeshCommand().getGlobalOrder());
    _renderer->clean();
}

TEST_F(Sprite3DTest, AnUntexturedMeshDrawsWithTheDummyTexture)
{
    Sprite3D* sprite = cube();
    Mesh* mesh = sprite->getMeshByIndex(0);
    // The cast picks the texture overload, as a bare nullptr could be ambiguous.
    mesh->setTexture(static_cast<Texture2D*>(nullptr));
    drawFrame(sprite);
    Texture2D* dummy = Director::getInstance()->getTextureCache()->getTextureForKey("/dummyTexture");
    ASSERT_NE(nullptr, dummy);
    EXPECT_EQ(dummy, mesh->getTexture());
    // Clear and transparent: nothing shows.
    EXPECT_EQ((Sprite3DPixel {0, 0, 0, 255}), GLTestContext::readPixel(128, 128));
}

TEST_F(Sprite3DTest, AttachNodesAreMadeOncePerBone)
{
    Sprite3D* sprite = Sprite3D::create(kSprite3DTestData + "strip.c3b");
    ASSERT_NE(nullptr, sprite);
    // Counts are compared with this starting value, so the test does not depend on how many
    // children the loaded model brings.
    const long children = sprite->getChildrenCount();
    // An unknown bone gives null and must not leave an empty node among the children.
    EXPECT_EQ(nullptr, sprite->getAttachNode("nobody"));
    EXPECT_EQ(children, sprite->getChildrenCount());
    AttachNode* tip = sprite->getAttachNode("tip");
    ASSERT_NE(nullptr, tip);
    EXPECT_EQ(tip, sprite->getAttachNode("tip"));
    EXPECT_EQ(sprite->getSkeleton()->getBoneByName("tip"), tip->getAttachBone());
    EXPECT_EQ(children + 1, sprite->getChildrenCount());
    sprite->removeAllAttachNode();
    EXPECT_EQ(children, sprite->getChildrenCount());
}

// Builds a sprite around hand-made vertex data.
struct Sprite3DTestProbe : Sprite3D
{
    // Follows the steps of a load without a file. The sprite is autoreleased, and just the first
    // index part of the data becomes a mesh.
    static Sprite3DTestProbe* make(MeshVertexData* data)
    {
        auto* sprite = new Sprite3DTestProbe();
        sprite->init();
        sprite->autorelease();
        sprite->_meshVertexDatas.pushBack(data);
        sprite->_meshes.pushBack(Mesh::create("probe", data->getMeshIndexDataByIndex(0)));
        // The mesh must already be in the list, since this gives the sprite's meshes their program
        // state; false asks for the unlit programs.
        sprite->genGLProgramState(false);
        return sprite;
    }
};

struct Sprite3DTestAttribAccess : VertexAttribValue
{
    static intptr_t offsetOf(VertexAttribValue* value)
    {
        // With a vertex buffer bound, the attribute pointer holds a byte offset into the buffer
        // and not an address, so it can be read as an integer.
        return reinterpret_cast<intptr_t>((value->*(&Sprite3DTestAttribAccess::_pointer)).pointer);
    }
};

TEST_F(Sprite3DTest, AnAttributeOfUnknownSlotIsNotBoundButKeepsItsPlace)
{
    MeshData data;
    auto attribute = [](int size, int semantic) {
        MeshVertexAttrib attrib;
        attrib.size = size;
        attrib.type = GL_FLOAT;
        attrib.semantic = semantic;
        attrib.byteSize = size * 4;
        return attrib;
    };
    // The sizes 3, 2, 2 and 1 place the attributes at bytes 0, 12, 20 and 28. The slots -1 and 42
    // are the unknown ones, one in the middle and one at the end.
    data.attributes = {attribute(3, MODEL_ATTRIB_POSITION), attribute(2, -1), attribute(2, MODEL_ATTRIB_TEX_COORD),
                       attribute(1, 42)};
    // Three vertices of 8 floats each, matching the sum of the attribute sizes.
    data.vertices.assign(3 * 8, 0.0f);
    data.partIndices = {{0, 1, 2}};
    MeshVertexData* vertexData = MeshVertexData::create(data);
    ASSERT_NE(nullptr, vertexData);
    Sprite3DTestProbe* sprite = Sprite3DTestProbe::make(vertexData);
    GLProgramState* state = sprite->getMeshByIndex(0)->getGLProgramState();
    ASSERT_NE(nullptr, state);
    EXPECT_EQ(std::string("Shader3DPositionTexture"), programKey(sprite->getMeshByIndex(0)));
    VertexAttribValue* texCoord = state->getVertexAttribValue("a_texCoord");
    ASSERT_NE(nullptr, texCoord);
    // Position takes 12 bytes and the unbound pair 8. Dropping the unknown attribute from the
    // layout would give 12 here and read the wrong floats.
    EXPECT_EQ(20, Sprite3DTestAttribAccess::offsetOf(texCoord));
    EXPECT_EQ(0, Sprite3DTestAttribAccess::offsetOf(state->getVertexAttribValue("a_position")));
    // All vertices are at the origin, so no pixel is checked: this exercises drawing with the
    // unbound attributes.
    drawFrame(sprite);
}

TEST_F(Sprite3DTest, ASkinOfMoreBonesThanTheProgramsHoldIsNotDrawn)
{
    Sprite3D* strip = Sprite3D::create(kSprite3DTestData + "strip.c3b");
    ASSERT_NE(nullptr, strip);
    Mesh* mesh = strip->getMeshByIndex(0);
    NodeDatas nodes;
    std::vector<std::string> names;
    std::vector<Mat4> poses;
    // The inclusive bound makes one bone more than the limit. Names and poses are filled in step,
    // so entry i of each describes the same bone.
    for (int i = 0; i <= MeshSkin::SKINNING_JOINT_COUNT; ++i) {
        auto* node = new NodeData();
        node->id = "bone" + std::to_string(i);
        nodes.skeleton.push_back(node);
        names.push_back(node->id);
        poses.push_back(Mat4::IDENTITY);
    }
    Skeleton3D* skeleton = Skeleton3D::create(nodes.skeleton);
    mesh->setSkin(MeshSkin::create(skeleton, names, poses));
    // The oversized skin is accepted as an object with all its bones; the limit shows when the
    // mesh is drawn.
    ASSERT_EQ(MeshSkin::SKINNING_JOINT_COUNT + 1, mesh->getSkin()->getBoneCount());
    drawFrame(strip);
    EXPECT_EQ(0, _renderer->getDrawCallCount());
}

} // namespace
