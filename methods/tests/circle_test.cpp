#include "methods/tests/ExpectColumn.h"
#include "methods/tests/Fixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(Fellenius, WorkedTwoSlices)
{
    CSolution sol;
    std::vector<CResultListInfo> rows;
    ASSERT_EQ(sol.FelleniusCalculate(TwoSlices(), 1, 0, rows), 101u);
    ExpectColumn(rows, &CResultListInfo::dR, {43.7348, 28.0431});
    ExpectColumn(rows, &CResultListInfo::dT, {44.7214, 9.8058});
    ExpectColumn(rows, &CResultListInfo::R, {43.7348, 71.7780});
    ExpectColumn(rows, &CResultListInfo::T, {44.7214, 54.5272});
    ExpectColumn(rows, &CResultListInfo::dFs, {0.9779, 1.3164});
    ExpectColumn(rows, &CResultListInfo::dL, {1.1180, 1.0198});
    ExpectColumn(rows, &CResultListInfo::dAlf, {26.5651, 11.3099});
    ExpectColumn(rows, &CResultListInfo::Msita, {1.0, 1.0}, 0);
    ExpectColumn(rows, &CResultListInfo::psi, {1.0, 1.0}, 0);
    ExpectColumn(rows, &CResultListInfo::dF, {0.0, 0.0}, 0);
}

TEST(Bishop, WorkedTwoSlices)
{
    CSolution sol;
    std::vector<CResultListInfo> rows;
    ASSERT_EQ(sol.BishopCalculate(TwoSlices(), 1, 0, rows), 101u);
    EXPECT_NEAR(rows.back().dFs, 1.33757, 5e-6);
    // Cohesion on the width; Msita of the last iteration; dT, T and dAlf as in the Swedish method.
    const double t = std::tan(20 * 3.1415926535 / 180);
    EXPECT_NEAR(rows[0].dR, t * 100 + 10 * 1, 1e-12);
    ExpectColumn(rows, &CResultListInfo::dT, {44.7214, 9.8058});
    ExpectColumn(rows, &CResultListInfo::T, {44.7214, 54.5272});
    ExpectColumn(rows, &CResultListInfo::dAlf, {26.5651, 11.3099});
    ExpectColumn(rows, &CResultListInfo::dL, {1.1180, 1.0198});
    const double F = t * 0.5 / (rows[0].Msita * std::sqrt(1.25) - 1);
    EXPECT_NEAR(F, 1.33757, 1e-4);
    EXPECT_NEAR(rows[1].Msita, (t * 0.2 / F + 1) / std::sqrt(1.04), 1e-12);
    EXPECT_NEAR(rows[1].R, rows[1].dFs * rows[1].T, 1e-9);
    EXPECT_EQ(rows[0].psi, 1.0);
    EXPECT_EQ(rows[1].dF, 0);
}

using CircleMethod = std::uint32_t (CSolution::*)(std::vector<CSliceInfo>, std::uint32_t, std::uint32_t,
                                                  std::vector<CResultListInfo>&);

class Circle : public testing::TestWithParam<CircleMethod>
{
protected:
    std::uint32_t Run(std::vector<CSliceInfo> list, std::uint32_t method = 0)
    {
        return (sol.*GetParam())(std::move(list), 1, method, rows);
    }
    CSolution sol;
    std::vector<CResultListInfo> rows;
};

TEST_P(Circle, NoSlidingTermsGiveThousand)
{
    ASSERT_EQ(Run(Numbered({Piece(0, 100, 1, 0), Piece(1, 50, 1, 0), Piece(2, 70, 2, 0)})), 101u);
    for (const CResultListInfo& r : rows) {
        EXPECT_EQ(r.T, 0);
        EXPECT_EQ(r.dFs, 1000.0);
    }
}

TEST_P(Circle, NegativeRunningSlidingForceIsNotCarried)
{
    CSliceInfo rising = Piece(0, 100, 1, -0.5), pushed = Piece(1, 50, 1, 0), last = Piece(2, 50, 1, 0);
    pushed.Ph = 5;
    pushed.kP = 1;
    last.Ph = 3;
    last.kP = 1;
    last.AnchorFt = 1;
    ASSERT_EQ(Run(Numbered({rising, pushed, last})), 101u);
    EXPECT_LT(rows[0].T, 0);
    EXPECT_EQ(rows[1].T, 5);
    EXPECT_EQ(rows[2].T, 5 + 3 - 1);
}

TEST_P(Circle, EffectiveStressWithoutPorePressureIsTotalStress)
{
    ASSERT_EQ(Run(CircleSlices(20), 0), 101u);
    const std::vector<CResultListInfo> total = rows;
    ASSERT_EQ(Run(CircleSlices(20), 1), 101u);
    EXPECT_LT(rows.back().dFs, total.back().dFs);  // the fixture has water

    std::vector<CSliceInfo> dry = CircleSlices(20);
    for (CSliceInfo& p : dry)
        p.u = 0;
    ASSERT_EQ(Run(dry, 1), 101u);
    ASSERT_EQ(rows.size(), total.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].dR, total[i].dR);
        EXPECT_EQ(rows[i].R, total[i].R);
        EXPECT_EQ(rows[i].Msita, total[i].Msita);
        EXPECT_EQ(rows[i].dFs, total[i].dFs);
    }
}

INSTANTIATE_TEST_SUITE_P(Methods, Circle,
                         testing::Values(&CSolution::FelleniusCalculate, &CSolution::BishopCalculate),
                         [](const testing::TestParamInfo<CircleMethod>& info) {
                             return info.index == 0 ? "Fellenius" : "Bishop";
                         });

TEST(Fellenius, AnchorAddsToResistance)
{
    std::vector<CSliceInfo> list = TwoSlices();
    list[0].alf = 0.75;
    CSolution sol;
    std::vector<CResultListInfo> bare, anchored;
    ASSERT_EQ(sol.FelleniusCalculate(list, 1, 0, bare), 101u);
    list[0].AnchorFr = 10;
    list[0].AnchorFt = 4;
    ASSERT_EQ(sol.FelleniusCalculate(list, 1, 0, anchored), 101u);
    EXPECT_DOUBLE_EQ(anchored[0].R - bare[0].R, 10);
    EXPECT_DOUBLE_EQ(anchored[1].R - bare[1].R, 10);
    EXPECT_DOUBLE_EQ(bare[0].T - anchored[0].T, 4);
    EXPECT_EQ(anchored[0].dR, bare[0].dR);
}

TEST(Bishop, AnchorResolvedOntoVerticalBeforeMsita)
{
    std::vector<CSliceInfo> list = TwoSlices();
    list[0].alf = 0.75;
    list[0].AnchorFr = 10;
    CSolution sol;
    std::vector<CResultListInfo> rows;
    ASSERT_EQ(sol.BishopCalculate(list, 1, 0, rows), 101u);
    EXPECT_NEAR(rows[0].R * rows[0].Msita - rows[0].dR, 8, 1e-9);  // 10 * cos(atan 0.75)
}

TEST(Bishop, MsitaNearZeroFails)
{
    // No sliding force: the start value is 1000, and t * alf = -1000 makes Msita vanish on the first row.
    CSolution sol;
    std::vector<CResultListInfo> rows;
    ASSERT_EQ(
        sol.BishopCalculate(Numbered({Piece(0, 0, 1, -1000, 10, 45), Piece(1, 0, 1, 0)}), 1, 0, rows),
        112u);
    ASSERT_EQ(rows.size(), 2u);
    // The first row got as far as dL and Msita; the second is as merged.
    EXPECT_LT(std::fabs(rows[0].Msita), 0.00001);
    EXPECT_DOUBLE_EQ(rows[0].dL, std::sqrt(1 + 1000.0 * 1000.0));
    EXPECT_EQ(rows[0].dR, 0);
    EXPECT_EQ(rows[0].dAlf, 0);
    EXPECT_EQ(rows[1].Msita, 1.0);
    EXPECT_EQ(rows[1].dL, 0);
    EXPECT_EQ(rows[1].dT, 0);
}

TEST(Bishop, NoConvergenceWithinHundredIterations)
{
    // Fs(F) = -1 + 2.5 F / (F + 1) never meets F (F^2 - 0.5 F + 1 has no real root): a level slice with
    // negative cohesion, and a slice with tan(fi) alf = 1 that only resists. Newton's method wanders.
    CSliceInfo level = Piece(0, 0, 1, 0, -10, 0), steep = Piece(1, 0, 1, 1, 25 / std::sqrt(2.0), 45);
    level.Ph = 10;
    level.kP = 1;
    CSolution sol;
    std::vector<CResultListInfo> rows;
    ASSERT_EQ(sol.BishopCalculate(Numbered({level, steep}), 1, 0, rows), 112u);
    // The rows are those of one iteration, and no guard but the iteration limit stopped it.
    const double t = std::tan(45 * 3.1415926535 / 180);
    const double F = t / (rows[1].Msita * std::sqrt(2.0) - 1);
    EXPECT_GE(std::fabs(rows[1].Msita), 0.00001);
    EXPECT_EQ(rows[0].Msita, 1.0);
    EXPECT_NEAR(rows[1].R, -10 + 25 * F / (F + t), 1e-9 * (1 + std::fabs(rows[1].R)));
    for (const CResultListInfo& r : rows) {
        EXPECT_TRUE(std::isfinite(r.dFs));
        EXPECT_DOUBLE_EQ(r.dFs, r.R / r.T);
    }
}

TEST(Bishop, UndefinedFactorIsFailure)
{
    // Two pieces of zero width leave the merged pore pressure undefined (0 / 0).
    CSliceInfo z1 = Piece(1, 0, 0, 0.2), z2 = Piece(1, 0, 0, 0.2);
    z1.u = 10;
    z2.u = 10;
    const std::vector<CSliceInfo> list = Numbered({Piece(0, 100, 1, 0.5), z1, z2});
    CSolution sol;
    std::vector<CResultListInfo> rows;
    ASSERT_EQ(sol.FelleniusCalculate(list, 1, 1, rows), 101u);
    EXPECT_TRUE(std::isnan(rows.back().dFs));
    EXPECT_EQ(sol.BishopCalculate(list, 1, 1, rows), 112u);
    EXPECT_EQ(sol.BishopCalculate(list, 1, 0, rows), 101u);
    EXPECT_TRUE(std::isfinite(rows.back().dFs));
}

}  // namespace

namespace {

TEST(Bishop, IterationLimitOnATwoCycle)
{
    // Two weightless rising slices, the first with negative cohesion, pushed by horizontal loads:
    // Newton's method settles into a cycle between F = 15.40188 and F = 3.50811 and never converges.
    // The 100th iteration is evaluated at 3.50811 (the 99th at 15.40188, a 101st would be too).
    CSliceInfo a = Piece(0, 0, 1, -1, -20, 45), b = Piece(1, 0, 1, -2, 5, 45);
    a.Ph = 5;
    a.kP = 1;
    b.Ph = -10;
    b.kP = 1;
    CSolution sol;
    std::vector<CResultListInfo> rows;
    ASSERT_EQ(sol.BishopCalculate(Numbered({a, b}), 1, 0, rows), 112u);
    ASSERT_EQ(rows.size(), 2u);
    const double t = std::tan(45 * 3.1415926535 / 180);
    const double F = t * -1 / (rows[0].Msita * std::sqrt(2.0) - 1);
    EXPECT_NEAR(F, 3.50811, 5e-6);
    EXPECT_NEAR(t * -2 / (rows[1].Msita * std::sqrt(5.0) - 1), F, 1e-9);
    EXPECT_EQ(rows[1].T, -5);
    EXPECT_DOUBLE_EQ(rows[1].dFs, rows[1].R / -5);
}

}  // namespace
