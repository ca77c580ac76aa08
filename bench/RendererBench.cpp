// Batching cost: N textured quads per frame through quad commands, against
// the cost of merely copying (and of transforming) the same vertex bytes.

#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <cstring>
#include <memory>
#include <vector>

#include "bench/BenchSupport.h"
#include "kite/director/Director.h"
#include "kite/base/VertexTypes.h"
#include "kite/math/Mat4.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramState.h"
#include "kite/renderer/QuadCommand.h"
#include "kite/renderer/Renderer.h"
#include "kite/renderer/Texture2D.h"

using namespace kite;

namespace {

// Builds an 8 by 8 quad whose lower left corner is (x, y). The texture's v runs downwards, so the
// bottom corners get 1 and the top ones 0.
V3F_C4B_T2F_Quad quadAt(float x, float y)
{
    V3F_C4B_T2F_Quad quad;
    quad.bl = {Vec3(x, y, 0), Color4B::WHITE, Tex2F(0, 1)};
    quad.br = {Vec3(x + 8, y, 0), Color4B::WHITE, Tex2F(1, 1)};
    quad.tl = {Vec3(x, y + 8, 0), Color4B::WHITE, Tex2F(0, 0)};
    quad.tr = {Vec3(x + 8, y + 8, 0), Color4B::WHITE, Tex2F(1, 0)};
    return quad;
}

// A frame of N one-quad commands spread over `materials` textures, drawn
// through the renderer. Interleaved (third argument 0): the textures take
// turns, so neighbours always differ; grouped (1): each texture covers one
// run of consecutive commands, as a sorted scene would.
void BM_QuadCommands(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const int materials = static_cast<int>(state.range(1));
    const bool grouped = state.range(2) != 0;
    if (!bench::setUpDirector()) {
        state.SkipWithError("no GL view");
        return;
    }
    // A renderer of its own, so its queue and draw counters hold only this benchmark's commands.
    // Its GL setup needs the context, hence the director check first.
    auto renderer = std::make_unique<Renderer>();
    renderer->initGLView();

    std::vector<Texture2D*> textures;
    const uint8_t white[4] = {255, 255, 255, 255};
    for (int i = 0; i < materials; ++i) {
        auto* texture = new Texture2D();
        // One white RGBA pixel, 4 bytes, is enough: the textures have to differ only in name, so
        // that commands cannot all share one material.
        texture->initWithData(white, 4, Texture2D::PixelFormat::RGBA8888, 1, 1, Size(1, 1));
        textures.push_back(texture);
    }
    GLProgramState* programState = GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);

    // Both vectors get their final size here, because commands keep being addressed by pointer
    // until render has run.
    std::vector<V3F_C4B_T2F_Quad> quads(count);
    std::vector<QuadCommand> commands(count);
    // Lays the quads on a 64 by 64 grid with a step of 8: i = 70 is column 6, row 1, at (48, 8).
    // After 4096 quads the grid starts over, so larger counts draw on top of earlier ones.
    for (int i = 0; i < count; ++i)
        quads[i] = quadAt(static_cast<float>(i % 64) * 8, static_cast<float>(i / 64 % 64) * 8);

    Mat4 mv;
    Mat4::createTranslation(1, 1, 0, &mv);
    int64_t drawCalls = 0;
    for (auto _ : state) {
        // Resetting in each frame makes the draw count read after render that of one frame, not a
        // running total.
        renderer->resetDrawCounters();
        for (int i = 0; i < count; ++i) {
            // Grouped, the integer division cuts the commands into equal or nearly equal runs: for
            // 1000 quads and 16 textures, i = 62 gives 0 and i = 63 gives 1, up to 15 for i = 999.
            // Interleaved, the remainder changes the texture at each command.
            const int material = grouped ? i * materials / count : i % materials;
            // Initialising the commands is timed on purpose of the measure: a frame's cost here
            // covers init, queueing and rendering.
            commands[i].init(0, textures[material]->getName(), programState, BlendFunc::ALPHA_PREMULTIPLIED,
                             &quads[i], 1, mv, 0);
            renderer->addCommand(&commands[i]);
        }
        renderer->render();
        drawCalls = renderer->getDrawCallCount();
    }
    // Waits for the queued GL work before the textures are released. It stands outside the timed
    // loop, so that wait is not part of the result.
    glFinish();
    state.SetItemsProcessed(state.iterations() * count);
    // The flags multiply count by the iterations, divide by the time and invert, which gives
    // seconds per quad: 10,000 quads in 1 ms show as 100 ns.
    state.counters["time_per_quad"] = benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["draw_calls"] = static_cast<double>(drawCalls);
    for (Texture2D* texture : textures)
        texture->release();
}

// The floor: moving the same vertex bytes once.
void BM_QuadCopy(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    std::vector<V3F_C4B_T2F_Quad> src(count, quadAt(1, 2));
    // Creating dst writes its memory once before the loop, so the first timed copy does not pay
    // for touching new pages.
    std::vector<V3F_C4B_T2F_Quad> dst(count);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), sizeof(V3F_C4B_T2F_Quad) * count);
        // Exposing the pointer and then clobbering memory makes the compiler treat the copied
        // bytes as read, so it cannot drop the copy.
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["time_per_quad"] = benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Copying and moving every position by one matrix, as the batch fill does.
void BM_QuadTransform(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    std::vector<V3F_C4B_T2F_Quad> src(count, quadAt(1, 2));
    std::vector<V3F_C4B_T2F_Quad> dst(count);
    Mat4 mv;
    Mat4::createTranslation(1, 1, 0, &mv);
    // The matrix is stored by columns, so the translation sits in m[12] to m[14]. With this one,
    // the corner (1, 2, 0) becomes (2, 3, 0).
    const float* m = mv.m;
    for (auto _ : state) {
        const auto* in = reinterpret_cast<const V3F_C4B_T2F*>(src.data());
        auto* out = reinterpret_cast<V3F_C4B_T2F*>(dst.data());
        for (int i = 0; i < count * 4; ++i) {
            // Copies the whole vertex to carry colour and texture coordinates, then the position
            // is overwritten. The sums read from in, not out; otherwise y would be computed from
            // an x already moved.
            out[i] = in[i];
            const Vec3& p = in[i].vertices;
            out[i].vertices.x = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
            out[i].vertices.y = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
            out[i].vertices.z = m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14];
        }
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["time_per_quad"] = benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

// The arguments are quads, textures and grouping. With one texture both groupings choose index 0,
// so a single row per count covers that case.
BENCHMARK(BM_QuadCommands)
    ->Args({1000, 1, 0})
    ->Args({1000, 16, 1})
    ->Args({1000, 16, 0})
    ->Args({10000, 1, 0})
    ->Args({10000, 16, 1})
    ->Args({10000, 16, 0});
// The same counts as above, so time_per_quad can be compared row by row between the copy, the
// transform and the full renderer.
BENCHMARK(BM_QuadCopy)->Arg(1000)->Arg(10000);
BENCHMARK(BM_QuadTransform)->Arg(1000)->Arg(10000);
