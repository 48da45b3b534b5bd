// The model check on many long lines and on many layers, and the latency of a stop: the time
// from the stop command to the worker's end, over many stops at random moments of a run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "engine/RunController.h"
#include "examples/ExampleModels.h"
#include "model/MySlide.h"
#include "platform/Notifier.h"

namespace {

// A ground line of n points over `layers` lines of n points each, wavy and never crossing,
// with a water line of n points: the size the model payload allows.
void BuildLongLines(CMySlide& s, int layers, int n)
{
    examples::BuildHomogeneousSlope(s);
    s.m_SoilData.SoilMap.clear();
    auto wave = [](double x, double phase, double amp) { return amp * std::sin(x / 37.0 + phase); };
    s.m_GroundData.PntList1.clear();
    s.m_WaterData.PntList1.clear();
    for (int i = 0; i < n; ++i) {
        const double x = i * 0.5;
        s.m_GroundData.PntList1.emplace_back(x, 200.0 + wave(x, 0.0, 3.0));
        s.m_WaterData.PntList1.emplace_back(x, 190.0 + wave(x, 1.0, 2.0));
    }
    for (int k = 0; k < layers; ++k) {
        CSoilInfo soil = examples::MakeSoil(k, "层", 19.0, 15.0, 18.0, 20.0, 12.0, 16.0, 0x808080, {});
        for (int i = 0; i < n; ++i) {
            // Every line has vertices of its own, so the soil blocks get a strip per vertex.
            const double x = i * 0.5 + 0.5 * (k + 1) / (layers + 1);
            soil.PntList1.emplace_back(x, 190.0 - 3.0 * k + wave(x, k, 1.0));
        }
        s.m_SoilData.SoilMap[k] = std::move(soil);
    }
}

void BM_CheckData(benchmark::State& state)
{
    CMySlide s;
    BuildLongLines(s, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        const unsigned int code = s.CheckData();
        if (code != 101) {
            state.SkipWithError("model check failed");
            return;
        }
    }
    state.counters["cells"] = static_cast<double>(s.m_PolygonData.PolygonList.size());
}
BENCHMARK(BM_CheckData)
    ->Args({20, 5000})
    ->Args({50, 5000})
    ->Args({100, 5000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

enum class Layers { Stacked, Slanted, Staggered, Wet, Coincident, EndToEnd };

// `n` two-point layers under a level ground line: stacked across the whole range (the lines
// of a thick sequence), slanted and parallel (every x-range and y-range overlaps, no line
// meets another), short and staggered, each crossing a few of its neighbours, or stacked
// under a long ground line and crossed by the water line; or all on one line.
void BuildManyLayers(CMySlide& s, int n, Layers shape)
{
    examples::BuildHomogeneousSlope(s);
    s.m_SoilData.SoilMap.clear();
    s.m_WaterData.PntList1.clear();
    const double width = 200.0;
    s.m_GroundData.PntList1 = {{0.0, 1000.0}, {width, 1000.0}};
    if (shape == Layers::Wet) {
        // A ground line of 5000 points, and a water line that crosses every layer.
        s.m_GroundData.PntList1.clear();
        for (int i = 0; i < 5000; ++i) {
            const double x = width * i / 4999.0;
            s.m_GroundData.PntList1.emplace_back(x, 1000.0 + std::sin(x));
        }
        s.m_WaterData.PntList1 = {{0.0, 995.0}, {width, 100.0}};
    }
    for (int k = 0; k < n; ++k) {
        CSoilInfo soil = examples::MakeSoil(k, "层", 19.0, 15.0, 18.0, 20.0, 12.0, 16.0, 0x808080, {});
        const double t = static_cast<double>(k) / n;
        switch (shape) {
        case Layers::EndToEnd: {
            const double x = t * width, y = 500.0 + 5.0 * std::sin(t * 50.0);
            soil.PntList1 = {{x, y}, {x + width / n, y + 0.1}};
            break;
        }
        case Layers::Coincident:
            soil.PntList1 = {{0.0, 500.0}, {width * 0.5, 400.0}, {width, 300.0}};
            break;
        case Layers::Stacked:
        case Layers::Wet: soil.PntList1 = {{0.0, 990.0 - 0.04 * k}, {width, 985.0 - 0.04 * k}}; break;
        case Layers::Slanted: soil.PntList1 = {{0.0, 10.0 + 0.04 * k}, {width, 190.0 + 0.04 * k}}; break;
        case Layers::Staggered: {
            // Falling and rising in turn, so that each crosses the few below it that it overlaps.
            const double x = t * (width - 20.0), y = 500.0 + 0.02 * k, d = k % 2 ? 0.05 : -0.05;
            soil.PntList1 = {{x, y}, {x + 20.0, y + d}};
            break;
        }
        }
        s.m_SoilData.SoilMap[k] = std::move(soil);
    }
}

// The model check on many two-point layers: the layer trimming must not cross every pair.
void BM_CheckManyLayers(benchmark::State& state, Layers shape)
{
    CMySlide s;
    BuildManyLayers(s, static_cast<int>(state.range(0)), shape);
    for (auto _ : state) {
        const unsigned int code = s.CheckData();
        if (code != 101) {
            state.SkipWithError("model check failed");
            return;
        }
    }
    size_t pnts = 0;
    for (const auto& [key, soil] : s.m_SoilData.SoilMap)
        pnts += soil.PntList.size();
    state.counters["layer_pnts"] = static_cast<double>(pnts);
    state.counters["cells"] = static_cast<double>(s.m_PolygonData.PolygonList.size());
}
BENCHMARK_CAPTURE(BM_CheckManyLayers, stacked, Layers::Stacked)
    ->Arg(2000)
    ->Arg(8000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_CheckManyLayers, slanted, Layers::Slanted)
    ->Arg(2000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_CheckManyLayers, staggered, Layers::Staggered)
    ->Arg(2000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_CheckManyLayers, end_to_end, Layers::EndToEnd)
    ->Arg(2000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
// One line for every layer: every pair meets at every vertex, so every pair is crossed.
BENCHMARK_CAPTURE(BM_CheckManyLayers, coincident, Layers::Coincident)
    ->Arg(500)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_CheckManyLayers, wet, Layers::Wet)
    ->Arg(2000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

enum class Run { LargestExample, SpikedGround, FarCentres, FarCentreGrid };

// The largest example (two layers, water, loads and an anchor; 121 centres), and the files
// of the hostile cases: a ground vertex a billion metres up, a centre range twenty
// kilometres to a million metres away, and 121 centres one to two million metres away.
std::unique_ptr<CMySlide> MakeRun(Run r)
{
    auto s = std::make_unique<CMySlide>();
    examples::BuildLayeredWetSlope(*s);
    CSurfaceData& sd = s->m_SurfaceData;
    switch (r) {
    case Run::LargestExample: break;
    case Run::SpikedGround:
        s->m_GroundData.PntList1 = {{0, 10},   {12, 10}, {22, 18}, {32, 26},
                                    {36, 1e9}, {40, 30}, {60, 30}};
        examples::SetCentreGrid(*s, 1, 1, 0.5);
        break;
    case Run::FarCentres:
        examples::SetCentreGrid(*s, 1, 1, 0.5);
        sd.ScanCentreRange1 = {CPntStr(20, 2e4), CPntStr(1e6, 1e6)};
        break;
    case Run::FarCentreGrid:
        examples::SetCentreGrid(*s, 10, 10, 0.1);
        sd.ScanCentreRange1 = {CPntStr(-1e6, 1e6), CPntStr(1e6, 2e6)};
        break;
    }
    if (examples::CheckModel(*s) != 101)
        return nullptr;
    return s;
}

// Stops (VELTRIN_STOPS, 1000 by default) at random moments of a run: uniformly within the
// time a whole run takes (at most 5 s).
void BM_StopLatency(benchmark::State& state, Run r)
{
    auto s = MakeRun(r);
    if (!s) {
        state.SkipWithError("model check failed");
        return;
    }
    const char* env = std::getenv("VELTRIN_STOPS");
    const int stops = env ? std::max(1, std::atoi(env)) : 1000;
    CRecordingNotifier notifier;
    CRunController view(s.get(), notifier);
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    view.OnAnalyseCalc();
    while (view.IsRunning() && Clock::now() - start < std::chrono::seconds(5))
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    const auto runUs =
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
    view.OnAnalyseStop();
    std::mt19937 rng(16);
    std::uniform_int_distribution<long long> delayUs(0, std::max<long long>(1, runUs));
    std::vector<double> ms;
    int running = 0;
    for (auto _ : state) {
        for (int k = 0; k < stops; ++k) {
            view.OnAnalyseCalc();
            std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
            running += view.IsRunning();
            const auto t0 = std::chrono::steady_clock::now();
            view.OnAnalyseStop();  // signals the stop and waits until the worker has ended
            const auto t1 = std::chrono::steady_clock::now();
            ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
            notifier.Clear();
        }
    }
    std::sort(ms.begin(), ms.end());
    state.counters["stops"] = static_cast<double>(ms.size());
    state.counters["running"] = running;
    state.counters["max_ms"] = ms.back();
    state.counters["p99_ms"] = ms[ms.size() * 99 / 100];
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["run_ms"] = static_cast<double>(runUs) / 1000.0;
}
BENCHMARK_CAPTURE(BM_StopLatency, largest_example, Run::LargestExample)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_StopLatency, spiked_ground, Run::SpikedGround)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_StopLatency, far_centres, Run::FarCentres)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_StopLatency, far_centre_grid, Run::FarCentreGrid)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
