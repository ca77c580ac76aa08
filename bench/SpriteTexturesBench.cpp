// Sprites of several textures taking turns: N standalone sprites, sprite i
// drawn with texture i mod T, every sprite moving every frame (transform
// update, quad upload and draw). The floor, measured in the same run: the
// same scene with one texture for all sprites; "ratio" is the frame's
// process CPU time (rasteriser threads included) over the floor's. Arguments: sprites,
// textures, sprite side in points, the texture units one draw may use
// (1: each texture drawn apart), and whether batches are regrouped (sprites
// that share no pixel drawn together by texture).

#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <algorithm>
#include <ctime>
#include <vector>

#include "bench/BenchSupport.h"
#include "kite/2d/Node.h"
#include "kite/2d/sprite/Sprite.h"
#include "kite/base/AutoreleasePool.h"
#include "kite/director/Director.h"
#include "kite/math/Mat4.h"
#include "kite/renderer/Renderer.h"
#include "kite/renderer/Texture2D.h"

using namespace kite;

namespace {

const int kMaxTurnTextures = 16;

// A side x side texture of a tinted disc on a clear ground, premultiplied.
Texture2D* makeDiscTexture(int side, int kind)
{
    std::vector<unsigned char> pixels(static_cast<size_t>(side * side * 4), 0);
    const float r = side * 0.5f;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const float dx = x + 0.5f - r, dy = y + 0.5f - r;
            if (dx * dx + dy * dy > r * r)
                continue;
            unsigned char* p = &pixels[static_cast<size_t>((y * side + x) * 4)];
            p[0] = static_cast<unsigned char>(255 - kind * 15);
            p[1] = static_cast<unsigned char>(kind * 15);
            p[2] = 200;
            p[3] = 255;
        }
    }
    auto* texture = new Texture2D();
    texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()), Texture2D::PixelFormat::RGBA8888, side,
                          side, Size(static_cast<float>(side), static_cast<float>(side)));
    return texture;
}

Vec2 turnPositionOf(int i, int64_t frame)
{
    const int x = (i * 7 + static_cast<int>(frame)) % 470;
    const int y = (i * 13 + static_cast<int>(frame) * 3) % 310;
    return Vec2(static_cast<float>(x + 5), static_cast<float>(y + 5));
}

struct TurnScene
{
    Node* root = nullptr;
    std::vector<Sprite*> sprites;
};

TurnScene makeTurnScene(int count, Texture2D* const* textures, int textureCount)
{
    TurnScene scene;
    scene.root = Node::create();
    scene.root->retain();
    for (int i = 0; i < count; ++i) {
        Sprite* sprite = Sprite::createWithTexture(textures[i % textureCount]);
        scene.root->addChild(sprite);
        scene.sprites.push_back(sprite);
    }
    PoolManager::getInstance()->getCurrentPool()->clear();
    return scene;
}

int64_t drawTurnFrame(const TurnScene& scene, int64_t frame)
{
    Renderer* renderer = Director::getInstance()->getRenderer();
    for (size_t i = 0; i < scene.sprites.size(); ++i)
        scene.sprites[i]->setPosition(turnPositionOf(static_cast<int>(i), frame));
    renderer->resetDrawCounters();
    scene.root->visit(renderer, Mat4::IDENTITY, 0);
    renderer->render();
    return renderer->getDrawCallCount();
}

// CPU seconds of the whole process (the GL's rasteriser threads included):
// on a shared machine a steadier measure of the work than the wall clock.
double processSeconds()
{
    timespec now;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Process CPU seconds per frame of the scene, the best of three stretches.
double turnSecondsPerFrame(const TurnScene& scene, int frames)
{
    double best = 1e30;
    for (int stretch = 0; stretch < 3; ++stretch) {
        const double begin = processSeconds();
        for (int f = 0; f < frames; ++f)
            drawTurnFrame(scene, f);
        glFinish();
        best = std::min(best, (processSeconds() - begin) / frames);
    }
    return best;
}

void BM_SpriteTextureTurns(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const int textureCount = static_cast<int>(std::min<int64_t>(kMaxTurnTextures, state.range(1)));
    const int side = static_cast<int>(state.range(2));
    if (!bench::setUpDirector()) {
        state.SkipWithError("no GL view");
        return;
    }
    Renderer* renderer = Director::getInstance()->getRenderer();
    const int savedUnits = renderer->getMaxBatchTextureUnits();
    renderer->setMaxBatchTextureUnits(static_cast<int>(state.range(3)));
    renderer->setQuadRegrouping(state.range(4) != 0);

    Texture2D* textures[kMaxTurnTextures];
    for (int k = 0; k < textureCount; ++k)
        textures[k] = makeDiscTexture(side, k);
    TurnScene floor = makeTurnScene(count, textures, 1);
    TurnScene scene = makeTurnScene(count, textures, textureCount);

    drawTurnFrame(floor, 0);
    const double floorSeconds = turnSecondsPerFrame(floor, 5);
    int64_t frame = 0;
    int64_t drawCalls = 0;
    drawTurnFrame(scene, 0);
    glFinish();
    const double begin = processSeconds();
    for (auto _ : state)
        drawCalls = drawTurnFrame(scene, ++frame);
    glFinish();
    const double seconds = processSeconds() - begin;

    state.counters["draw_calls"] = static_cast<double>(drawCalls);
    state.counters["floor_ms"] = floorSeconds * 1e3;
    state.counters["ratio"] = seconds / static_cast<double>(std::max<int64_t>(1, frame)) / floorSeconds;
    floor.root->release();
    scene.root->release();
    for (int k = 0; k < textureCount; ++k)
        textures[k]->release();
    renderer->setMaxBatchTextureUnits(savedUnits);
    renderer->setQuadRegrouping(true);
}

} // namespace

// One texture (also with units on: what planning the runs costs it); 16
// textures drawn apart and merged, in order and regrouped.
void textureTurnArgs(benchmark::internal::Benchmark* b)
{
    b->Args({10000, 1, 4, 16, 1});
    for (int side : {4, 8, 26}) {
        b->Args({10000, 1, side, 1, 1});
        for (int regroup : {0, 1}) {
            b->Args({10000, 16, side, 1, regroup});
            b->Args({10000, 16, side, 16, regroup});
        }
    }
}

BENCHMARK(BM_SpriteTextureTurns)
    ->Apply(textureTurnArgs)
    ->ArgNames({"n", "textures", "side", "units", "regroup"})
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
