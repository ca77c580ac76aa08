// UI layouts: the forced pass of a vertical box of 1,000 children and of a
// relative chain of 200 (given in the worst order), per child, against the
// floor of a bare loop setting the same positions; and the frame time of a
// scene of 8 nested stencil or scissor clipping layouts against the same
// scene unclipped.

#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "kite/base/AutoreleasePool.h"
#include "kite/director/Director.h"
#include "kite/math/Mat4.h"
#include "kite/renderer/Renderer.h"
#include "kite/ui/UILayoutParameter.h"
#include "kite/ui/layout/UIRelativeBox.h"
#include "kite/ui/layout/UIVBox.h"

using namespace kite;
using namespace kite::ui;

namespace {

void reportPerChild(benchmark::State& state, int count)
{
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["ns_per_child"] = benchmark::Counter(static_cast<double>(count) * 1e-9,
                                                        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

Widget* benchBlock(float width, float height)
{
    Widget* widget = Widget::create();
    widget->ignoreContentAdaptWithSize(false);
    widget->setContentSize(Size(width, height));
    return widget;
}

VBox* verticalBox(int count)
{
    VBox* box = VBox::create(Size(100, static_cast<float>(count) * 3));
    for (int i = 0; i < count; ++i)
        box->addChild(benchBlock(10, 2));
    return box;
}

// Widget i sits below widget i + 1; the last is at the top left.
RelativeBox* relativeChain(int count)
{
    RelativeBox* box = RelativeBox::create(Size(100, static_cast<float>(count) * 3));
    for (int i = 0; i < count; ++i) {
        Widget* widget = benchBlock(10, 2);
        auto* parameter = RelativeLayoutParameter::create();
        parameter->setRelativeName("w" + std::to_string(i));
        if (i + 1 < count) {
            parameter->setAlign(RelativeLayoutParameter::RelativeAlign::BELOW_ALIGN_LEFT);
            parameter->setRelativeToWidgetName("w" + std::to_string(i + 1));
            parameter->setMargin(Margin(0, 1, 0, 0));
        } else {
            parameter->setAlign(RelativeLayoutParameter::RelativeAlign::IN_PARENT_TOP_LEFT);
        }
        widget->setLayoutParameter(parameter);
        box->addChild(widget);
    }
    return box;
}

Layout* benchLayout(int which, int count)
{
    if (which == 0)
        return verticalBox(count);
    return relativeChain(count);
}

// range(0): 0 vertical box, 1 relative chain; range(1): children.
void BM_LayoutForceDoLayout(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(1));
    Layout* layout = benchLayout(static_cast<int>(state.range(0)), count);
    layout->retain();
    for (auto _ : state) {
        layout->forceDoLayout();
        benchmark::ClobberMemory();
    }
    reportPerChild(state, count);
    layout->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
}

// The floor: the positions the pass found, set again by a bare loop.
void BM_LayoutBarePositionLoop(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(1));
    Layout* layout = benchLayout(static_cast<int>(state.range(0)), count);
    layout->retain();
    layout->forceDoLayout();
    std::vector<Node*> children;
    std::vector<Vec2> positions;
    for (Node* child : layout->getChildren()) {
        children.push_back(child);
        positions.push_back(child->getPosition());
    }
    for (auto _ : state) {
        for (size_t i = 0; i < children.size(); ++i)
            children[i]->setPosition(positions[i].x, positions[i].y);
        benchmark::ClobberMemory();
    }
    reportPerChild(state, count);
    layout->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
}

// Eight layouts, each 8 points inside the one before, with a solid
// background and a 40 x 40 widget of colour at each level; range(0): 0
// unclipped, 1 stencil, 2 scissor.
void BM_NestedClippingFrame(benchmark::State& state)
{
    if (!bench::setUpDirector()) {
        state.SkipWithError("no GL view");
        return;
    }
    const int clipping = static_cast<int>(state.range(0));
    Node* root = Node::create();
    root->retain();
    Node* parent = root;
    for (int level = 0; level < 8; ++level) {
        Layout* layout = Layout::create();
        layout->setPosition(level == 0 ? Vec2(40, 0) : Vec2(8, 8));
        layout->setContentSize(Size(320.0f - 16 * level, 320.0f - 16 * level));
        layout->setBackGroundColorType(Layout::BackGroundColorType::SOLID);
        layout->setBackGroundColor(Color3B(static_cast<GLubyte>(30 * level), 40, 200));
        if (clipping) {
            layout->setClippingType(clipping == 1 ? Layout::ClippingType::STENCIL : Layout::ClippingType::SCISSOR);
            layout->setClippingEnabled(true);
        }
        Layout* mark = Layout::create();
        mark->setContentSize(Size(40, 40));
        mark->setPosition(Vec2(-20, -20));
        mark->setBackGroundColorType(Layout::BackGroundColorType::SOLID);
        layout->addChild(mark);
        parent->addChild(layout);
        parent = layout;
    }

    bench::QuietStdout quiet;
    Renderer* renderer = Director::getInstance()->getRenderer();
    for (auto _ : state) {
        renderer->clear();
        root->visit(renderer, Mat4::IDENTITY, 0);
        renderer->render();
        glFinish();
    }
    root->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
}

} // namespace

BENCHMARK(BM_LayoutForceDoLayout)->Args({0, 1000})->Args({1, 200});
BENCHMARK(BM_LayoutBarePositionLoop)->Args({0, 1000})->Args({1, 200});
BENCHMARK(BM_NestedClippingFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
