// Shader filters per frame, against the same sprites unfiltered: 100
// sprites of 32 x 32 drawn live through one filter each (all of one kind, so
// they share a program state and batch; or four kinds in turn, which breaks
// the batches), and one 128 x 128 sprite baking a chain of four filters
// (one pass a frame, restarted when it completes) or showing its baked
// result. Each frame is update, visit, render and glFinish, so the time is
// the frame's GPU work too. Counters: draw calls of the frame and read-backs
// of a render target per frame (a GPU-to-CPU copy of the whole target).

#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <cstdint>
#include <vector>

#include "app/filters/BrightnessFilter.h"
#include "app/filters/FilteredSpriteWithMulti.h"
#include "app/filters/FilteredSpriteWithOne.h"
#include "app/filters/GrayFilter.h"
#include "app/filters/HBlurFilter.h"
#include "app/filters/SepiaFilter.h"
#include "bench/BenchSupport.h"
#include "kite/2d/Node.h"
#include "kite/base/AutoreleasePool.h"
#include "kite/director/Director.h"
#include "kite/math/Mat4.h"
#include "kite/renderer/Renderer.h"
#include "kite/renderer/Texture2D.h"

using namespace kite;

namespace {

constexpr int kFilterBenchSprites = 100;
constexpr int kFilterBenchSpriteSide = 32;
constexpr int kFilterBenchChainSide = 128;

// An opaque texture of side x side with a colour pattern, autoreleased.
Texture2D* filterBenchTexture(int side)
{
    std::vector<uint8_t> pixels;
    pixels.reserve(static_cast<size_t>(side) * side * 4);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            pixels.insert(pixels.end(), {static_cast<uint8_t>(x * 7), static_cast<uint8_t>(y * 5), static_cast<uint8_t>((x + y) * 3), 255});
    auto* texture = new Texture2D();
    texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()), Texture2D::PixelFormat::RGBA8888, side, side, Size(side, side));
    texture->autorelease();
    return texture;
}

// Filter i of a run: one kind only, or four kinds in turn.
extension::Filter* filterBenchFilter(int i, bool mixed)
{
    switch (mixed ? i % 4 : 0) {
    case 1:
        return extension::SepiaFilter::create(0.f);
    case 2:
        return extension::HBlurFilter::create(0.05f);
    case 3:
        return extension::BrightnessFilter::create(0.2f);
    default:
        return extension::GrayFilter::create();
    }
}

void filterBenchReport(benchmark::State& state, int64_t drawCalls, int64_t readBacks, int64_t frames)
{
    state.counters["draw_calls"] = static_cast<double>(drawCalls);
    state.counters["readbacks_per_frame"] = frames ? static_cast<double>(readBacks) / static_cast<double>(frames) : 0.0;
}

// Frames of the root: update (the chains' passes), visit, render, finish.
template <class Update>
void filterBenchFrames(benchmark::State& state, Node* root, Update update)
{
    Renderer* renderer = Director::getInstance()->getRenderer();
    int64_t drawCalls = 0;
    int64_t readBacks = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        renderer->resetDrawCounters();
        readBacks += update();
        root->visit(renderer, Mat4::IDENTITY, 0);
        renderer->render();
        glFinish();
        drawCalls = renderer->getDrawCallCount();
        ++frames;
    }
    filterBenchReport(state, drawCalls, readBacks, frames);
}

Node* filterBenchField(bool filtered, bool mixed)
{
    Node* root = Node::create();
    Texture2D* texture = filterBenchTexture(kFilterBenchSpriteSide);
    for (int i = 0; i < kFilterBenchSprites; ++i) {
        Sprite* sprite = nullptr;
        if (filtered) {
            extension::FilteredSpriteWithOne* one = extension::FilteredSpriteWithOne::createWithTexture(texture);
            one->setFilter(filterBenchFilter(i, mixed));
            sprite = one;
        } else {
            sprite = Sprite::createWithTexture(texture);
        }
        sprite->setPosition(Vec2(static_cast<float>(20 + (i % 10) * 44), static_cast<float>(20 + (i / 10) * 28)));
        root->addChild(sprite);
    }
    return root;
}

// range(0): 0 unfiltered sprites, 1 one gray filter each, 2 four kinds in turn.
void BM_FilterSprites(benchmark::State& state)
{
    if (!bench::setUpDirector()) {
        state.SkipWithError("no GL view");
        return;
    }
    const int mode = static_cast<int>(state.range(0));
    state.SetLabel(mode == 0 ? "unfiltered" : (mode == 1 ? "one gray filter each" : "four filter kinds in turn"));
    Node* root = filterBenchField(mode != 0, mode == 2);
    root->retain();
    PoolManager::getInstance()->getCurrentPool()->clear();
    // Filtered sprites draw live: no read-back in any frame.
    filterBenchFrames(state, root, [] { return 0; });
    root->release();
    state.SetItemsProcessed(state.iterations() * kFilterBenchSprites);
}
BENCHMARK(BM_FilterSprites)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// range(0): 0 the same image unfiltered, 1 a chain of four filters baking
// (restarted when complete), 2 the chain's baked result.
void BM_FilterMultiChain(benchmark::State& state)
{
    if (!bench::setUpDirector()) {
        state.SkipWithError("no GL view");
        return;
    }
    const int mode = static_cast<int>(state.range(0));
    state.SetLabel(mode == 0 ? "unfiltered" : (mode == 1 ? "4-filter chain baking" : "4-filter chain baked"));
    Node* root = Node::create();
    root->retain();
    Texture2D* texture = filterBenchTexture(kFilterBenchChainSide);
    Vector<extension::Filter*> chain;
    for (int i = 0; i < 4; ++i)
        chain.pushBack(filterBenchFilter(i, true));
    Sprite* plain = nullptr;
    extension::FilteredSpriteWithMulti* multi = nullptr;
    if (mode == 0) {
        plain = Sprite::createWithTexture(texture);
        plain->setPosition(Vec2(240.f, 160.f));
        root->addChild(plain);
    } else {
        multi = extension::FilteredSpriteWithMulti::createWithTexture(texture);
        multi->setPosition(Vec2(240.f, 160.f));
        root->addChild(multi);
        multi->setFilters(chain);
        if (mode == 2)
            for (int i = 0; i < 5; ++i)
                multi->update(0.f);
    }
    PoolManager::getInstance()->getCurrentPool()->clear();
    filterBenchFrames(state, root, [&]() -> int {
        if (mode != 1)
            return 0;
        if (multi->getPassIndex() < 0)
            multi->setFilters(chain);
        // Passes after the first read the previous pass back; so does installing.
        const int readBack = multi->getPassIndex() > 0 ? 1 : 0;
        multi->update(0.f);
        // The passes' textures and sprites are autoreleased, as in a game's frame.
        PoolManager::getInstance()->getCurrentPool()->clear();
        return readBack;
    });
    root->release();
}
BENCHMARK(BM_FilterMultiChain)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

} // namespace
