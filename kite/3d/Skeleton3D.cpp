/*
 * Turns a model's skeleton node trees into bones and hands them out by name or index. Both vectors
 * refer to the same bones: one lists each bone, the other only the tree tops, from which a matrix
 * refresh starts.
 */
#include "kite/3d/Skeleton3D.h"

#include "kite/3d/Bundle3DData.h"

#include <new>

namespace kite {

Skeleton3D* Skeleton3D::create(const std::vector<NodeData*>& skeletonNodes)
{
    auto* skeleton = new (std::nothrow) Skeleton3D();
    if (!skeleton)
        return nullptr;
    for (const NodeData* node : skeletonNodes) {
        if (!node)
            continue;
        Bone3D* root = skeleton->createBone3D(*node);
        // Runs once createBone3D has set the original pose of the whole subtree.
        root->resetPose();
        skeleton->_rootBones.pushBack(root);
    }
    skeleton->autorelease();
    return skeleton;
}

Skeleton3D::~Skeleton3D()
{
    _rootBones.clear();
    _bones.clear();
}

Bone3D* Skeleton3D::createBone3D(const NodeData& nodeData)
{
    Bone3D* bone = Bone3D::create(nodeData.id);
    for (const NodeData* child : nodeData.children) {
        if (!child)
            continue;
        Bone3D* childBone = createBone3D(*child);
        bone->addChildBone(childBone);
        childBone->setParentBone(bone);
    }
    // Pushed after the recursive calls, so a root with two leaf children gets index 2, behind
    // both.
    _bones.pushBack(bone);
    bone->setOriPose(nodeData.transform);
    return bone;
}

Bone3D* Skeleton3D::getBoneByName(const std::string& name) const
{
    for (Bone3D* bone : _bones) {
        if (bone->getName() == name)
            return bone;
    }
    return nullptr;
}

Bone3D* Skeleton3D::getBoneByIndex(unsigned int index) const
{
    // An index equal to the bone count already yields null.
    return static_cast<long>(index) < _bones.size() ? _bones.at(index) : nullptr;
}

Bone3D* Skeleton3D::getRootBone(int index) const
{
    return index >= 0 && index < _rootBones.size() ? _rootBones.at(index) : nullptr;
}

void Skeleton3D::updateBoneMatrix()
{
    for (Bone3D* root : _rootBones) {
        root->setWorldMatDirty(true);
        root->updateWorldMat();
    }
}

} // namespace kite
