// Filling a TrueType font atlas with 2,000 distinct letters of DejaVu Sans at
// 24 points (no CJK font is installed here): a fresh font and atlas per
// iteration, in plain, outlined and distance-field form. The floor, measured
// in the same run, is FreeType alone loading and rendering the same glyphs
// (FT_Load_Glyph with rendering) on a face made once; "x_freetype" is the
// atlas fill's time over that floor.

#include "kite/2d/label/FontAtlas.h"
#include "kite/2d/label/FontFreeType.h"
#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const float kFontSize = 24.0f;
const size_t kGlyphs = 2000;

struct FreeTypeFace
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    std::vector<unsigned char> bytes;
    std::u16string codes;

    FreeTypeFace()
    {
        std::ifstream in(kFontPath, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (FT_Init_FreeType(&library) != 0 || FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face) != 0) {
            face = nullptr;
            return;
        }
        FT_Select_Charmap(face, FT_ENCODING_UNICODE);
        FT_Set_Char_Size(face, static_cast<FT_F26Dot6>(kFontSize * 64), static_cast<FT_F26Dot6>(kFontSize * 64), 72,
                         72);
        // The first kGlyphs code points below the surrogates that have an image.
        for (FT_ULong c = 0x21; c < 0xD800 && codes.size() < kGlyphs; ++c) {
            const FT_UInt index = FT_Get_Char_Index(face, c);
            if (index && FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_NO_AUTOHINT) == 0 && face->glyph->bitmap.width > 0 && face->glyph->bitmap.rows > 0)
                codes.push_back(static_cast<char16_t>(c));
        }
    }
    ~FreeTypeFace()
    {
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }

    // What FreeType alone spends on the glyphs: load and render each.
    void renderAll()
    {
        for (char16_t code : codes) {
            FT_Load_Glyph(face, FT_Get_Char_Index(face, code), FT_LOAD_RENDER | FT_LOAD_NO_AUTOHINT);
            benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
        }
    }
};

FreeTypeFace& sharedFace()
{
    static FreeTypeFace face;
    return face;
}

// Seconds for one renderAll, the best of a few.
double floorSeconds()
{
    static double best = 0.0;
    if (best > 0.0)
        return best;
    best = 1e9;
    for (int i = 0; i < 5; ++i) {
        const auto start = std::chrono::steady_clock::now();
        sharedFace().renderAll();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

void BM_FreeTypeLoadRender2000(benchmark::State& state)
{
    FreeTypeFace& face = sharedFace();
    if (!face.face || face.codes.size() < kGlyphs) {
        state.SkipWithError("DejaVu Sans with 2,000 glyphs is not available");
        return;
    }
    for (auto _ : state)
        face.renderAll();
    state.SetItemsProcessed(state.iterations() * face.codes.size());
}
BENCHMARK(BM_FreeTypeLoadRender2000)->Unit(benchmark::kMillisecond);

// Argument: 0 plain, 1 outline of 1 point, 2 distance field.
void BM_FontAtlasFill2000(benchmark::State& state)
{
    FreeTypeFace& face = sharedFace();
    if (!face.face || face.codes.size() < kGlyphs || !kite::bench::setUpDirector()) {
        state.SkipWithError("DejaVu Sans or a GL view is not available");
        return;
    }
    const bool distanceField = state.range(0) == 2;
    const float outline = state.range(0) == 1 ? 1.0f : 0.0f;
    const double floor = floorSeconds();
    size_t pages = 0;
    double fillSeconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        kite::FontFreeType* font = kite::FontFreeType::create(kFontPath, kFontSize, kite::GlyphCollection::DYNAMIC,
                                                              nullptr, distanceField, outline);
        kite::FontAtlas* atlas = font->createFontAtlas();
        atlas->prepareLetterDefinitions(face.codes);
        pages = atlas->getTextures().size();
        atlas->release();
        fillSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.SetItemsProcessed(state.iterations() * face.codes.size());
    state.counters["pages"] = static_cast<double>(pages);
    state.counters["x_freetype"] = fillSeconds / static_cast<double>(state.iterations()) / floor;
}
BENCHMARK(BM_FontAtlasFill2000)->Arg(0)->Arg(1)->Arg(2)->ArgNames({"mode"})->Unit(benchmark::kMillisecond);

} // namespace
