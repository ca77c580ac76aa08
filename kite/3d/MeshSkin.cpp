/*
 * Pairs each bone of a skin with the inverse bind pose at the same index and turns the bones'
 * world matrices into rows for the skinning shader. create fills both lists together, and
 * getMatrixPalette walks them together on each call, so the rows show the pose the bones have at
 * that moment. removeAllBones empties the bones and the rows, after which getMatrixPalette returns
 * null. The skeleton is retained from create until the destructor.
 */
#include "kite/3d/MeshSkin.h"

#include "kite/3d/Bone3D.h"
#include "kite/3d/Skeleton3D.h"
#include "kite/base/Log.h"
#include "kite/base/Macros.h"

#include <new>

namespace kite {

MeshSkin* MeshSkin::create(Skeleton3D* skeleton, const std::vector<std::string>& boneNames,
                           const std::vector<Mat4>& invBindPose)
{
    if (!skeleton || boneNames.size() != invBindPose.size())
        return nullptr;
    auto* skin = new (std::nothrow) MeshSkin();
    if (!skin)
        return nullptr;
    skin->_skeleton = skeleton;
    skeleton->retain();
    for (size_t i = 0; i < boneNames.size(); ++i) {
        Bone3D* bone = skeleton->getBoneByName(boneNames[i]);
        if (!bone) {
            log("MeshSkin: bone \"%s\" is not in the skeleton; its vertices keep their bind pose",
                escapeForLog(boneNames[i]).c_str());
            // world = bind pose, so world x inverse bind pose is the identity.
            bone = Bone3D::create(boneNames[i]);
            Mat4 bindPose = invBindPose[i].getInversed();
            bone->setOriPose(bindPose);
            bone->resetPose();
        }
        skin->_skinBones.pushBack(bone);
    }
    skin->_invBindPoses = invBindPose;
    // This only warns: the skin keeps all its bones, and 61 of them still give 183 palette rows.
    if (skin->_skinBones.size() > SKINNING_JOINT_COUNT)
        log("MeshSkin: a skin of %ld bones exceeds the %d the skinning programs hold", skin->_skinBones.size(),
            SKINNING_JOINT_COUNT);
    skin->autorelease();
    return skin;
}

MeshSkin::~MeshSkin()
{
    removeAllBones();
    KT_SAFE_RELEASE(_skeleton);
}

Bone3D* MeshSkin::getBoneByIndex(unsigned int index) const
{
    return static_cast<long>(index) < _skinBones.size() ? _skinBones.at(index) : nullptr;
}

const Mat4& MeshSkin::getInvBindPose(const Bone3D* bone) const
{
    for (long i = 0; i < _skinBones.size(); ++i) {
        if (_skinBones.at(i) == bone)
            return _invBindPoses[static_cast<size_t>(i)];
    }
    return Mat4::IDENTITY;
}

Vec4* MeshSkin::getMatrixPalette()
{
    if (_matrixPalette.empty())
        _matrixPalette.assign(static_cast<size_t>(getMatrixPaletteSize()), Vec4(0.0f, 0.0f, 0.0f, 0.0f));
    // One work matrix shared by every skin and overwritten for each bone, so two threads must not
    // build palettes at once.
    static Mat4 s_meshSkinWork;
    size_t row = 0;
    for (long i = 0; i < _skinBones.size() && row + 3 <= _matrixPalette.size(); ++i) {
        Mat4::multiply(_skinBones.at(i)->getWorldMat(), _invBindPoses[static_cast<size_t>(i)], &s_meshSkinWork);
        const float* m = s_meshSkinWork.m;
        // The matrix is stored column after column, so elements 0, 4, 8 and 12 form the first row;
        // the fourth row is left out.
        _matrixPalette[row++] = Vec4(m[0], m[4], m[8], m[12]);
        _matrixPalette[row++] = Vec4(m[1], m[5], m[9], m[13]);
        _matrixPalette[row++] = Vec4(m[2], m[6], m[10], m[14]);
    }
    return _matrixPalette.empty() ? nullptr : _matrixPalette.data();
}

Bone3D* MeshSkin::getRootBone() const
{
    if (_skinBones.empty())
        return nullptr;
    // Climbs from the first bone and stops below the first parent outside the skin; a skin with
    // separate bone trees yields only the root above bone 0.
    Bone3D* root = _skinBones.at(0);
    while (root->getParentBone() && _skinBones.contains(root->getParentBone()))
        root = root->getParentBone();
    return root;
}

void MeshSkin::removeAllBones()
{
    _skinBones.clear();
    _matrixPalette.clear();
    _matrixPalette.shrink_to_fit();
}

} // namespace kite
