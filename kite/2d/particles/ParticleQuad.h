#pragma once
// The quad of one particle: a square of the particle's size centred on its
// drawing position, turned by its rotation (degrees, clockwise), in its
// colour as bytes (premultiplied by alpha when opacityModifyRGB). Inline, so
// that the update writes every live particle's quad in its own loop.

#include <cmath>
#include <cstdint>

#include "kite/2d/particles/ParticleSystem.h"
#include "kite/base/VertexTypes.h"
#include "kite/math/MathBase.h"

namespace kite {

// A colour channel 0 ... 1 as a byte, truncated; out of range and NaN are
// held to 0 ... 255 (the particle's colour drifts past its end values when
// a frame overshoots its life).
inline uint8_t particleColorByte(float v)
{
    v *= 255.0f;
    return v > 0.0f ? (v < 255.0f ? static_cast<uint8_t>(v) : 255) : 0;
}

inline void fillParticleQuad(V3F_C4B_T2F_Quad* quad, const sParticle& particle, const Vec2& position,
                             bool opacityModifyRGB)
{
    const Color4F& c = particle.color;
    const Color4B color = opacityModifyRGB
        ? Color4B(particleColorByte(c.r * c.a), particleColorByte(c.g * c.a), particleColorByte(c.b * c.a),
                  particleColorByte(c.a))
        : Color4B(particleColorByte(c.r), particleColorByte(c.g), particleColorByte(c.b), particleColorByte(c.a));
    quad->bl.colors = color;
    quad->br.colors = color;
    quad->tl.colors = color;
    quad->tr.colors = color;

    const float half = particle.size / 2;
    const float x = position.x;
    const float y = position.y;
    if (particle.rotation != 0.0f) {
        const float x1 = -half;
        const float y1 = -half;
        const float x2 = half;
        const float y2 = half;
        const float r = -particle.rotation * kDegreesToRadians;
        const float cr = std::cos(r);
        const float sr = std::sin(r);
        quad->bl.vertices.x = x1 * cr - y1 * sr + x;
        quad->bl.vertices.y = x1 * sr + y1 * cr + y;
        quad->br.vertices.x = x2 * cr - y1 * sr + x;
        quad->br.vertices.y = x2 * sr + y1 * cr + y;
        quad->tr.vertices.x = x2 * cr - y2 * sr + x;
        quad->tr.vertices.y = x2 * sr + y2 * cr + y;
        quad->tl.vertices.x = x1 * cr - y2 * sr + x;
        quad->tl.vertices.y = x1 * sr + y2 * cr + y;
    } else {
        quad->bl.vertices.x = x - half;
        quad->bl.vertices.y = y - half;
        quad->br.vertices.x = x + half;
        quad->br.vertices.y = y - half;
        quad->tl.vertices.x = x - half;
        quad->tl.vertices.y = y + half;
        quad->tr.vertices.x = x + half;
        quad->tr.vertices.y = y + half;
    }
}

} // namespace kite
