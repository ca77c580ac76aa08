/*
 * Turns chains of points into flat strips that face the camera and queues them as one mesh
 * command. All chains share one element array, in which each owns a fixed range used as a ring.
 * Changes to elements set _vertexContentDirty, and buildGeometry rebuilds the vertices and indices
 * when that is set or the eye has moved. render builds first, then makes the GL objects on first
 * need, uploads and queues. Changing the number or length of chains empties them all, so sizes are
 * set before elements are added.
 */
#include "kite/particle3d/renders/FxBillboardChain.h"

#include "kite/2d/Camera.h"
#include "kite/base/Log.h"
#include "kite/math/Mat4.h"
#include "kite/particle3d/core/ParticleSystemContext.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramCache.h"
#include "kite/renderer/GLProgramState.h"
#include "kite/renderer/MeshCommand.h"
#include "kite/renderer/Renderer.h"
#include "kite/renderer/RendererContext.h"
#include "kite/renderer/Texture2D.h"
#include "kite/renderer/TextureCache.h"
#include "kite/renderer/ktVertexIndexBuffer.h"

#include <algorithm>
#include <cstddef>
#include <limits>

namespace kite {

// Marks a chain without elements. The largest size_t cannot be a slot number, so slot 0 remains
// usable as a head.
const size_t FxBillboardChain::SEGMENT_EMPTY = std::numeric_limits<size_t>::max();

FxBillboardChain::Element::Element()
    : position(0.f, 0.f, 0.f)
    , width(0.f)
    , texCoord(0.f)
    , colour(1.f, 1.f, 1.f, 1.f)
{
}

FxBillboardChain::Element::Element(const Vec3& elementPosition, float elementWidth, float elementTexCoord,
                                   const Vec4& elementColour, const Quaternion& elementOrientation)
    : position(elementPosition)
    , width(elementWidth)
    , texCoord(elementTexCoord)
    , colour(elementColour)
    , orientation(elementOrientation)
{
}

// Only the element storage is made here. The GL objects stay null until a render has something to
// draw, so a chain can be made and built without them.
FxBillboardChain::FxBillboardChain(const std::string& name, const std::string& texFile, size_t maxElements,
                                   size_t numberOfChains, bool useTextureCoords, bool useColours, bool dynamic)
    : _name(name)
    , _texFile(texFile)
    , _maxElementsPerChain(maxElements)
    , _chainCount(numberOfChains)
    , _useTexCoords(useTextureCoords)
    , _useVertexColour(useColours)
    , _dynamic(dynamic)
    , _texCoordDirection(TCD_U)
    , _otherTexCoordRange {0.f, 1.f}
    , _depthTest(true)
    , _depthWrite(false)
    , _cullFaceEnabled(true)
    , _vertexContentDirty(true)
    , _lastEye(0.f, 0.f, 0.f)
    , _meshCommand(nullptr)
    , _texture(nullptr)
    , _glProgramState(nullptr)
    , _vertexBuffer(nullptr)
    , _indexBuffer(nullptr)
{
    setupChainContainers();
}

// The mesh command belongs to the chain alone and is deleted; the others are reference counted,
// and the chain gives up the references it retained.
FxBillboardChain::~FxBillboardChain()
{
    delete _meshCommand;
    if (_glProgramState)
        _glProgramState->release();
    if (_texture)
        _texture->release();
    if (_vertexBuffer)
        _vertexBuffer->release();
    if (_indexBuffer)
        _indexBuffer->release();
}

// Lays out the storage afresh and drops all elements. The limit is tested by division because the
// product of two large counts could overflow. The clamped length replaces the one asked for, so
// lowering the number of chains later does not bring it back. With more chains than the limit the
// length becomes 0, and addChainElement then ignores each call.
void FxBillboardChain::setupChainContainers()
{
    // The counts come from particle scripts: a hostile one must not ask for
    // more memory than exists.
    if (_chainCount > 0 && _maxElementsPerChain > MAX_CHAIN_ELEMENTS / _chainCount) {
        const size_t fitting = MAX_CHAIN_ELEMENTS / _chainCount;
        log("FxBillboardChain: %zu chains of %zu elements are more than %zu elements; each chain holds %zu",
            _chainCount, _maxElementsPerChain, MAX_CHAIN_ELEMENTS, fitting);
        _maxElementsPerChain = fitting;
    }
    _chainElementList.assign(_chainCount * _maxElementsPerChain, Element());
    _chainSegmentList.resize(_chainCount);
    for (size_t i = 0; i < _chainCount; ++i) {
        // Each chain's range follows the one before: with 10 elements a chain, chain 2 starts at
        // slot 20. Head and tail count from that start, not from the start of the array.
        _chainSegmentList[i].start = i * _maxElementsPerChain;
        _chainSegmentList[i].head = _chainSegmentList[i].tail = SEGMENT_EMPTY;
    }
    _vertexContentDirty = true;
}

void FxBillboardChain::setMaxChainElements(size_t maxElements)
{
    _maxElementsPerChain = maxElements;
    setupChainContainers();
}

void FxBillboardChain::setNumberOfChains(size_t numberOfChains)
{
    _chainCount = numberOfChains;
    setupChainContainers();
}

void FxBillboardChain::setOtherTextureCoordRange(float start, float end)
{
    _otherTexCoordRange[0] = start;
    _otherTexCoordRange[1] = end;
    _vertexContentDirty = true;
}

// Puts the new element at the head, where it becomes index 0. The ring is filled downwards: with
// room for 4, the first goes to slot 3 and the next three to 2, 1 and 0. A fifth wraps to slot 3,
// over the oldest, and the tail moves to slot 2.
void FxBillboardChain::addChainElement(size_t chainIndex, const Element& element)
{
    if (chainIndex >= _chainCount || _maxElementsPerChain == 0)
        return;
    ChainSegment& seg = _chainSegmentList[chainIndex];
    if (seg.head == SEGMENT_EMPTY) {
        seg.tail = _maxElementsPerChain - 1;
        seg.head = seg.tail;
    } else {
        seg.head = seg.head == 0 ? _maxElementsPerChain - 1 : seg.head - 1;
        // Full: the oldest element makes room.
        if (seg.head == seg.tail)
            seg.tail = seg.tail == 0 ? _maxElementsPerChain - 1 : seg.tail - 1;
    }
    _chainElementList[seg.start + seg.head] = element;
    _vertexContentDirty = true;
}

// Takes away the oldest element, the one at the tail. When head and tail meet, one element is
// left, and removing it must set the empty mark, since equal positions alone still mean one
// element.
void FxBillboardChain::removeChainElement(size_t chainIndex)
{
    if (chainIndex >= _chainCount)
        return;
    ChainSegment& seg = _chainSegmentList[chainIndex];
    if (seg.head == SEGMENT_EMPTY)
        return;
    if (seg.tail == seg.head)
        seg.head = seg.tail = SEGMENT_EMPTY;
    else
        seg.tail = seg.tail == 0 ? _maxElementsPerChain - 1 : seg.tail - 1;
    _vertexContentDirty = true;
}

size_t FxBillboardChain::getNumChainElements(size_t chainIndex) const
{
    if (chainIndex >= _chainCount)
        return 0;
    const ChainSegment& seg = _chainSegmentList[chainIndex];
    if (seg.head == SEGMENT_EMPTY)
        return 0;
    // The second form is for a ring that has wrapped: with room for 4, head 3 and tail 2 give 4 -
    // 3 + 2 + 1 = 4.
    return seg.tail >= seg.head ? seg.tail - seg.head + 1 : _maxElementsPerChain - seg.head + seg.tail + 1;
}

// Index 0 is the newest element. An index or chain out of range gives a shared default element of
// zero width, so callers need no check. The reference points into the array, so changing the chain
// sizes makes it invalid.
const FxBillboardChain::Element& FxBillboardChain::getChainElement(size_t chainIndex, size_t elementIndex) const
{
    static const Element kNone;
    if (elementIndex >= getNumChainElements(chainIndex))
        return kNone;
    const ChainSegment& seg = _chainSegmentList[chainIndex];
    // The remainder carries the index round the ring: head 3, index 1 and room for 4 give slot 0.
    return _chainElementList[seg.start + (seg.head + elementIndex) % _maxElementsPerChain];
}

// Replaces an existing element only; an index past the current count is ignored and never
// lengthens the chain.
void FxBillboardChain::updateChainElement(size_t chainIndex, size_t elementIndex, const Element& element)
{
    if (elementIndex >= getNumChainElements(chainIndex))
        return;
    const ChainSegment& seg = _chainSegmentList[chainIndex];
    _chainElementList[seg.start + (seg.head + elementIndex) % _maxElementsPerChain] = element;
    _vertexContentDirty = true;
}

void FxBillboardChain::clearChain(size_t chainIndex)
{
    if (chainIndex >= _chainCount)
        return;
    // The old elements stay in the array but cannot be reached, as the count is now 0.
    _chainSegmentList[chainIndex].head = _chainSegmentList[chainIndex].tail = SEGMENT_EMPTY;
    _vertexContentDirty = true;
}

void FxBillboardChain::clearAllChains()
{
    for (size_t i = 0; i < _chainCount; ++i)
        clearChain(i);
}

// Rebuilds every chain into one vertex list and one index list, two vertices an element. The eye
// is part of the test because the strips turn towards it, so a moved camera needs new vertices
// even when no element changed.
void FxBillboardChain::buildGeometry(const Vec3& eye)
{
    if (!_vertexContentDirty && eye == _lastEye)
        return;
    _vertexContentDirty = false;
    _lastEye = eye;
    _vertices.clear();
    _indices.clear();
    for (size_t chain = 0; chain < _chainCount; ++chain) {
        const size_t count = getNumChainElements(chain);
        // A single point has no direction and makes no strip.
        if (count < 2)
            continue;
        // 16-bit indices: a chain that would pass them is left out.
        if (_vertices.size() + 2 * count > 65536)
            break;
        // The cast cannot lose anything: the chain adds at least 4 vertices within 65536, so its
        // first one is at most 65532. Chains of 10 elements take 20 vertices each, so 3276 of them
        // fit, and the loop ends at the next.
        const uint16_t first = static_cast<uint16_t>(_vertices.size());
        for (size_t e = 0; e < count; ++e) {
            const Element& element = getChainElement(chain, e);
            // An inner element takes its direction from both neighbours, which gives the two quads
            // that meet there a shared edge. At the ends the element stands in for the missing
            // neighbour.
            const Vec3& prev = getChainElement(chain, e == 0 ? 0 : e - 1).position;
            const Vec3& next = getChainElement(chain, e + 1 == count ? e : e + 1).position;
            // Across the chain and facing the eye.
            Vec3 along = next - prev;
            Vec3 toEye = eye - element.position;
            Vec3 across;
            // The product is at right angles to both the chain and the line to the eye, which is
            // what turns the flat side of the strip to the viewer.
            Vec3::cross(along, toEye, &across);
            across.normalize();
            // Half the width goes to each side: a width of 4 puts the vertices 2 units left and
            // right of the element.
            across *= element.width * 0.5f;
            // The vertex layout is fixed, so an input that is switched off is still written, as 0
            // or as white.
            const float t = _useTexCoords ? element.texCoord : 0.f;
            const Vec4 colour = _useVertexColour ? element.colour : Vec4(1.f, 1.f, 1.f, 1.f);
            Vertex left {element.position - across, Vec2(), colour};
            Vertex right {element.position + across, Vec2(), colour};
            // The element's own coordinate runs along the chain and the other range across it; the
            // direction only chooses which of them is u and which is v.
            if (_texCoordDirection == TCD_U) {
                left.texCoord = Vec2(t, _otherTexCoordRange[0]);
                right.texCoord = Vec2(t, _otherTexCoordRange[1]);
            } else {
                left.texCoord = Vec2(_otherTexCoordRange[0], t);
                right.texCoord = Vec2(_otherTexCoordRange[1], t);
            }
            _vertices.push_back(left);
            _vertices.push_back(right);
            if (e > 0) {
                // Joins the previous element's pair of vertices to this one's. With first 20 and e
                // 3, base is 24 and the triangles are 24, 25, 26 and 26, 25, 27. A chain of n
                // elements thus gives n - 1 quads.
                const uint16_t base = static_cast<uint16_t>(first + 2 * (e - 1));
                const uint16_t quad[6] = {base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2),
                                          static_cast<uint16_t>(base + 2), static_cast<uint16_t>(base + 1),
                                          static_cast<uint16_t>(base + 3)};
                _indices.insert(_indices.end(), quad, quad + 6);
            }
        }
    }
}

} // namespace kite

namespace kite {

// Without a command yet the value is only stored, and initRender applies it when it makes the
// command.
void FxBillboardChain::setDepthTest(bool depthTest)
{
    _depthTest = depthTest;
    if (_meshCommand)
        _meshCommand->setDepthTestEnabled(depthTest);
}

void FxBillboardChain::setDepthWrite(bool depthWrite)
{
    _depthWrite = depthWrite;
    if (_meshCommand)
        _meshCommand->setDepthWriteEnabled(depthWrite);
}

void FxBillboardChain::setCullFaceEnabled(bool enabled)
{
    _cullFaceEnabled = enabled;
    if (_meshCommand)
        _meshCommand->setCullFaceEnabled(enabled);
}

// Makes the GL side once. The mesh command is created last, after the steps that can fail, so its
// presence means that the set-up is complete.
bool FxBillboardChain::initRender()
{
    if (_meshCommand)
        return true;
    // The colour program stays in use when there is no texture name, no texture cache or no loaded
    // image.
    const char* programName = GLProgram::SHADER_3D_PARTICLE_COLOR;
    if (!_texFile.empty()) {
        RendererContext* context = RendererContext::current();
        TextureCache* cache = context ? context->getTextureCache() : nullptr;
        _texture = cache ? cache->addImage(_texFile) : nullptr;
        if (_texture) {
            _texture->retain();
            programName = GLProgram::SHADER_3D_PARTICLE_TEXTURE;
        }
    }
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(programName);
    if (!program)
        return false;
    _glProgramState = GLProgramState::create(program);
    if (!_glProgramState)
        return false;
    _glProgramState->retain();
    // Nine floats of 4 bytes: position at 0, texture coordinate at 12, colour at 20. A new field
    // or padding in Vertex stops the build here instead of shifting the attributes.
    static_assert(sizeof(Vertex) == 36, "position, texture coordinate and colour, packed");
    const GLsizei stride = sizeof(Vertex);
    _glProgramState->setVertexAttribPointer(GLProgram::ATTRIBUTE_NAME_POSITION, 3, GL_FLOAT, GL_FALSE, stride,
                                            reinterpret_cast<GLvoid*>(offsetof(Vertex, position)));
    _glProgramState->setVertexAttribPointer(GLProgram::ATTRIBUTE_NAME_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride,
                                            reinterpret_cast<GLvoid*>(offsetof(Vertex, texCoord)));
    _glProgramState->setVertexAttribPointer(GLProgram::ATTRIBUTE_NAME_COLOR, 4, GL_FLOAT, GL_FALSE, stride,
                                            reinterpret_cast<GLvoid*>(offsetof(Vertex, colour)));
    _meshCommand = new MeshCommand();
    _meshCommand->setTransparent(true);
    _meshCommand->setDepthTestEnabled(_depthTest);
    _meshCommand->setDepthWriteEnabled(_depthWrite);
    _meshCommand->setCullFace(GL_BACK);
    _meshCommand->setCullFaceEnabled(_cullFaceEnabled);
    return true;
}

// Copies the built lists into GL buffers, which are replaced only when too small. A false result
// means that this frame has no usable buffers.
bool FxBillboardChain::uploadGeometry()
{
    const int vertexCount = static_cast<int>(_vertices.size());
    const int indexCount = static_cast<int>(_indices.size());
    if (!_vertexBuffer || _vertexBuffer->getVertexNumber() < vertexCount) {
        if (_vertexBuffer)
            _vertexBuffer->release();
        // Room for every element of every chain, so the buffer is made once.
        const int capacity = std::max(vertexCount, static_cast<int>(2 * _chainElementList.size()));
        // The result goes straight into the member, so after a failure it is null and does not
        // point at the buffer just released.
        _vertexBuffer = VertexBuffer::create(sizeof(Vertex), capacity, GL_DYNAMIC_DRAW);
        if (!_vertexBuffer)
            return false;
        _vertexBuffer->retain();
    }
    if (!_indexBuffer || _indexBuffer->getIndexNumber() < indexCount) {
        if (_indexBuffer)
            _indexBuffer->release();
        // Six indices an element is slightly more than needed, as a chain has one quad fewer than
        // elements: 10 chains of 10 reserve 600 and use 540.
        const int capacity = std::max(indexCount, static_cast<int>(6 * _chainElementList.size()));
        _indexBuffer = IndexBuffer::create(IndexBuffer::IndexType::Index16, capacity, GL_DYNAMIC_DRAW);
        if (!_indexBuffer)
            return false;
        _indexBuffer->retain();
    }
    return _vertexBuffer->updateVertices(_vertices.data(), vertexCount, 0) && _indexBuffer->updateIndices(_indices.data(), indexCount, 0);
}

void FxBillboardChain::render(Renderer* renderer, const Mat4& transform, ParticleSystemContext* particleSystem)
{
    bool any = false;
    for (size_t i = 0; i < _chainCount && !any; ++i)
        any = getNumChainElements(i) > 0;
    // Ends before the camera is asked for anything when all chains are empty.
    if (!any)
        return;
    // The elements are world positions (the particle shaders apply only the
    // camera's projection): the strips face the visiting camera's world
    // position.
    Vec3 eye(0.f, 0.f, 0.f);
    if (Camera* camera = Camera::getVisitingCamera()) {
        const Mat4 world = camera->getNodeToWorldTransform();
        eye = Vec3(world.m[12], world.m[13], world.m[14]);
    }
    // Costs nothing more when the caller has just built for the same eye and no element has
    // changed since.
    buildGeometry(eye);
    // Chains with fewer than two elements leave the lists empty, so this is not covered by the
    // test above. Without a renderer the geometry is still built.
    if (!renderer || _vertices.empty() || _indices.empty())
        return;
    // A failed set-up or buffer skips the frame; the next draw tries again.
    if (!initRender() || !uploadGeometry())
        return;
    const BlendFunc blend = particleSystem ? particleSystem->getBlendFunc() : BlendFunc::ALPHA_NON_PREMULTIPLIED;
    // Texture name 0 stands for no texture. The count is that of the indices built now, not the
    // buffer's capacity, so old contents further on are not drawn. The index type must match the
    // 16-bit buffer made in uploadGeometry.
    _meshCommand->init(0.f, _texture ? _texture->getName() : 0, _glProgramState, blend, _vertexBuffer->getVBO(),
                       _indexBuffer->getVBO(), GL_TRIANGLES, GL_UNSIGNED_SHORT,
                       static_cast<ssize_t>(_indices.size()), transform, RenderCommand::FLAGS_RENDER_AS_3D);
    _meshCommand->setTransparent(true);
    renderer->addCommand(_meshCommand);
}

} // namespace kite
