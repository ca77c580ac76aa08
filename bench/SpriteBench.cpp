// Sprites per frame: N moving sprites drawn standalone (one quad command
// each, merged by the renderer) and through batch nodes (one atlas each),
// timed per sprite for the whole frame: transform update, quad upload and
// draw. The floors, in the same run: copying the 96 bytes of each quad, and
// one matrix transform of each quad's four corners.

#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "kite/2d/Node.h"
#include "kite/2d/sprite/Sprite.h"
#include "kite/2d/sprite/SpriteBatchNode.h"
#include "bench/BenchSupport.h"
#include "kite/base/AutoreleasePool.h"
#include "kite/director/Director.h"
#include "kite/base/VertexTypes.h"
#include "kite/math/Mat4.h"
#include "kite/renderer/Renderer.h"
#include "kite/renderer/TextureAtlas.h"

using namespace kite;

namespace {

const int kSide = 4; // points; small, so that filling pixels does not hide the rest

// Where sprite i is in frame f: a walk over the 480 x 320 window, every
// sprite moving every frame.
Vec2 positionOf(int i, int64_t frame)
{
    const int x = (i * 7 + static_cast<int>(frame)) % 470;
    const int y = (i * 13 + static_cast<int>(frame) * 3) % 310;
    return Vec2(static_cast<float>(x + 5), static_cast<float>(y + 5));
}

Sprite* makeSprite()
{
    Sprite* sprite = Sprite::create(); // the shared white texture
    sprite->setTextureRect(Rect(0, 0, kSide, kSide));
    return sprite;
}

void reportPerSprite(benchmark::State& state, int count, int64_t drawCalls)
{
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["ns_per_sprite"] = benchmark::Counter(static_cast<double>(count) * 1e-9,
                                                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["draw_calls"] = static_cast<double>(drawCalls);
}

// Runs frames of the root: move every sprite, visit, render.
template <class Sprites>
void runFrames(benchmark::State& state, Node* root, const Sprites& sprites)
{
    Renderer* renderer = Director::getInstance()->getRenderer();
    int64_t frame = 0;
    int64_t drawCalls = 0;
    for (auto _ : state) {
        ++frame;
        for (size_t i = 0; i < sprites.size(); ++i)
            sprites[i]->setPosition(positionOf(static_cast<int>(i), frame));
        renderer->resetDrawCounters();
        root->visit(renderer, Mat4::IDENTITY, 0);
        renderer->render();
        drawCalls = renderer->getDrawCallCount();
    }
    glFinish();
    reportPerSprite(state, static_cast<int>(sprites.size()), drawCalls);
}

void BM_SpritesStandalone(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    if (!bench::setUpDirector()) {
        state.SkipWithError("no GL view");
        return;
    }
    Node* root = Node::create();
    root->retain();
    std::vector<Sprite*> sprites;
    for (int i = 0; i < count; ++i) {
        sprites.push_back(makeSprite());
        root->addChild(sprites.back());
    }
    PoolManager::getInstance()->getCurrentPool()->clear();
    runFrames(state, root, sprites);
    root->release();
}

// As many batch nodes as the atlas capacity asks for, the sprites shared out.
void BM_SpritesBatched(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    if (!bench::setUpDirector()) {
        state.SkipWithError("no GL view");
        return;
    }
    Node* root = Node::create();
    root->retain();
    Texture2D* texture = makeSprite()->getTexture();
    const int perBatch = static_cast<int>(TextureAtlas::MAX_CAPACITY);
    std::vector<Sprite*> sprites;
    for (int first = 0; first < count; first += perBatch) {
        const int n = std::min(perBatch, count - first);
        SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture, n);
        root->addChild(batch);
        for (int i = 0; i < n; ++i) {
            sprites.push_back(makeSprite());
            batch->addChild(sprites.back());
        }
    }
    PoolManager::getInstance()->getCurrentPool()->clear();
    runFrames(state, root, sprites);
    root->release();
}

V3F_C4B_T2F_Quad sampleQuad()
{
    V3F_C4B_T2F_Quad quad;
    quad.bl = {Vec3(0, 0, 0), Color4B::WHITE, Tex2F(0, 1)};
    quad.br = {Vec3(kSide, 0, 0), Color4B::WHITE, Tex2F(1, 1)};
    quad.tl = {Vec3(0, kSide, 0), Color4B::WHITE, Tex2F(0, 0)};
    quad.tr = {Vec3(kSide, kSide, 0), Color4B::WHITE, Tex2F(1, 0)};
    return quad;
}

// Floor: the 96 bytes of every quad copied once.
void BM_SpriteFloorMemcpy(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    std::vector<V3F_C4B_T2F_Quad> src(count, sampleQuad());
    std::vector<V3F_C4B_T2F_Quad> dst(count);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), sizeof(V3F_C4B_T2F_Quad) * count);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    reportPerSprite(state, count, 0);
}

// Floor: one matrix per quad, its four corners mapped into the output.
void BM_SpriteFloorTransform(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    std::vector<V3F_C4B_T2F_Quad> src(count, sampleQuad());
    std::vector<V3F_C4B_T2F_Quad> dst(count);
    std::vector<Mat4> matrices(count);
    for (int i = 0; i < count; ++i) {
        const Vec2 p = positionOf(i, 1);
        Mat4::createTranslation(p.x, p.y, 0, &matrices[i]);
    }
    for (auto _ : state) {
        for (int q = 0; q < count; ++q) {
            const float* m = matrices[q].m;
            const V3F_C4B_T2F* in = &src[q].tl;
            V3F_C4B_T2F* out = &dst[q].tl;
            for (int c = 0; c < 4; ++c) {
                out[c] = in[c];
                const Vec3& p = in[c].vertices;
                out[c].vertices.x = m[0] * p.x + m[4] * p.y + m[12];
                out[c].vertices.y = m[1] * p.x + m[5] * p.y + m[13];
            }
        }
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    reportPerSprite(state, count, 0);
}

} // namespace

BENCHMARK(BM_SpritesStandalone)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpritesBatched)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpriteFloorMemcpy)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpriteFloorTransform)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);
