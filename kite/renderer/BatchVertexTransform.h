#pragma once
// How the batches move a command's vertices by its model-view: the renderer
// when it fills a batch, and a side-by-side visit that writes a sprite's
// quad where the batch will read it (QuadRunCommand), with the very same sums
// so that both give the same vertices.

#include <sys/types.h>

#include <cstring>

#include "kite/base/VertexTypes.h"
#include "kite/math/Mat4.h"

namespace kite {

// Copies `count` vertices and moves each position by `mv` (w = 1). Four
// vertices (a quad) at a time are the lanes of one vector operation each:
// the same single-precision sums, in the same order, as one at a time.
inline void transformBatchVertices(V3F_C4B_T2F* dst, const V3F_C4B_T2F* src, ssize_t count, const Mat4& mv)
{
    typedef float Lanes __attribute__((vector_size(16)));
    const float* m = mv.m;
    ssize_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const V3F_C4B_T2F* s = src + i;
        const Lanes x = {s[0].vertices.x, s[1].vertices.x, s[2].vertices.x, s[3].vertices.x};
        const Lanes y = {s[0].vertices.y, s[1].vertices.y, s[2].vertices.y, s[3].vertices.y};
        const Lanes z = {s[0].vertices.z, s[1].vertices.z, s[2].vertices.z, s[3].vertices.z};
        const Lanes tx = m[0] * x + m[4] * y + m[8] * z + m[12];
        const Lanes ty = m[1] * x + m[5] * y + m[9] * z + m[13];
        const Lanes tz = m[2] * x + m[6] * y + m[10] * z + m[14];
        V3F_C4B_T2F* d = dst + i;
        std::memcpy(d, s, 4 * sizeof(V3F_C4B_T2F));
        for (int k = 0; k < 4; ++k) {
            d[k].vertices.x = tx[k];
            d[k].vertices.y = ty[k];
            d[k].vertices.z = tz[k];
        }
    }
    for (; i < count; ++i) {
        dst[i] = src[i];
        const Vec3& p = src[i].vertices;
        dst[i].vertices.x = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
        dst[i].vertices.y = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
        dst[i].vertices.z = m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14];
    }
}

} // namespace kite
