// What regrouping a batch costs: 10,000 sprite quads of 16 textures taking
// turns, placed as in the sprite-texture benchmark (side in pixels), the
// batch's commands and vertices restored and regrouped every iteration.
// The floor, measured in the same run: restoring them and copying the
// vertices once more (what moving them costs at least); "ratio" is the
// pass over the floor. The draws before and after are counted.

#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "bench/BenchSupport.h"
#include "kite/director/Director.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramState.h"
#include "kite/renderer/QuadCommand.h"
#include "kite/renderer/QuadRegrouping.h"

using namespace kite;

namespace {

// The three vectors depend on each other: each command was given the address of an element of
// quads, and order holds plain pointers to the objects that commands owns. Moving the batch keeps
// these addresses, since the heap storage moves along, but resizing quads afterwards would break
// them.
struct RegroupBatch
{
    std::vector<V3F_C4B_T2F_Quad> quads;
    std::vector<std::unique_ptr<QuadCommand>> commands;
    std::vector<QuadCommand*> order;
};

RegroupBatch makeRegroupBatch(int count, float side)
{
    RegroupBatch batch;
    GLProgramState* state
        = GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    // Sized once before the loop, because the commands below take the addresses of its elements.
    batch.quads.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        // Scatters the centres over x 5 to 474 and y 5 to 314: i = 100 gives (235, 65). The x
        // pattern repeats after 470 quads and the y pattern after 310, so a pair repeats only
        // after 14,570 and 10,000 quads have distinct centres. The side then decides how much they
        // overlap.
        const float x = static_cast<float>((i * 7) % 470 + 5), y = static_cast<float>((i * 13) % 310 + 5);
        V3F_C4B_T2F_Quad& q = batch.quads[static_cast<size_t>(i)];
        q.bl = {Vec3(x - side / 2, y - side / 2, 0), Color4B::WHITE, Tex2F(0, 1)};
        q.br = {Vec3(x + side / 2, y - side / 2, 0), Color4B::WHITE, Tex2F(1, 1)};
        q.tl = {Vec3(x - side / 2, y + side / 2, 0), Color4B::WHITE, Tex2F(0, 0)};
        q.tr = {Vec3(x + side / 2, y + side / 2, 0), Color4B::WHITE, Tex2F(1, 0)};
        auto cmd = std::make_unique<QuadCommand>();
        // Texture names need not exist: only the material ids matter here.
        cmd->init(0, static_cast<GLuint>(1000 + i % 16), state, BlendFunc::ALPHA_PREMULTIPLIED, &q, 1,
                  Mat4::IDENTITY, 0);
        // The raw pointer must be taken before the move on the next line empties cmd.
        batch.order.push_back(cmd.get());
        batch.commands.push_back(std::move(cmd));
    }
    return batch;
}

// Counts stretches of neighbours with equal material ids, each of which can be one draw. Ids A, A,
// B, A give 3, and an empty list gives 0.
size_t runsOf(const std::vector<QuadCommand*>& commands)
{
    size_t runs = 0;
    for (size_t i = 0; i < commands.size(); ++i)
        runs += i == 0 || commands[i]->getMaterialID() != commands[i - 1]->getMaterialID();
    return runs;
}

void BM_QuadRegroupingPass(benchmark::State& state)
{
    if (!bench::setUpDirector()) {
        state.SkipWithError("no GL view");
        return;
    }
    const int count = static_cast<int>(state.range(0));
    RegroupBatch batch = makeRegroupBatch(count, static_cast<float>(state.range(1)));
    const size_t vertexCount = static_cast<size_t>(count) * 4;
    // Views the quads as a flat array of four vertices each, the form regroup works on.
    const auto* first = reinterpret_cast<const V3F_C4B_T2F*>(batch.quads.data());
    const std::vector<V3F_C4B_T2F> pristine(first, first + vertexCount);
    std::vector<V3F_C4B_T2F> vertices(vertexCount), spare(vertexCount);
    std::vector<QuadCommand*> commands;
    QuadRegrouping regrouping;
    Director::getInstance()->setProjection(Director::Projection::_2D);

    using Clock = std::chrono::steady_clock;
    // regroup rearranges both the vertices and the command list, so without this each iteration
    // after the first would be handed an already grouped batch. batch.order and pristine
    // themselves are not changed.
    auto restore = [&]() {
        std::copy(pristine.begin(), pristine.end(), vertices.begin());
        commands = batch.order;
    };
    // The starting value is larger than any real time, so the first stretch replaces it. The
    // smallest of three averages over 20 rounds is kept, which discards stretches slowed by other
    // work on the machine.
    double floorSeconds = 1e30;
    for (int stretch = 0; stretch < 3; ++stretch) {
        const auto begin = Clock::now();
        for (int i = 0; i < 20; ++i) {
            restore();
            std::copy(vertices.begin(), vertices.end(), spare.begin());
            benchmark::DoNotOptimize(spare.data());
        }
        floorSeconds = std::min(floorSeconds, std::chrono::duration<double>(Clock::now() - begin).count() / 20);
    }
    double seconds = 0;
    for (auto _ : state) {
        // Timed by hand with the same clock as the floor, because the ratio needs a total inside
        // this function. The restore is counted here as it is in the floor.
        const auto begin = Clock::now();
        restore();
        benchmark::DoNotOptimize(regrouping.regroup(commands, vertices.data(), count));
        seconds += std::chrono::duration<double>(Clock::now() - begin).count();
    }
    state.counters["draws_before"] = static_cast<double>(runsOf(batch.order));
    // commands still holds the result of the last pass, while batch.order above keeps the original
    // order.
    state.counters["draws_after"] = static_cast<double>(runsOf(commands));
    state.counters["floor_us"] = floorSeconds * 1e6;
    // Mean pass time over the floor: 300 us against a floor of 100 us would give 3. Both sides
    // contain one restore, so the ratio does not isolate regroup.
    state.counters["ratio"] = seconds / static_cast<double>(state.iterations()) / floorSeconds;
}

} // namespace

// The count stays fixed while the side grows from 4 to 26, so the rows differ only in how much the
// quads overlap.
BENCHMARK(BM_QuadRegroupingPass)
    ->Args({10000, 4})
    ->Args({10000, 8})
    ->Args({10000, 26})
    ->ArgNames({"n", "side"})
    ->Unit(benchmark::kMicrosecond);
