// Time per slice of the four methods the search calls, on circles through a layered, wet slope
// with pieces to merge. The slice list is moved in, as the engine does, from a copy made just before
// the call outside the clock; the result list is reused and keeps its capacity. The clock covers the
// call alone (manual time, clock reads included).
#include "methods/Solution.h"
#include "methods/tests/Fixtures.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "AllocationCounter.h"

namespace {

template <class Call>
void Measure(benchmark::State& state, Call call)
{
    const int n = static_cast<int>(state.range(0));
    const std::vector<CSliceInfo> slices = CircleSlices(n);
    CSolution sol;
    std::vector<CResultListInfo> rows;
    call(sol, std::vector<CSliceInfo>(slices), rows);  // warm-up: result capacity, per-thread scratch

    long allocations = 0;
    std::uint32_t rc = 0;
    for (auto _ : state) {
        std::vector<CSliceInfo> list = slices;  // the caller's fresh list, outside the clock
        const long before = AllocationCount();
        const auto t0 = std::chrono::steady_clock::now();
        rc |= call(sol, std::move(list), rows);
        const auto t1 = std::chrono::steady_clock::now();
        allocations += AllocationCount() - before;
        benchmark::DoNotOptimize(rows.data());
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    if (rc != 101)
        state.SkipWithError("method failed");
    state.counters["slices"] = n;
    state.counters["pieces"] = static_cast<double>(slices.size());
    state.counters["per_slice"] = benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate |
                                                            benchmark::Counter::kInvert);
    state.counters["allocs_per_call"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}

void BM_Fellenius(benchmark::State& state)
{
    Measure(state, [](CSolution& sol, std::vector<CSliceInfo> list, std::vector<CResultListInfo>& rows) {
        return sol.FelleniusCalculate(std::move(list), 1, 1, rows);
    });
}

void BM_Bishop(benchmark::State& state)
{
    Measure(state, [](CSolution& sol, std::vector<CSliceInfo> list, std::vector<CResultListInfo>& rows) {
        return sol.BishopCalculate(std::move(list), 1, 1, rows);
    });
}

void BM_Transfer1(benchmark::State& state)
{
    Measure(state, [](CSolution& sol, std::vector<CSliceInfo> list, std::vector<CResultListInfo>& rows) {
        double Fs = 0;
        return sol.TransferCalculate1(1.25, std::move(list), 1, 1, rows, Fs);
    });
}

void BM_Transfer2(benchmark::State& state)
{
    Measure(state, [](CSolution& sol, std::vector<CSliceInfo> list, std::vector<CResultListInfo>& rows) {
        double Fs = 0;
        return sol.TransferCalculate2(std::move(list), 1, 1, rows, Fs);
    });
}

}  // namespace

// The machine is shared: each case runs five times and the fastest run is reported next to the mean.
void Cases(benchmark::internal::Benchmark* b)
{
    b->Arg(10)->Arg(50)->Arg(200)->UseManualTime()->Repetitions(5)->ReportAggregatesOnly(true);
    b->ComputeStatistics(
        "min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
}

BENCHMARK(BM_Fellenius)->Apply(Cases);
BENCHMARK(BM_Bishop)->Apply(Cases);
BENCHMARK(BM_Transfer1)->Apply(Cases);
BENCHMARK(BM_Transfer2)->Apply(Cases);

BENCHMARK_MAIN();
