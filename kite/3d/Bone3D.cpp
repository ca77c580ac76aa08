/*
 * Poses one bone and turns it into a sprite-relative matrix. Blend states gathered on a bone are
 * folded into its local matrix by updateLocalMat, which getWorldMat runs on a dirty bone before it
 * multiplies by the parent's world matrix. New blend states or a reset pose therefore reach an
 * up-to-date world matrix only after setWorldMatDirty; updateWorldMat then refreshes the subtree
 * from parent to child.
 */
#include "kite/3d/Bone3D.h"

#include <new>

namespace kite {

Bone3D* Bone3D::create(const std::string& name)
{
    auto* bone = new (std::nothrow) Bone3D(name);
    if (bone)
        bone->autorelease();
    return bone;
}

Bone3D::Bone3D(const std::string& name)
    : _name(name)
{
}

Bone3D::~Bone3D() = default;

void Bone3D::addChildBone(Bone3D* child)
{
    if (child && !_children.contains(child))
        _children.pushBack(child);
}

void Bone3D::resetPose()
{
    _local = _oriPose;
    for (Bone3D* child : _children)
        child->resetPose();
}

void Bone3D::setWorldMatDirty(bool dirty)
{
    // The flag has to go down the whole subtree, because getWorldMat tests a bone's own flag and
    // does not ask whether an ancestor has changed.
    _worldDirty = dirty;
    for (Bone3D* child : _children)
        child->setWorldMatDirty(dirty);
}

const Mat4& Bone3D::getWorldMat()
{
    if (_worldDirty) {
        updateLocalMat();
        if (_parent)
            _world = _parent->getWorldMat() * _local;
        else
            _world = _local;
        _worldDirty = false;
    }
    return _world;
}

void Bone3D::updateWorldMat()
{
    getWorldMat();
    for (Bone3D* child : _children)
        child->updateWorldMat();
}

void Bone3D::updateLocalMat()
{
    if (_blendStates.empty())
        return;

    Vec3 translate(0.0f, 0.0f, 0.0f);
    Vec3 scale(0.0f, 0.0f, 0.0f);
    Quaternion quat(0.0f, 0.0f, 0.0f, 0.0f);

    float total = 0.0f;
    for (const BoneBlendState& state : _blendStates)
        total += state.weight;

    if (total != 0.0f) {
        if (_blendStates.size() == 1) {
            // One state is the pose itself, whatever its weight.
            translate = _blendStates[0].localTranslate;
            scale = _blendStates[0].localScale;
            quat = _blendStates[0].localRot;
        } else {
            const Quaternion& first = _blendStates[0].localRot;
            for (const BoneBlendState& state : _blendStates) {
                // Dividing by the total makes the shares add up to one: weights 1 and 3 become
                // 0.25 and 0.75.
                const float w = state.weight / total;
                translate += state.localTranslate * w;
                scale += state.localScale * w;
                // Keeps the sum in one hemisphere so opposite quaternions of
                // one rotation do not cancel out.
                float rotWeight = w;
                const bool accumulated = quat.x != 0.0f || quat.y != 0.0f || quat.z != 0.0f || quat.w != 0.0f;
                if (accumulated && first.x * quat.x + first.y * quat.y + first.z * quat.z + first.w * quat.w < 0.0f)
                    rotWeight = -w;
                quat.x += state.localRot.x * rotWeight;
                quat.y += state.localRot.y * rotWeight;
                quat.z += state.localRot.z * rotWeight;
                quat.w += state.localRot.w * rotWeight;
            }
            quat.normalize();
        }
    }

    Mat4::createTranslation(translate, &_local);
    _local.rotate(quat);
    _local.scale(scale);
    // Emptied after use, so the next dirty pass keeps this local matrix unless new states are
    // added.
    _blendStates.clear();
}

} // namespace kite
