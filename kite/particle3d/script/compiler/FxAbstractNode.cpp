/*
 * Builds, copies and frees the abstract tree. Each derived constructor sets the type tag that has
 * to be tested before a static_cast, and the parent pointer is stored without adding the node to
 * the parent's lists, so the maker must do that. Deleting a node frees its lists recursively, and
 * clone copies them the same way.
 */
#include "kite/particle3d/script/compiler/FxAbstractNode.h"

namespace kite {

namespace {

void fxAbstractNodeDeleteAll(FxAbstractNodeList& nodes)
{
    for (FxAbstractNode* node : nodes)
        delete node;
    nodes.clear();
}

// clone gives each copy the old node's parent, so the pointer is redirected to newParent here;
// otherwise the copied subtree would point back into the source tree.
void fxAbstractNodeCopyList(const FxAbstractNodeList& from, FxAbstractNodeList& to, FxAbstractNode* newParent)
{
    for (const FxAbstractNode* node : from) {
        FxAbstractNode* copy = node->clone();
        copy->parent = newParent;
        to.push_back(copy);
    }
}

// Leaves parent and context alone: parent is set by the constructor, and context stays null unless
// the clone copies it itself, as objects do.
void fxAbstractNodeCopyBase(const FxAbstractNode& from, FxAbstractNode& to)
{
    to.file = from.file;
    to.line = from.line;
    to.type = from.type;
}

} // namespace

FxAbstractNode::FxAbstractNode(FxAbstractNode* parentNode)
    : parent(parentNode)
{
}

FxAtomAbstractNode::FxAtomAbstractNode(FxAbstractNode* parentNode)
    : FxAbstractNode(parentNode)
{
    type = FxAbstractNodeType::Atom;
}

FxAbstractNode* FxAtomAbstractNode::clone() const
{
    auto* node = new FxAtomAbstractNode(parent);
    fxAbstractNodeCopyBase(*this, *node);
    node->value = value;
    return node;
}

std::string FxAtomAbstractNode::getValue() const
{
    return value;
}

FxPropertyAbstractNode::FxPropertyAbstractNode(FxAbstractNode* parentNode)
    : FxAbstractNode(parentNode)
{
    type = FxAbstractNodeType::Property;
}

FxPropertyAbstractNode::~FxPropertyAbstractNode()
{
    fxAbstractNodeDeleteAll(values);
}

FxAbstractNode* FxPropertyAbstractNode::clone() const
{
    auto* node = new FxPropertyAbstractNode(parent);
    fxAbstractNodeCopyBase(*this, *node);
    node->name = name;
    fxAbstractNodeCopyList(values, node->values, node);
    return node;
}

std::string FxPropertyAbstractNode::getValue() const
{
    return name;
}

FxObjectAbstractNode::FxObjectAbstractNode(FxAbstractNode* parentNode)
    : FxAbstractNode(parentNode)
{
    type = FxAbstractNodeType::Object;
}

FxObjectAbstractNode::~FxObjectAbstractNode()
{
    fxAbstractNodeDeleteAll(children);
    fxAbstractNodeDeleteAll(values);
}

FxAbstractNode* FxObjectAbstractNode::clone() const
{
    auto* node = new FxObjectAbstractNode(parent);
    fxAbstractNodeCopyBase(*this, *node);
    node->name = name;
    node->cls = cls;
    // Only the pointer is copied, so both trees refer to the same context object.
    node->context = context;
    fxAbstractNodeCopyList(children, node->children, node);
    fxAbstractNodeCopyList(values, node->values, node);
    return node;
}

std::string FxObjectAbstractNode::getValue() const
{
    return cls;
}

} // namespace kite
