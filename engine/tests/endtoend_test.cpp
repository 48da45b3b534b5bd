/*
 * Runs a two-slice model small enough to check by hand through data check, slice points, slice
 * forces and both transfer calculations. CheckData has to come first, since the points are built
 * from PntList while the model fills only PntList1.
 */
#include <gtest/gtest.h>

#include "model/MySlide.h"

namespace {

// A broken-line surface (0, 0), (1, -0.5), (2, -0.7) under a straight ground line with one
// layer of unit weight 20, c 10 and fi 20: two slices of weight 100 and 50 sliding towards +x.
void BuildTwoSlices(CMySlide& m)
{
    m.m_Setting.SurfaceType = 1;
    m.m_Setting.Direction = 1;
    m.m_Setting.AnalysisMethod = 0;
    // The ground lies 5 above the surface at x 0.5 and 2.5 above it at x 1.5, so with width 1 and
    // unit weight 20 the slices weigh 100 and 50.
    m.m_GroundData.PntList1 = {{0, 6.175}, {2, 0.475}};
    CSoilInfo& s = m.m_SoilData.SoilMap[0];
    s.PntList1 = {{0, -10}, {2, -10}};
    s.r = 20;
    s.c = 10;
    s.fi = 20;
    m.m_SurfaceData.PntList1 = {{0, 0}, {1, -0.5}, {2, -0.7}};
}

}  // namespace

TEST(EndToEnd, BrokenLineModelGivesTheTwoSliceExample)
{
    CMySlide m;
    BuildTwoSlices(m);
    ASSERT_EQ(m.CheckData(), 101u);

    std::vector<CSurfPntInfo> pts;
    for (size_t i = 0; i < m.m_SurfaceData.PntList.size(); ++i)
        pts.emplace_back(static_cast<int>(i), m.m_SurfaceData.PntList[i]);
    m.MakeSlicePoints(pts, false);
    std::vector<CSliceInfo> slices;
    std::vector<CAnchorResultInfo> anchors;
    ASSERT_EQ(m.MakeSliceInfo(pts, slices, anchors, CPntStr(0, 0), -1.0), 101);
    ASSERT_EQ(slices.size(), 2u);
    EXPECT_NEAR(slices[0].W, 100, 1e-3);
    EXPECT_NEAR(slices[1].W, 50, 1e-3);
    EXPECT_NEAR(slices[0].alf, 0.5, 1e-4);
    EXPECT_NEAR(slices[1].alf, 0.2, 1e-4);
    EXPECT_EQ(slices[0].kP, 1.0);
    EXPECT_TRUE(anchors.empty());

    std::vector<CResultListInfo> rows;
    double fs = 0;
    ASSERT_EQ(m.m_Solution.TransferCalculate1(1.0, slices, 1, 0, rows, fs), 101u);
    ASSERT_EQ(rows.size(), 2u);
    // 100 * cos(atan 0.5) * tan 20 + 10 * 1.118 = 32.55 + 11.18, friction plus cohesion along the
    // base.
    EXPECT_NEAR(rows[0].dR, 43.7348, 1e-3);
    EXPECT_NEAR(rows[1].dR, 28.0431, 1e-3);
    EXPECT_NEAR(rows[0].dT, 44.7214, 1e-3);
    EXPECT_NEAR(rows[1].dT, 9.8058, 1e-3);
    EXPECT_NEAR(fs, 1.3571, 1e-3);

    ASSERT_EQ(m.m_Solution.TransferCalculate2(slices, 1, 0, rows, fs), 101u);
    EXPECT_NEAR(fs, 1.34870, 1e-3);
}
