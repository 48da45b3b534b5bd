// Merging pieces into slices, sliding direction and the preparation shared by the methods.
#include "methods/tests/Fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

// Width 1 and alf 0.3 are fixed, so the B of a merged row equals the number of pieces that went
// into it.
CSliceInfo Loaded(int num, double W, double Ph, double kP)
{
    CSliceInfo p = Piece(num, W, 1, 0.3);
    p.Ph = Ph;
    p.kP = kP;
    return p;
}

TEST(Merge, NeighbouringPiecesAndDirection)
{
    // The weights are powers of two, so a merged sum shows exactly which pieces it holds: 1 + 2 =
    // 3 for slice 0, 4 + 8 + 16 = 28 for slice 1 and 32 alone for slice 2.
    const std::vector<CSliceInfo> list =
        Numbered({Loaded(0, 1, 1, 1), Loaded(0, 2, 2, 0.5), Loaded(1, 4, 0, 0), Loaded(1, 8, 0, 0),
                  Loaded(1, 16, 4, 1), Loaded(2, 32, 0, 0)});
    CSolution sol;
    // Only 0 reverses the list; 7 stands for the other nonzero values and has to give the same
    // rows as 1.
    for (std::uint32_t dir : {1u, 0u, 7u}) {
        SCOPED_TRACE(dir);
        std::vector<CResultListInfo> rows;
        ASSERT_EQ(sol.FelleniusCalculate(list, dir, 0, rows), 101u);
        ASSERT_EQ(rows.size(), 3u);
        // Maps a result row to its slice in the arrays below. With direction 0 the first row is
        // slice 2, and it keeps the number 2, because reversing does not renumber.
        const int order[3] = {dir == 0 ? 2 : 0, 1, dir == 0 ? 0 : 2};
        const double W[3] = {3, 28, 32}, B[3] = {2, 3, 1}, Ph[3] = {3, 4, 0}, MPh[3] = {2, 4, 0};
        // Ph and MPh change sign together, so their quotient kP does not depend on the direction:
        // slice 0 gives 2 / 3 either way.
        const double sign = dir == 0 ? -1 : 1;
        for (int k = 0; k < 3; ++k) {
            const int j = order[k];
            EXPECT_EQ(rows[k].SliceNum, j);
            EXPECT_EQ(rows[k].W, W[j]);
            EXPECT_EQ(rows[k].B, B[j]);
            EXPECT_EQ(rows[k].Ph, sign * Ph[j]);
            EXPECT_EQ(rows[k].MPh, sign * MPh[j]);
            EXPECT_DOUBLE_EQ(rows[k].kP,
                             Ph[j] != 0 ? MPh[j] / Ph[j] : 0.0);  // 0 without a horizontal load
            EXPECT_EQ(rows[k].kQ, 0.0);
        }
    }
}

TEST(Merge, WeightedPorePressureAndLeverRatio)
{
    // An alf of 0.75 makes sqrt(1 + alf * alf) exactly 1.25. The second piece has a different alf,
    // c and fi, so a row that took any of them from it instead of from the first piece would show.
    CSliceInfo a = Piece(0, 10, 1, 0.75, 5, 30), b = Piece(0, 20, 3, 0.1, 50, 10);
    a.u = 10;
    b.u = 30;
    a.Qh = 2;
    a.kQ = 0.5;
    b.Qh = 6;
    b.kQ = 1.0;
    a.Qv = 1;
    b.Qv = 2;
    a.Pv = 3;
    b.Pv = 4;
    a.AnchorFt = 1;
    b.AnchorFt = 2;
    a.AnchorFr = 5;
    b.AnchorFr = 6;
    CSolution sol;
    std::vector<CResultListInfo> rows;
    ASSERT_EQ(sol.FelleniusCalculate(Numbered({a, b}), 1, 0, rows), 101u);
    ASSERT_EQ(rows.size(), 1u);
    const CResultListInfo& r = rows[0];
    // The merged pressure is weighted by width, (10 * 1 + 30 * 3) / 4 = 25, where a plain mean
    // would give 20. U is filled by the merge, so it is there although stress method 0 does not
    // use it.
    EXPECT_DOUBLE_EQ(r.U, 25 * 4 * 1.25);  // merged u 25 on B 4, first piece's alf
    // Lever ratios cannot be added, so the products are: 2 * 0.5 + 6 * 1.0 = 7, and kQ is then 7
    // divided by the summed Qh of 8.
    EXPECT_DOUBLE_EQ(r.MQh, 7);
    EXPECT_DOUBLE_EQ(r.kQ, 7.0 / 8);
    EXPECT_EQ(r.Qh, 8);
    EXPECT_EQ(r.Qv, 3);
    EXPECT_EQ(r.Pv, 7);
    EXPECT_EQ(r.AnchorFt, 3);
    EXPECT_EQ(r.AnchorFr, 11);
    EXPECT_EQ(r.c, 5);
    EXPECT_EQ(r.fi, 30);
    EXPECT_EQ(r.alf, 0.75);
    EXPECT_DOUBLE_EQ(r.dL, 4 * 1.25);
}

TEST(Merge, CountOfClosedSlicesDecides)
{
    // Number 1 missing: the second record numbered 2 differs from the count (1) and opens a slice too.
    CSolution sol;
    std::vector<CResultListInfo> rows;
    ASSERT_EQ(sol.FelleniusCalculate(Numbered({Piece(0, 1, 1, 0.1), Piece(0, 2, 1, 0.1),
                                               Piece(2, 4, 1, 0.1), Piece(2, 8, 1, 0.1)}),
                                     1, 0, rows),
              101u);
    // The count goes up by one for each closed slice and is not set to the number of the record
    // that opened the next one. After the first record numbered 2 the count is 1; a count of 2
    // would have merged the last two records into one row of weight 12.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].SliceNum, 0);
    EXPECT_EQ(rows[1].SliceNum, 2);
    EXPECT_EQ(rows[2].SliceNum, 2);
    EXPECT_EQ(rows[0].W, 3);
    EXPECT_EQ(rows[1].W, 4);
    EXPECT_EQ(rows[2].W, 8);

    // The minimum of two applies to the records sent, not to the merged slices, so two pieces of
    // one slice succeed with a single row.
    ASSERT_EQ(sol.FelleniusCalculate(Numbered({Piece(0, 1, 1, 0.1), Piece(0, 2, 1, 0.1)}), 1, 0, rows),
              101u);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].W, 3);
}

// Every method, called as the engine calls it; Fs is -7 when the method has none.
struct Call {
    const char* name;
    std::function<std::uint32_t(CSolution&, std::vector<CSliceInfo>, std::uint32_t,
                                std::vector<CResultListInfo>&, double&)>
        run;
};

// The direction is fixed at 1 and K at 1.2; the remaining number passed to each entry is the
// stress method. Methods without a factor ignore the last argument, so the checks on Fs hold for
// them trivially.
const Call kCalls[] = {
    {"Fellenius",
     [](CSolution& s, std::vector<CSliceInfo> l, std::uint32_t m, std::vector<CResultListInfo>& r,
        double&) { return s.FelleniusCalculate(std::move(l), 1, m, r); }},
    {"Bishop",
     [](CSolution& s, std::vector<CSliceInfo> l, std::uint32_t m, std::vector<CResultListInfo>& r,
        double&) { return s.BishopCalculate(std::move(l), 1, m, r); }},
    {"Transfer1",
     [](CSolution& s, std::vector<CSliceInfo> l, std::uint32_t m, std::vector<CResultListInfo>& r,
        double& fs) { return s.TransferCalculate1(1.2, std::move(l), 1, m, r, fs); }},
    {"Transfer2",
     [](CSolution& s, std::vector<CSliceInfo> l, std::uint32_t m, std::vector<CResultListInfo>& r,
        double& fs) { return s.TransferCalculate2(std::move(l), 1, m, r, fs); }},
    {"Force2",
     [](CSolution& s, std::vector<CSliceInfo> l, std::uint32_t m, std::vector<CResultListInfo>& r,
        double&) { return s.TransferCalculateForce2(1.2, std::move(l), 1, m, r); }},
};

TEST(Failure, SingleRecordLeavesRowsAlone)
{
    CSolution sol;
    for (const Call& call : kCalls) {
        SCOPED_TRACE(call.name);
        // Recognisable values in the caller's rows show whether a method cleared or rewrote them
        // before it gave up.
        CResultListInfo keep;
        keep.SliceNum = 42;
        keep.dFs = 3.5;
        std::vector<CResultListInfo> rows{keep, keep};
        double Fs = -7;
        EXPECT_EQ(call.run(sol, {Piece(0, 100, 1, 0.5)}, 0, rows, Fs), 112u);
        EXPECT_EQ(Fs, -7);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[1].SliceNum, 42);
        EXPECT_EQ(rows[1].dFs, 3.5);
        // An empty list has to be turned away by the same early test, before its first record is
        // read.
        EXPECT_EQ(call.run(sol, {}, 0, rows, Fs), 112u);
        EXPECT_EQ(rows.size(), 2u);
    }
}

TEST(Failure, UnknownStressMethod)
{
    // The rows are those of the merge; only the first is partly worked.
    CSolution sol;
    for (const Call& call : kCalls) {
        SCOPED_TRACE(call.name);
        std::vector<CResultListInfo> rows;
        double Fs = -7;
        // The records can be merged, so the caller's list is replaced even though the call returns
        // 112. The stress method is looked at only while the first row is being worked, after its
        // dL is set and before its dR.
        EXPECT_EQ(call.run(sol, TwoSlices(), 2, rows, Fs), 112u);
        EXPECT_EQ(Fs, -7);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].W, 100);
        EXPECT_DOUBLE_EQ(rows[0].dL, std::sqrt(1.25));
        EXPECT_EQ(rows[0].dR, 0);
        EXPECT_EQ(rows[1].dL, 0);
        EXPECT_EQ(rows[1].T, 0);
        EXPECT_EQ(rows[1].psi, 1.0);
        EXPECT_EQ(rows[1].Msita, 1.0);
    }
}

TEST(Transfer, HorizontalBase)
{
    // With alf 0 the base is level: dL equals B, vertical forces do not drive the slice, and
    // horizontal forces do not press on the base.
    CSliceInfo a = Piece(0, 100, 2, 0), b = Piece(1, 80, 3, 0);
    a.Ph = 5;
    a.Qh = 7;
    a.AnchorFt = 4;
    a.AnchorFr = 9;
    CSolution sol;
    std::vector<CResultListInfo> rows;
    double Fs = 0;
    ASSERT_EQ(sol.TransferCalculate1(1.0, Numbered({a, b}), 1, 0, rows, Fs), 101u);
    EXPECT_EQ(rows[0].dL, 2);
    EXPECT_EQ(rows[0].dAlf, 0);
    EXPECT_EQ(rows[0].dT, 5 + 7 - 4);
    EXPECT_DOUBLE_EQ(rows[0].dR, std::tan(20 * 3.1415926535 / 180) * (100 - 0) + 10 * 2 + 9);

    // Sliding towards -x turns Ph against the sliding direction.
    ASSERT_EQ(sol.TransferCalculate1(1.0, Numbered({b, a}), 0, 0, rows, Fs), 101u);
    // Direction 0 reverses {b, a}, so a is the first row again. Ph becomes -5 while Qh keeps its
    // sign, because it is given in the sliding direction; the sum is -2.
    EXPECT_EQ(rows[0].dT, -5 + 7 - 4);
}

TEST(Rows, BaseInclinationInDegrees)
{
    // Every branch of the arctangent: small, up to 0.66, up to tan(3 pi / 8), above, both signs.
    const double alfs[] = {0.0, 1e-9, 0.3, -0.65, 0.67, 1.0, -2.4, 2.45, 37.0, -1e6};
    // Each record gets its position as slice number, so no two are merged and row i belongs to
    // alfs[i].
    std::vector<CSliceInfo> list;
    for (double alf : alfs)
        list.push_back(Piece(static_cast<int>(list.size()), 50, 1, alf));
    CSolution sol;
    std::vector<CResultListInfo> circle, transfer;
    double Fs = 0;
    ASSERT_EQ(sol.FelleniusCalculate(Numbered(list), 1, 0, circle), 101u);
    ASSERT_EQ(sol.TransferCalculate1(1.0, Numbered(list), 1, 0, transfer, Fs), 101u);
    for (std::size_t i = 0; i < std::size(alfs); ++i) {
        // The shortened pi has to stay: the full value would change the angle by about 3e-11 of
        // itself, well over the tolerance of 1e-13.
        const double want = std::atan(alfs[i]) * 180 / 3.1415926535;
        EXPECT_NEAR(circle[i].dAlf, want, 1e-13 * (1 + std::fabs(want))) << alfs[i];
        EXPECT_EQ(transfer[i].dAlf, circle[i].dAlf);
    }
}

TEST(Transfer, EffectiveStressTakesUpliftOffVerticalForces)
{
    std::vector<CSliceInfo> list = TwoSlices();
    // U is 20 * 1 * s, and its vertical part U / s is 20 kN. Taken off the weight and resolved
    // onto the base, it lowers dR by about 6.51; the second slice has no pressure and must not
    // change at all.
    list[0].u = 20;
    CSolution sol;
    std::vector<CResultListInfo> total, effective;
    double Fs = 0;
    ASSERT_EQ(sol.TransferCalculate1(1.0, list, 1, 0, total, Fs), 101u);
    ASSERT_EQ(sol.TransferCalculate1(1.0, list, 1, 1, effective, Fs), 101u);
    const double s = std::sqrt(1.25), t = std::tan(20 * 3.1415926535 / 180);
    EXPECT_NEAR(total[0].dR - effective[0].dR, t * 20 * 1 / s,
                1e-12);  // uplift u * B, resolved onto the base
    EXPECT_EQ(total[1].dR, effective[1].dR);
}

}  // namespace
