#pragma once
// kite::TextureAtlas: a growable array of textured quads sharing one
// texture, kept in memory and in a GL vertex buffer, with a fixed index
// buffer that turns every four vertices into two triangles. Any run of
// consecutive quads draws with one call. The atlas never grows by itself:
// its owner calls resizeCapacity when it needs room.
//
// Indices and counts come from owners and scripts; a call whose range does
// not lie inside the atlas is ignored (or answers false) instead of touching
// memory outside it. Main thread only.

#include "kite/base/Ref.h"
#include "kite/base/VertexTypes.h"

#include <GLES2/gl2.h>

#include <string>
#include <sys/types.h>

namespace kite {

class Texture2D;

class TextureAtlas : public Ref
{
public:
    // Indices are unsigned 16-bit, so at most 65,536 vertices can be
    // addressed: 16,384 quads.
    static constexpr ssize_t MAX_CAPACITY = 16384;

    // No buffers, no texture, zero counts.
    TextureAtlas();
    // Frees both arrays, deletes the GL buffers and the vertex array, and
    // releases the texture.
    ~TextureAtlas() override;

    virtual std::string getDescription() const;

    // Room for capacity zeroed quads (none in use) drawn with texture
    // (retained; may be null). False, with the atlas unchanged, for a
    // capacity below 0 or above MAX_CAPACITY or when memory can't be had.
    bool initWithTexture(Texture2D* texture, ssize_t capacity);

    // Copies quad to index (0 to capacity - 1); the quads in use then reach
    // at least index + 1.
    void updateQuad(const V3F_C4B_T2F_Quad* quad, ssize_t index);
    // Moves the quads from index to the end up by one and copies quad to
    // index; one more quad in use. Ignored when the atlas is full or index
    // is outside the capacity.
    void insertQuad(const V3F_C4B_T2F_Quad* quad, ssize_t index);
    // Removes the quad at index (below the quads in use); later quads move
    // down by one.
    void removeQuadAtIndex(ssize_t index);
    // Removes amount quads from index; the run must lie inside the quads in
    // use.
    void removeQuadsAtIndex(ssize_t index, ssize_t amount);
    // No quad in use; the buffer keeps its content.
    void removeAllQuads();
    // Adds amount (which may be negative) to the quads in use, as long as
    // the result stays within 0 to the capacity.
    void increaseTotalQuadsWith(ssize_t amount);

    // Moves the amount quads at oldIndex so that they start at newIndex,
    // shifting the quads in between the other way: a permutation of the
    // quads in use, inside which both runs must lie.
    void moveQuadsFromIndex(ssize_t oldIndex, ssize_t amount, ssize_t newIndex);
    // Moves every quad from index to the end so that they start at
    // newIndex (overlap allowed), within the capacity. Neither the count in
    // use nor the dirty flag changes.
    void moveQuadsFromIndex(ssize_t index, ssize_t newIndex);
    // Writes amount all-zero quads from index, within the capacity. The
    // dirty flag does not change.
    void fillWithEmptyQuadsFromIndex(ssize_t index, ssize_t amount);

    // Reallocates to capacity quads (new ones zeroed; the quads in use cut
    // to the capacity), rewrites the indices and uploads both arrays again.
    // False, with the atlas unchanged, for a capacity below 0 or above
    // MAX_CAPACITY or when memory can't be had.
    bool resizeCapacity(ssize_t capacity);

    // Draws the quads in use.
    void drawQuads();
    // Draws numberOfQuads quads from start with one call, uploading the
    // quads first when they changed. The program, its uniforms and the
    // blend function are the caller's business. Nothing is drawn for a
    // count of 0 or a run outside the capacity.
    void drawNumberOfQuads(ssize_t numberOfQuads, ssize_t start = 0);

    // Whether the in-memory quads changed since the last upload.
    bool isDirty() const { return _dirty; }
    void setDirty(bool dirty) { _dirty = dirty; }

    ssize_t getTotalQuads() const { return _totalQuads; }
    ssize_t getCapacity() const { return _capacity; }
    Texture2D* getTexture() const { return _texture; }
    // Retains the new texture before releasing the old one.
    void setTexture(Texture2D* texture);
    // The quad array (capacity quads). Marks the atlas dirty, since the
    // caller may write through it.
    V3F_C4B_T2F_Quad* getQuads();

protected:
    // Writes the six indices of every quad of the capacity.
    void setupIndices();
    // Makes the vertex array with the two buffers and the vertex layout.
    void setupVBOandVAO();
    // Makes the two buffers without a vertex array.
    void setupVBO();
    // Uploads the whole quad and index arrays into the two buffers.
    void mapBuffers();
    // Frees the arrays and the GL objects, leaving the atlas empty.
    void releaseStorage();
    // Sends the quads in use to the vertex buffer (bound by the caller).
    void uploadQuads(bool orphan);

    GLushort* _indices = nullptr;
    GLuint _VAOname = 0;
    GLuint _buffersVBO[2] = {0, 0};
    bool _dirty = false;
    ssize_t _totalQuads = 0;
    ssize_t _capacity = 0;
    Texture2D* _texture = nullptr;
    V3F_C4B_T2F_Quad* _quads = nullptr;
    // The buffer can be mapped for writing (GL_OES_mapbuffer).
    bool _canMapBuffer = false;
};

} // namespace kite
