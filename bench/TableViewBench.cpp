// A table view of 100,000 rows 44 points high in a 440-point view, scrolled
// by 1,000 offset steps of 30 points (about one row enters every other
// step) and of 440 points (a whole page each step): the time of a step and
// the data-source calls a step makes, against the rows that entered the
// view. As the floor, the same steps on the bare prefix sums: two binary
// searches and a walk over the visible rows, O(visible + log n).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "bench/BenchSupport.h"
#include "kite/base/AutoreleasePool.h"
#include "kite/extensions/scroll/TableView.h"

using namespace kite;
using namespace kite::extension;

namespace {

const long kTableBenchRows = 100000;
const float kTableBenchRowHeight = 44;
const float kTableBenchViewHeight = 440;
const int kTableBenchSteps = 1000;

class TableBenchSource : public TableViewDataSource
{
public:
    Size tableCellSizeForIndex(TableView*, long) override { return Size(320, kTableBenchRowHeight); }

    TableViewCell* tableCellAtIndex(TableView* table, long) override
    {
        ++calls;
        TableViewCell* cell = table->dequeueCell();
        return cell ? cell : TableViewCell::create();
    }

    long numberOfCellsInTableView(TableView*) override { return kTableBenchRows; }

    long calls = 0;
};

void BM_TableViewScroll(benchmark::State& state)
{
    if (!bench::setUpDirector()) {
        state.SkipWithError("no GL view");
        return;
    }
    const float step = static_cast<float>(state.range(0));
    TableBenchSource source;
    TableView* table = TableView::create(&source, Size(320, kTableBenchViewHeight));
    table->retain();
    table->setVerticalFillOrder(TableView::VerticalFillOrder::TOP_DOWN);
    table->reloadData();
    long entered = 0;
    long calls = 0;
    bool forward = true;
    for (auto _ : state) {
        state.PauseTiming();
        const long before = source.calls;
        const float startOffset = table->getContentOffset().y;
        state.ResumeTiming();
        const float direction = forward ? step : -step;
        for (int i = 0; i < kTableBenchSteps; ++i)
            table->setContentOffset(table->getContentOffset() + Vec2(0, direction));
        state.PauseTiming();
        calls += source.calls - before;
        // Rows that entered: one for every row height the view's edge passed.
        entered += static_cast<long>(std::fabs(table->getContentOffset().y - startOffset) / kTableBenchRowHeight);
        forward = !forward;
        state.ResumeTiming();
    }
    const double steps = static_cast<double>(state.iterations()) * kTableBenchSteps;
    state.counters["ns_per_step"] = benchmark::Counter(kTableBenchSteps, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["calls_per_step"] = static_cast<double>(calls) / steps;
    state.counters["entered_per_step"] = static_cast<double>(entered) / steps;
    state.counters["cells_alive"] = static_cast<double>(table->getContainer()->getChildrenCount());
    table->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
}
BENCHMARK(BM_TableViewScroll)->Arg(30)->Arg(440)->Unit(benchmark::kMillisecond);

void BM_TableViewScrollFloor(benchmark::State& state)
{
    const float step = static_cast<float>(state.range(0));
    std::vector<float> positions(kTableBenchRows + 1);
    for (long i = 0; i <= kTableBenchRows; ++i)
        positions[static_cast<size_t>(i)] = static_cast<float>(i) * kTableBenchRowHeight;
    float top = 0;
    bool forward = true;
    long sum = 0;
    for (auto _ : state) {
        for (int i = 0; i < kTableBenchSteps; ++i) {
            top += forward ? step : -step;
            const auto first = std::upper_bound(positions.begin(), positions.end(), top) - positions.begin() - 1;
            const auto last = std::upper_bound(positions.begin(), positions.end(), top + kTableBenchViewHeight)
                - positions.begin() - 1;
            for (auto row = first; row <= last; ++row)
                sum += row;
        }
        forward = !forward;
    }
    benchmark::DoNotOptimize(sum);
    state.counters["ns_per_step"] = benchmark::Counter(kTableBenchSteps, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TableViewScrollFloor)->Arg(30)->Arg(440)->Unit(benchmark::kMillisecond);

} // namespace
