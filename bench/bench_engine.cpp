// Circles per second of the engine at 10 and 50 slices, the cost of a circle against a plain
// reference kernel and against the Bishop call alone, and the searches on one and on several threads.
//
// The circle benchmarks run over the circles that the default grid search of the example tries
// (every centre of the grid, every radius step) and keep those that give a usable factor: each
// full circle, kernel circle and Bishop call below works on that same list.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <tbb/global_control.h>

#include "AllocationCounter.h"
#include "ReferenceKernel.h"
#include "engine/RunController.h"
#include "examples/ExampleModels.h"
#include "examples/ExampleProjects.h"
#include "geometry/Circle.h"
#include "model/MySlide.h"
#include "platform/Notifier.h"

namespace {

class NullNotifier : public CNotifier
{
public:
    void PostOutputMessage() override {}
    void PostProgress(int, int) override {}
    void InvalidateView() override {}
};

enum class Model { Homogeneous, LayeredWet };

std::unique_ptr<CMySlide> MakeModel(Model m, int slices)
{
    auto s = std::make_unique<CMySlide>();
    if (m == Model::Homogeneous)
        examples::BuildHomogeneousSlope(*s);
    else
        examples::BuildLayeredWetSlope(*s);
    s->m_Setting.CCalMethod = CSetting::METHOD_BISHOP;
    s->m_Setting.SliceNum = slices;
    if (examples::CheckModel(*s) != 101)
        return nullptr;
    return s;
}

// The circles of a grid search: for every candidate, the radii SearchByCentre steps through.
struct CircleSet {
    std::vector<CScanResultInfo> tried;
    std::vector<CScanResultInfo> usable;  // those that give 101 and 0 < Fs < 1000
};

CircleSet GridCircles(const CMySlide& s)
{
    CircleSet set;
    std::vector<CScanResultInfo> list;
    s.BuildSearchList(list);
    const auto& g = s.m_GroundData.PntList;
    const double step = s.m_SurfaceData.RadiusStep;
    std::vector<CResultListInfo> rows;
    std::vector<CSurfPntInfo> points;
    std::vector<CAnchorResultInfo> anchors;
    for (const auto& c : list) {
        double dmin = 10000.0, dmax = -1.0;
        for (size_t k = 0; k + 1 < g.size(); ++k) {
            const double d = CalPntToSegmentDist(c.CircleCentre, g[k], g[k + 1]);
            dmin = std::min(dmin, d);
            dmax = std::max(dmax, d);
        }
        for (const auto& p : g)
            dmax = std::max(dmax, CalPntDist(c.CircleCentre, p));
        for (double r = dmin + step; r < dmax; r += step) {
            CScanResultInfo t;
            t.CircleCentre = c.CircleCentre;
            t.Radius = r;
            set.tried.push_back(t);
            CScanResultInfo u = t;
            anchors.clear();
            if (s.CalCircle(u, rows, points, anchors, false) == 101 && u.Fs > 0 && u.Fs < 1000)
                set.usable.push_back(t);
        }
    }
    return set;
}

reference::Slope KernelSlope(const CMySlide& s)
{
    reference::Slope k;
    k.ground = s.m_GroundData.PntList;
    const CSoilInfo& soil = s.m_SoilData.SoilMap.begin()->second;
    k.r = soil.r;
    k.c = soil.c;
    k.fi = soil.fi;
    k.slidesLeft = s.m_Setting.Direction == 0;
    return k;
}

// Everything one model needs for the circle benchmarks, made once per model and slice count.
struct Bench {
    std::unique_ptr<CMySlide> model;
    CircleSet circles;
    std::vector<std::vector<CSliceInfo>> slices;  // of each usable circle, as CalCircle hands them over
};

const Bench& GetBench(Model m, int n)
{
    static std::unique_ptr<Bench> cache[2][2];
    auto& b = cache[m == Model::Homogeneous ? 0 : 1][n == 10 ? 0 : 1];
    if (!b) {
        b = std::make_unique<Bench>();
        b->model = MakeModel(m, n);
        if (!b->model)
            return *b;
        const CMySlide& s = *b->model;
        b->circles = GridCircles(s);
        for (const CScanResultInfo& c : b->circles.usable) {
            std::vector<CSurfPntInfo> points;
            s.GetArcPoints(points, false, c.CircleCentre, 0.0, c.Radius);
            s.MakeSlicePoints(points, true);
            std::vector<CSliceInfo> list;
            std::vector<CAnchorResultInfo> anchors;
            s.MakeSliceInfo(points, list, anchors, c.CircleCentre, c.Radius);
            b->slices.push_back(std::move(list));
        }
    }
    return *b;
}

using Clock = std::chrono::steady_clock;

// Full circles: arc points, slicing, loads, anchors and Bishop, as the centre search calls them.
[[gnu::noinline]] double RunCircles(const CMySlide& s, const std::vector<CScanResultInfo>& circles,
                                    std::vector<CResultListInfo>& rows,
                                    std::vector<CSurfPntInfo>& points,
                                    std::vector<CAnchorResultInfo>& anchors)
{
    double sum = 0;
    for (const CScanResultInfo& c : circles) {
        CScanResultInfo t = c;
        anchors.clear();
        const int code = s.CalCircle(t, rows, points, anchors, false);
        benchmark::DoNotOptimize(code);
        sum += t.Fs;
    }
    return sum;
}

[[gnu::noinline]] double RunKernel(const reference::Slope& k,
                                   const std::vector<CScanResultInfo>& circles, int n,
                                   reference::Scratch& w)
{
    double sum = 0;
    for (const CScanResultInfo& c : circles)
        sum += reference::Circle(k, c.CircleCentre.x, c.CircleCentre.y, c.Radius, n, w);
    return sum;
}

// One Bishop call; on its own so that the instruction count can single it out.
[[gnu::noinline]] std::uint32_t CallBishop(const CMySlide& s, std::vector<CSliceInfo>&& list,
                                           std::uint32_t dir, std::uint32_t am,
                                           std::vector<CResultListInfo>& rows)
{
    return s.m_Solution.BishopCalculate(std::move(list), dir, am, rows);
}

// The Bishop calls alone, each on a fresh copy of its list made just before the call (so that the
// list is in the cache, as the engine's own is) and moved in, as CalCircle does. Only the calls are
// timed (clock reads included); returns their time in seconds.
[[gnu::noinline]] double RunBishop(const CMySlide& s, const std::vector<std::vector<CSliceInfo>>& lists,
                                   std::vector<CSliceInfo>& list, std::vector<CResultListInfo>& rows)
{
    const auto dir = static_cast<std::uint32_t>(s.m_Setting.Direction);
    const auto am = static_cast<std::uint32_t>(s.m_Setting.AnalysisMethod);
    Clock::duration t{};
    for (const auto& l : lists) {
        list = l;
        const auto t0 = Clock::now();
        const auto code = CallBishop(s, std::move(list), dir, am, rows);
        t += Clock::now() - t0;
        benchmark::DoNotOptimize(code);
    }
    return std::chrono::duration<double>(t).count();
}

void PerCircle(benchmark::State& state, std::size_t circles)
{
    state.counters["circles"] = static_cast<double>(circles);
    state.counters["circles/s"] =
        benchmark::Counter(static_cast<double>(circles) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}

// range(0): slices.
void BM_Circle(benchmark::State& state, Model m)
{
    const int n = static_cast<int>(state.range(0));
    const Bench& b = GetBench(m, n);
    if (!b.model || b.circles.usable.empty()) {
        state.SkipWithError("model check failed");
        return;
    }
    std::vector<CResultListInfo> rows;
    std::vector<CSurfPntInfo> points;
    std::vector<CAnchorResultInfo> anchors;
    RunCircles(*b.model, b.circles.usable, rows, points, anchors);  // steady state
    const long before = AllocationCount();
    for (auto _ : state)
        benchmark::DoNotOptimize(RunCircles(*b.model, b.circles.usable, rows, points, anchors));
    const double allocs = static_cast<double>(AllocationCount() - before);
    PerCircle(state, b.circles.usable.size());
    state.counters["allocs/circle"] =
        allocs / static_cast<double>(b.circles.usable.size()) / static_cast<double>(state.iterations());
}
BENCHMARK_CAPTURE(BM_Circle, homogeneous, Model::Homogeneous)->Arg(10)->Arg(50);
BENCHMARK_CAPTURE(BM_Circle, layered_wet, Model::LayeredWet)->Arg(10)->Arg(50);

// The reference kernel on the usable circles of the homogeneous example.
void BM_Kernel(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const Bench& b = GetBench(Model::Homogeneous, n);
    if (!b.model || b.circles.usable.empty()) {
        state.SkipWithError("model check failed");
        return;
    }
    const reference::Slope k = KernelSlope(*b.model);
    reference::Scratch w(n);
    for (auto _ : state)
        benchmark::DoNotOptimize(RunKernel(k, b.circles.usable, n, w));
    PerCircle(state, b.circles.usable.size());
}
BENCHMARK(BM_Kernel)->Arg(10)->Arg(50);

// The Bishop call alone on the slices of the same circles.
void BM_BishopOnly(benchmark::State& state, Model m)
{
    const int n = static_cast<int>(state.range(0));
    const Bench& b = GetBench(m, n);
    if (!b.model || b.slices.empty()) {
        state.SkipWithError("model check failed");
        return;
    }
    std::vector<CResultListInfo> rows;
    std::vector<CSliceInfo> list;
    double pieces = 0;
    for (const auto& l : b.slices)
        pieces += static_cast<double>(l.size());
    for (auto _ : state)
        state.SetIterationTime(RunBishop(*b.model, b.slices, list, rows));
    PerCircle(state, b.slices.size());
    state.counters["pieces/circle"] = pieces / static_cast<double>(b.slices.size());
}
BENCHMARK_CAPTURE(BM_BishopOnly, homogeneous, Model::Homogeneous)->Arg(10)->Arg(50)->UseManualTime();
BENCHMARK_CAPTURE(BM_BishopOnly, layered_wet, Model::LayeredWet)->Arg(10)->Arg(50)->UseManualTime();

// The ratios in one run: full circles of the model, kernel circles of the homogeneous example and
// Bishop calls alone, in turn within every iteration, so that the machine's load weighs on all three
// alike. Reports the time per circle of each and the two ratios.
void BM_Ratio(benchmark::State& state, Model m)
{
    const int n = static_cast<int>(state.range(0));
    const Bench& b = GetBench(m, n);
    const Bench& h = GetBench(Model::Homogeneous, n);
    if (!b.model || b.circles.usable.empty() || !h.model || h.circles.usable.empty()) {
        state.SkipWithError("model check failed");
        return;
    }
    const reference::Slope k = KernelSlope(*h.model);
    reference::Scratch w(n);
    std::vector<CResultListInfo> rows;
    std::vector<CSurfPntInfo> points;
    std::vector<CAnchorResultInfo> anchors;
    std::vector<CSliceInfo> list;
    double tCircle = 0, tKernel = 0, tBishop = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        benchmark::DoNotOptimize(RunCircles(*b.model, b.circles.usable, rows, points, anchors));
        auto t1 = Clock::now();
        tCircle += std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        t0 = Clock::now();
        benchmark::DoNotOptimize(RunKernel(k, h.circles.usable, n, w));
        t1 = Clock::now();
        tKernel += std::chrono::duration<double>(t1 - t0).count();
        tBishop += RunBishop(*b.model, b.slices, list, rows);
    }
    const double it = static_cast<double>(state.iterations());
    const double circle = tCircle / it / static_cast<double>(b.circles.usable.size());
    const double kernel = tKernel / it / static_cast<double>(h.circles.usable.size());
    const double bishop = tBishop / it / static_cast<double>(b.slices.size());
    state.counters["circles"] = static_cast<double>(b.circles.usable.size());
    state.counters["circles_kernel"] = static_cast<double>(h.circles.usable.size());
    state.counters["circle_ns"] = circle * 1e9;
    state.counters["kernel_ns"] = kernel * 1e9;
    state.counters["bishop_ns"] = bishop * 1e9;
    state.counters["circle/kernel"] = circle / kernel;
    state.counters["circle/bishop"] = circle / bishop;
}
BENCHMARK_CAPTURE(BM_Ratio, homogeneous, Model::Homogeneous)->Arg(10)->Arg(50)->UseManualTime();
BENCHMARK_CAPTURE(BM_Ratio, layered_wet, Model::LayeredWet)->Arg(10)->Arg(50)->UseManualTime();

// The number of threads the pool may use, for as long as it lives (0: no limit, all of them).
std::optional<tbb::global_control> Limit(int threads)
{
    std::optional<tbb::global_control> limit;
    if (threads > 0)
        limit.emplace(tbb::global_control::max_allowed_parallelism, static_cast<size_t>(threads));
    return limit;
}

// A whole run through the controller, from the calculate command to the worker's end.
double TimedRun(CMySlide& s)
{
    NullNotifier notifier;
    CRunController view(&s, notifier);
    const auto t0 = Clock::now();
    view.OnAnalyseCalc();
    view.WaitForWorker();
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

void SearchCounters(benchmark::State& state, const CMySlide& s, const CircleSet& set, int threads)
{
    if (s.m_ResultData.nMinFs < 0)
        state.SkipWithError("no critical circle");
    const double it = static_cast<double>(state.iterations());
    state.counters["threads"] = threads;
    state.counters["candidates"] = static_cast<double>(s.m_ResultData.ScanResultList.size());
    state.counters["tried/s"] =
        benchmark::Counter(static_cast<double>(set.tried.size()) * it, benchmark::Counter::kIsRate);
    state.counters["usable/s"] =
        benchmark::Counter(static_cast<double>(set.usable.size()) * it, benchmark::Counter::kIsRate);
}

// range(0): slices; range(1): threads (0: all).
void GridSearch(benchmark::State& state, Model m)
{
    const int n = static_cast<int>(state.range(0));
    const Bench& b = GetBench(m, n);
    if (!b.model) {
        state.SkipWithError("model check failed");
        return;
    }
    CMySlide& s = *b.model;
    const int threads = static_cast<int>(state.range(1));
    const auto limit = Limit(threads);
    for (auto _ : state)
        state.SetIterationTime(TimedRun(s));
    SearchCounters(state, s, b.circles,
                   threads > 0 ? threads : static_cast<int>(std::thread::hardware_concurrency()));
}
void BM_GridSearch(benchmark::State& state) { GridSearch(state, Model::Homogeneous); }
void BM_GridSearchLayeredWet(benchmark::State& state) { GridSearch(state, Model::LayeredWet); }
void GridArgs(benchmark::internal::Benchmark* b)
{
    b->ArgsProduct({{10, 50}, {1, 8, 0}})->Unit(benchmark::kMillisecond)->UseManualTime();
}
BENCHMARK(BM_GridSearch)->Apply(GridArgs);
BENCHMARK(BM_GridSearchLayeredWet)->Apply(GridArgs);

// The speed-up of 8 threads over 1 on the default grid, measured in turn within every iteration so
// that the machine's load weighs on both alike. After each change of the limit one run wakes the pool
// (not timed); the next two are timed.
void GridScaling(benchmark::State& state, Model m)
{
    const int n = static_cast<int>(state.range(0));
    const Bench& b = GetBench(m, n);
    if (!b.model) {
        state.SkipWithError("model check failed");
        return;
    }
    CMySlide& s = *b.model;
    double t1 = 0, t8 = 0;
    for (auto _ : state) {
        {
            const auto limit = Limit(1);
            TimedRun(s);
            t1 += TimedRun(s) + TimedRun(s);
        }
        const auto limit = Limit(8);
        TimedRun(s);
        const double t = TimedRun(s) + TimedRun(s);
        t8 += t;
        state.SetIterationTime(t / 2);
    }
    const double it = static_cast<double>(state.iterations());
    state.counters["one_ms"] = t1 / 2 / it * 1e3;
    state.counters["eight_ms"] = t8 / 2 / it * 1e3;
    state.counters["speedup"] = t1 / t8;
    state.counters["per_thread"] = t1 / t8 / 8;
}
void BM_GridScaling(benchmark::State& state) { GridScaling(state, Model::Homogeneous); }
void BM_GridScalingLayeredWet(benchmark::State& state) { GridScaling(state, Model::LayeredWet); }
BENCHMARK(BM_GridScaling)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_GridScalingLayeredWet)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond)->UseManualTime();

// The fixed cost of a run: a grid of four centres whose radius step leaves no circle to try, so that
// the time is the worker, the search loop and the bookkeeping around them.
void BM_RunFixedCost(benchmark::State& state)
{
    auto s = MakeModel(Model::Homogeneous, 50);
    if (!s) {
        state.SkipWithError("model check failed");
        return;
    }
    examples::SetCentreGrid(*s, 1, 1, 1000.0);
    examples::CheckModel(*s);
    const int threads = static_cast<int>(state.range(0));
    const auto limit = Limit(threads);
    for (auto _ : state)
        state.SetIterationTime(TimedRun(*s));
    state.counters["threads"] = threads;
}
BENCHMARK(BM_RunFixedCost)->Arg(1)->Arg(8)->Arg(0)->Unit(benchmark::kMicrosecond)->UseManualTime();

// The given circle, of 500 slices, through a model of many layers numbered from the top down.
void BM_CircleManyLayers(benchmark::State& state)
{
    const int layers = static_cast<int>(state.range(0));
    auto s = std::make_unique<CMySlide>();
    examples::BuildHomogeneousSlope(*s);
    examples::SetGivenCircle(*s);
    for (int k = 0; k < layers; ++k) {
        CSoilInfo soil = s->m_SoilData.SoilMap.begin()->second;
        soil.PntList1 = {{0, -1 - 0.001 * k}, {60, -1 - 0.001 * k}};
        s->m_SoilData.SoilMap[10 + k] = soil;
    }
    s->m_Setting.SliceNum = 500;
    examples::BuildRawData(*s);
    if (examples::CheckModel(*s) != 101) {
        state.SkipWithError("model check failed");
        return;
    }
    std::vector<CScanResultInfo> list;
    if (s->BuildSearchList(list) != 1) {
        state.SkipWithError("no given circle");
        return;
    }
    const CScanResultInfo circle = list.front();
    int code = 0;
    for (auto _ : state) {
        CScanResultInfo c = circle;
        std::vector<CResultListInfo> rows;
        std::vector<CSurfPntInfo> points;
        std::vector<CAnchorResultInfo> anchors;
        code = s->CalCircle(c, rows, points, anchors, true);
        state.counters["slices"] = static_cast<double>(rows.size());
    }
    if (code != 101)
        state.SkipWithError("the circle gives no factor");
}
BENCHMARK(BM_CircleManyLayers)->Arg(10)->Arg(5000)->Unit(benchmark::kMillisecond);

// Entry and exit ranges (400 candidates).
void BM_EntryExitSearch(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    auto s = MakeModel(Model::Homogeneous, n);
    if (!s) {
        state.SkipWithError("model check failed");
        return;
    }
    examples::SetEntryExit(*s, 0.5, 0.5);
    examples::CheckModel(*s);
    const int threads = static_cast<int>(state.range(1));
    const auto limit = Limit(threads);
    for (auto _ : state)
        state.SetIterationTime(TimedRun(*s));
    state.counters["threads"] = threads;
    state.counters["candidates"] = static_cast<double>(s->m_ResultData.ScanResultList.size());
}
BENCHMARK(BM_EntryExitSearch)->Apply(GridArgs);

// The example projects' own searches as the program runs them: their slices, every thread.
// Release, 15 threads of a shared machine: homogeneous 8 ms, layered_wet 15 ms, entry_exit 3 ms,
// seismic 14 ms; on one core homogeneous 28 ms, layered_wet 91 ms.
void BM_ExampleSearch(benchmark::State& state, const char* file)
{
    const examples::ExampleProject* e = examples::FindExample(file);
    auto s = std::make_unique<CMySlide>();
    if (e)
        e->build(*s);
    if (!e || examples::CheckModel(*s) != 101) {
        state.SkipWithError("model check failed");
        return;
    }
    for (auto _ : state)
        state.SetIterationTime(TimedRun(*s));
    state.counters["candidates"] = static_cast<double>(s->m_ResultData.ScanResultList.size());
}
BENCHMARK_CAPTURE(BM_ExampleSearch, homogeneous, "homogeneous.vlt")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(BM_ExampleSearch, layered_wet, "layered_wet.vlt")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(BM_ExampleSearch, entry_exit, "entry_exit.vlt")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(BM_ExampleSearch, seismic, "seismic.vlt")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
