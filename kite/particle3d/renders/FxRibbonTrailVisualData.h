#pragma once
// Binds a particle to a tracked node and a chain of the ribbon trail: while
// visible the trail follows the node.

#include "kite/base/Ref.h"

#include <cstddef>

namespace kite {

class FxRibbonTrail;
class Node;

class FxRibbonTrailVisualData : public Ref
{
public:
    FxRibbonTrailVisualData(Node* node, FxRibbonTrail* trail, size_t index);
    ~FxRibbonTrailVisualData() override;

    // Adds the node to the trail, or takes it off.
    virtual void setVisible(bool visible);
    bool isVisible() const { return _visible; }
    Node* getNode() const { return _node; }
    // The chain reserved for this data in the trail's per-chain settings.
    size_t getIndex() const { return _index; }

private:
    // Neither owned.
    Node* _node;
    bool _visible;
    FxRibbonTrail* _trail;
    size_t _index;
};

} // namespace kite
