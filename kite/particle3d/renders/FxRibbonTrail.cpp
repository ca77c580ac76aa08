/*
 * Draws a trail behind each tracked node as a chain of elements kept in a ring, newest at the head
 * and oldest at the tail. addNode takes a chain from the free list and starts it at the node, and
 * removeNode gives it back. Each update may first fade the older elements, then moves every
 * trail's head to its node, adding elements one segment length apart and shortening the tail of a
 * full ring. The node list and the list of chain indices run in parallel, with a map beside them
 * for lookup, so all three must change together. Changing the number of chains or elements
 * restarts the trails.
 */
#include "kite/particle3d/renders/FxRibbonTrail.h"

#include "kite/2d/Node.h"
#include "kite/math/Mat4.h"

#include <algorithm>
#include <cmath>

namespace kite {

namespace {

float fxRibbonTrailClamp01(float v)
{
    return v < 0.f ? 0.f : (v > 1.f ? 1.f : v);
}

} // namespace

FxRibbonTrail::FxRibbonTrail(const std::string& name, const std::string& texFile, size_t maxElements,
                             size_t numberOfChains, bool useTextureCoords, bool useColours)
    : FxBillboardChain(name, texFile, maxElements, 0, useTextureCoords, useColours, true)
    , _trailLength(100.f)
    , _elemLength(0.f)
    , _squaredElemLength(0.f)
    , _parentNode(nullptr)
    , _needTimeUpdate(false)
{
    updateElemLengths();
    setNumberOfChains(numberOfChains);
    setTextureCoordDirection(TCD_V);
}

FxRibbonTrail::~FxRibbonTrail() {}

void FxRibbonTrail::updateElemLengths()
{
    // A trail of 100 over 20 elements gives segments of 5. The square, 25, lets distances be
    // compared without a square root; a chain of no elements gets 0 instead of a division by zero.
    _elemLength = _maxElementsPerChain > 0 ? _trailLength / static_cast<float>(_maxElementsPerChain) : 0.f;
    _squaredElemLength = _elemLength * _elemLength;
}

void FxRibbonTrail::addNode(Node* node)
{
    // A null node, a node already tracked and a request with no chain left are ignored without
    // notice.
    if (!node || _freeChains.empty() || _nodeToSegMap.count(node))
        return;
    const size_t chainIndex = _freeChains.back();
    _freeChains.pop_back();
    // Pushed at the same position as the node in _nodeList below; removeNode and resetAllTrails
    // pair the two by position.
    _nodeToChainSegment.push_back(chainIndex);
    _nodeToSegMap[node] = chainIndex;
    resetTrail(chainIndex, node);
    _nodeList.push_back(node);
}

void FxRibbonTrail::removeNode(Node* node)
{
    auto it = std::find(_nodeList.begin(), _nodeList.end(), node);
    if (it == _nodeList.end())
        return;
    const size_t position = static_cast<size_t>(it - _nodeList.begin());
    const size_t chainIndex = _nodeToChainSegment[position];
    // The base version is named on purpose: this class's own clearChain would find the node still
    // listed and start its trail anew.
    FxBillboardChain::clearChain(chainIndex);
    // Goes to the back of the list, so the next node added gets this chain.
    _freeChains.push_back(chainIndex);
    _nodeList.erase(it);
    _nodeToChainSegment.erase(_nodeToChainSegment.begin() + static_cast<std::ptrdiff_t>(position));
    _nodeToSegMap.erase(node);
}

size_t FxRibbonTrail::getChainIndexForNode(const Node* node) const
{
    auto it = _nodeToSegMap.find(node);
    return it == _nodeToSegMap.end() ? SEGMENT_EMPTY : it->second;
}

void FxRibbonTrail::setTrailLength(float length)
{
    _trailLength = length;
    // Elements already laid stay where they are; the new segment length shows as the trail moves
    // on.
    updateElemLengths();
}

void FxRibbonTrail::setMaxChainElements(size_t maxElements)
{
    FxBillboardChain::setMaxChainElements(maxElements);
    // Has to follow the base call, which sets the element count this divides by, and precede the
    // restart of the trails.
    updateElemLengths();
    resetAllTrails();
}

void FxRibbonTrail::setNumberOfChains(size_t numberOfChains)
{
    // Read before the base call changes it, as the free list is adjusted by the difference.
    const size_t old = _chainCount;
    FxBillboardChain::setNumberOfChains(numberOfChains);
    // Existing chains keep their settings; added ones start white, 10 wide and without any change
    // over time.
    _initialColour.resize(numberOfChains, Vec4(1.f, 1.f, 1.f, 1.f));
    _deltaColour.resize(numberOfChains, Vec4(0.f, 0.f, 0.f, 0.f));
    _initialWidth.resize(numberOfChains, 10.f);
    _deltaWidth.resize(numberOfChains, 0.f);
    if (numberOfChains < old) {
        _freeChains.erase(std::remove_if(_freeChains.begin(), _freeChains.end(),
                                         [numberOfChains](size_t i) { return i >= numberOfChains; }),
                          _freeChains.end());
    } else if (numberOfChains > old) {
        // Handed out from the back: the lowest index goes first.
        std::vector<size_t> added;
        for (size_t i = numberOfChains; i-- > old;)
            added.push_back(i);
        // New chains go in front, so those already free are used first. Growing from 2 to 4 puts 3
        // and 2 at the front, and 2 is handed out before 3.
        _freeChains.insert(_freeChains.begin(), added.begin(), added.end());
    }
    resetAllTrails();
}

void FxRibbonTrail::clearChain(size_t chainIndex)
{
    FxBillboardChain::clearChain(chainIndex);
    for (size_t i = 0; i < _nodeList.size(); ++i)
        if (_nodeToChainSegment[i] == chainIndex) {
            // A chain in use is not left empty: it begins again at once from its node's present
            // position.
            resetTrail(chainIndex, _nodeList[i]);
            break;
        }
}

void FxRibbonTrail::setInitialColour(size_t chainIndex, const Vec4& colour)
{
    setInitialColour(chainIndex, colour.x, colour.y, colour.z, colour.w);
}

void FxRibbonTrail::setInitialColour(size_t chainIndex, float r, float g, float b, float a)
{
    // Elements copy the colour when they are made, so this affects later ones and not those
    // already in the trail. The index must be below the number of chains.
    _initialColour[chainIndex] = Vec4(r, g, b, a);
}

void FxRibbonTrail::setColourChange(size_t chainIndex, const Vec4& valuePerSecond)
{
    setColourChange(chainIndex, valuePerSecond.x, valuePerSecond.y, valuePerSecond.z, valuePerSecond.w);
}

void FxRibbonTrail::setColourChange(size_t chainIndex, float r, float g, float b, float a)
{
    _deltaColour[chainIndex] = Vec4(r, g, b, a);
    manageController();
}

void FxRibbonTrail::setWidthChange(size_t chainIndex, float widthDeltaPerSecond)
{
    _deltaWidth[chainIndex] = widthDeltaPerSecond;
    manageController();
}

// Looks through all chains again, since setting one chain's change to zero must not stop the
// fading of another.
void FxRibbonTrail::manageController()
{
    _needTimeUpdate = false;
    for (size_t i = 0; i < _chainCount; ++i)
        if (_deltaWidth[i] != 0.f || !(_deltaColour[i] == Vec4(0.f, 0.f, 0.f, 0.f))) {
            _needTimeUpdate = true;
            break;
        }
}

void FxRibbonTrail::update(float deltaTime)
{
    // One timer for every trail: fading runs at most about twice a second.
    static float lastUpdateTime = 0.f;
    if (_needTimeUpdate) {
        if (lastUpdateTime > 0.5f) {
            timeUpdate(deltaTime);
            lastUpdateTime = 0.f;
        }
        lastUpdateTime += deltaTime;
    }
    // The nodes are read through plain pointers and addNode takes no reference, so a node has to
    // be removed before it is destroyed.
    for (const auto& entry : _nodeToSegMap)
        updateTrail(entry.second, entry.first);
}

void FxRibbonTrail::timeUpdate(float deltaTime)
{
    for (size_t chain = 0; chain < _chainCount; ++chain) {
        const ChainSegment& seg = _chainSegmentList[chain];
        // An empty chain has nothing to fade, and in a chain of one element the head is also the
        // tail.
        if (seg.head == SEGMENT_EMPTY || seg.head == seg.tail)
            continue;
        // Starts behind the head, which keeps its initial width and colour, and wraps round the
        // ring. With 5 elements, head 3 and tail 1 it visits 4, 0 and 1.
        for (size_t e = seg.head + 1;; ++e) {
            if (e == _maxElementsPerChain)
                e = 0;
            Element& element = _chainElementList[seg.start + e];
            // The change is subtracted, so a positive value narrows the trail: a width of 10 with
            // a change of 4 over 0.5 seconds becomes 8. It stops at 0.
            element.width = std::max(0.f, element.width - _deltaWidth[chain] * deltaTime);
            const Vec4& delta = _deltaColour[chain];
            element.colour = Vec4(fxRibbonTrailClamp01(element.colour.x - delta.x * deltaTime),
                                  fxRibbonTrailClamp01(element.colour.y - delta.y * deltaTime),
                                  fxRibbonTrailClamp01(element.colour.z - delta.z * deltaTime),
                                  fxRibbonTrailClamp01(element.colour.w - delta.w * deltaTime));
            if (e == seg.tail)
                break;
        }
    }
    _vertexContentDirty = true;
}

// The node holds its particle's world position, and the strips are drawn
// in world space like every particle render's geometry: the position is
// taken as it is, wherever the parent node stands.
Vec3 FxRibbonTrail::trailPosition(const Node* node) const
{
    return node->getPosition3D();
}

void FxRibbonTrail::updateTrail(size_t chainIndex, const Node* node)
{
    if (chainIndex >= _chainCount)
        return;
    const ChainSegment& seg = _chainSegmentList[chainIndex];
    if (seg.head == SEGMENT_EMPTY)
        resetTrail(chainIndex, node);
    // The reference sees what resetTrail wrote, so this second test catches a chain that could
    // take no element even then.
    if (seg.head == SEGMENT_EMPTY)
        return;
    const Vec3 newPos = trailPosition(node);
    // A very long jump is laid out in one pass; the loop below handles the ordinary moves.
    if (layFullTrail(chainIndex, node, newPos)) {
        _vertexContentDirty = true;
        return;
    }
    // The way is no longer than the ring reaches, so a round a segment ends
    // within that many rounds; the count holds even where a segment is too
    // short to move a position at all.
    bool done = false;
    for (size_t round = 0; !done && round <= _maxElementsPerChain + 1; ++round) {
        // The head index is read afresh each round, because adding an element moves it.
        Element& headElem = _chainElementList[seg.start + seg.head];
        const size_t nextIndex = seg.head + 1 == _maxElementsPerChain ? 0 : seg.head + 1;
        const Element& nextElem = _chainElementList[seg.start + nextIndex];
        // Measured from the element behind the head, the last one with a fixed place. With
        // segments of 5, that element at 0 and the node at 12, the first round puts the head at 5
        // and a new one at 12. The gap of 7 is still too long, so the second round moves that head
        // to 10 and adds another at 12, leaving a gap of 2.
        Vec3 diff = newPos - nextElem.position;
        const float squaredLength = diff.dot(diff);
        // Without a positive segment length the head only follows the node.
        if (_elemLength > 0.f && squaredLength >= _squaredElemLength) {
            // The head stops one segment from the next element and a new
            // head starts at the node.
            headElem.position = nextElem.position + diff * (_elemLength / std::sqrt(squaredLength));
            const Element newElem(newPos, _initialWidth[chainIndex], 0.f, _initialColour[chainIndex],
                                  node->getRotationQuat());
            addChainElement(chainIndex, newElem);
            // headElem is now the second element, so this is the gap between the new head and the
            // one behind it.
            diff = newPos - headElem.position;
            done = diff.dot(diff) <= _squaredElemLength;
        } else {
            headElem.position = newPos;
            done = true;
        }
        shrinkFullTail(chainIndex, diff.length());
    }
    _vertexContentDirty = true;
}

// Replaces the whole trail when the node has moved further than the ring can cover, giving the
// straight line the step-by-step walk would end with. Returns false, with the trail untouched,
// when the walk should do the work.
bool FxRibbonTrail::layFullTrail(size_t chainIndex, const Node* node, const Vec3& newPos)
{
    if (!(_elemLength > 0.f))
        return false;
    const ChainSegment& seg = _chainSegmentList[chainIndex];
    const size_t nextIndex = seg.head + 1 == _maxElementsPerChain ? 0 : seg.head + 1;
    const Vec3& from = _chainElementList[seg.start + nextIndex].position;
    // Worked in double so that squaring large float coordinates does not overflow.
    const double dx = static_cast<double>(newPos.x) - from.x;
    const double dy = static_cast<double>(newPos.y) - from.y;
    const double dz = static_cast<double>(newPos.z) - from.z;
    const double distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    const double segment = _elemLength;
    // With 20 elements and segments of 5 this takes over beyond a distance of 105. A distance that
    // is not finite is turned away too, as no positions could be derived from it.
    if (!std::isfinite(distance) || distance / segment <= static_cast<double>(_maxElementsPerChain) + 1.0)
        return false;
    // The walk lays an element a segment from `from` and stops once the
    // node is at most a segment beyond the last: that rest, then whole
    // segments back along the way.
    double rest = std::fmod(distance, segment);
    // An exact multiple leaves a whole segment at the head, since the walk also stops at a gap of
    // exactly one segment: a distance of 110 gives 5, and 112 gives 2.
    if (rest <= 0.0)
        rest = segment;
    const Element laid(newPos, _initialWidth[chainIndex], 0.f, _initialColour[chainIndex], node->getRotationQuat());
    // The base version leaves the chain empty; this class's own would put two elements back in it.
    FxBillboardChain::clearChain(chainIndex);
    // Goes from the oldest element to the newest, because each one added becomes the head. With 20
    // elements, segments of 5 and a rest of 2, these 19 lie from 92 down to 2 behind the node, and
    // the node's own element fills the ring.
    for (size_t i = _maxElementsPerChain - 1; i-- > 0;) {
        const double back = (rest + static_cast<double>(i) * segment) / distance;
        Element element = laid;
        element.position = Vec3(static_cast<float>(newPos.x - dx * back), static_cast<float>(newPos.y - dy * back),
                                static_cast<float>(newPos.z - dz * back));
        addChainElement(chainIndex, element);
    }
    addChainElement(chainIndex, laid);
    shrinkFullTail(chainIndex, static_cast<float>(rest));
    return true;
}

// Shortens the last piece of a full ring by as much as the head has moved out, so the trail glides
// along instead of losing a whole segment whenever a new head pushes out the old tail.
void FxRibbonTrail::shrinkFullTail(size_t chainIndex, float headGap)
{
    const ChainSegment& seg = _chainSegmentList[chainIndex];
    // The ring is full when the slot after the tail is the head, such as tail 19 and head 0 of 20.
    // Until then the tail stays where it was laid.
    if ((seg.tail + 1) % _maxElementsPerChain != seg.head)
        return;
    Element& tail = _chainElementList[seg.start + seg.tail];
    const size_t preTailIndex = seg.tail == 0 ? _maxElementsPerChain - 1 : seg.tail - 1;
    const Element& preTail = _chainElementList[seg.start + preTailIndex];
    const Vec3 tailDiff = tail.position - preTail.position;
    const float tailLength = tailDiff.length();
    // The gaps at head and tail add up to one segment: with segments of 5 and a head gap of 2, the
    // tail ends 3 from its neighbour. Elements that lie almost on one point give no direction to
    // move along and are left alone.
    if (tailLength > 1e-6f)
        tail.position = preTail.position + tailDiff * ((_elemLength - headGap) / tailLength);
}

void FxRibbonTrail::resetTrail(size_t chainIndex, const Node* node)
{
    if (chainIndex >= _chainCount || !node)
        return;
    ChainSegment& seg = _chainSegmentList[chainIndex];
    // Marks the ring as empty, dropping the old elements, before the new ones are added.
    seg.head = seg.tail = SEGMENT_EMPTY;
    const Element element(trailPosition(node), _initialWidth[chainIndex], 0.f, _initialColour[chainIndex],
                          node->getRotationQuat());
    addChainElement(chainIndex, element);
    // Two elements at the same spot: one is the head that follows the node, the other the fixed
    // point it is stretched from. updateTrail reads the element behind the head and relies on it
    // being there.
    addChainElement(chainIndex, element);
}

void FxRibbonTrail::resetAllTrails()
{
    for (size_t i = 0; i < _nodeList.size(); ++i)
        resetTrail(_nodeToChainSegment[i], _nodeList[i]);
}

} // namespace kite
