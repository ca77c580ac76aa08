#pragma once
// The GL side of the particle renders that build their own geometry: the
// particle program (textured or colour only), the texture, the 36-byte
// vertex layout and one mesh command with its own vertex and index buffers
// per draw. Indices are 16-bit, so geometry of more than 65,536 vertices is
// queued as several draws; a caller numbers each draw's indices from that
// draw's first vertex. Buffers grow when a draw needs more than they hold.
// Main (GL) thread only.

#include "kite/base/Types.h"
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
class Renderer;
class Texture2D;
class VertexBuffer;

class FxParticleMeshDraw
{
public:
    // "a_position", "a_texCoord", "a_color".
    struct VertexInfo
    {
        Vec3 position;
        Vec2 uv;
        Vec4 color;
    };

    // Vertex numbers of one draw fit 16 bits.
    static constexpr size_t MAX_VERTICES_PER_DRAW = 65536;

    FxParticleMeshDraw();
    ~FxParticleMeshDraw();
    FxParticleMeshDraw(const FxParticleMeshDraw&) = delete;
    FxParticleMeshDraw& operator=(const FxParticleMeshDraw&) = delete;

    // Takes "Shader3DParticleTexture" when the texture loads through the
    // search paths, else "Shader3DParticleColor"; binds the vertex layout;
    // makes the first command: transparent, back faces culled.
    void init(const std::string& textureFile, bool depthTest, bool depthWrite);

    // Null before init or when the programs are not loaded.
    GLProgramState* getGLProgramState() const { return _glProgramState; }
    Texture2D* getTexture() const { return _texture; }
    // Empty when no texture was loaded.
    const std::string& getTextureFile() const { return _textureFile; }

    // Applied to every command, those made later included.
    void setDepthTest(bool enabled);
    void setDepthWrite(bool enabled);
    bool isDepthTest() const { return _depthTest; }
    bool isDepthWrite() const { return _depthWrite; }
    void setCullFaceEnabled(bool enabled);
    bool isCullFaceEnabled() const { return _cullFaceEnabled; }

    // Makes sure draw `index` has buffers for at least these counts (vertex
    // capacity at most MAX_VERTICES_PER_DRAW); false when they cannot be made.
    bool reserve(size_t index, size_t vertexCapacity, size_t indexCapacity);
    // Uploads the geometry of draw `index` (reserved before) and queues its
    // command as a transparent 3D command with the transform's depth. False
    // when nothing could be queued.
    bool queue(size_t index, Renderer* renderer, const Mat4& transform, const BlendFunc& blend,
               const VertexInfo* vertices, size_t vertexCount, const uint16_t* indices, size_t indexCount);

    // Draws that have buffers.
    size_t getDrawCount() const { return _draws.size(); }
    // The first command exists from init on; others from their reserve.
    MeshCommand* getMeshCommand(size_t index) const;
    VertexBuffer* getVertexBuffer(size_t index) const;
    IndexBuffer* getIndexBuffer(size_t index) const;

private:
    struct Draw
    {
        MeshCommand* command = nullptr;
        VertexBuffer* vertexBuffer = nullptr;
        IndexBuffer* indexBuffer = nullptr;
    };

    MeshCommand* makeCommand() const;

    std::vector<Draw> _draws;
    Texture2D* _texture;
    GLProgramState* _glProgramState;
    std::string _textureFile;
    bool _depthTest;
    bool _depthWrite;
    bool _cullFaceEnabled;
};

static_assert(sizeof(FxParticleMeshDraw::VertexInfo) == 36, "the particle vertex is 36 bytes");

} // namespace kite
