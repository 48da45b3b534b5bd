#include "methods/tests/ExpectColumn.h"
#include "methods/tests/Fixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(Transfer, Preparation)
{
    CSolution sol;
    std::vector<CResultListInfo> rows;
    double Fs = -1;
    ASSERT_EQ(sol.TransferCalculate1(1.0, TwoSlices(), 1, 0, rows, Fs), 101u);
    ExpectColumn(rows, &CResultListInfo::dL, {1.1180, 1.0198});
    ExpectColumn(rows, &CResultListInfo::dAlf, {26.5651, 11.3099});
    ExpectColumn(rows, &CResultListInfo::dR, {43.7348, 28.0431});
    ExpectColumn(rows, &CResultListInfo::dT, {44.7214, 9.8058});
}

TEST(Transfer, ExplicitWorked)
{
    CSolution sol;
    std::vector<CResultListInfo> rows;
    double Fs = -1;
    ASSERT_EQ(sol.TransferCalculate1(1.0, TwoSlices(), 1, 0, rows, Fs), 101u);
    ExpectColumn(rows, &CResultListInfo::psi, {0.8690, 0});
    ExpectColumn(rows, &CResultListInfo::T, {44.7214, 48.6685});
    ExpectColumn(rows, &CResultListInfo::R, {43.7348, 66.0486});
    ExpectColumn(rows, &CResultListInfo::dF, {0.9865, -17.3800});
    EXPECT_NEAR(Fs, 1.3571, 5e-5);
    EXPECT_EQ(Fs, rows.back().dFs);

    double Fs13 = -1;
    ASSERT_EQ(sol.TransferCalculate1(1.3, TwoSlices(), 1, 0, rows, Fs13), 101u);
    ExpectColumn(rows, &CResultListInfo::dF, {14.4029, -2.7795});
    EXPECT_EQ(Fs13, Fs);
}

TEST(Transfer, ImplicitWorked)
{
    CSolution sol;
    std::vector<CResultListInfo> rows;
    double Fs = -1;
    ASSERT_EQ(sol.TransferCalculate2(TwoSlices(), 1, 0, rows, Fs), 101u);
    EXPECT_NEAR(Fs, 1.34870, 5e-6);
    ExpectColumn(rows, &CResultListInfo::psi, {0.8938, 0});
    ExpectColumn(rows, &CResultListInfo::dF, {12.2940, 0.00095}, 5e-5);
    EXPECT_NEAR(rows.back().dFs, 1.0, 1e-4);
}

TEST(Transfer, ResidualForceWorked)
{
    CSolution sol;
    std::vector<CResultListInfo> rows;
    ASSERT_EQ(sol.TransferCalculateForce2(1.3, TwoSlices(), 1, 0, rows), 101u);
    ExpectColumn(rows, &CResultListInfo::psi, {0.8911, 0});
    ExpectColumn(rows, &CResultListInfo::dF, {11.0792, -1.8932});
    ExpectColumn(rows, &CResultListInfo::dAlf, {26.5651, 11.3099});
}

TEST(Transfer, CoefficientIsLimited)
{
    struct Case {
        double alfFrom, alfTo, fiTo, psi;
    } cases[] = {
        {2.0, 0.0, 60, 0.0},  // much flatter base under high friction: below 0
        {0.0, 1.0, 40, 1.0},  // steeper base: above 1
        {0.5, 0.5, 30, 1.0},  // no change of inclination
    };
    CSolution sol;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.alfFrom);
        const std::vector<CSliceInfo> list =
            Numbered({Piece(0, 100, 1, k.alfFrom, 5, 30), Piece(1, 60, 1, k.alfTo, 5, k.fiTo)});
        std::vector<CResultListInfo> rows;
        double Fs = 0;
        ASSERT_EQ(sol.TransferCalculate1(1.0, list, 1, 0, rows, Fs), 101u);
        EXPECT_EQ(rows[0].psi, k.psi);
        EXPECT_EQ(rows[1].psi, 0);
        const double passed = k.psi * rows[0].dF;
        EXPECT_DOUBLE_EQ(rows[1].dF, passed + rows[1].dT - rows[1].dR);
        ASSERT_EQ(sol.TransferCalculateForce2(1.0, list, 1, 0, rows), 101u);
        EXPECT_EQ(rows[0].psi, k.psi);
    }
}

TEST(Transfer, NegativeResidualIsNotPassedOn)
{
    // A stiff first slice (large resistance) ends with a negative residual that becomes 0 in its row.
    const std::vector<CSliceInfo> list = Numbered(
        {Piece(0, 100, 1, 0.5, 80, 30), Piece(1, 80, 1, 0.4, 2, 10), Piece(2, 10, 1, 0.1, 30, 30)});
    CSolution sol;
    std::vector<CResultListInfo> rows;
    double Fs = 0;
    ASSERT_EQ(sol.TransferCalculate1(1.5, list, 1, 0, rows, Fs), 101u);
    EXPECT_EQ(rows[0].dF, 0);
    EXPECT_DOUBLE_EQ(rows[1].dF, 1.5 * rows[1].dT - rows[1].dR);
    EXPECT_GT(rows[1].dF, 0);
    EXPECT_LT(rows[2].dF, 0);  // the toe keeps its sign

    ASSERT_EQ(sol.TransferCalculateForce2(1.5, list, 1, 0, rows), 101u);
    EXPECT_EQ(rows[0].dF, 0);
    EXPECT_DOUBLE_EQ(rows[1].dF, rows[1].dT - rows[1].dR / 1.5);
    EXPECT_LT(rows[2].dF, 0);
}

TEST(Transfer, FactorOnSlidingIncrements)
{
    // K multiplies the first slice's dT whatever its sign, and later ones only when positive.
    const std::vector<CSliceInfo> list = Numbered({Piece(0, 100, 1, -0.3), Piece(1, 50, 1, -0.2)});
    CSolution sol;
    std::vector<CResultListInfo> rows;
    double Fs = 0;
    ASSERT_EQ(sol.TransferCalculate1(2.0, list, 1, 0, rows, Fs), 101u);
    ASSERT_LT(rows[0].dT, 0);
    ASSERT_LT(rows[1].dT, 0);
    EXPECT_EQ(rows[0].dF, 0);  // 2 dT - dR, negative, then not passed on
    EXPECT_DOUBLE_EQ(rows[1].dF, rows[1].dT - rows[1].dR);
    std::vector<CResultListInfo> one;
    ASSERT_EQ(sol.TransferCalculate1(2.0, Numbered({list[0], Piece(0, 1, 1, -0.3)}), 1, 0, one, Fs),
              101u);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_DOUBLE_EQ(one[0].dF, 2.0 * one[0].dT - one[0].dR);
}

TEST(Transfer, UndefinedStartEndsAfterStepLimit)
{
    // Nothing slides and nothing resists: the start value 0 / 0 is undefined and never converges.
    CSolution sol;
    std::vector<CResultListInfo> rows;
    double Fs = -7;
    const std::vector<CSliceInfo> list =
        Numbered({Piece(0, 0, 1, 0.3, 0, 0), Piece(1, 0, 1, 0.1, 0, 0)});
    EXPECT_EQ(sol.TransferCalculate2(list, 1, 0, rows, Fs), 112u);
    EXPECT_EQ(Fs, -7);
    EXPECT_EQ(rows.size(), 2u);
}

TEST(Transfer, StepLimit)
{
    // A stiff upper block (c 1000) whose residual is always negative and passes nothing on: dE
    // still counts its resistance, so the steps towards the root are far too short and F creeps
    // down by about 3.3e-5 a step. After 1000 steps F = 1.8258229 with E = 0.01283 (after 999 it
    // would be 1.8258559, after 1001 1.8257900).
    const std::vector<CSliceInfo> list =
        Numbered({Piece(0, 150, 1, 0.8, 1000, 40), Piece(1, 20, 1, 0.2, 0, 20)});
    CSolution sol;
    std::vector<CResultListInfo> rows;
    double Fs = -7;
    EXPECT_EQ(sol.TransferCalculate2(list, 1, 0, rows, Fs), 112u);
    EXPECT_EQ(Fs, -7);
    ASSERT_EQ(rows.size(), 2u);
    // The rows are those of the last trial, at the 1000th step's factor.
    EXPECT_NEAR(rows[0].dR / rows[0].R, 1.8258229, 2e-7);
    EXPECT_NEAR(rows[1].dF, 0.01283, 5e-6);
    EXPECT_EQ(rows[0].dF, 0);
}

TEST(Transfer, DampingThatCannotImproveFails)
{
    // Level bases (psi 1); the toe slice has negative cohesion, so |E| grows on both sides of the
    // start value while dE points the wrong way. The halvings draw the trial back onto the start
    // value, which then repeats step after step until the step limit.
    CSliceInfo top = Piece(0, 100, 1, 0, 10, 20), toe = Piece(1, 100, 1, 0, -20, 0);
    top.Ph = 10;
    toe.Ph = 30;
    const std::vector<CSliceInfo> list = Numbered({top, toe});
    CSolution sol;
    std::vector<CResultListInfo> rows;
    double start = 0;
    ASSERT_EQ(sol.TransferCalculate1(1.0, list, 1, 0, rows, start), 101u);
    std::vector<CResultListInfo> atStart = rows;
    double F = start, E = 0, dE = 0;
    sol.TransferCalculate2F(atStart, F, E, dE);
    ASSERT_GT(std::fabs(E), 0.001);

    double Fs = -7;
    EXPECT_EQ(sol.TransferCalculate2(list, 1, 0, rows, Fs), 112u);
    EXPECT_EQ(Fs, -7);
    // The last pass was made at the start value itself.
    ASSERT_EQ(rows.size(), atStart.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].T, atStart[i].T);
        EXPECT_EQ(rows[i].R, atStart[i].R);
        EXPECT_EQ(rows[i].dF, atStart[i].dF);
        EXPECT_EQ(rows[i].psi, atStart[i].psi);
        EXPECT_EQ(rows[i].dFs, atStart[i].dFs);
    }
}

}  // namespace

namespace {

TEST(Transfer, DampingShrinksTheLastTrial)
{
    // A steep upper slice and a rising toe, c 20 / 10, fi 40. The explicit start is 10.28646 and the
    // first Newton trial -6.46713 makes |E| worse; halving g each time and mixing it with the last
    // trial gives 1.90967 (half way), then 0.75 * 10.28646 + 0.25 * 1.90967 = 8.19226, which is
    // better. Five steps end at 4.06298 (mixing with the Newton trial instead would give 6.09806
    // and end at 4.06295).
    const std::vector<CSliceInfo> list =
        Numbered({Piece(0, 150, 1, 0.5, 20, 40), Piece(1, 50, 1, -0.2, 10, 40)});
    CSolution sol;
    std::vector<CResultListInfo> rows;
    double start = 0;
    ASSERT_EQ(sol.TransferCalculate1(1.0, list, 1, 0, rows, start), 101u);
    EXPECT_NEAR(start, 10.28646, 5e-6);
    double Fs = -7;
    ASSERT_EQ(sol.TransferCalculate2(list, 1, 0, rows, Fs), 101u);
    EXPECT_NEAR(Fs, 4.06298, 5e-6);
    double F = Fs, E = 0, dE = 0;
    sol.TransferCalculate2F(rows, F, E, dE);
    EXPECT_LT(std::fabs(E), 0.001);
    EXPECT_NEAR(E, -0.00015, 5e-6);
}

}  // namespace
