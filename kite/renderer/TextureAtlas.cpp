/*
 * Keeps an array of textured, coloured quads in memory together with a GL vertex buffer and index
 * buffer, and draws a run of them with one texture in a single call. Storage comes from
 * initWithTexture or resizeCapacity; the editing methods then work only on the memory array, and
 * their bounds checks are what keep it consistent. The _dirty flag links the two copies: a draw
 * that finds it set uploads the quads in use first, then clears it. Drawing goes through a vertex
 * array object when one was made, otherwise the attributes are set up again for each draw.
 */
#include "kite/renderer/TextureAtlas.h"

#include "kite/base/Configuration.h"
#include "kite/renderer/RendererContext.h"
#include "kite/renderer/GLCalls.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/Renderer.h"
#include "kite/renderer/Texture2D.h"
#include "kite/renderer/ktGLStateCache.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kite {

namespace {

constexpr size_t kQuadSize = sizeof(V3F_C4B_T2F_Quad);
constexpr size_t kIndicesPerQuad = 6;
constexpr GLsizei kStride = sizeof(V3F_C4B_T2F);

// The three attributes of V3F_C4B_T2F, on the bound array buffer.
void setVertexPointers()
{
    // With an array buffer bound, the last argument is a byte offset into that buffer, not an
    // address, so the caller must bind the vertex buffer first.
    ktGL.vertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, kStride,
                             reinterpret_cast<const void*>(offsetof(V3F_C4B_T2F, vertices)));
    // GL_TRUE normalises the colour bytes, so 255 reaches the shader as 1.0.
    ktGL.vertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, kStride,
                             reinterpret_cast<const void*>(offsetof(V3F_C4B_T2F, colors)));
    ktGL.vertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, kStride,
                             reinterpret_cast<const void*>(offsetof(V3F_C4B_T2F, texCoords)));
}

// Zeroed arrays for capacity quads; both null for capacity 0. False when
// either allocation fails (nothing is then left allocated).
bool allocateArrays(ssize_t capacity, V3F_C4B_T2F_Quad** quads, GLushort** indices)
{
    *quads = nullptr;
    *indices = nullptr;
    if (capacity == 0)
        return true;
    *quads = static_cast<V3F_C4B_T2F_Quad*>(calloc(static_cast<size_t>(capacity), kQuadSize));
    *indices = static_cast<GLushort*>(calloc(static_cast<size_t>(capacity) * kIndicesPerQuad, sizeof(GLushort)));
    if (*quads && *indices)
        return true;
    // One of the two may have succeeded; free accepts null for the other.
    free(*quads);
    free(*indices);
    *quads = nullptr;
    *indices = nullptr;
    return false;
}

} // namespace

TextureAtlas::TextureAtlas() = default;

// Gives back the reference that setTexture took on the texture.
TextureAtlas::~TextureAtlas()
{
    releaseStorage();
    if (_texture)
        _texture->release();
}

// Returns the atlas to having no arrays, buffers or vertex array, with both counts 0. The texture
// is kept. Names are zeroed after deletion because 0 is what the other methods test for "not
// made".
void TextureAtlas::releaseStorage()
{
    free(_quads);
    free(_indices);
    _quads = nullptr;
    _indices = nullptr;
    if (_buffersVBO[0] || _buffersVBO[1])
        ktGL.deleteBuffers(2, _buffersVBO);
    _buffersVBO[0] = _buffersVBO[1] = 0;
    if (_VAOname) {
        ktGL.deleteVertexArraysOES(1, &_VAOname);
        // Binds 0 through the state cache so that it does not go on holding the deleted name.
        GL::bindVAO(0);
        _VAOname = 0;
    }
    _totalQuads = 0;
    _capacity = 0;
}

std::string TextureAtlas::getDescription() const
{
    char text[64];
    snprintf(text, sizeof(text), "<TextureAtlas | totalQuads = %d>", static_cast<int>(_totalQuads));
    return text;
}

bool TextureAtlas::initWithTexture(Texture2D* texture, ssize_t capacity)
{
    if (capacity < 0 || capacity > MAX_CAPACITY)
        return false;

    V3F_C4B_T2F_Quad* quads = nullptr;
    GLushort* indices = nullptr;
    // Allocating before anything is released means a failure leaves the atlas as it was.
    if (!allocateArrays(capacity, &quads, &indices))
        return false;

    // A second init starts over.
    releaseStorage();
    setTexture(texture);
    _quads = quads;
    _indices = indices;
    _capacity = capacity;
    _totalQuads = 0;
    _canMapBuffer = Configuration::getInstance()->checkForGLExtension("GL_OES_mapbuffer");

    setupIndices();
    if (Configuration::getInstance()->supportsShareableVAO())
        setupVBOandVAO();
    else
        setupVBO();
    _dirty = true;
    return true;
}

// Writes two triangles per quad over its four vertices. Quad 1 has base 4 and gets 4, 5, 6 and 7,
// 6, 5, sharing the edge 5-6. Indices are 16-bit, so the last base that fits belongs to quad 16383
// (vertices 65532 to 65535). The pattern depends only on position, so editing quads never changes
// it.
void TextureAtlas::setupIndices()
{
    for (ssize_t i = 0; i < _capacity; ++i) {
        const auto base = static_cast<GLushort>(i * 4);
        GLushort* six = _indices + i * kIndicesPerQuad;
        six[0] = base;
        six[1] = base + 1;
        six[2] = base + 2;
        six[3] = base + 3;
        six[4] = base + 2;
        six[5] = base + 1;
    }
}

void TextureAtlas::setupVBOandVAO()
{
    ktGL.genVertexArraysOES(1, &_VAOname);
    if (_VAOname == 0) {
        // The driver handed out no vertex array after all.
        setupVBO();
        // _VAOname stays 0, which sends drawNumberOfQuads down its path without a vertex array.
        return;
    }
    GL::bindVAO(_VAOname);

    ktGL.genBuffers(2, _buffersVBO);
    ktGL.bindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    ktGL.bufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(kQuadSize * _capacity), _quads, GL_DYNAMIC_DRAW);
    // These arrays belong to the vertex array, not to the state cache's
    // default one.
    ktGL.enableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
    ktGL.enableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR);
    ktGL.enableVertexAttribArray(GLProgram::VERTEX_ATTRIB_TEX_COORD);
    setVertexPointers();

    // The element buffer binding is recorded in the bound vertex array, so the draw needs to bind
    // only the vertex array.
    ktGL.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    ktGL.bufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(GLushort) * kIndicesPerQuad * _capacity),
                    _indices, GL_STATIC_DRAW);

    // The vertex array first, so that it keeps its element buffer.
    GL::bindVAO(0);
    ktGL.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    ktGL.bindBuffer(GL_ARRAY_BUFFER, 0);
}

void TextureAtlas::setupVBO()
{
    ktGL.genBuffers(2, _buffersVBO);
    mapBuffers();
}

// Sends both whole arrays to the existing buffer names, which a vertex array made earlier goes on
// referring to. Vertex array 0 is bound first so that the element buffer bindings below do not
// alter another one.
void TextureAtlas::mapBuffers()
{
    GL::bindVAO(0);

    ktGL.bindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    ktGL.bufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(kQuadSize * _capacity), _quads, GL_DYNAMIC_DRAW);
    ktGL.bindBuffer(GL_ARRAY_BUFFER, 0);

    ktGL.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    ktGL.bufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(GLushort) * kIndicesPerQuad * _capacity),
                    _indices, GL_STATIC_DRAW);
    ktGL.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void TextureAtlas::setTexture(Texture2D* texture)
{
    // Retaining before releasing keeps the texture alive when the same one is set again.
    if (texture)
        texture->retain();
    if (_texture)
        _texture->release();
    _texture = texture;
}

V3F_C4B_T2F_Quad* TextureAtlas::getQuads()
{
    // The caller gets a writable pointer, so a change is assumed. Writes made through it after a
    // later draw has cleared the flag need another getQuads call to be uploaded. The pointer is
    // invalid once resizeCapacity or initWithTexture replaces the array.
    _dirty = true;
    return _quads;
}

void TextureAtlas::updateQuad(const V3F_C4B_T2F_Quad* quad, ssize_t index)
{
    if (quad == nullptr || index < 0 || index >= _capacity)
        return;
    _quads[index] = *quad;
    // Writing past the quads in use extends the count: with 3 in use, index 5 makes it 6, and
    // quads 3 and 4 show whatever the array already held.
    if (_totalQuads < index + 1)
        _totalQuads = index + 1;
    _dirty = true;
}

void TextureAtlas::insertQuad(const V3F_C4B_T2F_Quad* quad, ssize_t index)
{
    if (quad == nullptr || index < 0 || index >= _capacity || _totalQuads >= _capacity)
        return;
    // An index past the quads in use moves nothing.
    const ssize_t remaining = _totalQuads - index;
    // With 5 quads and index 2, quads 2 to 4 move to 3 to 5. The ranges overlap, hence memmove;
    // the capacity check above guarantees the extra slot.
    if (remaining > 0)
        memmove(&_quads[index + 1], &_quads[index], kQuadSize * remaining);
    _quads[index] = *quad;
    ++_totalQuads;
    _dirty = true;
}

void TextureAtlas::removeQuadAtIndex(ssize_t index)
{
    removeQuadsAtIndex(index, 1);
}

void TextureAtlas::removeQuadsAtIndex(ssize_t index, ssize_t amount)
{
    // Comparing with the difference avoids the overflow that index + amount could have.
    if (index < 0 || amount <= 0 || amount > _totalQuads - index)
        return;
    const ssize_t remaining = _totalQuads - (index + amount);
    // With 6 quads, removing 2 at index 1 moves quads 3 to 5 down to 1 to 3 and leaves 4.
    if (remaining > 0)
        memmove(&_quads[index], &_quads[index + amount], kQuadSize * remaining);
    _totalQuads -= amount;
    _dirty = true;
}

void TextureAtlas::removeAllQuads()
{
    // Only the count is reset; arrays and buffers stay, so refilling needs no allocation.
    _totalQuads = 0;
}

void TextureAtlas::increaseTotalQuadsWith(ssize_t amount)
{
    // The amount may be negative. With 3 quads in use and capacity 10, values from -3 to 7 are
    // accepted.
    if (amount < -_totalQuads || amount > _capacity - _totalQuads)
        return;
    _totalQuads += amount;
}

// Moves a block within the quads in use, keeping the order of the others; newIndex is where the
// block starts afterwards. Moving 2 quads from 1 to 4 among 6 shifts quads 3 to 5 down to 1 to 3,
// then puts the block at 4 and 5.
void TextureAtlas::moveQuadsFromIndex(ssize_t oldIndex, ssize_t amount, ssize_t newIndex)
{
    if (oldIndex == newIndex || amount <= 0 || oldIndex < 0 || newIndex < 0 || amount > _totalQuads - oldIndex || amount > _totalQuads - newIndex)
        return;

    // The block is saved first because the shift below can overwrite it.
    auto* block = static_cast<V3F_C4B_T2F_Quad*>(malloc(kQuadSize * amount));
    if (block == nullptr)
        return;
    memcpy(block, &_quads[oldIndex], kQuadSize * amount);
    if (newIndex > oldIndex) {
        // The quads between the two runs move down into the gap.
        memmove(&_quads[oldIndex], &_quads[oldIndex + amount], kQuadSize * (newIndex - oldIndex));
    } else {
        // The quads between the two runs move up past the block.
        memmove(&_quads[newIndex + amount], &_quads[newIndex], kQuadSize * (oldIndex - newIndex));
    }
    memcpy(&_quads[newIndex], block, kQuadSize * amount);
    free(block);
    _dirty = true;
}

// Shifts the whole tail starting at index, without changing the count. With 5 quads, moving from 2
// to 4 puts three quads at 4 to 6, so the bound is the capacity, not the count.
void TextureAtlas::moveQuadsFromIndex(ssize_t index, ssize_t newIndex)
{
    if (index < 0 || newIndex < 0 || index > _totalQuads)
        return;
    const ssize_t amount = _totalQuads - index;
    if (amount == 0 || amount > _capacity - newIndex)
        return;
    memmove(&_quads[newIndex], &_quads[index], kQuadSize * amount);
}

void TextureAtlas::fillWithEmptyQuadsFromIndex(ssize_t index, ssize_t amount)
{
    // The range may lie beyond the quads in use; the count is not changed.
    if (index < 0 || amount <= 0 || amount > _capacity - index)
        return;
    // All-zero bytes: what the quads of a fresh atlas hold.
    memset(static_cast<void*>(&_quads[index]), 0, kQuadSize * amount);
}

bool TextureAtlas::resizeCapacity(ssize_t capacity)
{
    if (capacity < 0 || capacity > MAX_CAPACITY)
        return false;
    if (capacity == _capacity)
        return true;

    // New arrays first: when memory can't be had the old quads stay.
    V3F_C4B_T2F_Quad* quads = nullptr;
    GLushort* indices = nullptr;
    if (!allocateArrays(capacity, &quads, &indices))
        return false;

    // Shrinking drops the quads past the new capacity, growing leaves the added ones zeroed.
    const ssize_t kept = _capacity < capacity ? _capacity : capacity;
    if (kept > 0)
        memcpy(quads, _quads, kQuadSize * kept);
    free(_quads);
    free(_indices);
    _quads = quads;
    _indices = indices;
    _capacity = capacity;
    if (_totalQuads > capacity)
        _totalQuads = capacity;

    if (_buffersVBO[0] == 0) {
        // Never initialised: the buffers are made now, as by initWithTexture.
        _canMapBuffer = Configuration::getInstance()->checkForGLExtension("GL_OES_mapbuffer");
        setupIndices();
        if (Configuration::getInstance()->supportsShareableVAO())
            setupVBOandVAO();
        else
            setupVBO();
    } else {
        // The new index array is all zeros until it is filled, so this must precede the upload.
        setupIndices();
        mapBuffers();
    }
    _dirty = true;
    return true;
}

void TextureAtlas::drawQuads()
{
    drawNumberOfQuads(_totalQuads, 0);
}

void TextureAtlas::uploadQuads(bool orphan)
{
    // Only the quads in use are copied, not the whole capacity.
    const auto used = static_cast<GLsizeiptr>(kQuadSize * _totalQuads);
    if (orphan) {
        // Fresh storage, so that a buffer the GPU still reads is not waited for.
        ktGL.bufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(kQuadSize * _capacity), nullptr, GL_DYNAMIC_DRAW);
        void* target = _canMapBuffer ? ktGL.mapBufferOES(GL_ARRAY_BUFFER, GL_WRITE_ONLY_OES) : nullptr;
        if (target) {
            memcpy(target, _quads, static_cast<size_t>(used));
            ktGL.unmapBufferOES(GL_ARRAY_BUFFER);
            // When mapping is unavailable or fails, control falls through to the plain upload into
            // the fresh storage.
            return;
        }
    }
    if (used > 0)
        ktGL.bufferSubData(GL_ARRAY_BUFFER, 0, used, _quads);
}

namespace {

// Own draws count in the renderer's statistics.
void countDraw(GLsizei indexCount)
{
    Renderer* renderer = RendererContext::current()->getRenderer();
    renderer->addDrawCalls(1);
    // Counts indices, six per quad, rather than the four stored vertices.
    renderer->addDrawnVertexCount(indexCount);
}

} // namespace

void TextureAtlas::drawNumberOfQuads(ssize_t numberOfQuads, ssize_t start)
{
    if (numberOfQuads <= 0 || start < 0 || numberOfQuads > _capacity - start)
        return;

    GL::bindTexture2D(_texture ? _texture->getName() : 0);

    const auto indexCount = static_cast<GLsizei>(numberOfQuads * kIndicesPerQuad);
    // The offset into the index buffer is in bytes: start 2 gives 2 * 6 * 2 = 24.
    const auto* firstIndex = reinterpret_cast<const void*>(static_cast<intptr_t>(start * kIndicesPerQuad * sizeof(GLushort)));

    // The vertex array is used only when this atlas made one and the
    // configuration still reports them.
    if (_VAOname != 0 && Configuration::getInstance()->supportsShareableVAO()) {
        if (_dirty) {
            // The array buffer binding is not part of the vertex array's state, so the upload can
            // run before the vertex array is bound.
            ktGL.bindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
            uploadQuads(true);
            ktGL.bindBuffer(GL_ARRAY_BUFFER, 0);
            _dirty = false;
        }
        GL::bindVAO(_VAOname);
        ktGL.drawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, firstIndex);
        GL::bindVAO(0);
        countDraw(indexCount);
    } else {
        ktGL.bindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
        if (_dirty) {
            uploadQuads(false);
            _dirty = false;
        }
        GL::enableVertexAttribs((1u << GLProgram::VERTEX_ATTRIB_POSITION) | (1u << GLProgram::VERTEX_ATTRIB_COLOR) | (1u << GLProgram::VERTEX_ATTRIB_TEX_COORD));
        // Must follow the array buffer binding above, since each pointer captures the buffer bound
        // at that moment.
        setVertexPointers();
        ktGL.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
        ktGL.drawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, firstIndex);
        ktGL.bindBuffer(GL_ARRAY_BUFFER, 0);
        ktGL.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        countDraw(indexCount);
    }
}

} // namespace kite
