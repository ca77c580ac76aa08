/*
 * Positions a node by a bone: the bone's matrix is folded into the node-to-parent transform, and
 * each visit is marked dirty so that it is worked out afresh.
 */
#include "kite/3d/AttachNode.h"

#include "kite/3d/Bone3D.h"

#include <new>

namespace kite {

AttachNode* AttachNode::create(Bone3D* attachBone)
{
    auto* node = new (std::nothrow) AttachNode();
    if (node && node->init()) {
        node->_attachBone = attachBone;
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

AttachNode::~AttachNode() = default;

const Mat4& AttachNode::getNodeToParentTransform() const
{
    const Mat4& local = Node::getNodeToParentTransform();
    // The local transform applies first, then the bone's, so the node's own position is an offset
    // in bone space; without a bone it acts as a plain node.
    _transformToParent = _attachBone ? _attachBone->getWorldMat() * local : local;
    return _transformToParent;
}

Mat4 AttachNode::getNodeToWorldTransform() const
{
    return Node::getNodeToWorldTransform();
}

Mat4 AttachNode::getWorldToNodeTransform() const
{
    // The inverse of the world transform, which holds the bone matrix.
    return getNodeToWorldTransform().getInversed();
}

void AttachNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t /*parentFlags*/)
{
    Node::visit(renderer, parentTransform, VISIT_TRANSFORM_DIRTY | VISIT_CONTENT_SIZE_DIRTY);
}

} // namespace kite
