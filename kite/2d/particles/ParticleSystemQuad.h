#pragma once
// kite::ParticleSystemQuad: the particle system that draws every live
// particle as one textured, coloured, optionally rotated square. Drawing by
// itself it owns one quad per particle slot and queues one quad command a
// frame for the live ones (the first particle-count quads); inside a
// ParticleBatchNode it owns no quads and writes its particles into its run
// of the batch's atlas instead. Main thread only.

#include <cstdint>
#include <string>

#include "kite/2d/particles/ParticleSystem.h"
#include "kite/base/VertexTypes.h"
#include "kite/math/Geometry.h"
#include "kite/renderer/QuadCommand.h"

namespace kite {

class EventCustom;
class SpriteFrame;

class ParticleSystemQuad : public ParticleSystem
{
public:
    // Autoreleased, or null when the init fails.
    static ParticleSystemQuad* create();
    static ParticleSystemQuad* create(const std::string& filename);
    static ParticleSystemQuad* create(const ValueMap& dictionary);
    static ParticleSystemQuad* createWithTotalParticles(int numberOfParticles);

    ~ParticleSystemQuad() override;

    // "<ParticleSystemQuad | Tag = %d, Total Particles = %d>"
    std::string getDescription() const override;

    bool initWithTotalParticles(int numberOfParticles) override;

    // Texture coordinates of every quad from a rectangle in points.
    void initTexCoordsWithRect(const Rect& rect);
    // The whole texture; nothing without one.
    void updateTexCoords();
    // A null texture changes nothing.
    void setTextureWithRect(Texture2D* texture, const Rect& rect);
    void setTexture(Texture2D* texture) override;
    // Only the frame's texture is used, whole.
    void setDisplayFrame(SpriteFrame* spriteFrame);
    // Six indices per slot: two triangles of the quad's four corners.
    void initIndices();
    // The quads and indices, zero-filled; false (with neither) without memory.
    bool allocMemory();

    void updateQuadWithParticle(sParticle* particle, const Vec2& newPosition) override;
    // The batch's atlas from this system's run, or the own quads; none
    // while a system alone has no quads.
    QuadTarget getQuadTarget() override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using Node::draw;

    // Above the slots allocated the arrays grow; then the emission rate is
    // recomputed and the system reset. A batched system keeps its run in
    // the batch's atlas, so it can't grow there.
    void setTotalParticles(int totalParticles) override;
    void setBatchNode(ParticleBatchNode* batchNode) override;

    // The quads are drawn from memory: a lost GL context leaves nothing to
    // rebuild.
    void listenRendererRecreated(EventCustom* event);

    // The system's own arrays (null while batched).
    const V3F_C4B_T2F_Quad* getQuads() const { return _quads; }
    const uint16_t* getIndices() const { return _indices; }

protected:
    ParticleSystemQuad();

    V3F_C4B_T2F_Quad* _quads;
    uint16_t* _indices;
    QuadCommand _quadCommand;

private:
    ParticleSystemQuad(const ParticleSystemQuad&) = delete;
    ParticleSystemQuad& operator=(const ParticleSystemQuad&) = delete;
};

} // namespace kite
