#pragma once
// Vertex pointers of the 24-byte batch vertex (V3F_C4B_T2F) into the bound
// array buffer (or, with no buffer bound, into the vertices at `client`):
// the renderer's quad and triangle batches and the multi-texture quad draw
// lay out the same vertices.

#include <cstddef>
#include <cstdint>

#include "kite/base/VertexTypes.h"
#include "kite/renderer/GLCalls.h"
#include "kite/renderer/GLProgram.h"

namespace kite {

inline void setBatchVertexPointers(const V3F_C4B_T2F* client = nullptr)
{
    const uintptr_t base = reinterpret_cast<uintptr_t>(client);
    ktGL.vertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, sizeof(V3F_C4B_T2F),
                             reinterpret_cast<const void*>(base + offsetof(V3F_C4B_T2F, vertices)));
    ktGL.vertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(V3F_C4B_T2F),
                             reinterpret_cast<const void*>(base + offsetof(V3F_C4B_T2F, colors)));
    ktGL.vertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, sizeof(V3F_C4B_T2F),
                             reinterpret_cast<const void*>(base + offsetof(V3F_C4B_T2F, texCoords)));
}

} // namespace kite
