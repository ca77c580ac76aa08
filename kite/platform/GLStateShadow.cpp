/*
 * Follows GL state on the thread whose calls are queued, to tell whether a call may be queued or
 * must wait because it reads the caller's memory. Binding and pointer hooks update one shared
 * shadow, the draw hooks read it, and the query functions answer from it. What the shadow has not
 * seen is asked through GLCallStream::run, which returns after the calls queued earlier are made,
 * so the answer includes them. Each hook runs ahead of its GL call, and hooks must come in the
 * order of the calls.
 */
#include "kite/platform/GLStateShadow.h"

#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include "kite/platform/GLCallStream.h"

namespace kite {

namespace {

// Attributes past this many are not followed: their calls wait.
constexpr GLuint kFollowedAttributes = 32;

// Bit i of both masks and slot i of attributeBuffer stand for attribute i, so the 32 followed
// attributes just fill a uint32_t.
struct ArrayState
{
    GLuint elementBuffer = 0;
    uint32_t enabled = 0;
    // Attributes whose pointer is an offset into a buffer.
    uint32_t buffered = 0;
    GLuint attributeBuffer[kFollowedAttributes] = {};

    // With enabled 0b101 and buffered 0b001, attribute 2 is left over and the result is true. A
    // disabled attribute does not count, whatever its pointer.
    bool readsClientMemory() const { return (enabled & ~buffered) != 0; }
};

// The capabilities of glEnable in GL ES 2.0, in the order of the shadow's bits.
constexpr GLenum kCapabilities[] = {GL_BLEND, GL_CULL_FACE, GL_DEPTH_TEST,
                                    GL_DITHER, GL_POLYGON_OFFSET_FILL, GL_SAMPLE_ALPHA_TO_COVERAGE,
                                    GL_SAMPLE_COVERAGE, GL_SCISSOR_TEST, GL_STENCIL_TEST};
constexpr int kCapabilityCount = sizeof(kCapabilities) / sizeof(kCapabilities[0]);

// The slot is a bit number in the capability masks; -1 marks a capability that is not followed and
// must be tested for before shifting.
int capabilitySlot(GLenum cap)
{
    for (int i = 0; i < kCapabilityCount; ++i)
        if (kCapabilities[i] == cap)
            return i;
    return -1;
}

// A value counts only once its known flag or bit is set. unpackAlignment has no flag: 0, which is
// no valid alignment, means unknown.
struct Shadow
{
    uint32_t capabilitiesKnown = 0;
    uint32_t capabilitiesEnabled = 0;
    bool depthMaskKnown = false;
    GLboolean depthMask = GL_TRUE;
    GLint unpackAlignment = 0;
    bool limitsKnown = false;
    GLuint attributes = 0;
    bool arrayBufferKnown = false;
    GLuint arrayBuffer = 0;
    bool vertexArrayKnown = false;
    GLuint vertexArray = 0;
    // Keyed by vertex array name, 0 being the default array. An entry is made at the array's first
    // use and goes when the array is deleted.
    std::unordered_map<GLuint, ArrayState> arrays;
};

// No lock guards the shadow: the queueing thread owns it, and the GL thread writes to it only
// inside a run() that the owner is waiting for.
Shadow& shadow()
{
    static Shadow s;
    return s;
}

// A driver count of 16 gives 16 and 64 gives 32; a query that leaves count at 0 gives 0, so no
// attribute is asked about.
GLuint followedAttributes()
{
    Shadow& s = shadow();
    if (!s.limitsKnown) {
        GLint count = 0;
        GLCallStream::run([&] { ::glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &count); });
        s.attributes = count > 0 ? std::min<GLuint>(static_cast<GLuint>(count), kFollowedAttributes) : 0;
        s.limitsKnown = true;
    }
    return s.attributes;
}

// The array-buffer binding is not part of a vertex array, so one value serves them all.
GLuint arrayBuffer()
{
    Shadow& s = shadow();
    if (!s.arrayBufferKnown) {
        GLint bound = 0;
        GLCallStream::run([&] { ::glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound); });
        s.arrayBuffer = static_cast<GLuint>(bound);
        s.arrayBufferKnown = true;
    }
    return s.arrayBuffer;
}

// The bound vertex array's state, asked of the GL thread the first time.
ArrayState& current()
{
    Shadow& s = shadow();
    if (!s.vertexArrayKnown) {
        GLint bound = 0;
        GLCallStream::run([&] {
            ::glGetIntegerv(GL_VERTEX_ARRAY_BINDING_OES, &bound);
            // Without vertex array objects the query fails: the default array.
            while (::glGetError() != GL_NO_ERROR) {
            }
        });
        s.vertexArray = static_cast<GLuint>(bound);
        s.vertexArrayKnown = true;
    }
    auto found = s.arrays.find(s.vertexArray);
    if (found != s.arrays.end())
        return found->second;

    ArrayState state;
    // Fetched ahead of the closure, which then only makes GL calls and fills the local state.
    const GLuint attributes = followedAttributes();
    GLCallStream::run([&] {
        GLint element = 0;
        ::glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &element);
        state.elementBuffer = static_cast<GLuint>(element);
        for (GLuint i = 0; i < attributes; ++i) {
            GLint enabled = 0, buffer = 0;
            ::glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
            ::glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &buffer);
            if (enabled)
                state.enabled |= 1u << i;
            if (buffer != 0)
                state.buffered |= 1u << i;
            state.attributeBuffer[i] = static_cast<GLuint>(buffer);
        }
    });
    // Adding other entries does not move this one, so the reference holds until the array is
    // deleted or the shadow is reset.
    return s.arrays.emplace(s.vertexArray, state).first->second;
}

// An unfollowed capability is dropped here, so glIsEnabled asks the GL for it each time.
void setCapability(GLenum cap, bool enabled)
{
    const int slot = capabilitySlot(cap);
    if (slot < 0)
        return;
    Shadow& s = shadow();
    s.capabilitiesKnown |= 1u << slot;
    if (enabled)
        s.capabilitiesEnabled |= 1u << slot;
    else
        s.capabilitiesEnabled &= ~(1u << slot);
}

} // namespace

bool GLStateShadow::glEnable(GLenum cap)
{
    setCapability(cap, true);
    return true;
}

bool GLStateShadow::glDisable(GLenum cap)
{
    setCapability(cap, false);
    return true;
}

bool GLStateShadow::glDepthMask(GLboolean flag)
{
    Shadow& s = shadow();
    s.depthMask = flag ? GL_TRUE : GL_FALSE;
    s.depthMaskKnown = true;
    return true;
}

// A followed capability waits for the GL thread at most once between resets, as the answer is
// stored like a glEnable or glDisable.
GLboolean GLStateShadow::glIsEnabled(GLenum cap)
{
    const int slot = capabilitySlot(cap);
    Shadow& s = shadow();
    if (slot >= 0 && (s.capabilitiesKnown & (1u << slot)))
        return (s.capabilitiesEnabled & (1u << slot)) ? GL_TRUE : GL_FALSE;
    GLboolean enabled = GL_FALSE;
    GLCallStream::run([&] { enabled = ::glIsEnabled(cap); });
    if (slot >= 0)
        setCapability(cap, enabled != GL_FALSE);
    return enabled;
}

// False leaves *data untouched: the query is not answered here.
bool GLStateShadow::glGetBooleanv(GLenum pname, GLboolean* data)
{
    if (pname != GL_DEPTH_WRITEMASK || !data)
        return false;
    Shadow& s = shadow();
    if (!s.depthMaskKnown) {
        // The GL thread writes straight into the shadow, which works because run() returns only
        // after the write.
        GLCallStream::run([&] { ::glGetBooleanv(GL_DEPTH_WRITEMASK, &s.depthMask); });
        s.depthMaskKnown = true;
    }
    *data = s.depthMask;
    return true;
}

bool GLStateShadow::glPixelStorei(GLenum pname, GLint param)
{
    // A value the GL refuses leaves the alignment as it was.
    if (pname == GL_UNPACK_ALIGNMENT && (param == 1 || param == 2 || param == 4 || param == 8))
        shadow().unpackAlignment = param;
    return true;
}

// Counts the bytes read, so the last row has no padding. A 3 x 2 GL_RGB image of unsigned bytes at
// alignment 4 has rows of 9 bytes and a stride of 12, and reads 12 + 9 = 21 bytes.
long long GLStateShadow::unpackedImageBytes(GLsizei width, GLsizei height, GLenum format, GLenum type)
{
    if (width < 0 || height < 0)
        return -1;
    int components = 0;
    switch (format) {
    case GL_ALPHA:
    case GL_LUMINANCE:
        components = 1;
        break;
    case GL_LUMINANCE_ALPHA:
        components = 2;
        break;
    case GL_RGB:
        components = 3;
        break;
    case GL_RGBA:
    case GL_BGRA_EXT:
        components = 4;
        break;
    default:
        return -1;
    }
    long long pixelBytes = 0;
    switch (type) {
    case GL_UNSIGNED_BYTE:
        pixelBytes = components;
        break;
    // A packed type holds the whole pixel in 16 bits, so the component count plays no part.
    case GL_UNSIGNED_SHORT_5_6_5:
    case GL_UNSIGNED_SHORT_4_4_4_4:
    case GL_UNSIGNED_SHORT_5_5_5_1:
        pixelBytes = 2;
        break;
    case GL_HALF_FLOAT_OES:
        pixelBytes = 2LL * components;
        break;
    case GL_FLOAT:
        pixelBytes = 4LL * components;
        break;
    default:
        return -1;
    }
    // The formula below does not hold for empty images: with the 9-byte rows of the example,
    // height 0 would give 9 - 12 = -3.
    if (width == 0 || height == 0)
        return 0;
    Shadow& s = shadow();
    if (s.unpackAlignment == 0) {
        GLint alignment = 4;
        GLCallStream::run([&] { ::glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment); });
        s.unpackAlignment = alignment > 0 ? alignment : 4;
    }
    const long long row = pixelBytes * width;
    const long long stride = (row + s.unpackAlignment - 1) / s.unpackAlignment * s.unpackAlignment;
    return stride * (height - 1) + row;
}

void GLStateShadow::reset()
{
    shadow() = Shadow();
}

bool GLStateShadow::glBindBuffer(GLenum target, GLuint buffer)
{
    if (target == GL_ARRAY_BUFFER) {
        Shadow& s = shadow();
        s.arrayBuffer = buffer;
        s.arrayBufferKnown = true;
    } else if (target == GL_ELEMENT_ARRAY_BUFFER) {
        // The element binding belongs to the bound vertex array, so its state may have to be
        // fetched first and is then overwritten.
        current().elementBuffer = buffer;
    }
    return true;
}

// Only the name is noted, as the bind is not made yet. The first hook that needs this array's
// state asks for it behind the queued bind.
bool GLStateShadow::glBindVertexArrayOES(GLuint array)
{
    Shadow& s = shadow();
    s.vertexArray = array;
    s.vertexArrayKnown = true;
    return true;
}

// An index of 32 or more has no bit in the mask, so it is not recorded and the call waits.
bool GLStateShadow::glEnableVertexAttribArray(GLuint index)
{
    if (index >= kFollowedAttributes)
        return false;
    current().enabled |= 1u << index;
    return true;
}

bool GLStateShadow::glDisableVertexAttribArray(GLuint index)
{
    if (index >= kFollowedAttributes)
        return false;
    current().enabled &= ~(1u << index);
    return true;
}

// The attribute keeps the buffer bound at this moment; later binds do not change it. With buffer 7
// bound, index 2 sets bit 0b100 of buffered; with none bound the pointer is client memory and the
// bit is cleared.
bool GLStateShadow::glVertexAttribPointer(GLuint index, GLint size, GLenum, GLboolean, GLsizei stride, const void*)
{
    if (index >= kFollowedAttributes)
        return false;
    ArrayState& state = current();
    const uint32_t bit = 1u << index;
    // A call the GL refuses keeps the old pointer, which may be client
    // memory: taken as such.
    const GLuint buffer = (size >= 1 && size <= 4 && stride >= 0) ? arrayBuffer() : 0;
    state.attributeBuffer[index] = buffer;
    if (buffer != 0)
        state.buffered |= bit;
    else
        state.buffered &= ~bit;
    return true;
}

bool GLStateShadow::glDrawArrays(GLenum, GLint, GLsizei)
{
    return !current().readsClientMemory();
}

// Without an element buffer the indices are themselves a pointer to the caller's memory, so the
// draw waits even when each enabled attribute is buffered.
bool GLStateShadow::glDrawElements(GLenum, GLsizei, GLenum, const void*)
{
    const ArrayState& state = current();
    return state.elementBuffer != 0 && !state.readsClientMemory();
}

bool GLStateShadow::glDeleteBuffers(GLsizei n, const GLuint* buffers)
{
    if (n <= 0 || !buffers)
        return true;
    Shadow& s = shadow();
    // Both are looked up before the delete is made, while the GL still reports the old bindings.
    const GLuint bound = arrayBuffer();
    ArrayState& state = current();
    for (GLsizei k = 0; k < n; ++k) {
        const GLuint buffer = buffers[k];
        if (buffer == 0)
            continue;
        // Deleting a bound buffer unbinds it from the bound vertex array and
        // the array-buffer binding; an attribute left on it reads name 0.
        if (bound == buffer)
            s.arrayBuffer = 0;
        if (state.elementBuffer == buffer)
            state.elementBuffer = 0;
        for (GLuint i = 0; i < kFollowedAttributes; ++i) {
            if (state.attributeBuffer[i] == buffer) {
                state.attributeBuffer[i] = 0;
                // From here on, draws with this attribute enabled wait until it is pointed into a
                // buffer again.
                state.buffered &= ~(1u << i);
            }
        }
    }
    return true;
}

bool GLStateShadow::glDeleteVertexArraysOES(GLsizei n, const GLuint* arrays)
{
    if (n <= 0 || !arrays)
        return true;
    Shadow& s = shadow();
    for (GLsizei k = 0; k < n; ++k) {
        if (arrays[k] == 0)
            continue;
        // The GL may hand the name out again, and the new array must not inherit the old one's
        // state.
        s.arrays.erase(arrays[k]);
        // Deleting the bound vertex array brings the default one back.
        if (s.vertexArrayKnown && s.vertexArray == arrays[k])
            s.vertexArray = 0;
    }
    return true;
}

} // namespace kite
