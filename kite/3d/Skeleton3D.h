#pragma once
// The bone hierarchy of a skinned 3D sprite, built from a model's skeleton
// node trees: every bone (children before their parent) and one root per
// tree. The sprite refreshes all world matrices once per drawn frame.

#include "kite/3d/Bone3D.h"
#include "kite/base/Ref.h"
#include "kite/base/Vector.h"

#include <string>
#include <vector>

namespace kite {

class NodeData;

class Skeleton3D : public Ref
{
public:
    static Skeleton3D* create(const std::vector<NodeData*>& skeletonNodes);

    // The first bone of that name (in post-order), or null.
    Bone3D* getBoneByName(const std::string& name) const;
    long getBoneCount() const { return _bones.size(); }
    Bone3D* getBoneByIndex(unsigned int index) const;
    long getRootCount() const { return _rootBones.size(); }
    Bone3D* getRootBone(int index) const;

    // Marks every bone dirty and recomputes the world matrices, roots first.
    void updateBoneMatrix();

protected:
    Skeleton3D() = default;
    ~Skeleton3D() override;

    // The bone of one node and, recursively, of its descendants.
    Bone3D* createBone3D(const NodeData& nodeData);

    Vector<Bone3D*> _bones;
    Vector<Bone3D*> _rootBones;
};

} // namespace kite
