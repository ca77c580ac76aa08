#pragma once
// Chains of camera-facing strips: each chain is a ring of elements (a
// position, width, texture coordinate, colour and orientation) inside one
// shared list, from the newest (head) to the oldest (tail). The geometry is
// rebuilt from the elements, facing the eye, whenever they changed.

#include "kite/base/Ref.h"
#include "kite/math/Quaternion.h"
#include "kite/math/Vec2.h"
#include "kite/math/Vec3.h"
#include "kite/math/Vec4.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kite {

class GLProgramState;
class IndexBuffer;
class Mat4;
class MeshCommand;
class ParticleSystemContext;
class Renderer;
class Texture2D;
class VertexBuffer;

class FxBillboardChain
{
public:
    enum TexCoordDirection
    {
        // Element texture coordinates run along u.
        TCD_U = 0,
        // ... along v.
        TCD_V = 1,
    };

    struct Element
    {
        Element();
        Element(const Vec3& position, float width, float texCoord, const Vec4& colour, const Quaternion& orientation);

        Vec3 position;
        float width;
        float texCoord;
        Vec4 colour;
        Quaternion orientation;
    };

    // Head and tail are slots within the chain's ring; both SEGMENT_EMPTY
    // for an empty chain.
    struct ChainSegment
    {
        size_t start;
        size_t head;
        size_t tail;
    };

    struct Vertex
    {
        Vec3 position;
        Vec2 texCoord;
        Vec4 colour;
    };

    static const size_t SEGMENT_EMPTY;
    // The most elements all chains together hold (52 bytes each): above it
    // each chain holds fewer, with a log line.
    static constexpr size_t MAX_CHAIN_ELEMENTS = size_t(1) << 18;

    FxBillboardChain(const std::string& name, const std::string& texFile, size_t maxElements = 20,
                     size_t numberOfChains = 1, bool useTextureCoords = true, bool useColours = true,
                     bool dynamic = true);
    virtual ~FxBillboardChain();

    // Both rebuild the rings with every chain empty (within MAX_CHAIN_ELEMENTS).
    virtual void setMaxChainElements(size_t maxElements);
    virtual size_t getMaxChainElements() const { return _maxElementsPerChain; }
    virtual void setNumberOfChains(size_t numberOfChains);
    virtual size_t getNumberOfChains() const { return _chainCount; }
    virtual void setUseTextureCoords(bool use) { _useTexCoords = use; }
    virtual bool getUseTextureCoords() const { return _useTexCoords; }
    virtual void setTextureCoordDirection(TexCoordDirection direction) { _texCoordDirection = direction; }
    virtual TexCoordDirection getTextureCoordDirection() const { return _texCoordDirection; }
    virtual void setOtherTextureCoordRange(float start, float end);
    virtual const float* getOtherTextureCoordRange() const { return _otherTexCoordRange; }
    virtual void setUseVertexColours(bool use) { _useVertexColour = use; }
    virtual bool getUseVertexColours() const { return _useVertexColour; }
    virtual void setDynamic(bool dynamic) { _dynamic = dynamic; }
    virtual bool getDynamic() const { return _dynamic; }

    // In front of the head; a full ring drops its oldest element.
    virtual void addChainElement(size_t chainIndex, const Element& element);
    // Drops the oldest element.
    virtual void removeChainElement(size_t chainIndex);
    // elementIndex counts from the head.
    virtual void updateChainElement(size_t chainIndex, size_t elementIndex, const Element& element);
    virtual const Element& getChainElement(size_t chainIndex, size_t elementIndex) const;
    virtual size_t getNumChainElements(size_t chainIndex) const;
    virtual void clearChain(size_t chainIndex);
    virtual void clearAllChains();
    // Also switch the draw command's depth test or depth write.
    virtual void setDepthTest(bool depthTest);
    virtual void setDepthWrite(bool depthWrite);
    // Back faces are culled unless switched off (for strips seen from any
    // side).
    void setCullFaceEnabled(bool enabled);
    bool isCullFaceEnabled() const { return _cullFaceEnabled; }

    // Rebuilds the strips facing eye (in the chain's space) when the
    // elements changed or the eye moved: two vertices an element, two
    // triangles a segment.
    void buildGeometry(const Vec3& eye);
    const std::vector<Vertex>& getVertices() const { return _vertices; }
    const std::vector<uint16_t>& getIndices() const { return _indices; }
    // Rebuilds the strips facing the visiting camera, when any chain has
    // elements, and queues one transparent 3D mesh command that draws them
    // with the system's blend function (nothing is queued without a
    // renderer or geometry).
    void render(Renderer* renderer, const Mat4& transform, ParticleSystemContext* particleSystem);
    // The draw command, null until the first draw.
    MeshCommand* getMeshCommand() const { return _meshCommand; }

    const std::string& getName() const { return _name; }
    const std::string& getTextureFile() const { return _texFile; }

protected:
    virtual void setupChainContainers();
    // Program, texture and draw command, made at the first draw so that a
    // chain can be built and tested without a GL context.
    bool initRender();
    // Uploads the strips into buffers sized to hold them; false when a
    // buffer cannot be made.
    bool uploadGeometry();

    std::string _name;
    std::string _texFile;
    size_t _maxElementsPerChain;
    size_t _chainCount;
    bool _useTexCoords;
    bool _useVertexColour;
    bool _dynamic;
    TexCoordDirection _texCoordDirection;
    float _otherTexCoordRange[2];
    bool _depthTest;
    bool _depthWrite;
    bool _cullFaceEnabled;
    std::vector<Element> _chainElementList;
    std::vector<ChainSegment> _chainSegmentList;
    bool _vertexContentDirty;
    Vec3 _lastEye;
    std::vector<Vertex> _vertices;
    std::vector<uint16_t> _indices;
    MeshCommand* _meshCommand;
    // Retained: the texture cache may drop it while the chain draws.
    Texture2D* _texture;
    GLProgramState* _glProgramState;
    VertexBuffer* _vertexBuffer;
    IndexBuffer* _indexBuffer;
};

} // namespace kite
