#pragma once
// A node that clips its children to the shape of a separate stencil node.
//
// Each active clipping node owns one bit of the GL stencil buffer: the
// outermost bit 0, the next one inside it bit 1, and so on. At render time it
// clears its bit, draws the stencil node into that bit only (no colour, no
// depth), then lets its children draw only where its bit and the bits of all
// enclosing clipping nodes are set, so nested clips intersect. Inverted, the
// children draw everywhere except under the stencil. With an alpha threshold
// below 1 the stencil's pixels count only where their texture alpha exceeds
// the threshold.
//
// The stencil node is not a child: it is entered, exited and given camera
// masks together with this node. A clipping node without a stencil clips to
// an empty shape (nothing shows, or everything when inverted). Past the
// stencil buffer's depth a clipping node stops clipping on its own and its
// children are clipped by the enclosing nodes only. All GL state it changes
// is back as it was after its children. Main thread only.

#include "kite/2d/Node.h"
#include "kite/2d/draw/StencilClippingLevel.h"
#include "kite/renderer/CustomCommand.h"
#include "kite/renderer/GroupCommand.h"

#include <GLES2/gl2.h>

namespace kite {

class ClippingNode : public Node
{
public:
    // An autoreleased clipping node without a stencil; null on failure.
    static ClippingNode* create();
    // An autoreleased clipping node clipping to `stencil`; null on failure.
    static ClippingNode* create(Node* stencil);

    ~ClippingNode() override;

    Node* getStencil() const { return _stencil; }
    // Retains the new stencil and releases the old one. On a running node the
    // old stencil exits and the new one enters.
    void setStencil(Node* stencil);

    // Stencil pixels count only where their texture alpha is greater than the
    // threshold; 1 (the default) counts every pixel the stencil draws.
    float getAlphaThreshold() const { return _alphaThreshold; }
    void setAlphaThreshold(float alphaThreshold) { _alphaThreshold = alphaThreshold; }
    // Inverted: the children show only outside the stencil's shape.
    bool isInverted() const { return _inverted; }
    void setInverted(bool inverted) { _inverted = inverted; }

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExitTransitionDidStart() override;
    void onExit() override;

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::visit;

    // Applies to the stencil too.
    void setCameraMask(unsigned short mask, bool applyChildren = true) override;

    bool init() override;

    // True when the node has at least one child; without children the node
    // draws nothing, not even its stencil.
    virtual bool hasContent() const;
    // Stores and retains the stencil (releasing any old one), threshold 1,
    // not inverted.
    virtual bool init(Node* stencil);

protected:
    ClippingNode();

    // Render-time steps, run by the node's commands in this order.
    void onBeforeVisit();
    void onAfterDrawStencil();
    void onAfterVisit();

    // Gives the alpha-test program to every node of the stencil's subtree;
    // its threshold is sent by onBeforeVisit, at render time.
    void applyAlphaTestProgram();

    Node* _stencil;
    GLfloat _alphaThreshold;
    bool _inverted;

    // This node's stencil bit while it draws, and the state found before.
    StencilClippingLevel _stencilLevel;

    GroupCommand _groupCommand;
    CustomCommand _beforeVisitCmd;
    CustomCommand _afterDrawStencilCmd;
    CustomCommand _afterVisitCmd;

private:
    ClippingNode(const ClippingNode&) = delete;
    ClippingNode& operator=(const ClippingNode&) = delete;
};

} // namespace kite
