#pragma once
// The node whose subtree a grid effect captures: while its grid is active,
// its target and children are drawn into the grid's texture, which is then
// drawn onto the screen through the grid's mesh. Without a grid, or with an
// inactive one, the subtree draws as under a plain node. Main thread only.

#include "kite/2d/Node.h"
#include "kite/renderer/CustomCommand.h"
#include "kite/renderer/GroupCommand.h"

namespace kite {

class GridBase;

class NodeGrid : public Node
{
public:
    // Autoreleased; null on failure.
    static NodeGrid* create();

    // Releases the grid, then the target.
    ~NodeGrid() override;

    // A node drawn inside the grid before the children; retained, but not
    // made a child (it gets no enter, exit, actions or scheduling from here).
    Node* getTarget() const { return _gridTarget; }
    void setTarget(Node* target);

    GridBase* getGrid() const { return _nodeGrid; }
    // Retains the new grid, then releases the old one.
    void setGrid(GridBase* grid);

    // Render-time steps: the grid's beforeDraw and afterDraw, only while it
    // exists, is active and can capture.
    void onGridBeginDraw();
    void onGridEndDraw();

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::visit;

protected:
    NodeGrid();

    // The grid exists, is active and can capture.
    bool gridDraws() const;

    Node* _gridTarget;
    GridBase* _nodeGrid;
    GroupCommand _groupCommand;
    CustomCommand _gridBeginCommand;
    CustomCommand _gridEndCommand;
};

} // namespace kite
