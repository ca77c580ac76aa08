#pragma once
// A node glued to a bone of a 3D sprite's skeleton: its transform to its
// parent is the bone's world matrix followed by its own local transform, so
// whatever is added under it follows the bone. It recomputes its transform
// on every visit, as the bone may have moved. The sprite's skeleton keeps
// the bone alive; the node must not outlive it.

#include "kite/2d/Node.h"
#include "kite/math/Mat4.h"

namespace kite {

class Bone3D;

class AttachNode : public Node
{
public:
    static AttachNode* create(Bone3D* attachBone);

    Bone3D* getAttachBone() const { return _attachBone; }

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    const Mat4& getNodeToParentTransform() const override;
    Mat4 getNodeToWorldTransform() const override;
    Mat4 getWorldToNodeTransform() const override;

protected:
    AttachNode() = default;
    ~AttachNode() override;

    Bone3D* _attachBone = nullptr;
    mutable Mat4 _transformToParent;
};

} // namespace kite
