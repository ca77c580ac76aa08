// Mesh data, meshes and skins on the headless context: parts with given or
// computed boxes and ids, records without vertices, layout or indices
// refused with a log line, the command bound once program state, part and
// texture are all set (and not again for the same texture), skinned boxes,
// and the matrix palette with a bone the skeleton lacks.

#include "kite/3d/Bone3D.h"
#include "kite/3d/Bundle3DData.h"
#include "kite/3d/Mesh.h"
#include "kite/3d/MeshSkin.h"
#include "kite/3d/MeshVertexData.h"
#include "kite/3d/Skeleton3D.h"
#include "kite/base/AutoreleasePool.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramCache.h"
#include "kite/renderer/GLProgramState.h"
#include "kite/renderer/Texture2D.h"
#include "kite/renderer/ktVertexIndexBuffer.h"
#include "tests/support/GLTestFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace kite;

namespace {

// Reads the command's bound state.
struct MeshTestCommandAccess : MeshCommand
{
    // Naming the field through the derived class gives access to a protected member, while the
    // resulting pointer has the type of a MeshCommand member. It can therefore be applied to a
    // plain MeshCommand without a cast.
    static bool culls(MeshCommand& command) { return command.*(&MeshTestCommandAccess::_cullFaceEnabled); }
    static bool depthTests(MeshCommand& command) { return command.*(&MeshTestCommandAccess::_depthTestEnabled); }
};

// Four position-only vertices of a unit square at z = 0, two index lists.
MeshData meshTestSquare()
{
    MeshData data;
    data.vertices = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    // Counts floats, not vertices: four vertices of three floats each.
    data.vertexFloatCount = 12;
    MeshVertexAttrib position;
    position.size = 3;
    position.type = GL_FLOAT;
    position.semantic = MODEL_ATTRIB_POSITION;
    // Bytes of this attribute within one vertex, three floats of four bytes. As it is the sole
    // attribute, it is also the vertex size that the buffer reports.
    position.byteSize = 12;
    data.attributes = {position};
    data.attributeCount = 1;
    // Two triangles that share the diagonal from vertex 0 to vertex 2. Ids and boxes are left out
    // here, and tests that need them add their own.
    data.partIndices = {{0, 1, 2}, {0, 2, 3}};
    data.partCount = 2;
    return data;
}

Texture2D* meshTestTexture()
{
    const uint8_t white[4] = {255, 255, 255, 255};
    auto* texture = new Texture2D();
    texture->initWithData(white, 4, Texture2D::PixelFormat::RGBA8888, 1, 1, Size(1, 1));
    // Hands the reference from new to the current pool, so the helper must be called while a pool
    // exists and the caller must not release the texture.
    texture->autorelease();
    return texture;
}

class MeshTest : public GLTestFixture
{
protected:
    // As a member of the derived class it is destroyed before the GLTestFixture base is.
    AutoreleasePool _pool {"MeshTest"};
};

TEST_F(MeshTest, PartsTakeGivenOrComputedBoxesAndIds)
{
    MeshData data = meshTestSquare();
    // One id for two lists: the list without an id must still make a part.
    data.partIds = {"first"};
    data.partBoxes = {AABB(Vec3(-5, -5, -5), Vec3(5, 5, 5))}; // one box for two lists: computed
    MeshVertexData* vertexData = MeshVertexData::create(data);
    ASSERT_NE(nullptr, vertexData);
    ASSERT_EQ(2, vertexData->getMeshIndexDataCount());
    EXPECT_EQ(12, vertexData->getVertexBuffer()->getSizePerVertex());
    EXPECT_TRUE(vertexData->hasVertexAttrib(MODEL_ATTRIB_POSITION));
    EXPECT_FALSE(vertexData->hasVertexAttrib(MODEL_ATTRIB_NORMAL));

    MeshIndexData* first = vertexData->getMeshIndexDataById("first");
    MeshIndexData* second = vertexData->getMeshIndexDataById("");
    ASSERT_NE(nullptr, first);
    ASSERT_EQ(vertexData->getMeshIndexDataByIndex(1), second);
    // Each triangle touches both (0, 0) and (1, 1), so both computed boxes span the whole square.
    // Had the single given box been used, the minimum would be -5.
    EXPECT_EQ(Vec3(0, 0, 0), first->getAABB()._min);
    EXPECT_EQ(Vec3(1, 1, 0), first->getAABB()._max);
    EXPECT_EQ(Vec3(0, 0, 0), second->getAABB()._min);
    EXPECT_EQ(Vec3(1, 1, 0), second->getAABB()._max);
    EXPECT_EQ(3, first->getIndexBuffer()->getIndexNumber());
    EXPECT_EQ(static_cast<GLenum>(GL_TRIANGLES), first->getPrimitiveType());
    // The part refers to the common vertex buffer and has only its indices to itself.
    EXPECT_EQ(vertexData->getVertexBuffer(), first->getVertexBuffer());

    // As many boxes as lists: taken as they are.
    data.partBoxes.push_back(AABB(Vec3(-1, -1, -1), Vec3(1, 1, 1)));
    MeshVertexData* boxed = MeshVertexData::create(data);
    EXPECT_EQ(Vec3(-5, -5, -5), boxed->getMeshIndexDataByIndex(0)->getAABB()._min);
}

TEST_F(MeshTest, RecordsThatCannotBeDrawnMakeNoData)
{
    MeshData noVertices = meshTestSquare();
    // vertexFloatCount still says 12, so the refusal cannot come from that field. The same goes
    // for attributeCount in the next record.
    noVertices.vertices.clear();
    EXPECT_EQ(nullptr, MeshVertexData::create(noVertices));

    MeshData noLayout = meshTestSquare();
    noLayout.attributes.clear();
    EXPECT_EQ(nullptr, MeshVertexData::create(noLayout));

    // An empty index list makes no part; the others keep their own ids.
    MeshData emptyList = meshTestSquare();
    // The empty list comes first on purpose. Ids go by position in partIndices, so the only part
    // made is number 0 but must be called "full", the id at position 1.
    emptyList.partIndices = {{}, {0, 1, 2}};
    emptyList.partIds = {"empty", "full"};
    MeshVertexData* data = MeshVertexData::create(emptyList);
    ASSERT_NE(nullptr, data);
    ASSERT_EQ(1, data->getMeshIndexDataCount());
    EXPECT_EQ(nullptr, data->getMeshIndexDataById("empty"));
    EXPECT_NE(nullptr, data->getMeshIndexDataById("full"));
}

TEST_F(MeshTest, TheCommandIsBoundOnceStatePartAndTextureAreSet)
{
    MeshData data = meshTestSquare();
    MeshVertexData* vertexData = MeshVertexData::create(data);
    Mesh* mesh = Mesh::create("square", vertexData->getMeshIndexDataByIndex(0));
    ASSERT_NE(nullptr, mesh);
    EXPECT_EQ(Vec3(1, 1, 0), mesh->getAABB()._max);
    EXPECT_EQ(3, mesh->getIndexCount());
    // Indices are 16 bits wide, which also limits how many vertices a part can address.
    EXPECT_EQ(static_cast<GLenum>(GL_UNSIGNED_SHORT), mesh->getIndexFormat());

    MeshCommand& command = mesh->getMeshCommand();
    mesh->setGLProgramState(
        GLProgramState::create(GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_3D_POSITION)));
    // A material id of 0 and culling switched off are the signs of a command not bound yet: the
    // state and the part are there, the texture is missing.
    EXPECT_EQ(0u, command.getMaterialID());
    EXPECT_FALSE(MeshTestCommandAccess::culls(command));

    Texture2D* texture = meshTestTexture();
    mesh->setTexture(texture);
    // Kept to compare with the id after another texture is set.
    const uint32_t bound = command.getMaterialID();
    EXPECT_NE(0u, bound);
    EXPECT_TRUE(MeshTestCommandAccess::culls(command));
    EXPECT_TRUE(MeshTestCommandAccess::depthTests(command));

    // The same texture again binds nothing; another one does.
    command.setCullFaceEnabled(false);
    mesh->setTexture(texture);
    EXPECT_FALSE(MeshTestCommandAccess::culls(command));
    mesh->setTexture(meshTestTexture());
    EXPECT_TRUE(MeshTestCommandAccess::culls(command));
    // The material id depends on the texture, so a different texture must not keep the old one.
    EXPECT_NE(bound, command.getMaterialID());

    // Another part or blend re-binds too.
    command.setCullFaceEnabled(false);
    mesh->setBlendFunc(BlendFunc::DISABLE);
    EXPECT_TRUE(MeshTestCommandAccess::culls(command));
}

// A root at x = 3 with a child "tip" one up.
struct MeshTestSkeleton
{
    MeshTestSkeleton()
    {
        auto* root = new NodeData();
        root->id = "root";
        Mat4::createTranslation(3, 0, 0, &root->transform);
        auto* tip = new NodeData();
        tip->id = "tip";
        Mat4::createTranslation(0, 1, 0, &tip->transform);
        root->children.push_back(tip);
        nodes.skeleton.push_back(root);
        skeleton = Skeleton3D::create(nodes.skeleton);
        // World matrices are computed only on this call. Without it the skins built on this
        // skeleton would not see the root at (3, 0, 0) and the tip at (3, 1, 0).
        skeleton->updateBoneMatrix();
    }
    NodeDatas nodes;
    Skeleton3D* skeleton = nullptr;
};

TEST_F(MeshTest, ThePaletteHoldsThreeRowsPerBone)
{
    MeshTestSkeleton bones;
    Mat4 invRoot;
    Mat4::createTranslation(-3, 0, 0, &invRoot);
    Mat4 invTip;
    // Undoes the tip's world position, not its local one: 3 from the root plus 1 of its own, hence
    // (-3, -1, 0).
    Mat4::createTranslation(-3, -1, 0, &invTip);
    // Names and inverse bind matrices are paired by position, so both lists must keep the same
    // order.
    MeshSkin* skin = MeshSkin::create(bones.skeleton, {"root", "tip"}, {invRoot, invTip});
    ASSERT_NE(nullptr, skin);
    // Two bones of three rows each. The fourth row of such a transform is (0, 0, 0, 1) and is not
    // stored.
    ASSERT_EQ(6, skin->getMatrixPaletteSize());
    const Vec4* palette = skin->getMatrixPalette();
    ASSERT_NE(nullptr, palette);
    // At the bind pose every bone gives the identity rows.
    for (int bone = 0; bone < 2; ++bone) {
        EXPECT_EQ(Vec4(1, 0, 0, 0), palette[bone * 3]) << bone;
        EXPECT_EQ(Vec4(0, 1, 0, 0), palette[bone * 3 + 1]) << bone;
        EXPECT_EQ(Vec4(0, 0, 1, 0), palette[bone * 3 + 2]) << bone;
    }
    EXPECT_EQ(skin->getBoneByIndex(0), skin->getRootBone());
    // Compares addresses: for a bone outside the skin the getter returns the shared identity
    // itself, not a copy of it.
    EXPECT_EQ(&Mat4::IDENTITY, &skin->getInvBindPose(Bone3D::create("stranger")));

    // The tip moves two along x: its rows carry the translation.
    Bone3D* tip = bones.skeleton->getBoneByName("tip");
    Mat4 moved;
    // The pose is relative to the root, so the tip's world position becomes (5, 1, 0). Combined
    // with its inverse bind matrix (-3, -1, 0) this leaves a shift of (2, 0, 0).
    Mat4::createTranslation(2, 1, 0, &moved);
    tip->setOriPose(moved);
    // The order matters: the new pose is set, then taken over as the local matrix, then the world
    // matrices are rebuilt. The palette is fetched after that.
    tip->resetPose();
    bones.skeleton->updateBoneMatrix();
    palette = skin->getMatrixPalette();
    // Row 3 is the first row of bone 1, the tip, and its last component holds the x shift. The
    // root's first row, at 0, must stay as it was.
    EXPECT_EQ(Vec4(1, 0, 0, 2), palette[3]);
    EXPECT_EQ(Vec4(1, 0, 0, 0), palette[0]);
}

TEST_F(MeshTest, ABoneTheSkeletonLacksHoldsItsVerticesAtTheBindPose)
{
    MeshTestSkeleton bones;
    Mat4 invRoot;
    Mat4::createTranslation(-3, 0, 0, &invRoot);
    Mat4 invGhost;
    Mat4::createTranslation(0, -7, 0, &invGhost);
    MeshSkin* skin = MeshSkin::create(bones.skeleton, {"ghost", "root"}, {invGhost, invRoot});
    ASSERT_NE(nullptr, skin);
    // The unknown name keeps its place in the list. Dropping it would move "root" to index 0, and
    // vertices weighted to index 1 would follow the wrong bone.
    ASSERT_EQ(2, skin->getBoneCount());
    ASSERT_NE(nullptr, skin->getBoneByIndex(0));
    EXPECT_EQ(bones.skeleton->getBoneByName("root"), skin->getBoneByIndex(1));
    // The extra bone belongs to the skin alone; the skeleton is not changed by it.
    EXPECT_EQ(nullptr, bones.skeleton->getBoneByName("ghost"));
    const Vec4* palette = skin->getMatrixPalette();
    for (int row = 0; row < 6; ++row) {
        // Builds the identity rows from the remainder: row 4 has remainder 1 and so becomes (0, 1,
        // 0, 0). For the missing bone this means its world matrix must cancel the -7 in its
        // inverse bind matrix.
        const Vec4 expected(row % 3 == 0, row % 3 == 1, row % 3 == 2, 0);
        EXPECT_TRUE(std::fabs(palette[row].x - expected.x) < 1e-5f && std::fabs(palette[row].y - expected.y) < 1e-5f
                    && std::fabs(palette[row].z - expected.z) < 1e-5f && std::fabs(palette[row].w) < 1e-5f)
            << row;
    }

    // Lists of different lengths make no skin.
    EXPECT_EQ(nullptr, MeshSkin::create(bones.skeleton, {"root"}, {}));
}

TEST_F(MeshTest, ASkinnedBoxFollowsTheRootPose)
{
    MeshTestSkeleton bones;
    MeshData data = meshTestSquare();
    MeshVertexData* vertexData = MeshVertexData::create(data);
    Mat4 invRoot;
    Mat4::createTranslation(-3, 0, 0, &invRoot);
    Bone3D* root = bones.skeleton->getBoneByName("root");
    Mat4 pose;
    // The root rises by 10 from its bind position. With the inverse bind matrix the x parts
    // cancel, leaving (0, 10, 0), which moves the square's box to (0, 10, 0) - (1, 11, 0).
    Mat4::createTranslation(3, 10, 0, &pose);
    root->setOriPose(pose);
    root->resetPose();
    bones.skeleton->updateBoneMatrix();
    // The root is found from the tip, the first skin bone.
    Mat4 invTip;
    Mat4::createTranslation(-3, -1, 0, &invTip);
    MeshSkin* skin = MeshSkin::create(bones.skeleton, {"tip", "root"}, {invTip, invRoot});
    Mesh* mesh = Mesh::create("skinned", vertexData->getMeshIndexDataByIndex(0), skin);
    EXPECT_EQ(root, skin->getRootBone());
    EXPECT_EQ(Vec3(0, 10, 0), mesh->getAABB()._min);
    EXPECT_EQ(Vec3(1, 11, 0), mesh->getAABB()._max);
}

} // namespace
