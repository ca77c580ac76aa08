// FontAtlas with TrueType fonts, drawn headless: page formats, letter
// definitions, row and page packing, the bytes that reach each page texture,
// glyph collections and the purge events.

#include "kite/2d/label/FontAtlas.h"

#include "kite/2d/label/FontFreeType.h"
#include "kite/director/Director.h"
#include "kite/base/events/EventCustom.h"
#include "kite/2d/EventDispatcher.h"
#include "kite/base/events/EventListenerCustom.h"
#include "kite/base/StringUtils.h"
#include "kite/renderer/Texture2D.h"
#include "tests/support/GLTestFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace kite {
namespace {

const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// Width and height of a page in pixels. The framebuffer and the index arithmetic below rely on it,
// and the first test checks it against the real texture.
const int kPage = 512;

// The atlas holds the font's one reference; the test holds the atlas's.
struct AtlasDeleter
{
    // Atlases are reference counted, so the pointer drops a reference instead of deleting.
    // unique_ptr does not call the deleter for null, so an empty AtlasPtr is fine.
    void operator()(FontAtlas* atlas) const { atlas->release(); }
};
using AtlasPtr = std::unique_ptr<FontAtlas, AtlasDeleter>;

AtlasPtr makeAtlas(float size, GlyphCollection glyphs = GlyphCollection::DYNAMIC, const char* custom = nullptr,
                   bool distanceField = false, float outline = 0.0f)
{
    // Gives an empty pointer if the font cannot be made, which the tests check before going on.
    // The font is not released here: its single reference ends up with the atlas.
    FontFreeType* font = FontFreeType::create(kDejaVu, size, glyphs, custom, distanceField, outline);
    if (!font)
        return nullptr;
    return AtlasPtr(font->createFontAtlas());
}

FontFreeType* fontOf(const FontAtlas& atlas)
{
    // The cast gives null if the atlas belongs to another kind of font. Constness is removed
    // because the tests render glyphs through the font, and the helpers take it as non-const.
    return const_cast<FontFreeType*>(dynamic_cast<const FontFreeType*>(atlas.getFont()));
}

// Draws the page into an RGBA framebuffer and reads it back: row r of the
// result is row r of the page. A8 pages come back in alpha; AI88 pages give
// their first byte in red and their second in alpha.
std::vector<uint8_t> readPage(const Texture2D* page)
{
    // The quad's corners run from -1 to 1 and become texture coordinates from 0 to 1: -1 * 0.5 +
    // 0.5 = 0 and 1 * 0.5 + 0.5 = 1. With a target of the page's size, every fragment falls on the
    // centre of one texel.
    static const char* vertexSource = "attribute vec2 a_pos; varying vec2 v_uv;"
                                      "void main() { v_uv = a_pos * 0.5 + 0.5; gl_Position = vec4(a_pos, 0.0, 1.0); }";
    static const char* fragmentSource = "precision mediump float; uniform sampler2D u_tex; varying vec2 v_uv;"
                                        "void main() { gl_FragColor = texture2D(u_tex, v_uv); }";
    auto compile = [](GLenum type, const char* source) {
        GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        return shader;
    };
    GLuint program = glCreateProgram();
    GLuint vs = compile(GL_VERTEX_SHADER, vertexSource);
    GLuint fs = compile(GL_FRAGMENT_SHADER, fragmentSource);
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    // An attribute location takes effect at link time, so it has to be bound before glLinkProgram.
    glBindAttribLocation(program, 0, "a_pos");
    glLinkProgram(program);

    GLuint target = 0, framebuffer = 0;
    glGenTextures(1, &target);
    glBindTexture(GL_TEXTURE_2D, target);
    // OpenGL ES can read pixels back from a framebuffer but not straight from a texture. The page
    // is therefore drawn into this RGBA target, which suits both page formats.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kPage, kPage, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);

    glViewport(0, 0, kPage, kPage);
    // Blending would mix the page's alpha into the result; with it off the bytes arrive as stored.
    glDisable(GL_BLEND);
    glUseProgram(program);
    glActiveTexture(GL_TEXTURE0);
    // Takes the place of the target on this texture unit, so the target is not sampled while it is
    // drawn to. The parameter calls that follow act on the page.
    glBindTexture(GL_TEXTURE_2D, page->getName());
    // Nearest filtering copies single texels; linear filtering could mix neighbours and spoil the
    // byte comparison.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glUniform1i(glGetUniformLocation(program, "u_tex"), 0);
    static const GLfloat quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    // With no buffer bound, the last argument of glVertexAttribPointer is read as an address in
    // client memory, which is what quad is.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, quad);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisableVertexAttribArray(0);

    // Four bytes per pixel: 512 * 512 * 4 = 1048576. A row takes 2048 bytes, a multiple of the
    // pack alignment, so no padding comes between rows.
    std::vector<uint8_t> pixels(kPage * kPage * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // OpenGL returns the bottom row first, and that row was drawn with v = 0, the page's first
    // row. No flip is needed.
    glReadPixels(0, 0, kPage, kPage, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());

    // The page is still the bound texture, so these calls put linear filtering on it and not on
    // the target.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &target);
    glDeleteProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    return pixels;
}

// Code points of DejaVu Sans with an image, from '!' on.
std::u16string codesWithImages(FontFreeType& font, size_t count)
{
    std::u16string codes;
    // Stops before the surrogates at 0xD800, so each code point is a single UTF-16 unit. The
    // result is in ascending order without repeats, and can be shorter than count if the font runs
    // out of images.
    for (unsigned c = 0x21; c < 0xD800 && codes.size() < count; ++c) {
        long w = 0, h = 0;
        Rect rect;
        int advance = 0;
        // A null bitmap covers both blank characters and ones the font cannot draw.
        if (font.getGlyphBitmap(static_cast<unsigned short>(c), w, h, rect, advance))
            codes.push_back(static_cast<char16_t>(c));
    }
    return codes;
}

class FontAtlasTest : public GLTestFixture
{
};

TEST_F(FontAtlasTest, FirstPageFollowsTheFontsSettings)
{
    // Page bytes are 512 * 512 = 262144 at one byte per pixel and twice that for AI88, which holds
    // outline and glyph. An outline of 2 adds 2 above and 2 below the line, so 4. The distance
    // field's padding of 6 is 3 on either side.
    struct Case
    {
        const char* name;
        bool distanceField;
        float outline;
        Texture2D::PixelFormat format;
        int dataSize;
        float padding;
        float extraLineHeight;
    };
    const Case cases[] = {
        {"plain", false, 0.0f, Texture2D::PixelFormat::A8, 262144, 0.0f, 0.0f},
        {"outline", false, 2.0f, Texture2D::PixelFormat::AI88, 524288, 0.0f, 4.0f},
        {"distance field", true, 0.0f, Texture2D::PixelFormat::A8, 262144, 6.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AtlasPtr atlas = makeAtlas(24, GlyphCollection::DYNAMIC, nullptr, c.distanceField, c.outline);
        ASSERT_TRUE(atlas);
        FontFreeType* font = fontOf(*atlas);
        EXPECT_EQ(1u, font->getReferenceCount()) << "the atlas holds the font's only reference";
        ASSERT_EQ(1u, atlas->getTextures().size());
        Texture2D* page = atlas->getTexture(0);
        ASSERT_NE(nullptr, page);
        EXPECT_EQ(1u, page->getReferenceCount());
        EXPECT_EQ(c.format, page->getPixelFormat());
        EXPECT_EQ(kPage, page->getPixelsWide());
        EXPECT_EQ(kPage, page->getPixelsHigh());
        EXPECT_EQ(c.dataSize, atlas->getCurrentPageDataSize());
        EXPECT_EQ(c.padding, atlas->getLetterPadding());
        EXPECT_EQ(font->getFontMaxHeight() + c.extraLineHeight, atlas->getCommonLineHeight());
        EXPECT_EQ(font->getFontAscender(), atlas->getFontAscender());
        // Asking for a page that does not exist gives null.
        EXPECT_EQ(nullptr, atlas->getTexture(1));
    }
}

TEST_F(FontAtlasTest, LetterDefinitionsPlaceEachLetterOnTheLine)
{
    AtlasPtr atlas = makeAtlas(32);
    ASSERT_TRUE(atlas);
    FontFreeType* font = fontOf(*atlas);
    // What remains of the line box below the baseline.
    const int bottom = static_cast<int>(atlas->getCommonLineHeight()) - atlas->getFontAscender();

    // 'A' twice: rendered once; the space and the unknown code unit move the pen one pixel each.
    ASSERT_TRUE(atlas->prepareLetterDefinitions(u"AgA \uFFFFj"));
    struct Case
    {
        char16_t code;
        bool valid;
        bool hasImage;
    };
    // Listed in the order in which the text first uses them, because expectedU follows the pen
    // from one letter to the next.
    const Case cases[] = {{u'A', true, true}, {u'g', true, true}, {u' ', true, false}, {0xFFFF, false, false}, {u'j', true, true}};
    float expectedU = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.code));
        long w = 0, h = 0;
        Rect rect;
        int advance = 0;
        // Asks the font again for the same glyph, to get the box and advance that the stored
        // definition must match.
        font->getGlyphBitmap(c.code, w, h, rect, advance);

        FontLetterDefinition def;
        // True says that an entry is stored, not that the letter can be drawn: 0xFFFF is found as
        // well, with validDefinition false.
        ASSERT_TRUE(atlas->getLetterDefinitionForChar(c.code, def));
        EXPECT_EQ(c.code, def.charCode);
        EXPECT_EQ(c.valid, def.validDefinition);
        EXPECT_EQ(advance, def.xAdvance);
        EXPECT_EQ(0, def.textureID);
        if (!c.hasImage) {
            EXPECT_EQ(0, def.width);
            EXPECT_EQ(0, def.height);
            EXPECT_EQ(0, def.u);
            EXPECT_EQ(0, def.clipBottom);
            // A width of zero plus the usual gap of one pixel.
            expectedU += 1;
            continue;
        }
        EXPECT_EQ(expectedU, def.u);
        EXPECT_EQ(0, def.v);
        EXPECT_EQ(rect.size.width, def.width);
        EXPECT_EQ(rect.size.height, def.height);
        EXPECT_EQ(rect.origin.x, def.offsetX);
        // The image's top is measured from the baseline, negative upwards, and the offset from the
        // top of the line. For example, with an ascender of 30 and a top of -24 the offset is 6.
        EXPECT_EQ(atlas->getFontAscender() + rect.origin.y, def.offsetY);
        // Image top + height + clipBottom = the line box's height.
        EXPECT_EQ(static_cast<int>(bottom - (def.height + rect.origin.y)), def.clipBottom);
        expectedU += def.width + 1;
    }
    // The pen stands one pixel past the last letter. The whole text fits into the first row, so
    // nothing has set it back to zero.
    EXPECT_EQ(expectedU, atlas->getCurrentPageOrigX());

    // Letters resting on the baseline keep the descent below them; descenders less.
    FontLetterDefinition a, g;
    atlas->getLetterDefinitionForChar(u'A', a);
    atlas->getLetterDefinitionForChar(u'g', g);
    // Say bottom is 8. A letter 24 high with its top at -24 gives 8 - (24 - 24) = 8, while one 25
    // high with its top at -18 gives 8 - (25 - 18) = 1.
    EXPECT_EQ(bottom, a.clipBottom);
    EXPECT_LT(g.clipBottom, a.clipBottom);
    EXPECT_GE(g.clipBottom, 0);

    // A code unit never stored only loses validDefinition.
    FontLetterDefinition untouched;
    // Values other than zero, so that a failed lookup which cleared or overwrote the fields would
    // show.
    untouched.xAdvance = 7;
    untouched.offsetX = 3;
    untouched.validDefinition = true;
    EXPECT_FALSE(atlas->getLetterDefinitionForChar(u'Q', untouched));
    EXPECT_FALSE(untouched.validDefinition);
    EXPECT_EQ(7, untouched.xAdvance);
    EXPECT_EQ(3, untouched.offsetX);

    // Everything stored already, or nothing at all: true, nothing moves.
    EXPECT_TRUE(atlas->prepareLetterDefinitions(u"AAgj"));
    EXPECT_TRUE(atlas->prepareLetterDefinitions(u""));
    // An unmoved pen shows that repeated letters took no new space.
    EXPECT_EQ(expectedU, atlas->getCurrentPageOrigX());
}

// Fills several pages in chunks and checks every letter against the row and
// page rules, then reads every page back and finds each letter's image there.
TEST_F(FontAtlasTest, PackingFillsRowsAndPagesAndUploadsEveryLetter)
{
    AtlasPtr atlas = makeAtlas(30);
    ASSERT_TRUE(atlas);
    FontFreeType* font = fontOf(*atlas);
    // Enough letters for at least three pages. They are prepared in this order, so walking through
    // them again follows the packing.
    const std::u16string codes = codesWithImages(*font, 1400);
    ASSERT_EQ(1400u, codes.size());
    const float lineHeight = atlas->getCommonLineHeight();

    // Uneven chunks, each repeating letters of earlier ones.
    size_t begin = 0;
    // The chunks add up to 1400. Their uneven sizes make calls end in the middle of rows, so the
    // pen and the row height have to carry over from one call to the next.
    for (size_t chunk : {1u, 60u, 333u, 7u, 500u, 499u}) {
        // The repeats are the first five letters at most: none for the first chunk, one for the
        // second and five from then on. They must not be placed again, or the gaps checked below
        // would be wrong.
        std::u16string text = codes.substr(begin, chunk) + codes.substr(0, std::min<size_t>(begin, 5));
        ASSERT_TRUE(atlas->prepareLetterDefinitions(text));
        begin += chunk;
    }
    ASSERT_EQ(codes.size(), begin);
    ASSERT_GE(atlas->getTextures().size(), 3u);
    ASSERT_EQ(atlas->getTextures().size(), static_cast<size_t>(atlas->getCurrentPage() + 1));

    FontLetterDefinition prev;
    bool first = true;
    int newRows = 0;
    int tallRows = 0;
    // Height of the tallest letter so far in the current row. It is used to check where the next
    // row starts, and is cleared before that row's first letter is counted.
    float rowHeight = 0;
    for (char16_t code : codes) {
        FontLetterDefinition def;
        ASSERT_TRUE(atlas->getLetterDefinitionForChar(code, def));
        SCOPED_TRACE(static_cast<int>(code));
        ASSERT_TRUE(def.validDefinition);
        EXPECT_LE(def.u + def.width, kPage) << "letters stay inside the page";
        if (first) {
            EXPECT_EQ(0, def.u);
            EXPECT_EQ(0, def.v);
            EXPECT_EQ(0, def.textureID);
            first = false;
        } else if (def.textureID == prev.textureID && def.v == prev.v) {
            // For example, after a letter at 100 with a width of 17 the next one starts at 118.
            EXPECT_EQ(prev.u + prev.width + 1, def.u) << "one pixel between letters";
        } else {
            // A new row only when the letter did not fit after the previous one.
            EXPECT_GT(prev.u + prev.width + 1 + def.width, kPage);
            EXPECT_EQ(0, def.u);
            if (def.textureID == prev.textureID) {
                // Rows are a line apart, or further below a taller letter.
                EXPECT_EQ(prev.v + std::max(lineHeight, rowHeight), def.v);
                // A row may start only where a full line ends short of the page's bottom. With
                // lines of 36, a row at 468 ends at 504 and is allowed; the next would end at 540,
                // so it goes to a new page.
                EXPECT_LT(def.v + lineHeight, kPage);
                ++newRows;
                // The comparison counts as 1 when the row just finished held a letter taller than
                // a line. The check after the loop makes sure that this case came up.
                tallRows += rowHeight > lineHeight;
            } else {
                EXPECT_EQ(prev.textureID + 1, def.textureID);
                EXPECT_EQ(0, def.v);
                EXPECT_GE(prev.v + std::max(lineHeight, rowHeight) + std::max(lineHeight, def.height), kPage)
                    << "a page closes only when the next row would reach its bottom";
            }
            rowHeight = 0;
        }
        // Holds for tall letters too, whose height can exceed the line height that the row was
        // started with.
        EXPECT_LE(def.v + def.height, kPage);
        rowHeight = std::max(rowHeight, def.height);
        prev = def;
    }
    EXPECT_GT(newRows, 20);
    EXPECT_GT(tallRows, 0) << "the fill should include letters taller than a line";

    // Every letter's image is in its page texture, byte for byte.
    std::vector<std::vector<uint8_t>> pages;
    // getCurrentPage is the index of the last page, so the loop includes it. Reading each page
    // back once is enough, since no more letters are added.
    for (int i = 0; i <= atlas->getCurrentPage(); ++i)
        pages.push_back(readPage(atlas->getTexture(i)));
    int mismatched = 0;
    for (char16_t code : codes) {
        FontLetterDefinition def;
        atlas->getLetterDefinitionForChar(code, def);
        long w = 0, h = 0;
        Rect rect;
        int advance = 0;
        // Rendered again for comparison and used up before the next glyph is requested.
        const unsigned char* bitmap = font->getGlyphBitmap(code, w, h, rect, advance);
        // A8 pages come back in alpha, the fourth byte of a pixel. For a letter at u = 10, v = 36,
        // its pixel x = 2, y = 1 is byte ((36 + 1) * 512 + 10 + 2) * 4 + 3 = 75827.
        const std::vector<uint8_t>& page = pages[def.textureID];
        // Both loops stop at the page's edge, so a misplaced letter cannot send the index past the
        // buffer. Differences are summed up, which gives one failure instead of one per pixel.
        for (long y = 0; y < h && def.v + y < kPage; ++y)
            for (long x = 0; x < w && def.u + x < kPage; ++x)
                mismatched += page[((static_cast<int>(def.v) + y) * kPage + static_cast<int>(def.u) + x) * 4 + 3] != bitmap[y * w + x];
    }
    EXPECT_EQ(0, mismatched);
}

TEST_F(FontAtlasTest, OutlinedPagesHoldOutlineThenGlyphAndDistanceFieldsHoldDistances)
{
    const std::u16string text = u"HOW";
    // The same text at the same size in three modes, so that the outlined and distance-field pages
    // can be held against the plain one.
    AtlasPtr plain = makeAtlas(28);
    AtlasPtr outlined = makeAtlas(28, GlyphCollection::DYNAMIC, nullptr, false, 2.0f);
    AtlasPtr distance = makeAtlas(28, GlyphCollection::DYNAMIC, nullptr, true);
    ASSERT_TRUE(plain && outlined && distance);
    for (FontAtlas* atlas : {plain.get(), outlined.get(), distance.get()})
        ASSERT_TRUE(atlas->prepareLetterDefinitions(text));

    const std::vector<uint8_t> plainPage = readPage(plain->getTexture(0));
    const std::vector<uint8_t> outlinedPage = readPage(outlined->getTexture(0));
    const std::vector<uint8_t> distancePage = readPage(distance->getTexture(0));

    for (char16_t code : text) {
        SCOPED_TRACE(static_cast<int>(code));
        FontLetterDefinition p, o, d;
        ASSERT_TRUE(plain->getLetterDefinitionForChar(code, p));
        ASSERT_TRUE(outlined->getLetterDefinitionForChar(code, o));
        ASSERT_TRUE(distance->getLetterDefinitionForChar(code, d));
        // The outline needs room on both sides of the glyph; more than two extra pixels must be
        // there.
        EXPECT_GT(o.width, p.width + 2);
        // The distance map's padding of 3 surrounds the unhinted glyph.
        long w = 0, h = 0;
        Rect rect;
        int advance = 0;
        // The font returns the glyph before the distance map is made, so its box lacks the
        // padding. A glyph 20 wide at offset 1 becomes 26 wide at offset -2.
        ASSERT_NE(nullptr, fontOf(*distance)->getGlyphBitmap(code, w, h, rect, advance));
        EXPECT_EQ(rect.size.width + 6, d.width);
        EXPECT_EQ(rect.size.height + 6, d.height);
        EXPECT_EQ(rect.origin.x - 3, d.offsetX);
        EXPECT_EQ(distance->getFontAscender() + rect.origin.y - 3, d.offsetY);

        // Outline coverage (first byte) surrounds the glyph's (second byte),
        // and the glyph bytes equal the plain page's.
        long plainSum = 0, glyphSum = 0;
        int outlineOnly = 0, glyphOnly = 0;
        for (int y = 0; y < o.height; ++y) {
            for (int x = 0; x < o.width; ++x) {
                const uint8_t* px = &outlinedPage[((static_cast<int>(o.v) + y) * kPage + static_cast<int>(o.u) + x) * 4];
                // The first byte of an AI88 pixel is a luminance value, which the sampler repeats
                // in red, green and blue.
                EXPECT_EQ(px[0], px[1]);
                // Counts strong outline pixels without any glyph. The next line counts the
                // reverse, which must not occur, as the glyph lies within its outline.
                outlineOnly += px[0] > 128 && px[3] == 0;
                glyphOnly += px[3] > 128 && px[0] == 0;
                glyphSum += px[3];
            }
        }
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                plainSum += plainPage[((static_cast<int>(p.v) + y) * kPage + static_cast<int>(p.u) + x) * 4 + 3];
        EXPECT_GT(outlineOnly, 20);
        EXPECT_EQ(0, glyphOnly);
        // The two boxes differ in size, so total coverage is compared instead of single pixels.
        // The tolerance is a fiftieth: a sum of 50000 may be off by 1000.
        EXPECT_NEAR(plainSum, glyphSum, plainSum / 50);

        // Distances: low along every margin of the box, high inside strokes.
        int high = 0;
        for (int y = 0; y < d.height; ++y) {
            for (int x = 0; x < d.width; ++x) {
                const int value = distancePage[((static_cast<int>(d.v) + y) * kPage + static_cast<int>(d.u) + x) * 4 + 3];
                if (x < 2 || y < 2 || y >= d.height - 2) {
                    EXPECT_LT(value, 128) << x << "," << y;
                }
                // Values from 128 to 136 count as neither low nor high, so a pixel close to the
                // limit does not decide the result.
                high += value > 136;
            }
        }
        EXPECT_GT(high, 0);
    }
}

TEST_F(FontAtlasTest, GlyphCollectionsRenderTheirLettersWhenTheAtlasIsMade)
{
    // strlen counts bytes. The second text has 283 of them but converts to only 189 UTF-16 units,
    // because letters past U+007F take more than one byte in UTF-8.
    EXPECT_EQ(95u, std::strlen(Font::_glyphNEHE));
    EXPECT_EQ(283u, std::strlen(Font::_glyphASCII));
    std::u16string ascii;
    ASSERT_TRUE(StringUtils::UTF8ToUTF16(Font::_glyphASCII, ascii));
    ASSERT_EQ(189u, ascii.size());
    // The double quote comes before the exclamation mark in this text, so the letters are not in
    // strict code order.
    EXPECT_EQ(u'"', ascii[0]);
    EXPECT_EQ(u'!', ascii[1]);
    EXPECT_EQ(u'#', ascii[2]);
    EXPECT_EQ(u'\u00FE', ascii[187]);
    EXPECT_EQ(u' ', ascii[188]);
    EXPECT_EQ('!', Font::_glyphNEHE[0]);
    EXPECT_EQ(' ', Font::_glyphNEHE[94]);

    struct Case
    {
        const char* name;
        GlyphCollection glyphs;
        const char* custom;
        const char* collectionText;
        std::u16string stored;
        std::u16string absent;
    };
    // The custom text matters for CUSTOM alone: NEHE ignores it, and DYNAMIC reports it as its
    // collection but renders none of it. CUSTOM without text is valid and gives an atlas without
    // letters.
    const Case cases[] = {
        {"NEHE", GlyphCollection::NEHE, "ignored", Font::_glyphNEHE, u"!AZaz~ ", u"\u00E9"},
        {"ASCII", GlyphCollection::ASCII, nullptr, Font::_glyphASCII, u"\"!Az~\u00A1\u00E9\u00FE ", u"\u00FF"},
        {"CUSTOM", GlyphCollection::CUSTOM, "x\u00E9y", "x\u00E9y", u"x\u00E9y", u"az"},
        {"CUSTOM without text", GlyphCollection::CUSTOM, nullptr, nullptr, u"", u"xa"},
        {"DYNAMIC", GlyphCollection::DYNAMIC, "abc", "abc", u"", u"abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AtlasPtr atlas = makeAtlas(16, c.glyphs, c.custom);
        ASSERT_TRUE(atlas);
        const char* collection = atlas->getFont()->getCurrentGlyphCollection();
        // Compares the characters, not the pointers, so it does not matter whether the font keeps
        // a copy.
        if (c.collectionText)
            EXPECT_STREQ(c.collectionText, collection);
        else
            EXPECT_EQ(nullptr, collection);
        FontLetterDefinition def;
        // No letters were prepared by the test, so whatever is found here was rendered while the
        // atlas was being made.
        for (char16_t code : c.stored)
            EXPECT_TRUE(atlas->getLetterDefinitionForChar(code, def)) << static_cast<int>(code);
        for (char16_t code : c.absent)
            EXPECT_FALSE(atlas->getLetterDefinitionForChar(code, def)) << static_cast<int>(code);
    }
}

TEST_F(FontAtlasTest, PlacesAreInPointsUnderAContentScale)
{
    Director* director = Director::getInstance();
    const float savedScale = director->getContentScaleFactor();
    // Set before the atlas is made, because the font picks its pixel size from the scale at that
    // time.
    director->setContentScaleFactor(2.0f);
    AtlasPtr atlas = makeAtlas(20);
    ASSERT_TRUE(atlas);
    ASSERT_TRUE(atlas->prepareLetterDefinitions(u"AB"));
    long w = 0, h = 0;
    Rect rect;
    int advance = 0;
    fontOf(*atlas)->getGlyphBitmap(u'A', w, h, rect, advance);
    // The glyph was measured under the same scale as the atlas. The checks below use stored
    // values, so the old scale can be put back already.
    director->setContentScaleFactor(savedScale);

    FontLetterDefinition a, b;
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(u'A', a));
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(u'B', b));
    // The font renders at 40 pixels; sizes and places are halved, offsets and advances are not.
    EXPECT_EQ(rect.size.width / 2, a.width);
    EXPECT_EQ(rect.size.height / 2, a.height);
    EXPECT_EQ(rect.origin.x, a.offsetX);
    EXPECT_EQ(advance, a.xAdvance);
    // If the first letter is 27 pixels wide, the second starts at pixel 28, which is 14 points.
    EXPECT_EQ((rect.size.width + 1) / 2, b.u);
    // The pen is kept in pixels, so the second letter's width is doubled back from points. With
    // widths of 27 and 24 pixels it stands at 27 + 1 + 24 + 1 = 53.
    EXPECT_EQ(rect.size.width + 1 + b.width * 2 + 1, atlas->getCurrentPageOrigX());
}

TEST_F(FontAtlasTest, LettersLargerThanAPageLayOutAsAdvancesOnly)
{
    // At this size a single line is already taller than a page.
    AtlasPtr atlas = makeAtlas(700);
    ASSERT_TRUE(atlas);
    EXPECT_GT(atlas->getCommonLineHeight(), kPage);
    ASSERT_TRUE(atlas->prepareLetterDefinitions(u"W.W"));
    FontLetterDefinition wide, dot;
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(u'W', wide));
    // The definition is valid but has no image: text keeps its spacing, and there is nothing to
    // draw for the letter.
    EXPECT_TRUE(wide.validDefinition);
    EXPECT_EQ(0, wide.width);
    EXPECT_GT(wide.xAdvance, kPage);
    // A dot fits a page even if the line does not.
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(u'.', dot));
    EXPECT_GT(dot.width, 0);
    EXPECT_LE(dot.v + dot.height, kPage);
}

// A font that is not TrueType: the atlas stays empty and its owner fills it.
class StubFont : public Font
{
public:
    // Builds the atlas without adding pages or letters, which is left to the test.
    FontAtlas* createFontAtlas() override { return new FontAtlas(*this); }
    std::unique_ptr<int[]> getHorizontalKerningForTextUTF16(const std::u16string& text,
                                                            int& outNumLetters) const override
    {
        outNumLetters = static_cast<int>(text.size());
        // The trailing parentheses set every element to zero, so no pair is kerned. Empty text
        // gives null and a count of 0.
        return text.empty() ? nullptr : std::unique_ptr<int[]>(new int[text.size()]());
    }
};

TEST_F(FontAtlasTest, AtlasesOfOtherFontsAreFilledByTheirFont)
{
    auto* font = new StubFont();
    AtlasPtr atlas(font->createFontAtlas());
    // Drops the test's own reference. The atlas goes on using the font, so it has to hold one
    // itself.
    font->release();
    EXPECT_TRUE(atlas->getTextures().empty());
    // Letters can be prepared for TrueType fonts only. For others the call reports false and makes
    // no page.
    EXPECT_FALSE(atlas->prepareLetterDefinitions(u"abc"));
    EXPECT_EQ(0, atlas->getCommonLineHeight());

    FontLetterDefinition def;
    def.charCode = u'a';
    def.xAdvance = 5;
    atlas->addLetterDefinition(def);
    // A definition with the same charCode replaces the earlier one, so the advance goes from 5 to
    // 9.
    def.xAdvance = 9;
    atlas->addLetterDefinition(def);
    FontLetterDefinition out;
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(u'a', out));
    EXPECT_EQ(9, out.xAdvance);

    auto* first = new Texture2D();
    auto* second = new Texture2D();
    // Each texture starts with the test's reference and gains one from the atlas. Putting the
    // second into the same slot takes the first from 2 back to 1.
    atlas->addTexture(first, 0);
    atlas->addTexture(second, 0);
    EXPECT_EQ(1u, first->getReferenceCount()) << "a replaced page is released";
    EXPECT_EQ(2u, second->getReferenceCount());
    EXPECT_EQ(second, atlas->getTexture(0));
    // These are the test's own references. The second texture lives on with the atlas until that
    // is released at the end of the test.
    first->release();
    second->release();
}

TEST_F(FontAtlasTest, PurgeEventsGoOutOnlyForAtlasesOfSeveralPages)
{
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    const bool wasEnabled = dispatcher->isEnabled();
    dispatcher->setEnabled(true);
    std::vector<std::pair<std::string, void*>> seen;
    FontAtlas* toRelease = nullptr;
    // Notes the name and address before anything is released. The address is stored as a value and
    // not followed, since the second event arrives after the atlas has died.
    auto onEvent = [&](EventCustom* event) {
        seen.emplace_back(event->getEventName(), event->getUserData());
        // Labels drop their atlas on the first event; it may die right here.
        if (event->getEventName() == FontAtlas::CMD_PURGE_FONTATLAS && toRelease) {
            toRelease->release();
            // Cleared so that the reference is dropped once, however many events follow; the test
            // also reads it to see that the release took place.
            toRelease = nullptr;
        }
    };
    EventListenerCustom* purge = EventListenerCustom::create(FontAtlas::CMD_PURGE_FONTATLAS, onEvent);
    EventListenerCustom* reset = EventListenerCustom::create(FontAtlas::CMD_RESET_FONTATLAS, onEvent);
    dispatcher->addEventListenerWithFixedPriority(purge, 1);
    dispatcher->addEventListenerWithFixedPriority(reset, 1);

    AtlasPtr onePage = makeAtlas(20, GlyphCollection::ASCII);
    ASSERT_TRUE(onePage);
    // The whole ASCII collection fits on one page at this size, so this atlas must stay silent.
    ASSERT_EQ(1u, onePage->getTextures().size());
    onePage->purgeTexturesAtlas();
    EXPECT_TRUE(seen.empty());

    // This is unique_ptr's release, which gives up ownership without dropping the atlas's
    // reference. The listener drops it during the purge; an AtlasPtr still holding it would
    // release the atlas a second time.
    FontAtlas* several = makeAtlas(60).release();
    ASSERT_NE(nullptr, several);
    ASSERT_TRUE(several->prepareLetterDefinitions(codesWithImages(*fontOf(*several), 400)));
    ASSERT_GT(several->getTextures().size(), 1u);
    // Kept aside for the comparison, as the atlas does not outlive the next call.
    void* address = several;
    toRelease = several;
    // The atlas is destroyed by the first event, inside its own method. The second event must
    // still go out with the same address, so the method cannot rely on its members after the
    // first.
    several->purgeTexturesAtlas();

    const std::vector<std::pair<std::string, void*>> expected = {{"__kt_PURGE_FONTATLAS", address},
                                                                 {"__kt_RESET_FONTATLAS", address}};
    // Exactly one event of each kind, purge before reset, and none from the single-page atlas.
    EXPECT_EQ(expected, seen);
    EXPECT_EQ(nullptr, toRelease);
    // The listeners refer to local variables and have to go before the test ends.
    dispatcher->removeEventListener(purge);
    dispatcher->removeEventListener(reset);
    dispatcher->setEnabled(wasEnabled);
}

} // namespace
} // namespace kite
