// One CSolution object serving many threads at once.
#include "methods/tests/Fixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>

namespace {

// Fs keeps its -1 for the methods in RunMethod that have no Fs output, so both sides of a
// comparison then agree on it.
struct Outcome {
    std::uint32_t rc = 0;
    double Fs = -1;
    std::vector<CResultListInfo> rows;
};

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool Same(const Outcome& a, const Outcome& b)
{
    // A double column missing from this table is never compared, so a new result field has to be
    // added here too.
    static constexpr double CResultListInfo::*fields[] = {
        &CResultListInfo::W,        &CResultListInfo::B,        &CResultListInfo::U,
        &CResultListInfo::dL,       &CResultListInfo::Qv,       &CResultListInfo::Qh,
        &CResultListInfo::kQ,       &CResultListInfo::MQh,      &CResultListInfo::Pv,
        &CResultListInfo::Ph,       &CResultListInfo::kP,       &CResultListInfo::MPh,
        &CResultListInfo::AnchorFt, &CResultListInfo::AnchorFr, &CResultListInfo::c,
        &CResultListInfo::fi,       &CResultListInfo::dT,       &CResultListInfo::dR,
        &CResultListInfo::psi,      &CResultListInfo::Msita,    &CResultListInfo::alf,
        &CResultListInfo::dAlf,     &CResultListInfo::T,        &CResultListInfo::R,
        &CResultListInfo::dFs,      &CResultListInfo::dF};
    // Equal row counts are checked first because the loop below indexes b.rows with a's range.
    if (a.rc != b.rc || !SameBits(a.Fs, b.Fs) || a.rows.size() != b.rows.size())
        return false;
    for (std::size_t i = 0; i < a.rows.size(); ++i) {
        if (a.rows[i].SliceNum != b.rows[i].SliceNum)
            return false;
        for (auto f : fields)
            if (!SameBits(a.rows[i].*f, b.rows[i].*f))
                return false;
    }
    return true;
}

// Results go into a local Outcome, so concurrent calls share only sol and the read-only list.
Outcome RunMethod(CSolution& sol, int method, const std::vector<CSliceInfo>& list, std::uint32_t dir)
{
    Outcome o;
    switch (method) {
    case 0: o.rc = sol.FelleniusCalculate(list, dir, 1, o.rows); break;
    case 1: o.rc = sol.BishopCalculate(list, dir, 1, o.rows); break;
    case 2: o.rc = sol.TransferCalculate1(1.25, list, dir, 1, o.rows, o.Fs); break;
    case 3: o.rc = sol.TransferCalculate2(list, dir, 1, o.rows, o.Fs); break;
    default: o.rc = sol.TransferCalculateForce2(1.25, list, dir, 1, o.rows); break;
    }
    return o;
}

TEST(Threads, SharedObjectGivesSingleThreadAnswers)
{
    struct Job {
        int method;
        std::vector<CSliceInfo> list;
        std::uint32_t dir;
        Outcome want;
    };
    CSolution sol;
    std::vector<Job> jobs;
    // Five methods with one worked and six circular inputs each give 35 jobs; the two failing ones
    // below make 37.
    for (int method = 0; method < 5; ++method) {
        jobs.push_back({method, TwoSlices(), 1, {}});
        for (int n : {10, 50, 200}) {
            jobs.push_back({method, CircleSlices(n), 1, {}});
            jobs.push_back({method, CircleSlices(n, true), 0, {}});
        }
    }
    // Failing calls too: Bishop without a fixed point, and an implicit iteration from an undefined start.
    CSliceInfo level = Piece(0, 0, 1, 0, -10, 0), steep = Piece(1, 0, 1, 1, 25 / std::sqrt(2.0), 45);
    level.Ph = 10;
    level.kP = 1;
    jobs.push_back({1, Numbered({level, steep}), 1, {}});
    jobs.push_back({3, Numbered({Piece(0, 0, 1, 0.3, 0, 0), Piece(1, 0, 1, 0.1, 0, 0)}), 1, {}});
    for (std::size_t k = 0; k < jobs.size(); ++k) {
        jobs[k].want = RunMethod(sol, jobs[k].method, jobs[k].list, jobs[k].dir);
        // The failing jobs must stay last: with 37 jobs, indices 0 to 34 expect 101, and 35 and 36
        // expect 112.
        ASSERT_EQ(jobs[k].want.rc, k + 2 < jobs.size() ? 101u : 112u);
    }

    // hardware_concurrency may return 0, so at least 8 threads run.
    const unsigned threads = std::max(8u, std::thread::hardware_concurrency());
    std::atomic<int> mismatches{0}, runs{0};
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            // The stride 7 shares no factor with 37, so each round visits every job once: thread 1
            // starts round 0 with 3, 10, 17, 24, 31, 1. With a job count divisible by 7, some jobs
            // would be skipped.
            for (int round = 0; round < 20; ++round)
                for (std::size_t k = 0; k < jobs.size(); ++k) {
                    // Each thread walks the jobs in its own order so that different methods overlap.
                    const Job& j = jobs[(k * 7 + t * 3 + round) % jobs.size()];
                    if (!Same(RunMethod(sol, j.method, j.list, j.dir), j.want))
                        ++mismatches;
                    ++runs;
                }
        });
    // Joining comes before any check, since the threads hold references to these locals and
    // destroying a joinable thread ends the program.
    for (std::thread& th : pool)
        th.join();
    // With 8 threads this is 8 * 20 * 37 = 5920 runs, which shows that no comparison was left out.
    EXPECT_EQ(runs, static_cast<int>(threads * 20 * jobs.size()));
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
