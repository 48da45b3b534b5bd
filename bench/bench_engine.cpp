// Circles per second of the engine, the cost of a circle against the methods call
// alone, and the searches on one and on several threads.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include <tbb/global_control.h>

#include "engine/RunController.h"
#include "geometry/Circle.h"
#include "examples/ExampleModels.h"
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

std::unique_ptr<CMySlide> MakeModel(Model m)
{
    auto s = std::make_unique<CMySlide>();
    if (m == Model::Homogeneous)
        examples::BuildHomogeneousSlope(*s);
    else
        examples::BuildLayeredWetSlope(*s);
    examples::SetGivenCircle(*s);
    s->m_Setting.CCalMethod = CSetting::METHOD_BISHOP;
    s->m_Setting.SliceNum = 10;
    if (examples::CheckModel(*s) != 101)
        return nullptr;
    return s;
}

CScanResultInfo GivenCandidate(const CMySlide& s)
{
    CScanResultInfo c;
    c.CircleCentre = s.m_SurfaceData.CircleCentre;
    c.Radius = s.m_SurfaceData.CircleRadius;
    c.ArcStartPnt = s.m_SurfaceData.ArcStart;
    c.ArcEndPnt = s.m_SurfaceData.ArcEnd;
    return c;
}

// One full circle: arc points, slicing, loads, anchors and Bishop.
void BM_Circle(benchmark::State& state, Model m)
{
    auto s = MakeModel(m);
    if (!s) {
        state.SkipWithError("model check failed");
        return;
    }
    const CScanResultInfo base = GivenCandidate(*s);
    std::vector<CResultListInfo> rows;
    std::vector<CSurfPntInfo> points;
    std::vector<CAnchorResultInfo> anchors;
    for (auto _ : state) {
        CScanResultInfo c = base;
        anchors.clear();
        const int code = s->CalCircle(c, rows, points, anchors, true);
        benchmark::DoNotOptimize(code);
        benchmark::DoNotOptimize(c.Fs);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["circles/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(BM_Circle, homogeneous, Model::Homogeneous);
BENCHMARK_CAPTURE(BM_Circle, layered_wet, Model::LayeredWet);

// The Bishop call alone on the slices of the same circle.
void BM_BishopOnly(benchmark::State& state, Model m)
{
    auto s = MakeModel(m);
    if (!s) {
        state.SkipWithError("model check failed");
        return;
    }
    const CScanResultInfo c = GivenCandidate(*s);
    std::vector<CSurfPntInfo> points;
    if (s->GetArcPoints(points, true, c.CircleCentre, (c.ArcStartPnt.x + c.ArcEndPnt.x) / 2, c.Radius) !=
        101) {
        state.SkipWithError("no arc");
        return;
    }
    s->MakeSlicePoints(points, true);
    std::vector<CSliceInfo> slices;
    std::vector<CAnchorResultInfo> anchors;
    s->MakeSliceInfo(points, slices, anchors, c.CircleCentre, c.Radius);
    std::vector<CResultListInfo> rows;
    for (auto _ : state) {
        const auto code =
            s->m_Solution.BishopCalculate(slices, static_cast<std::uint32_t>(s->m_Setting.Direction),
                                          static_cast<std::uint32_t>(s->m_Setting.AnalysisMethod), rows);
        benchmark::DoNotOptimize(code);
    }
    state.counters["slices"] = static_cast<double>(slices.size());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_BishopOnly, homogeneous, Model::Homogeneous);
BENCHMARK_CAPTURE(BM_BishopOnly, layered_wet, Model::LayeredWet);

// Circles a centre search tries: the radii from the least distance to the ground upwards.
long long CountCentreCircles(const CMySlide& s)
{
    long long n = 0;
    std::vector<CScanResultInfo> list;
    s.BuildSearchList(list);
    const auto& g = s.m_GroundData.PntList;
    for (const auto& c : list) {
        double dmin = 10000.0, dmax = -1.0;
        for (size_t k = 0; k + 1 < g.size(); ++k) {
            const double d = CalPntToSegmentDist(c.CircleCentre, g[k], g[k + 1]);
            dmin = std::min(dmin, d);
            dmax = std::max(dmax, d);
        }
        for (const auto& p : g)
            dmax = std::max(dmax, CalPntDist(c.CircleCentre, p));
        for (double r = dmin + s.m_SurfaceData.RadiusStep; r < dmax; r += s.m_SurfaceData.RadiusStep)
            ++n;
    }
    return n;
}

long long CountChordCircles(const CMySlide& s)
{
    long long n = 0;
    std::vector<CScanResultInfo> list;
    s.BuildSearchList(list);
    const double step = s.m_SurfaceData.CircleOutRadiusStep;
    for (const auto& c : list) {
        const double len = CalPntDist(c.ArcStartPnt, c.ArcEndPnt);
        for (double h = step; h < len / 2; h += step)
            ++n;
    }
    return n;
}

// A whole run through the controller; range(0) is the number of threads (0: all).
void RunSearch(benchmark::State& state, CMySlide& s, long long circles)
{
    const int threads = state.range(0) > 0 ? static_cast<int>(state.range(0))
                                           : static_cast<int>(std::thread::hardware_concurrency());
    tbb::global_control limit(tbb::global_control::max_allowed_parallelism,
                              static_cast<size_t>(threads));
    NullNotifier notifier;
    CRunController view(&s, notifier);
    for (auto _ : state) {
        view.OnAnalyseCalc();
        view.WaitForWorker();
    }
    if (s.m_ResultData.nMinFs < 0)
        state.SkipWithError("no critical circle");
    state.counters["threads"] = threads;
    state.counters["candidates"] = static_cast<double>(s.m_ResultData.ScanResultList.size());
    state.counters["circles/s"] =
        benchmark::Counter(static_cast<double>(circles) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}

void GridSearch(benchmark::State& state, Model m)
{
    auto s = MakeModel(m);
    if (!s) {
        state.SkipWithError("model check failed");
        return;
    }
    examples::SetCentreGrid(*s, 10, 10, 0.5);
    examples::CheckModel(*s);
    RunSearch(state, *s, CountCentreCircles(*s));
}
void BM_GridSearch(benchmark::State& state) { GridSearch(state, Model::Homogeneous); }
BENCHMARK(BM_GridSearch)->Arg(1)->Arg(8)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GridSearchLayeredWet(benchmark::State& state) { GridSearch(state, Model::LayeredWet); }
BENCHMARK(BM_GridSearchLayeredWet)->Arg(1)->Arg(8)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EntryExitSearch(benchmark::State& state)
{
    auto s = MakeModel(Model::Homogeneous);
    if (!s) {
        state.SkipWithError("model check failed");
        return;
    }
    examples::SetEntryExit(*s, 0.5, 0.5);
    examples::CheckModel(*s);
    RunSearch(state, *s, CountChordCircles(*s));
}
BENCHMARK(BM_EntryExitSearch)->Arg(1)->Arg(8)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
