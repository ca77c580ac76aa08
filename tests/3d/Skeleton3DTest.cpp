// Skeletons from node trees: bones in post-order, the first of a name found,
// world matrices chained from the roots, the blend-state rules of the local
// matrix, and attach nodes that follow their bone.

#include "kite/3d/AttachNode.h"
#include "kite/3d/Bone3D.h"
#include "kite/3d/Bundle3DData.h"
#include "kite/3d/Skeleton3D.h"
#include "kite/2d/Node.h"
#include "kite/base/AutoreleasePool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace kite;

namespace {

Mat4 skeleton3DTranslation(float x, float y, float z)
{
    Mat4 m;
    Mat4::createTranslation(x, y, z, &m);
    return m;
}

::testing::AssertionResult skeleton3DMatricesNear(const Mat4& a, const Mat4& b)
{
    for (int i = 0; i < 16; ++i) {
        if (std::fabs(a.m[i] - b.m[i]) > 1e-5f)
            return ::testing::AssertionFailure() << "element " << i << ": " << a.m[i] << " vs " << b.m[i];
    }
    return ::testing::AssertionSuccess();
}

NodeData* skeleton3DNode(const std::string& id, const Mat4& transform)
{
    auto* node = new NodeData();
    node->id = id;
    node->transform = transform;
    return node;
}

// root (translated by 1 on x) with children "a" (up 2) and "b" (up 3, with a
// child also named "a").
struct Skeleton3DTree
{
    Skeleton3DTree()
    {
        NodeData* root = skeleton3DNode("root", skeleton3DTranslation(1, 0, 0));
        root->children.push_back(skeleton3DNode("a", skeleton3DTranslation(0, 2, 0)));
        NodeData* b = skeleton3DNode("b", skeleton3DTranslation(0, 3, 0));
        b->children.push_back(skeleton3DNode("a", skeleton3DTranslation(0, 0, 4)));
        root->children.push_back(b);
        nodes.skeleton.push_back(root);
    }
    NodeDatas nodes;
};

class Skeleton3DTest : public ::testing::Test
{
protected:
    AutoreleasePool _pool {"Skeleton3DTest"};
};

TEST_F(Skeleton3DTest, BonesArePostOrderAndTheFirstOfANameIsFound)
{
    Skeleton3DTree tree;
    Skeleton3D* skeleton = Skeleton3D::create(tree.nodes.skeleton);
    ASSERT_NE(nullptr, skeleton);
    ASSERT_EQ(4, skeleton->getBoneCount());
    const char* expected[] = {"a", "a", "b", "root"};
    for (unsigned int i = 0; i < 4; ++i)
        EXPECT_EQ(expected[i], skeleton->getBoneByIndex(i)->getName()) << i;
    ASSERT_EQ(1, skeleton->getRootCount());
    EXPECT_EQ(skeleton->getBoneByName("root"), skeleton->getRootBone(0));
    EXPECT_EQ(nullptr, skeleton->getBoneByName("missing"));
    EXPECT_EQ(nullptr, skeleton->getBoneByIndex(4));

    // The first "a" is the root's direct child, made first.
    Bone3D* a = skeleton->getBoneByName("a");
    EXPECT_EQ(skeleton->getRootBone(0), a->getParentBone());
    EXPECT_EQ(2, skeleton->getRootBone(0)->getChildBones().size());
}

TEST_F(Skeleton3DTest, WorldMatricesChainFromTheRoots)
{
    Skeleton3DTree tree;
    Skeleton3D* skeleton = Skeleton3D::create(tree.nodes.skeleton);
    skeleton->updateBoneMatrix();
    Bone3D* root = skeleton->getRootBone(0);
    Bone3D* b = skeleton->getBoneByName("b");
    Bone3D* deep = b->getChildBones().at(0);
    EXPECT_TRUE(skeleton3DMatricesNear(skeleton3DTranslation(1, 0, 0), root->getWorldMat()));
    EXPECT_TRUE(skeleton3DMatricesNear(root->getWorldMat() * b->getOriPose(), b->getWorldMat()));
    EXPECT_TRUE(skeleton3DMatricesNear(skeleton3DTranslation(1, 3, 4), deep->getWorldMat()));

    // A new root pose reaches the descendants at the next refresh.
    root->setOriPose(skeleton3DTranslation(5, 0, 0));
    root->resetPose();
    skeleton->updateBoneMatrix();
    EXPECT_TRUE(skeleton3DMatricesNear(skeleton3DTranslation(5, 3, 4), deep->getWorldMat()));
}

TEST_F(Skeleton3DTest, BlendStatesSetTheLocalMatrix)
{
    Bone3D* bone = Bone3D::create("bone");
    const Mat4 before = skeleton3DTranslation(9, 9, 9);
    bone->setOriPose(before);
    bone->resetPose();

    // No states: the local matrix stays.
    bone->updateLocalMat();
    EXPECT_TRUE(skeleton3DMatricesNear(before, bone->getLocalMat()));

    // One state is taken as it is, whatever its weight.
    Bone3D::BoneBlendState one;
    one.localTranslate = Vec3(1, 2, 3);
    one.localRot = Quaternion(0, 0, 0, 1);
    one.localScale = Vec3(2, 2, 2);
    one.weight = 0.3f;
    bone->addBoneBlendState(one);
    bone->updateLocalMat();
    Mat4 expected = skeleton3DTranslation(1, 2, 3);
    expected.scale(Vec3(2, 2, 2));
    EXPECT_TRUE(skeleton3DMatricesNear(expected, bone->getLocalMat()));

    // Two states are weighted; opposite quaternions of one turn do not cancel.
    Bone3D::BoneBlendState other = one;
    other.localTranslate = Vec3(3, 2, 1);
    other.localRot = Quaternion(0, 0, 0, -1);
    other.weight = 0.1f;
    one.weight = 0.1f;
    bone->addBoneBlendState(one);
    bone->addBoneBlendState(other);
    bone->updateLocalMat();
    expected = skeleton3DTranslation(2, 2, 2);
    expected.scale(Vec3(2, 2, 2));
    EXPECT_TRUE(skeleton3DMatricesNear(expected, bone->getLocalMat()));

    // Weights summing to zero collapse the matrix to a zero scale.
    one.weight = 1.0f;
    other.weight = -1.0f;
    bone->addBoneBlendState(one);
    bone->addBoneBlendState(other);
    bone->updateLocalMat();
    Mat4 zero;
    for (float& value : zero.m)
        value = 0.0f;
    zero.m[15] = 1.0f;
    EXPECT_TRUE(skeleton3DMatricesNear(zero, bone->getLocalMat()));

    // The states are used up.
    bone->setOriPose(before);
    bone->resetPose();
    bone->updateLocalMat();
    EXPECT_TRUE(skeleton3DMatricesNear(before, bone->getLocalMat()));
}

TEST_F(Skeleton3DTest, AnAttachNodeFollowsItsBone)
{
    Skeleton3DTree tree;
    Skeleton3D* skeleton = Skeleton3D::create(tree.nodes.skeleton);
    Bone3D* root = skeleton->getRootBone(0);
    root->setOriPose(Mat4::IDENTITY);
    root->resetPose();
    skeleton->updateBoneMatrix();

    Node* parent = Node::create();
    AttachNode* attach = AttachNode::create(root);
    parent->addChild(attach);
    Node* child = Node::create();
    child->setPosition(1, 1);
    attach->addChild(child);
    attach->setPosition(10, 0);

    // With an identity bone it is a plain node.
    EXPECT_TRUE(skeleton3DMatricesNear(skeleton3DTranslation(11, 1, 0), child->getNodeToWorldTransform()));

    // The bone moves; nothing is called on the attach node.
    root->setOriPose(skeleton3DTranslation(0, 5, 0));
    root->resetPose();
    skeleton->updateBoneMatrix();
    EXPECT_TRUE(skeleton3DMatricesNear(skeleton3DTranslation(11, 6, 0), child->getNodeToWorldTransform()));
    EXPECT_TRUE(skeleton3DMatricesNear(skeleton3DTranslation(-10, -5, 0), attach->getWorldToNodeTransform()));
}

} // namespace
