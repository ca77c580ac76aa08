#pragma once
// Billboard chains that follow nodes: each tracked node has a chain whose
// head moves with it and which grows one element every segment length the
// node travels, the tail shrinking as the head grows once the ring is full.
// Older elements narrow and change colour over time.

#include "kite/particle3d/renders/FxBillboardChain.h"

#include <map>
#include <vector>

namespace kite {

class Node;

class FxRibbonTrail : public FxBillboardChain
{
public:
    FxRibbonTrail(const std::string& name, const std::string& texFile = "", size_t maxElements = 20,
                  size_t numberOfChains = 1, bool useTextureCoords = true, bool useColours = true);
    ~FxRibbonTrail() override;

    void setMaxChainElements(size_t maxElements) override;
    void setNumberOfChains(size_t numberOfChains) override;
    // Empties the chain and, when a node uses it, starts it anew at the node.
    void clearChain(size_t chainIndex) override;

    // Takes a free chain for the node; there must be one.
    virtual void addNode(Node* node);
    virtual void removeNode(Node* node);
    virtual size_t getChainIndexForNode(const Node* node) const;
    virtual void setTrailLength(float length);
    virtual float getTrailLength() const { return _trailLength; }
    virtual void setInitialColour(size_t chainIndex, const Vec4& colour);
    virtual void setInitialColour(size_t chainIndex, float r, float g, float b, float a = 1.f);
    virtual const Vec4& getInitialColour(size_t chainIndex) const { return _initialColour[chainIndex]; }
    // Per second.
    virtual void setColourChange(size_t chainIndex, const Vec4& valuePerSecond);
    virtual void setInitialWidth(size_t chainIndex, float width) { _initialWidth[chainIndex] = width; }
    virtual float getInitialWidth(size_t chainIndex) const { return _initialWidth[chainIndex]; }
    // Per second.
    virtual void setWidthChange(size_t chainIndex, float widthDeltaPerSecond);
    virtual float getWidthChange(size_t chainIndex) const { return _deltaWidth[chainIndex]; }
    virtual void setColourChange(size_t chainIndex, float r, float g, float b, float a);
    virtual const Vec4& getColourChange(size_t chainIndex) const { return _deltaColour[chainIndex]; }

    // Fades the chains (at most about twice a second, across all trails),
    // then moves every tracked chain to its node.
    void update(float deltaTime);
    void timeUpdate(float deltaTime);
    void updateTrail(size_t chainIndex, const Node* node);
    // Two elements at the node.
    void resetTrail(size_t chainIndex, const Node* node);
    void resetAllTrails();
    void setParentNode(Node* node) { _parentNode = node; }
    Node* getParentNode() const { return _parentNode; }
    float getElemLength() const { return _elemLength; }
    bool needTimeUpdate() const { return _needTimeUpdate; }
    const std::vector<size_t>& getFreeChains() const { return _freeChains; }

protected:
    void manageController();
    // The node's position: its particle's world position.
    Vec3 trailPosition(const Node* node) const;
    void updateElemLengths();
    // When the node went farther from the chain's second element than the
    // ring's elements reach, lays the ring the element-a-segment walk would
    // leave (its newest elements only) at once and answers true.
    bool layFullTrail(size_t chainIndex, const Node* node, const Vec3& newPos);
    // A full ring's tail shrinks by as much as the head grew: headGap is
    // what is left between the head and the element after it.
    void shrinkFullTail(size_t chainIndex, float headGap);

    std::vector<Node*> _nodeList;
    std::vector<size_t> _nodeToChainSegment;
    std::vector<size_t> _freeChains;
    std::map<const Node*, size_t> _nodeToSegMap;
    float _trailLength;
    float _elemLength;
    float _squaredElemLength;
    std::vector<Vec4> _initialColour;
    std::vector<Vec4> _deltaColour;
    std::vector<float> _initialWidth;
    std::vector<float> _deltaWidth;
    // Not owned.
    Node* _parentNode;
    bool _needTimeUpdate;
};

} // namespace kite
