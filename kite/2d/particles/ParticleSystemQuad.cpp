/*
 * Gives a particle system one textured quad per particle. An unbatched system owns a quad array
 * and a matching index array, and draw queues the front run of quads as one command. Under a batch
 * node it owns neither: its quads are a run in the batch's atlas, starting at the system's atlas
 * index, and setBatchNode moves between the two states. Texture coordinates are written ahead of
 * time for the whole total, so they must be written again whenever the quad array is allocated or
 * cleared.
 */
#include "kite/2d/particles/ParticleSystemQuad.h"
#include "kite/math/MathBase.h"

#include <algorithm>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "kite/2d/particles/ParticleBatchNode.h"
#include "kite/2d/particles/ParticleQuad.h"
#include "kite/2d/sprite/SpriteFrame.h"
#include "kite/2d/NodeContext.h"
#include "kite/base/Log.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramState.h"
#include "kite/renderer/Renderer.h"
#include "kite/renderer/Texture2D.h"
#include "kite/renderer/TextureAtlas.h"

namespace kite {

ParticleSystemQuad::ParticleSystemQuad()
    : _quads(nullptr)
    , _indices(nullptr)
{
}

ParticleSystemQuad::~ParticleSystemQuad()
{
    // A batched system has already given up both arrays in setBatchNode, so only an unbatched one
    // has something to free.
    if (!_batchNode) {
        std::free(_quads);
        std::free(_indices);
    }
    _quads = nullptr;
    _indices = nullptr;
}

ParticleSystemQuad* ParticleSystemQuad::create()
{
    return createAutoreleased(new (std::nothrow) ParticleSystemQuad(),
                              [](ParticleSystemQuad* system) { return system->init(); });
}

ParticleSystemQuad* ParticleSystemQuad::create(const std::string& filename)
{
    return createAutoreleased(new (std::nothrow) ParticleSystemQuad(),
                              [&](ParticleSystemQuad* system) { return system->initWithFile(filename); });
}

ParticleSystemQuad* ParticleSystemQuad::create(const ValueMap& dictionary)
{
    return createAutoreleased(new (std::nothrow) ParticleSystemQuad(),
                              [&](ParticleSystemQuad* system) { return system->initWithDictionary(dictionary); });
}

ParticleSystemQuad* ParticleSystemQuad::createWithTotalParticles(int numberOfParticles)
{
    return createAutoreleased(new (std::nothrow) ParticleSystemQuad(),
                              [&](ParticleSystemQuad* system) { return system->initWithTotalParticles(numberOfParticles); });
}

std::string ParticleSystemQuad::getDescription() const
{
    // Long enough for the fixed text of 49 characters, two ints of up to 11 characters each and
    // the terminator, 72 in all.
    char text[96];
    std::snprintf(text, sizeof(text), "<ParticleSystemQuad | Tag = %d, Total Particles = %d>", _tag,
                  _totalParticles);
    return text;
}

bool ParticleSystemQuad::initWithTotalParticles(int numberOfParticles)
{
    // The base must run first: it sets the counts that allocMemory sizes the arrays by.
    if (!ParticleSystem::initWithTotalParticles(numberOfParticles))
        return false;
    if (!allocMemory())
        return false;
    initIndices();
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
    return true;
}

// Replaces both arrays with zero-filled ones, so the old quads are lost and the caller has to fill
// in indices and texture coordinates again. On failure both pointers are null, a state that
// initIndices, initTexCoordsWithRect and draw test for.
bool ParticleSystemQuad::allocMemory()
{
    std::free(_quads);
    std::free(_indices);
    // At least one entry each, so that a system of no particles still owns
    // its arrays.
    // As many as there are particle records: a shrunk system may grow back
    // up to them without a new allocation.
    const int records = std::max(_allocatedParticles, _totalParticles);
    const size_t slots = records > 0 ? static_cast<size_t>(records) : 1;
    _quads = static_cast<V3F_C4B_T2F_Quad*>(std::calloc(slots, sizeof(V3F_C4B_T2F_Quad)));
    _indices = static_cast<uint16_t*>(std::calloc(slots * 6, sizeof(uint16_t)));
    if (!_quads || !_indices) {
        log("ParticleSystemQuad: no memory for %d quads", _totalParticles);
        std::free(_quads);
        std::free(_indices);
        _quads = nullptr;
        _indices = nullptr;
        return false;
    }
    return true;
}

// Two triangles per quad, sharing the edge between its vertices 1 and 2. Particle 2 gets 8, 9, 10
// and 11, 10, 9. The largest vertex number, for particle 16383, is 16383 * 4 + 3 = 65535, which
// just fits in 16 bits; MAX_PARTICLES can't be raised without wider indices.
void ParticleSystemQuad::initIndices()
{
    if (!_indices)
        return;
    for (int i = 0; i < _totalParticles; ++i) {
        const int i6 = i * 6;
        const int i4 = i * 4;
        _indices[i6 + 0] = static_cast<uint16_t>(i4 + 0);
        _indices[i6 + 1] = static_cast<uint16_t>(i4 + 1);
        _indices[i6 + 2] = static_cast<uint16_t>(i4 + 2);
        _indices[i6 + 3] = static_cast<uint16_t>(i4 + 3);
        _indices[i6 + 4] = static_cast<uint16_t>(i4 + 2);
        _indices[i6 + 5] = static_cast<uint16_t>(i4 + 1);
    }
}

// Turns a rectangle in points into texture coordinates from 0 to 1 and writes them to every quad
// of the system. With a scale factor of 2 and a texture 64 pixels wide, a rectangle at x 16 with
// width 8 becomes pixels 32 to 48, so u runs from 0.5 to 0.75.
void ParticleSystemQuad::initTexCoordsWithRect(const Rect& pointRect)
{
    const float scale = NodeContext::current()->getContentScaleFactor();
    const Rect rect(pointRect.origin.x * scale, pointRect.origin.y * scale, pointRect.size.width * scale,
                    pointRect.size.height * scale);

    float wide = pointRect.size.width;
    float high = pointRect.size.height;
    if (_texture) {
        wide = static_cast<float>(_texture->getPixelsWide());
        high = static_cast<float>(_texture->getPixelsHigh());
    }

    // v runs down the image: the rectangle's upper edge has the smaller v.
    const float left = rect.origin.x / wide;
    const float right = left + rect.size.width / wide;
    const float upper = rect.origin.y / high;
    const float lower = upper + rect.size.height / high;

    V3F_C4B_T2F_Quad* quads = nullptr;
    int start = 0;
    if (_batchNode) {
        TextureAtlas* atlas = _batchNode->getTextureAtlas();
        // The run must lie inside the atlas.
        if (!atlas || _atlasIndex < 0 || _atlasIndex + _totalParticles > atlas->getCapacity())
            return;
        quads = atlas->getQuads();
        start = _atlasIndex;
    } else {
        quads = _quads;
    }
    if (!quads)
        return;

    // Covers the total and not just the live particles, so a slot that comes into use later
    // already has its coordinates.
    for (int i = start; i < start + _totalParticles; ++i) {
        quads[i].bl.texCoords = Tex2F(left, lower);
        quads[i].br.texCoords = Tex2F(right, lower);
        quads[i].tl.texCoords = Tex2F(left, upper);
        quads[i].tr.texCoords = Tex2F(right, upper);
    }
}

void ParticleSystemQuad::updateTexCoords()
{
    if (!_texture)
        return;
    const Size& size = _texture->getContentSize();
    initTexCoordsWithRect(Rect(0, 0, size.width, size.height));
}

void ParticleSystemQuad::setTextureWithRect(Texture2D* texture, const Rect& rect)
{
    if (!texture)
        return;
    // Textures are compared by their GL name; the base is called only for a different one. The
    // coordinates are rewritten either way, since the rectangle may have changed or the quads may
    // be new.
    if (!_texture || texture->getName() != _texture->getName())
        ParticleSystem::setTexture(texture);
    initTexCoordsWithRect(rect);
}

// Maps the whole texture onto each particle. Null is ignored, so the current texture stays.
void ParticleSystemQuad::setTexture(Texture2D* texture)
{
    if (!texture)
        return;
    const Size size = texture->getContentSize();
    setTextureWithRect(texture, Rect(0, 0, size.width, size.height));
}

void ParticleSystemQuad::setDisplayFrame(SpriteFrame* spriteFrame)
{
    Texture2D* texture = spriteFrame ? spriteFrame->getTexture() : nullptr;
    if (!texture)
        return;
    if (_texture && _texture->getName() == texture->getName())
        return;
    setTexture(texture);
}

void ParticleSystemQuad::updateQuadWithParticle(sParticle* particle, const Vec2& newPosition)
{
    // Unbatched, the quad is picked by _particleIdx and not by the particle's address, so the call
    // is right only while _particleIdx is that particle's slot.
    const QuadTarget target = getQuadTarget();
    if (target.quads)
        fillParticleQuad(target.quadOf(*particle, _particleIdx), *particle, newPosition, _opacityModifyRGB);
}

ParticleSystem::QuadTarget ParticleSystemQuad::getQuadTarget()
{
    QuadTarget target;
    target.opacityModifyRGB = _opacityModifyRGB;
    if (_batchNode) {
        target.quads = _batchNode->getTextureAtlas()->getQuads();
        // In a batch the place is this base plus the particle's atlas index: with a base of 100,
        // the particle with index 3 writes quad 103.
        target.base = _atlasIndex;
        target.byAtlasIndex = true;
    } else {
        target.quads = _quads;
    }
    return target;
}

void ParticleSystemQuad::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    // After an update _particleIdx is the live count, and live particles are packed at the front,
    // so that many quads are drawn. A batched system has no _quads and queues nothing here.
    if (_particleIdx <= 0 || !_quads || !_texture)
        return;
    _quadCommand.init(_globalZOrder, _texture->getName(), getGLProgramState(), _blendFunc, _quads, _particleIdx,
                      transform, flags);
    renderer->addCommand(&_quadCommand);
}

void ParticleSystemQuad::setTotalParticles(int totalParticles)
{
    if (totalParticles < 0 || totalParticles > MAX_PARTICLES) {
        log("ParticleSystemQuad: %d particles is outside 0 ... %d", totalParticles, MAX_PARTICLES);
        return;
    }
    if (_batchNode && totalParticles != _totalParticles) {
        // The batch laid out this system's run of quads for its total.
        log("ParticleSystemQuad: a batched system keeps its %d particles", _totalParticles);
        return;
    }
    // Only growth past the allocated slots touches memory; a smaller total keeps the blocks for
    // growing back.
    if (totalParticles > _allocatedParticles) {
        const size_t n = static_cast<size_t>(totalParticles);
        sParticle* particles = static_cast<sParticle*>(std::realloc(_particles, n * sizeof(sParticle)));
        // Each pointer is stored as soon as its realloc succeeds, because the old block may be
        // gone by then. If another one fails, the counts stay as they were and the enlarged blocks
        // merely have spare room.
        if (particles)
            _particles = particles;
        V3F_C4B_T2F_Quad* quads = static_cast<V3F_C4B_T2F_Quad*>(std::realloc(_quads, n * sizeof(V3F_C4B_T2F_Quad)));
        if (quads)
            _quads = quads;
        uint16_t* indices = static_cast<uint16_t*>(std::realloc(_indices, n * 6 * sizeof(uint16_t)));
        if (indices)
            _indices = indices;
        if (!particles || !quads || !indices) {
            log("ParticleSystemQuad: no memory for %d particles", totalParticles);
            return;
        }
        std::memset(static_cast<void*>(_particles), 0, n * sizeof(sParticle));
        std::memset(static_cast<void*>(_quads), 0, n * sizeof(V3F_C4B_T2F_Quad));
        std::memset(_indices, 0, n * 6 * sizeof(uint16_t));
        _allocatedParticles = totalParticles;
        _totalParticles = totalParticles;
        // Every record was cleared: none is alive any more.
        _particleCount = 0;
        _particleIdx = 0;
        initIndices();
        // Clearing the quads also wiped their texture coordinates.
        updateTexCoords();
    } else {
        _totalParticles = totalParticles;
    }
    // Emits one full system per average lifetime: 150 particles with a life of 3 seconds give 50 a
    // second. This replaces any rate set before.
    _emissionRate = static_cast<float>(_totalParticles) / _life;
    resetSystem();
}

void ParticleSystemQuad::setBatchNode(ParticleBatchNode* batchNode)
{
    if (_batchNode == batchNode)
        return;
    ParticleBatchNode* oldBatch = _batchNode;
    ParticleSystem::setBatchNode(batchNode);

    if (!batchNode) {
        allocMemory();
        initIndices();
        // The new quads are all zero, so this call is needed for their texture coordinates even
        // when the texture is the same.
        if (oldBatch)
            setTexture(oldBatch->getTexture());
    } else if (!oldBatch) {
        TextureAtlas* atlas = batchNode->getTextureAtlas();
        // The quads are copied into the batch's run before the system's own arrays are freed,
        // which carries over their texture coordinates. The atlas index must therefore be set
        // before this method is called; a run that doesn't fit in the atlas is not copied.
        if (atlas && _quads && _atlasIndex >= 0 && _atlasIndex + _totalParticles <= atlas->getCapacity())
            std::memcpy(static_cast<void*>(atlas->getQuads() + _atlasIndex), _quads, sizeof(V3F_C4B_T2F_Quad) * _totalParticles);
        std::free(_quads);
        std::free(_indices);
        _quads = nullptr;
        _indices = nullptr;
    }
}

void ParticleSystemQuad::listenRendererRecreated(EventCustom*)
{
}

} // namespace kite
