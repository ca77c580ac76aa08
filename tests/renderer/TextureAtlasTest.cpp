// Texture atlases: quad bookkeeping (insert, remove, move, resize), the
// index pattern, lazy uploads, and drawing any run of quads with one call
// both with and without vertex array objects.

#include "kite/renderer/TextureAtlas.h"

#include "kite/base/AutoreleasePool.h"
#include "kite/base/Configuration.h"
#include "kite/director/Director.h"
#include "kite/math/Geometry.h"
#include "tests/renderer/GLBufferCallLog.h"
#include "kite/renderer/GLCalls.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramCache.h"
#include "kite/renderer/Texture2D.h"
#include "kite/renderer/ktGLStateCache.h"
#include "tests/support/GLTestContext.h"
#include "tests/support/GLTestFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using namespace kite;
using kite::test::GLBufferCallLog;
using kite::test::GLBufferCallRecording;

namespace {

using Lines = std::vector<std::string>;
using TextureAtlasPixel = std::array<uint8_t, 4>;

// Reaches the arrays and GL names the atlas keeps to itself.
class AtlasProbe : public TextureAtlas
{
public:
    using TextureAtlas::_buffersVBO;
    using TextureAtlas::_indices;
    using TextureAtlas::_quads;
    using TextureAtlas::_VAOname;
};

// The configuration has no setter for vertex array support; tests switch it
// through the field.
struct TextureAtlasConfigurationAccess : Configuration
{
    static void setSupportsShareableVAO(bool supported)
    {
        // Naming the member through the derived struct is what makes the protected field
        // reachable, yet the resulting pointer has the type of a Configuration member, so it
        // applies to the shared instance without a cast. The change lasts beyond the calling test
        // until TearDown gathers the GPU info again.
        Configuration::getInstance()->*(&TextureAtlasConfigurationAccess::_supportsShareableVAO) = supported;
    }
};

// A quad told apart by its tag (the x of its first corner); 0 for an empty
// quad.
V3F_C4B_T2F_Quad tagged(int tag)
{
    V3F_C4B_T2F_Quad quad;
    // Clearing the whole struct first, any padding included, lets two quads with the same tag
    // compare equal with memcmp. The cast to void* keeps compilers from warning about memset on a
    // class type.
    memset(static_cast<void*>(&quad), 0, sizeof(quad));
    quad.tl.vertices.x = static_cast<float>(tag);
    // The tag is repeated in the alpha of another corner, so a check can tell whether more than
    // the first coordinate was moved or zeroed. It has to fit in 8 bits.
    quad.br.colors = Color4B(1, 2, 3, static_cast<uint8_t>(tag));
    return quad;
}

// Reads the raw array without looking at getTotalQuads, so slots past the quads in use show what
// was left there. The caller keeps slots within the capacity, or the loop reads beyond the array.
std::vector<int> tags(const AtlasProbe& atlas, size_t slots)
{
    std::vector<int> result;
    for (size_t i = 0; i < slots; ++i)
        result.push_back(static_cast<int>(atlas._quads[i].tl.vertices.x));
    return result;
}

// Builds the text expected from the call log. All four values are passed to snprintf whatever the
// format uses, which is allowed as long as the specifiers follow the order unsigned, long long,
// string, unsigned. Text over 95 characters is cut.
std::string line(const char* format, unsigned a, long long b, const char* c = "", unsigned d = 0)
{
    char text[96];
    snprintf(text, sizeof(text), format, a, b, c, d);
    return text;
}

class TextureAtlasTest : public GLTestFixture
{
protected:
    void TearDown() override
    {
        GL::bindTexture2D(0);
        // Reading the GPU again restores the real vertex array support.
        Configuration::getInstance()->gatherGPUInfo();
        // The base class tears down before the error check below, so a GL error raised by that
        // clean-up also fails the test.
        GLTestFixture::TearDown();
        EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
    }

    // An atlas (owned by the test's pool) holding the tagged quads 1 to count.
    AtlasProbe* filled(ssize_t capacity, int count)
    {
        auto* atlas = new AtlasProbe();
        atlas->autorelease();
        // Quad bookkeeping needs no texture, so null is passed; the drawing tests build their
        // atlases with a real one.
        EXPECT_TRUE(atlas->initWithTexture(nullptr, capacity));
        for (int i = 0; i < count; ++i) {
            const V3F_C4B_T2F_Quad quad = tagged(i + 1);
            // Updating the slot just past the last quad raises the total by one, so after the loop
            // the total equals count. This also leaves the atlas dirty, and tests that look at the
            // flag clear it first.
            atlas->updateQuad(&quad, i);
        }
        return atlas;
    }

    // As a member of the fixture the pool lives through the test body and TearDown, so atlases
    // handed out by the helpers stay valid until the fixture object is destroyed.
    AutoreleasePool _pool {"TextureAtlasTest"};
};

} // namespace

TEST_F(TextureAtlasTest, InitMakesZeroedQuadsAndTheIndexPattern)
{
    auto* texture = new Texture2D();
    auto* atlas = new AtlasProbe();
    EXPECT_EQ(0, atlas->getCapacity());
    EXPECT_EQ(nullptr, atlas->getTexture());

    GLBufferCallRecording recording;
    ASSERT_TRUE(atlas->initWithTexture(texture, 2));
    EXPECT_EQ(2, atlas->getCapacity());
    EXPECT_EQ(0, atlas->getTotalQuads());
    EXPECT_EQ(texture, atlas->getTexture());
    // One reference belongs to the test from new, the second to the atlas; it is gone again after
    // the atlas is released below.
    EXPECT_EQ(2u, texture->getReferenceCount());
    EXPECT_TRUE(atlas->isDirty());
    EXPECT_EQ("<TextureAtlas | totalQuads = 0>", atlas->getDescription());

    const std::vector<GLushort> indices(atlas->_indices, atlas->_indices + 12);
    // Quad i uses the vertices 4i to 4i+3 as two triangles, (0, 1, 2) and (3, 2, 1) for the first
    // quad. The second quad adds 4 to each index, giving 4, 5, 6 and 7, 6, 5.
    EXPECT_EQ((std::vector<GLushort> {0, 1, 2, 3, 2, 1, 4, 5, 6, 7, 6, 5}), indices);
    const std::vector<unsigned char> bytes(reinterpret_cast<unsigned char*>(atlas->_quads),
                                           reinterpret_cast<unsigned char*>(atlas->_quads) + 2 * 96);
    EXPECT_EQ(std::vector<unsigned char>(2 * 96, 0), bytes);

    // Both arrays uploaded whole, the indices once and for all.
    const Lines data = GLBufferCallLog::matching("bufferData");
    // Two quads of 96 bytes make 192 bytes of vertices; two times six 2-byte indices make 24
    // bytes.
    EXPECT_EQ((Lines {line("bufferData 0x%X %lld %s 0x%X", GL_ARRAY_BUFFER, 192, "data", GL_DYNAMIC_DRAW),
                      line("bufferData 0x%X %lld %s 0x%X", GL_ELEMENT_ARRAY_BUFFER, 24, "data", GL_STATIC_DRAW)}),
              data);

    // The names are copied out now because the atlas is destroyed by the release below and its
    // fields can't be read afterwards.
    const GLuint vbo = atlas->_buffersVBO[0];
    const GLuint ibo = atlas->_buffersVBO[1];
    EXPECT_TRUE(glIsBuffer(vbo) && glIsBuffer(ibo));
    atlas->release();
    EXPECT_FALSE(glIsBuffer(vbo));
    EXPECT_FALSE(glIsBuffer(ibo));
    EXPECT_EQ(1u, texture->getReferenceCount());
    texture->release();
}

TEST_F(TextureAtlasTest, CapacityIsBoundByTheSixteenBitIndices)
{
    GLBufferCallRecording recording;
    TextureAtlas refused;
    EXPECT_FALSE(refused.initWithTexture(nullptr, -1));
    EXPECT_FALSE(refused.initWithTexture(nullptr, TextureAtlas::MAX_CAPACITY + 1));
    EXPECT_EQ(0, refused.getCapacity());
    EXPECT_EQ(0, GLBufferCallLog::count("genBuffers")) << "a refused capacity makes no buffers";
    GLBufferCallLog::stop();

    // The largest atlas reaches the last 16-bit index exactly.
    AtlasProbe* largest = filled(TextureAtlas::MAX_CAPACITY, 0);
    // Six indices per quad lead to the last quad's block. Its first index, 65532, is 4 * 16383, so
    // the limit is 16384 quads; one more would need index 65536, which a GLushort can't hold.
    const GLushort* last = largest->_indices + (TextureAtlas::MAX_CAPACITY - 1) * 6;
    EXPECT_EQ((std::vector<GLushort> {65532, 65533, 65534, 65535, 65534, 65533}),
              std::vector<GLushort>(last, last + 6));
}

// Each row: quads 1..filled in an atlas of the given capacity, one operation,
// then the tags of the first slots, the quads in use and the dirty flag.
TEST_F(TextureAtlasTest, QuadOperationsKeepTheOrder)
{
    // Tag 9 is above the tags the rows fill in (6 at most), so the new quad can't be mistaken for
    // an existing one.
    const V3F_C4B_T2F_Quad fresh = tagged(9);
    struct Case
    {
        const char* name;
        ssize_t capacity;
        int filled;
        std::function<void(TextureAtlas&)> op;
        // Its length decides how many slots are compared, which may be more than the quads in use.
        // Removing the last of three quads expects {1, 2, 3} with a total of 2: the count drops
        // and the old bytes stay in the slot.
        std::vector<int> expected;
        // Updating slot 5 of an atlas with 2 quads gives a total of 6, as the total must cover the
        // highest slot written; slots 2 to 4 between them stay zeroed and count as used.
        ssize_t total;
        // False for refused calls, but also for removeAllQuads, increaseTotalQuadsWith, the
        // two-argument move and the fill, which change the count or the slots without raising the
        // flag. Since a clean atlas isn't uploaded at a draw, their callers have to mark it dirty
        // when the new bytes must reach the GPU.
        bool dirty;
    };
    // The three-argument move takes the old index, the amount and the slot where the block starts
    // afterwards: (0, 2, 3) puts quads 1 and 2 in slots 3 and 4 while 3, 4, 5 slide down to the
    // front. The two-argument move copies everything from an index to the end of the used quads:
    // with 4 quads, (2, 4) writes 3 and 4 to slots 4 and 5 and leaves the source alone, while (0,
    // 5) would end at 9, past the capacity of 8, and is refused.
    const Case cases[] = {
        {"updateQuad past the end", 8, 2, [&](TextureAtlas& a) { a.updateQuad(&fresh, 5); }, {1, 2, 0, 0, 0, 9}, 6, true},
        {"updateQuad in place", 4, 3, [&](TextureAtlas& a) { a.updateQuad(&fresh, 1); }, {1, 9, 3}, 3, true},
        {"updateQuad at the capacity", 4, 2, [&](TextureAtlas& a) { a.updateQuad(&fresh, 4); }, {1, 2, 0, 0}, 2, false},
        {"updateQuad at -1", 4, 2, [&](TextureAtlas& a) { a.updateQuad(&fresh, -1); }, {1, 2}, 2, false},
        {"updateQuad null", 4, 2, [&](TextureAtlas& a) { a.updateQuad(nullptr, 0); }, {1, 2}, 2, false},
        {"insertQuad at 0", 4, 2, [&](TextureAtlas& a) { a.insertQuad(&fresh, 0); }, {9, 1, 2}, 3, true},
        {"insertQuad in the middle", 4, 2, [&](TextureAtlas& a) { a.insertQuad(&fresh, 1); }, {1, 9, 2}, 3, true},
        {"insertQuad at the end", 4, 2, [&](TextureAtlas& a) { a.insertQuad(&fresh, 2); }, {1, 2, 9}, 3, true},
        {"insertQuad into a full atlas", 3, 3, [&](TextureAtlas& a) { a.insertQuad(&fresh, 0); }, {1, 2, 3}, 3, false},
        {"insertQuad at the capacity", 4, 2, [&](TextureAtlas& a) { a.insertQuad(&fresh, 4); }, {1, 2, 0, 0}, 2, false},
        {"insertQuad at -1", 4, 2, [&](TextureAtlas& a) { a.insertQuad(&fresh, -1); }, {1, 2}, 2, false},
        {"removeQuadAtIndex first", 4, 3, [](TextureAtlas& a) { a.removeQuadAtIndex(0); }, {2, 3}, 2, true},
        {"removeQuadAtIndex last", 4, 3, [](TextureAtlas& a) { a.removeQuadAtIndex(2); }, {1, 2, 3}, 2, true},
        {"removeQuadAtIndex past the quads", 4, 3, [](TextureAtlas& a) { a.removeQuadAtIndex(3); }, {1, 2, 3}, 3, false},
        {"removeQuadAtIndex -1", 4, 3, [](TextureAtlas& a) { a.removeQuadAtIndex(-1); }, {1, 2, 3}, 3, false},
        {"removeQuadsAtIndex middle", 6, 4, [](TextureAtlas& a) { a.removeQuadsAtIndex(1, 2); }, {1, 4}, 2, true},
        {"removeQuadsAtIndex to the end", 6, 4, [](TextureAtlas& a) { a.removeQuadsAtIndex(2, 2); }, {1, 2, 3, 4}, 2, true},
        {"removeQuadsAtIndex overrun", 6, 4, [](TextureAtlas& a) { a.removeQuadsAtIndex(3, 2); }, {1, 2, 3, 4}, 4, false},
        {"removeQuadsAtIndex negative count", 6, 4, [](TextureAtlas& a) { a.removeQuadsAtIndex(1, -1); }, {1, 2, 3, 4}, 4, false},
        {"removeAllQuads", 4, 3, [](TextureAtlas& a) { a.removeAllQuads(); }, {1, 2, 3}, 0, false},
        {"increaseTotalQuadsWith", 8, 2, [](TextureAtlas& a) { a.increaseTotalQuadsWith(3); }, {1, 2}, 5, false},
        {"increaseTotalQuadsWith past the capacity", 8, 2, [](TextureAtlas& a) { a.increaseTotalQuadsWith(7); }, {1, 2}, 2, false},
        {"increaseTotalQuadsWith below 0", 8, 2, [](TextureAtlas& a) { a.increaseTotalQuadsWith(-3); }, {1, 2}, 2, false},
        {"move last block down", 6, 6, [](TextureAtlas& a) { a.moveQuadsFromIndex(5, 1, 2); }, {1, 2, 6, 3, 4, 5}, 6, true},
        {"move a quad up", 6, 6, [](TextureAtlas& a) { a.moveQuadsFromIndex(2, 1, 5); }, {1, 2, 4, 5, 6, 3}, 6, true},
        {"move a block up", 6, 6, [](TextureAtlas& a) { a.moveQuadsFromIndex(0, 2, 3); }, {3, 4, 5, 1, 2, 6}, 6, true},
        {"move a block to the front", 6, 6, [](TextureAtlas& a) { a.moveQuadsFromIndex(4, 2, 0); }, {5, 6, 1, 2, 3, 4}, 6, true},
        {"move onto itself", 6, 6, [](TextureAtlas& a) { a.moveQuadsFromIndex(2, 2, 2); }, {1, 2, 3, 4, 5, 6}, 6, false},
        {"move a block from past the end", 6, 6, [](TextureAtlas& a) { a.moveQuadsFromIndex(5, 2, 0); }, {1, 2, 3, 4, 5, 6}, 6, false},
        {"move a block to past the end", 6, 6, [](TextureAtlas& a) { a.moveQuadsFromIndex(0, 1, 6); }, {1, 2, 3, 4, 5, 6}, 6, false},
        {"move the tail up", 8, 4, [](TextureAtlas& a) { a.moveQuadsFromIndex(2, 4); }, {1, 2, 3, 4, 3, 4}, 4, false},
        {"move the tail down", 8, 4, [](TextureAtlas& a) { a.moveQuadsFromIndex(1, 0); }, {2, 3, 4, 4}, 4, false},
        {"move the tail past the capacity", 8, 4, [](TextureAtlas& a) { a.moveQuadsFromIndex(0, 5); }, {1, 2, 3, 4, 0, 0, 0, 0}, 4, false},
        {"fill with empty quads", 8, 4, [](TextureAtlas& a) { a.fillWithEmptyQuadsFromIndex(1, 2); }, {1, 0, 0, 4}, 4, false},
        {"fill past the capacity", 8, 4, [](TextureAtlas& a) { a.fillWithEmptyQuadsFromIndex(2, 7); }, {1, 2, 3, 4}, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AtlasProbe* atlas = filled(c.capacity, c.filled);
        // Filling has raised the flag, so it is cleared here; what is read after the operation is
        // then the operation's own doing.
        atlas->setDirty(false);
        c.op(*atlas);
        EXPECT_EQ(c.expected, tags(*atlas, c.expected.size()));
        EXPECT_EQ(c.total, atlas->getTotalQuads());
        EXPECT_EQ(c.dirty, atlas->isDirty());
        EXPECT_EQ(c.capacity, atlas->getCapacity());
    }
}

TEST_F(TextureAtlasTest, MovedQuadsKeepAllTheirBytes)
{
    AtlasProbe* atlas = filled(6, 6);
    // The block of tags 5 and 6 starts at index 4 and lands at index 1, so slot 1 must hold tag 5.
    // The byte comparison covers the colours and texture coordinates that tags() doesn't look at.
    atlas->moveQuadsFromIndex(4, 2, 1);
    const V3F_C4B_T2F_Quad five = tagged(5);
    EXPECT_EQ(0, memcmp(&five, &atlas->_quads[1], sizeof(five)));
    EXPECT_EQ("<TextureAtlas | totalQuads = 6>", atlas->getDescription());
}

TEST_F(TextureAtlasTest, ResizeKeepsTheQuadsThatFit)
{
    AtlasProbe* atlas = filled(4, 4);

    {
        GLBufferCallRecording recording;
        EXPECT_TRUE(atlas->resizeCapacity(4));
        EXPECT_TRUE(GLBufferCallLog::take().empty()) << "the same capacity changes nothing";
    }

    // Smaller than the quads in use: the count is cut.
    atlas->setDirty(false);
    {
        GLBufferCallRecording recording;
        ASSERT_TRUE(atlas->resizeCapacity(3));
        // Both buffers are specified again at the new size: 96 bytes of vertices and 12 bytes of
        // indices (six of 2 bytes) per quad.
        EXPECT_EQ((Lines {line("bufferData 0x%X %lld %s 0x%X", GL_ARRAY_BUFFER, 3 * 96, "data", GL_DYNAMIC_DRAW),
                          line("bufferData 0x%X %lld %s 0x%X", GL_ELEMENT_ARRAY_BUFFER, 3 * 12, "data",
                               GL_STATIC_DRAW)}),
                  GLBufferCallLog::matching("bufferData"));
    }
    EXPECT_EQ(3, atlas->getCapacity());
    EXPECT_EQ(3, atlas->getTotalQuads());
    EXPECT_TRUE(atlas->isDirty());
    EXPECT_EQ((std::vector<int> {1, 2, 3}), tags(*atlas, 3));

    // Larger: the new quads are zeroed and indexed.
    ASSERT_TRUE(atlas->resizeCapacity(6));
    // Growing adds room, not quads, so the total stays at 3. Slot 3, which held tag 4 before the
    // shrink, must come back as zero.
    EXPECT_EQ(3, atlas->getTotalQuads());
    EXPECT_EQ((std::vector<int> {1, 2, 3, 0, 0, 0}), tags(*atlas, 6));
    EXPECT_EQ(0, atlas->_quads[5].br.colors.a);
    // Quad 5 starts at vertex 5 * 4 = 20, and its six indices start at position 5 * 6 = 30, so the
    // pattern has to be extended over the added quads.
    EXPECT_EQ((std::vector<GLushort> {20, 21, 22, 23, 22, 21}),
              std::vector<GLushort>(atlas->_indices + 30, atlas->_indices + 36));

    // A refused capacity leaves every quad where it was.
    EXPECT_FALSE(atlas->resizeCapacity(-2));
    EXPECT_FALSE(atlas->resizeCapacity(TextureAtlas::MAX_CAPACITY + 1));
    EXPECT_EQ(6, atlas->getCapacity());
    EXPECT_EQ(3, atlas->getTotalQuads());
    EXPECT_EQ((std::vector<int> {1, 2, 3}), tags(*atlas, 3));

    // Zero is a valid capacity, unlike a negative one. It drops the quads for good: growing to 2
    // afterwards gives zeroed slots, and the atlas must still be able to grow from nothing.
    ASSERT_TRUE(atlas->resizeCapacity(0));
    EXPECT_EQ(0, atlas->getTotalQuads());
    EXPECT_EQ(0, atlas->getCapacity());
    ASSERT_TRUE(atlas->resizeCapacity(2));
    EXPECT_EQ((std::vector<int> {0, 0}), tags(*atlas, 2));
}

TEST_F(TextureAtlasTest, TextureAndQuadAccessors)
{
    auto* first = new Texture2D();
    auto* second = new Texture2D();
    AtlasProbe* atlas = filled(2, 1);
    atlas->setTexture(first);
    EXPECT_EQ(2u, first->getReferenceCount());
    // Setting the texture already held must leave its count at 2; a second retain without a
    // matching release would keep the texture alive for ever.
    atlas->setTexture(first);
    EXPECT_EQ(2u, first->getReferenceCount());
    atlas->setTexture(second);
    EXPECT_EQ(1u, first->getReferenceCount());
    EXPECT_EQ(2u, second->getReferenceCount());

    atlas->setDirty(false);
    // The flag is raised when the pointer is handed out, not when something is written through it.
    // A caller who keeps the pointer over a draw, which clears the flag, has to mark the atlas
    // dirty again after writing.
    EXPECT_EQ(atlas->_quads, atlas->getQuads());
    EXPECT_TRUE(atlas->isDirty()) << "the caller may write through the quads";
    atlas->setTexture(nullptr);
    EXPECT_EQ(1u, second->getReferenceCount());
    first->release();
    second->release();
}

// Drawing, once with vertex array objects and once without.
class TextureAtlasDrawTest : public TextureAtlasTest, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        TextureAtlasTest::SetUp();
        // Checked before the override below, while the value still comes from the real GPU. A
        // failure here ends SetUp early, and TearDown still runs.
        ASSERT_TRUE(Configuration::getInstance()->supportsShareableVAO()) << "the test GL has vertex arrays";
        // Set before any atlas is made, because an atlas is expected to own a vertex array name,
        // or none, as soon as it is built.
        TextureAtlasConfigurationAccess::setSupportsShareableVAO(GetParam());

        // Texel 0 red, texel 1 blue.
        const unsigned char texels[] = {255, 0, 0, 255, 0, 0, 255, 255};
        _texture = new Texture2D();
        ASSERT_TRUE(_texture->initWithData(texels, sizeof(texels), Texture2D::PixelFormat::RGBA8888, 2, 1, Size(2, 1)));
        // Nearest-texel sampling keeps red and blue from mixing, so the pixel checks can ask for
        // exact colours.
        _texture->setAliasTexParameters();

        _program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR);
        ASSERT_NE(nullptr, _program);
        glViewport(0, 0, GLTestContext::kWidth, GLTestContext::kHeight);
    }

    void TearDown() override
    {
        // The texture is still null if SetUp stopped at the vertex array check. The release gives
        // up the test's own reference; atlases in the pool hold theirs until later.
        if (_texture)
            _texture->release();
        TextureAtlasTest::TearDown();
    }

    // Quad k of a 4 x 2 grid over the clip square (row 0 at the bottom);
    // even quads show the red texel, odd ones the blue one; quad 7 is
    // drawn at half colour.
    static V3F_C4B_T2F_Quad gridQuad(int k)
    {
        // The grid has four columns of width 0.5 and two rows of height 1 in clip space. Quad 6 is
        // column 2 of row 1, so its lower left corner is (0, 0).
        const float left = -1.0f + 0.5f * (k % 4);
        const float bottom = -1.0f + 1.0f * (k / 4);
        // Each texel covers half of the u range. From 0.1 to 0.4 stays inside the red one and 0.6
        // to 0.9 inside the blue one, clear of the border at 0.5.
        const float u0 = (k % 2) ? 0.6f : 0.1f;
        const float u1 = u0 + 0.3f;
        const Color4B colour = k == 7 ? Color4B(128, 128, 128, 255) : Color4B(255, 255, 255, 255);
        V3F_C4B_T2F_Quad quad;
        quad.tl = {Vec3(left, bottom + 1.0f, 0), colour, Tex2F(u0, 0.5f)};
        quad.bl = {Vec3(left, bottom, 0), colour, Tex2F(u0, 0.5f)};
        quad.tr = {Vec3(left + 0.5f, bottom + 1.0f, 0), colour, Tex2F(u1, 0.5f)};
        quad.br = {Vec3(left + 0.5f, bottom, 0), colour, Tex2F(u1, 0.5f)};
        return quad;
    }

    // The same grid in pixels, with cells 64 wide and 128 high, which fits a 256 x 256 viewport.
    // Quad 5 is column 1 of row 1, so its centre is (96, 192).
    static TextureAtlasPixel centreOf(int k) { return GLTestContext::readPixel((k % 4) * 64 + 32, (k / 4) * 128 + 64); }

    static TextureAtlasPixel expectedColour(int k)
    {
        // Quad 7 is odd and so blue; its vertex colour of 128 scales 255 down to 128. This shows
        // that the colour attribute reaches the shader.
        if (k == 7)
            return TextureAtlasPixel {0, 0, 128, 255};
        return (k % 2) ? TextureAtlasPixel {0, 0, 255, 255} : TextureAtlasPixel {255, 0, 0, 255};
    }

    void beginFrame()
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        _program->use();
        // With the identity matrix the quad positions are used directly as clip coordinates.
        _program->setUniformsForBuiltins(Mat4::IDENTITY);
        // One and zero replace what is in the frame, so a pixel read back is the shader's output,
        // not a mix with the background.
        GL::blendFunc(GL_ONE, GL_ZERO);
    }

    AtlasProbe* gridAtlas(int quads)
    {
        auto* atlas = new AtlasProbe();
        atlas->autorelease();
        EXPECT_TRUE(atlas->initWithTexture(_texture, 8));
        for (int k = 0; k < quads; ++k) {
            const V3F_C4B_T2F_Quad quad = gridQuad(k);
            // Each quad is inserted at the current end, so k always equals the total at that
            // moment. The capacity is 8, so quads can't be more than that.
            atlas->insertQuad(&quad, k);
        }
        return atlas;
    }

    // Counts vertex uploads for the path under test. 0x8892 is GL_ARRAY_BUFFER, so specifying the
    // index buffer isn't counted.
    int uploads() const
    {
        // With vertex arrays the buffer is orphaned (re-specified without
        // data) before it is mapped; without, the quads are sub-loaded.
        return GetParam() ? GLBufferCallLog::count("bufferData 0x8892") : GLBufferCallLog::count("bufferSubData");
    }

    Texture2D* _texture = nullptr;
    GLProgram* _program = nullptr;
};

TEST_P(TextureAtlasDrawTest, TheWholeAtlasDrawsWithOneCall)
{
    AtlasProbe* atlas = gridAtlas(8);
    EXPECT_EQ(GetParam(), atlas->_VAOname != 0);

    beginFrame();
    {
        GLBufferCallRecording recording;
        atlas->drawQuads();
        // Mode 0x4 is GL_TRIANGLES and 0x1403 is GL_UNSIGNED_SHORT; 8 quads of 6 indices make 48,
        // starting at byte 0.
        EXPECT_EQ((Lines {"drawElements 0x4 48 0x1403 0"}), GLBufferCallLog::matching("draw"));
        EXPECT_EQ(1, uploads());
        if (GetParam()) {
            // Orphaned at the whole capacity, then filled through a mapping.
            EXPECT_EQ((Lines {line("bufferData 0x%X %lld %s 0x%X", GL_ARRAY_BUFFER, 768, "null", GL_DYNAMIC_DRAW)}),
                      GLBufferCallLog::matching("bufferData"));
            EXPECT_EQ(0, GLBufferCallLog::count("bufferSubData"));
        } else {
            // The byte count, 8 * 96 = 768, is appended as text because line() takes just one long
            // long, used here for the offset.
            EXPECT_EQ((Lines {line("bufferSubData 0x%X %lld", GL_ARRAY_BUFFER, 0) + " 768"}),
                      GLBufferCallLog::matching("bufferSubData"));
        }
    }
    EXPECT_FALSE(atlas->isDirty());
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(expectedColour(k), centreOf(k));
    }

    // Nothing changed: nothing is uploaded again.
    {
        GLBufferCallRecording recording;
        atlas->drawQuads();
        EXPECT_EQ(1, GLBufferCallLog::count("drawElements"));
        EXPECT_EQ(0, GLBufferCallLog::count("bufferData"));
        EXPECT_EQ(0, GLBufferCallLog::count("bufferSubData"));
    }

    // A changed quad is uploaded at the next draw.
    V3F_C4B_T2F_Quad swapped = gridQuad(1);
    // The corners of cell 0 are combined with the blue texture coordinates of quad 1, so after the
    // update cell 0 must turn from red to blue.
    swapped.tl.vertices = gridQuad(0).tl.vertices;
    swapped.bl.vertices = gridQuad(0).bl.vertices;
    swapped.tr.vertices = gridQuad(0).tr.vertices;
    swapped.br.vertices = gridQuad(0).br.vertices;
    atlas->updateQuad(&swapped, 0);
    beginFrame();
    {
        GLBufferCallRecording recording;
        atlas->drawQuads();
        EXPECT_EQ(1, uploads());
    }
    EXPECT_EQ((TextureAtlasPixel {0, 0, 255, 255}), centreOf(0));
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

TEST_P(TextureAtlasDrawTest, ARunOfQuadsDrawsFromItsFirstIndex)
{
    AtlasProbe* atlas = gridAtlas(8);
    beginFrame();
    {
        GLBufferCallRecording recording;
        atlas->drawNumberOfQuads(2, 3);
        // Two quads need 12 indices. The last number is an offset in bytes: 3 quads * 6 indices *
        // 2 bytes = 36.
        EXPECT_EQ((Lines {"drawElements 0x4 12 0x1403 36"}), GLBufferCallLog::matching("draw"));
    }
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(k == 3 || k == 4 ? expectedColour(k) : (TextureAtlasPixel {0, 0, 0, 255}), centreOf(k));
    }
}

TEST_P(TextureAtlasDrawTest, EmptyAndOutOfRangeDrawsDoNothing)
{
    // Static, so that the lambda below can count without capturing anything; a lambda with
    // captures doesn't convert to a plain function pointer.
    static int textureBinds = 0;
    // The initialiser above runs once per process, but this test runs once per parameter, so the
    // count is reset by hand.
    textureBinds = 0;
    ktGL.bindTexture = [](GLenum target, GLuint texture) {
        ++textureBinds;
        realGLCalls().bindTexture(target, texture);
    };
    // Forgetting the cached state makes the next texture bind reach the counting hook instead of
    // being skipped as already current.
    GL::invalidateStateCache();

    AtlasProbe* atlas = gridAtlas(4);
    beginFrame();
    GLBufferCallRecording recording;
    atlas->drawNumberOfQuads(0, 0);
    atlas->drawNumberOfQuads(-1, 0);
    // Two quads from index 7 would end at 9, past the capacity of 8, so the whole run is refused
    // rather than cut to one quad.
    atlas->drawNumberOfQuads(2, 7);
    atlas->drawNumberOfQuads(1, -1);
    EXPECT_TRUE(GLBufferCallLog::take().empty());
    EXPECT_EQ(0, textureBinds) << "nothing drawn, nothing bound";
    EXPECT_TRUE(atlas->isDirty()) << "the upload waits for a real draw";

    atlas->removeAllQuads();
    atlas->drawQuads();
    EXPECT_TRUE(GLBufferCallLog::take().empty());
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ((TextureAtlasPixel {0, 0, 0, 255}), centreOf(k));

    // A run up to the capacity still draws (the buffer holds the capacity).
    atlas->drawNumberOfQuads(1, 7);
    EXPECT_EQ(1, GLBufferCallLog::count("drawElements"));
    EXPECT_EQ(1, textureBinds);
}

// After a resize the atlas draws at its new size with the same call.
TEST_P(TextureAtlasDrawTest, AResizedAtlasDrawsItsQuads)
{
    auto* atlas = new AtlasProbe();
    atlas->autorelease();
    ASSERT_TRUE(atlas->initWithTexture(_texture, 2));
    for (int k = 0; k < 2; ++k) {
        const V3F_C4B_T2F_Quad quad = gridQuad(k);
        atlas->insertQuad(&quad, k);
    }
    beginFrame();
    // Drawing at the small size first makes sure the GPU buffers have been used before the resize
    // replaces their contents.
    atlas->drawQuads();
    ASSERT_TRUE(atlas->resizeCapacity(8));
    // Inserting from index 2 relies on the resize having kept the total at 2.
    for (int k = 2; k < 8; ++k) {
        const V3F_C4B_T2F_Quad quad = gridQuad(k);
        atlas->insertQuad(&quad, k);
    }
    // Clearing again wipes the first draw, so all eight cells must come from the draw after the
    // resize.
    beginFrame();
    GLBufferCallRecording recording;
    atlas->drawQuads();
    EXPECT_EQ((Lines {"drawElements 0x4 48 0x1403 0"}), GLBufferCallLog::matching("draw"));
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(expectedColour(k), centreOf(k));
    }
}

// Bool() runs each drawing test with false and true; the lambda turns the value into a readable
// suffix for the test name.
INSTANTIATE_TEST_SUITE_P(VertexArrays, TextureAtlasDrawTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("WithVAO") : std::string("WithoutVAO");
                         });
