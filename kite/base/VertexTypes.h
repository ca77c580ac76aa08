#pragma once
// Vertex records shared by the renderer's batch buffers, render commands and
// texture atlases. Each is uploaded to the GL as it lies in memory, so the
// layouts below are fixed: no padding between the fields.

#include <cstddef>

#include "kite/base/Types.h"
#include "kite/math/Vec2.h"
#include "kite/math/Vec3.h"

namespace kite {

// A texture coordinate.
struct Tex2F
{
    constexpr Tex2F()
        : u(0.0f)
        , v(0.0f)
    {}
    constexpr Tex2F(float left, float top)
        : u(left)
        , v(top)
    {}

    float u;
    float v;
};

// 20 bytes: position (x, y) at 0, colour at 8, texture coordinate at 12.
// The vertex of geometry built on the CPU in two dimensions.
struct V2F_C4B_T2F
{
    Vec2 vertices;
    Color4B colors;
    Tex2F texCoords;
};

// 24 bytes: position (x, y, z) at 0, colour at 12, texture coordinate at 16.
// The vertex of quads and triangles.
struct V3F_C4B_T2F
{
    Vec3 vertices;
    Color4B colors;
    Tex2F texCoords;
};

// 96 bytes: four corners in the order top-left, bottom-left, top-right,
// bottom-right; drawn as the triangles (0, 1, 2) and (3, 2, 1).
struct V3F_C4B_T2F_Quad
{
    V3F_C4B_T2F tl;
    V3F_C4B_T2F bl;
    V3F_C4B_T2F tr;
    V3F_C4B_T2F br;
};

static_assert(sizeof(Tex2F) == 8, "Tex2F must be two packed floats");
static_assert(sizeof(V2F_C4B_T2F) == 20, "V2F_C4B_T2F must be 20 bytes");
static_assert(offsetof(V2F_C4B_T2F, colors) == 8, "V2F_C4B_T2F colour must sit at byte 8");
static_assert(offsetof(V2F_C4B_T2F, texCoords) == 12, "V2F_C4B_T2F texture coordinate must sit at byte 12");
static_assert(sizeof(V3F_C4B_T2F) == 24, "V3F_C4B_T2F must be 24 bytes");
static_assert(offsetof(V3F_C4B_T2F, colors) == 12, "V3F_C4B_T2F colour must sit at byte 12");
static_assert(offsetof(V3F_C4B_T2F, texCoords) == 16, "V3F_C4B_T2F texture coordinate must sit at byte 16");
static_assert(sizeof(V3F_C4B_T2F_Quad) == 96, "V3F_C4B_T2F_Quad must be 96 bytes");

} // namespace kite
