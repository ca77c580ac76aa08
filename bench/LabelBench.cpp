// Labels: layout plus atlas fill of a 2,000-character paragraph in DejaVu
// Sans at 18 points (a fresh atlas each iteration, wrapped at 400 points),
// and the frame time of 1,000 short TrueType labels on screen. The floor for
// the frame, measured in the same run, is the same letter quads drawn as
// plain sprites of the atlas page (one quad command each, merged by the
// renderer); "x_sprites" in the closing note is the labels' time over it.
// Argument 0 places the left column across the view's edge, 1 wholly inside
// it, 2 as 1 with three times the labels (three on each place: more children
// than a side-by-side visit needs); "process_cpu_ms" is the whole process's CPU a frame (the rasteriser's
// threads with it), beside the calling thread's in the CPU column.
// Long system-font texts in small boxes (16,384 and 131,072 characters in a
// 40 x 20 label, a mebibyte at size 1 in an 8 x 8 texture) draw only what
// the box shows: an iteration longer than a frame fails the benchmark.

#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <string>
#include <vector>

#include "kite/2d/label/FontAtlas.h"
#include "kite/2d/label/Label.h"
#include "kite/2d/Node.h"
#include "kite/2d/sprite/Sprite.h"
#include "bench/BenchSupport.h"
#include "kite/base/AutoreleasePool.h"
#include "kite/director/Director.h"
#include "kite/renderer/Renderer.h"
#include "kite/renderer/Texture2D.h"

#include <chrono>
#include <ctime>

using namespace kite;

namespace {

const char* kLabelFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const int kLabels = 1000;

std::string paragraph()
{
    const std::string words[] = {"kite ", "flies ", "over ", "the ", "quiet ", "harbour ", "while ", "gulls ",
                                 "circle, ", "and ", "WIND ", "turns; "};
    std::string text;
    for (size_t i = 0; text.size() < 2000; ++i)
        text += words[(i * 7) % 12];
    text.resize(2000);
    return text;
}

// Label i's place; `inside` moves the columns right so that the left one no
// longer reaches past the view's edge.
Vec2 placeOf(int i, bool inside)
{
    return Vec2(static_cast<float>((inside ? 16 : 10) + (i % 20) * 23),
                static_cast<float>(10 + (i % kLabels / 20) * 6));
}

// The labels argument `variant` draws.
int labelCount(int64_t variant)
{
    return variant == 2 ? 3 * kLabels : kLabels;
}

double processCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

std::string shortText(int i)
{
    return "Hp " + std::to_string(i % 1000);
}

void BM_LabelParagraphLayoutAndAtlasFill(benchmark::State& state)
{
    if (!bench::setUpDirector()) {
        state.SkipWithError("no GL view");
        return;
    }
    const std::string text = paragraph();
    int lines = 0;
    for (auto _ : state) {
        // The last label of an atlas takes it along, so each one fills anew.
        Label* label = Label::createWithTTF(_ttfConfig(kLabelFontPath, 18), text, TextHAlignment::LEFT, 400);
        if (!label) {
            state.SkipWithError("no font");
            return;
        }
        label->retain();
        benchmark::DoNotOptimize(label->getContentSize());
        lines = label->getStringNumLines();
        label->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    state.counters["lines"] = lines;
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

// One frame before the timing: the labels lay their text out and the driver
// makes its shader variants, which no later frame does.
void drawFirstFrame(Node* root)
{
    Renderer* renderer = Director::getInstance()->getRenderer();
    root->visit(renderer, Mat4::IDENTITY, Node::VISIT_TRANSFORM_DIRTY);
    renderer->render();
    glFinish();
}

// The timed frames (valgrind --tool=callgrind --toggle-collect='*runFrames*'
// counts their instructions alone).
void runFrames(benchmark::State& state, Node* root)
{
    Renderer* renderer = Director::getInstance()->getRenderer();
    int64_t drawCalls = 0;
    const double cpuStart = processCpuMs();
    for (auto _ : state) {
        renderer->resetDrawCounters();
        root->visit(renderer, Mat4::IDENTITY, Node::VISIT_TRANSFORM_DIRTY);
        renderer->render();
        drawCalls = renderer->getDrawCallCount();
    }
    glFinish();
    state.counters["draw_calls"] = static_cast<double>(drawCalls);
    state.counters["process_cpu_ms"] = (processCpuMs() - cpuStart) / static_cast<double>(state.iterations());
}

void BM_LabelsOnScreen(benchmark::State& state)
{
    if (!bench::setUpDirector()) {
        state.SkipWithError("no GL view");
        return;
    }
    Node* root = Node::create();
    root->retain();
    for (int i = 0; i < labelCount(state.range(0)); ++i) {
        Label* label = Label::createWithTTF(_ttfConfig(kLabelFontPath, 8), shortText(i));
        if (!label) {
            state.SkipWithError("no font");
            root->release();
            return;
        }
        label->setPosition(placeOf(i, state.range(0) != 0));
        root->addChild(label);
    }
    PoolManager::getInstance()->getCurrentPool()->clear();
    drawFirstFrame(root);
    runFrames(state, root);
    root->release();
}

// The labels' letter quads as plain sprites of the page, at the same places:
// the labels of the left column reach past the view's edge, and so do their
// letters here (a draw with a quad across the edge takes llvmpipe's clipping
// path, for every quad of the draw).
void BM_LabelGlyphsAsSprites(benchmark::State& state)
{
    if (!bench::setUpDirector()) {
        state.SkipWithError("no GL view");
        return;
    }
    Node* root = Node::create();
    root->retain();
    Label* keeper = nullptr;
    for (int i = 0; i < labelCount(state.range(0)); ++i) {
        Label* label = Label::createWithTTF(_ttfConfig(kLabelFontPath, 8), shortText(i));
        if (!label) {
            state.SkipWithError("no font");
            root->release();
            return;
        }
        label->getContentSize();
        if (!keeper) {
            keeper = label;
            keeper->retain(); // keeps the shared atlas alive
        }
        FontAtlas* atlas = label->getFontAtlas();
        for (int k = 0; k < label->getLetterRecordCount(); ++k) {
            const Label::LetterInfo& info = label->getLettersInfo()[static_cast<size_t>(k)];
            if (!info.def.validDefinition || info.def.width <= 0)
                continue;
            Sprite* sprite = Sprite::createWithTexture(atlas->getTexture(info.def.textureID),
                                                       Rect(info.def.u, info.def.v, info.def.width, info.def.height));
            // A letter stands at its place in the label, whose origin is the
            // label's position less its anchor.
            sprite->setAnchorPoint(Vec2(0, 1));
            sprite->setPosition(placeOf(i, state.range(0) != 0) - label->getAnchorPointInPoints() + info.position);
            root->addChild(sprite);
        }
    }
    PoolManager::getInstance()->getCurrentPool()->clear();
    drawFirstFrame(root);
    runFrames(state, root);
    root->release();
    if (keeper)
        keeper->release();
}

const double kFrameSeconds = 1.0 / 60;

// Fails the benchmark when one iteration took longer than a frame.
bool withinAFrame(benchmark::State& state, std::chrono::steady_clock::time_point start)
{
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (seconds <= kFrameSeconds)
        return true;
    state.SkipWithError(("an iteration took " + std::to_string(seconds * 1000) + " ms, over a frame").c_str());
    return false;
}

void BM_SystemFontLongTextInSmallBox(benchmark::State& state)
{
    if (!bench::setUpDirector()) {
        state.SkipWithError("no GL view");
        return;
    }
    const std::string text = std::string(static_cast<size_t>(state.range(0)), 'a');
    // The font configuration loads with the first text.
    Label::createWithSystemFont("a", "", 12)->getContentSize();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        Label* label = Label::createWithSystemFont(text, "", 12, Size(40, 20));
        benchmark::DoNotOptimize(label->getContentSize());
        PoolManager::getInstance()->getCurrentPool()->clear();
        if (!withinAFrame(state, start))
            return;
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_SystemFontMebibyteTextureAtSizeOne(benchmark::State& state)
{
    if (!bench::setUpDirector()) {
        state.SkipWithError("no GL view");
        return;
    }
    const std::string text(1 << 20, 'a');
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        Texture2D* texture = new Texture2D();
        const bool drawn = texture->initWithString(text.c_str(), "", 1, Size(8, 8));
        texture->release();
        if (!drawn) {
            state.SkipWithError("no texture");
            return;
        }
        if (!withinAFrame(state, start))
            return;
    }
}

} // namespace

BENCHMARK(BM_SystemFontLongTextInSmallBox)->Arg(16384)->Arg(131072)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SystemFontMebibyteTextureAtSizeOne)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LabelParagraphLayoutAndAtlasFill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LabelsOnScreen)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LabelGlyphsAsSprites)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
