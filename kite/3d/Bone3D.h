#pragma once
// One bone of a 3D sprite's skeleton: its original local pose, the current
// local matrix and a world matrix (relative to the sprite) recomputed lazily
// when marked dirty, a parent link (not retained) and its children.
// Main thread only.

#include "kite/base/Ref.h"
#include "kite/base/Vector.h"
#include "kite/math/Mat4.h"
#include "kite/math/Quaternion.h"
#include "kite/math/Vec3.h"

#include <string>
#include <vector>

namespace kite {

class Bone3D : public Ref
{
public:
    // A weighted local pose blended into the local matrix by updateLocalMat.
    struct BoneBlendState
    {
        Vec3 localTranslate;
        Quaternion localRot;
        Vec3 localScale;
        float weight = 1.0f;
        void* tag = nullptr; // names the source of the state
    };

    static Bone3D* create(const std::string& name);

    const std::string& getName() const { return _name; }
    Bone3D* getParentBone() const { return _parent; }
    void setParentBone(Bone3D* parent) { _parent = parent; }
    const Vector<Bone3D*>& getChildBones() const { return _children; }
    // Appends the child (retained) unless it is already one; the caller sets
    // the child's parent.
    void addChildBone(Bone3D* child);

    void setOriPose(const Mat4& pose) { _oriPose = pose; }
    const Mat4& getOriPose() const { return _oriPose; }
    const Mat4& getInverseBindPose() const { return _invBindPose; }
    const Mat4& getLocalMat() const { return _local; }

    // local = oriPose for this bone and all its descendants.
    void resetPose();
    void setWorldMatDirty(bool dirty = true);
    // The world matrix, brought up to date first (the parent before it).
    const Mat4& getWorldMat();
    // getWorldMat here, then updateWorldMat on every child in order.
    void updateWorldMat();

    void addBoneBlendState(const BoneBlendState& state) { _blendStates.push_back(state); }
    // Recomputes local from the blend states and empties them; without
    // states local stays as it is.
    void updateLocalMat();

protected:
    explicit Bone3D(const std::string& name);
    ~Bone3D() override;

    std::string _name;
    Mat4 _invBindPose;
    Mat4 _oriPose;
    Bone3D* _parent = nullptr;
    Vector<Bone3D*> _children;
    bool _worldDirty = true;
    Mat4 _world;
    Mat4 _local;
    std::vector<BoneBlendState> _blendStates;
};

} // namespace kite
