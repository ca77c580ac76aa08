#pragma once
// A node with a second list of children, the protected children, that the
// ordinary child functions neither see nor touch. Composite nodes keep their
// internal parts there, so that user code can add and remove ordinary
// children freely. Protected children are ordered, entered, exited, cleaned
// up, tinted and drawn together with the ordinary ones.

#include <cstdint>

#include "kite/2d/Node.h"
#include "kite/base/Vector.h"

namespace kite {

class ProtectedNode : public Node
{
public:
    // A new autoreleased protected node, or null when init() fails.
    static ProtectedNode* create();

    ~ProtectedNode() override;

    // With the child's own local Z order and tag.
    virtual void addProtectedChild(Node* child);
    // With the child's own tag.
    virtual void addProtectedChild(Node* child, int localZOrder);
    // Ignored for a null child or one that already has a parent.
    virtual void addProtectedChild(Node* child, int localZOrder, int tag);
    // The first protected child with the tag, in the list's current order, or null.
    virtual Node* getProtectedChildByTag(int tag);
    bool isProtectedChild(const Node* child) const { return _protectedChildren.contains(const_cast<Node*>(child)); }
    // Exits (when running), cleans up (when asked), orphans and releases the
    // child; nothing when it is not a protected child of this node.
    virtual void removeProtectedChild(Node* child, bool cleanup = true);
    virtual void removeProtectedChildByTag(int tag, bool cleanup = true);
    virtual void removeAllProtectedChildren();
    virtual void removeAllProtectedChildrenWithCleanup(bool cleanup);
    // Marks the list for sorting; the child takes the next order of arrival.
    virtual void reorderProtectedChild(Node* child, int localZOrder);
    // Sorts by local Z order, then order of arrival, when marked.
    virtual void sortAllProtectedChildren();

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;
    void onExitTransitionDidStart() override;
    void cleanup() override;

    // Draws negative ordinary children, negative protected children, the
    // node, the other protected children, then the other ordinary children.
    // A node the visiting camera does not see skips its whole subtree.
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::visit;

    // Protected children always take the displayed opacity and colour,
    // cascading or not.
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void updateDisplayedColor(const Color3B& parentColor) override;
    void setCameraMask(unsigned short mask, bool applyChildren = true) override;

protected:
    ProtectedNode();

    void disableCascadeOpacity() override;
    void disableCascadeColor() override;

    // Exit calls when running, the physics hand-off, cleanup when asked, and
    // the parent link cleared; the list itself is not changed.
    void detachProtectedChild(Node* child, bool cleanup);

    Vector<Node*> _protectedChildren;
    bool _protectedChildrenOrderDirty;
};

} // namespace kite
