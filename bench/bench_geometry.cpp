/*
 * Times five polyline routines on generated slope profiles and reports heap allocations per call
 * beside the time. The global operator new is replaced by one that counts into g_allocs. Each
 * benchmark builds its inputs first, reads the counter just before its loop and hands the
 * difference to Report, so set-up is left out of the count. Fixed seeds give the same ground from
 * run to run.
 */
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

#include "geometry/Circle.h"
#include "geometry/Polyline.h"

// Counts heap allocations so that each benchmark can report them per call.
static std::atomic<long> g_allocs{0};

// The default operator new[] forwards here, so array allocations are counted as well.
void* operator new(std::size_t n)
{
    // Relaxed order is enough, because only the total matters and no other data is published
    // through it.
    g_allocs.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like a failure here, so zero becomes one byte.
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using Line = std::vector<CPntStr>;

// A slope profile over 0..200 m: low toe, a rising face, a high crest; n points.
Line Ground(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> jitter(-0.3, 0.3);
    Line l;
    l.reserve(n);
    for (int i = 0; i < n; ++i) {
        // Needs n of at least 2. The last point lands on x = 200.
        const double x = 200.0 * i / (n - 1);
        // The three pieces meet at 10 and 50; x = 100 gives 10 + 40 * 0.5 = 30.
        const double y = x < 60 ? 10 : x < 140 ? 10 + (x - 60) * 0.5 : 50;
        l.emplace_back(x, y + (i > 0 && i < n - 1 ? jitter(rng) : 0.0));
    }
    return l;
}

// A layer line that winds across the ground's face.
Line Layer(int n)
{
    Line l;
    l.reserve(n);
    for (int i = 0; i < n; ++i) {
        const double x = 200.0 * i / (n - 1);
        // Swings between 18 and 42, inside the ground's 10 to 50, so the two lines must cross.
        l.emplace_back(x, 30 + 12 * std::sin(x / 15));
    }
    return l;
}

void Report(benchmark::State& state, long allocs, int n)
{
    // Call after the loop, when iterations() is final; an item is one polyline point.
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["allocs/call"] =
        benchmark::Counter(static_cast<double>(allocs) / static_cast<double>(state.iterations()));
}

void BM_GetPolylineY(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const Line g = Ground(n, 1);
    std::vector<double> xs;
    // The last query is 0.37 + 255 * 0.78 = 199.27, still on the profile.
    for (int i = 0; i < 256; ++i)
        xs.push_back(0.37 + i * 0.78);
    size_t k = 0;
    const long a0 = g_allocs.load();
    for (auto _ : state) {
        double y = 0;
        // The mask wraps k because there are 256 queries, a power of two.
        benchmark::DoNotOptimize(GetPolylineY(g, xs[k++ & 255], y));
        benchmark::DoNotOptimize(y);
    }
    Report(state, g_allocs.load() - a0, n);
}

void BM_CalPolylineCross(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const Line g = Ground(n, 2);
    const Line b = Layer(n);
    Line out;
    out.reserve(64);
    const long a0 = g_allocs.load();
    for (auto _ : state) {
        CalPolylineCross(g, b, out);
        benchmark::DoNotOptimize(out.data());
    }
    Report(state, g_allocs.load() - a0, n);
}

void BM_CalPolylineCircleCross(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const Line g = Ground(n, 3);
    Line out;
    out.reserve(64);
    const long a0 = g_allocs.load();
    for (auto _ : state) {
        // Keeps the capacity, so reused storage costs no allocation.
        out.clear();
        CalPolylineCircleCross(g, 90, 80, 60, out);
        benchmark::DoNotOptimize(out.data());
    }
    Report(state, g_allocs.load() - a0, n);
}

void BM_CalCircleEntryExit(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const Line g = Ground(n, 4);
    CPntStr pair[2];
    int k = 0;
    const long a0 = g_allocs.load();
    // k = 37 gives xc = 80 + 5 and R = 50 + 2; the pattern repeats after 256 calls.
    for (auto _ : state) {
        // A small walk over centres and radii, as a search would try them.
        const double xc = 80 + (k & 15), R = 50 + ((k >> 4) & 15);
        ++k;
        benchmark::DoNotOptimize(CalCircleEntryExit(false, g, xc, 80, R, 0, pair));
        benchmark::DoNotOptimize(pair);
    }
    Report(state, g_allocs.load() - a0, n);
}

// Slicing: a ground line's vertices merged into the slip points of one arc.
void BM_MergeSurfPntsAboveLine(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const Line g = Ground(n, 5);
    std::vector<CSurfPntInfo> slip, out;
    // x runs from 40 to 160, so the root's argument stays at zero or above.
    for (int i = 0; i <= 60; ++i) {
        const double x = 40 + 2.0 * i;
        slip.emplace_back(i, CPntStr(x, 80 - std::sqrt(3600 - (x - 100) * (x - 100)) * 0.9));
    }
    const long a0 = g_allocs.load();
    for (auto _ : state) {
        MergeSurfPntsAboveLine(g, slip, out);
        benchmark::DoNotOptimize(out.data());
    }
    Report(state, g_allocs.load() - a0, n);
}

}  // namespace

BENCHMARK(BM_GetPolylineY)->Arg(20)->Arg(5000);
BENCHMARK(BM_CalPolylineCross)->Arg(20)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CalPolylineCircleCross)->Arg(20)->Arg(5000);
BENCHMARK(BM_CalCircleEntryExit)->Arg(20)->Arg(5000);
BENCHMARK(BM_MergeSurfPntsAboveLine)->Arg(20)->Arg(5000);
