#include <gtest/gtest.h>

#include <cmath>

#include "model/DistLoadData.h"
#include "model/PntLoadData.h"

namespace {

// Ground points at the given x on the line y = slope * x, numbered from 0.
std::vector<CSurfPntInfo> GroundPnts(std::vector<double> xs, double slope = 0.0)
{
    std::vector<CSurfPntInfo> pts;
    for (size_t i = 0; i < xs.size(); ++i)
        pts.emplace_back(static_cast<int>(i), CPntStr(xs[i], slope * xs[i]));
    return pts;
}

CPntLoadInfo PointLoad(double x, double load, double angle)
{
    CPntLoadInfo l;
    l.PosX = x;
    l.Load = load;
    l.Angle = angle;
    return l;
}

CDistLoadInfo DistLoad(double x1, double q1, double x2, double q2, double angle = 270)
{
    CDistLoadInfo l;
    l.X1 = x1;
    l.Load1 = q1;
    l.X2 = x2;
    l.Load2 = q2;
    l.Angle = angle;
    return l;
}

}  // namespace

TEST(PointLoadsOnSlices, GoToTheRecordUnderThemRightHandOnBoundaries)
{
    struct Case {
        double x, angle;
        size_t record;
        double pv, ph;
    };
    const Case cases[] = {
        {3.5, 270, 3, 20, 0},        // straight down
        {3.5, 180, 3, 0, -20},       // towards -x
        {4.0, 270, 4, 20, 0},        // on a boundary: the right-hand record
        {-0.000005, 270, 0, 20, 0},  // just outside the first end
        {6.000005, 270, 5, 20, 0},   // just outside the last end
    };
    for (const Case& c : cases) {
        CPntLoadData data;
        data.LoadList[0] = PointLoad(c.x, 20, c.angle);
        std::vector<CSliceInfo> slices(6);
        data.ApplyToSlices(GroundPnts({0, 1, 2, 3, 4, 5, 6}), slices, 0, -1);
        for (size_t i = 0; i < slices.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "load at " << c.x << ", record " << i);
            EXPECT_NEAR(slices[i].Pv, i == c.record ? c.pv : 0.0, 1e-6);
            EXPECT_NEAR(slices[i].Ph, i == c.record ? c.ph : 0.0, 1e-6);
            EXPECT_EQ(slices[i].kP, 0.0);  // the point loads leave kP alone
        }
    }
}

TEST(PointLoadsOnSlices, LoadsBeyondTheSurfaceAndSeveralLoadsAddUp)
{
    CPntLoadData data;
    data.LoadList[0] = PointLoad(1.5, 10, 270);
    data.LoadList[3] = PointLoad(1.2, 5, 270);
    data.LoadList[5] = PointLoad(9.0, 50, 270);  // beyond the surface
    std::vector<CSliceInfo> slices(2);
    data.ApplyToSlices(GroundPnts({0, 1, 2}), slices, 0, -1);
    EXPECT_NEAR(slices[0].Pv, 0, 1e-9);
    EXPECT_NEAR(slices[1].Pv, 15, 1e-9);
}

TEST(DistLoadsOnSlices, ResultantIsMeasuredAlongTheGround)
{
    // Ground from (0, 0) to (8, 4) in segments of width 2; uniform 10 from x 2 to 6.
    CDistLoadData data;
    data.LoadList[0] = DistLoad(2, 10, 6, 10);
    std::vector<CSliceInfo> slices(4);
    data.ApplyToSlices(GroundPnts({0, 2, 4, 6, 8}, 0.5), slices, 0, -1);
    const double full = 10 * std::sqrt(2.0 * 2.0 + 1.0);
    const double expected[] = {0, full, full, 0};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(slices[i].Pv, expected[i], 1e-9) << "record " << i;
        EXPECT_NEAR(slices[i].Ph, 0, 1e-6) << "record " << i;
        EXPECT_EQ(slices[i].kP, 1.0) << "broken line";
    }
}

TEST(DistLoadsOnSlices, PartialOverlapsTakeTheTrapezoidOverTheOverlap)
{
    struct Case {
        const char* name;
        CDistLoadInfo load;
        double F;  // resultant on the record from x 0 to 4 on flat ground
    };
    const Case cases[] = {
        {"load inside the record", DistLoad(1, 10, 3, 30), (10 + 30) / 2.0 * 2},
        {"record inside the load", DistLoad(-2, 0, 6, 80), (20 + 60) / 2.0 * 4},
        {"begins before, ends inside", DistLoad(-2, 0, 2, 40), (20 + 40) / 2.0 * 2},
        {"begins inside, ends after", DistLoad(2, 0, 6, 40), (0 + 20) / 2.0 * 2},
        {"ends before the record", DistLoad(-5, 10, -0.000005, 10), 0},
        {"starts after the record", DistLoad(4.000005, 10, 8, 10), 0},
    };
    for (const Case& c : cases) {
        CDistLoadData data;
        data.LoadList[2] = c.load;
        std::vector<CSliceInfo> slices(1);
        data.ApplyToSlices(GroundPnts({0, 4}), slices, 0, -1);
        EXPECT_NEAR(slices[0].Pv, c.F, 1e-9) << c.name;
    }
}

TEST(DistLoadsOnSlices, HorizontalComponentAndLeverRatio)
{
    CDistLoadData data;
    data.LoadList[0] = DistLoad(0, 10, 2, 10, 0);  // acting towards +x
    // Ground points at y 4 and 6, then 6 and 8; circle centre y 20, R 15.
    std::vector<CSurfPntInfo> ground{{0, {0, 4}}, {1, {2, 6}}, {2, {4, 8}}};
    std::vector<CSliceInfo> slices(2);
    data.ApplyToSlices(ground, slices, 20, 15);
    EXPECT_NEAR(slices[0].kP, 1.0, 1e-12);
    EXPECT_NEAR(slices[1].kP, 13 / 15.0, 1e-12);  // set on unloaded records too
    EXPECT_NEAR(slices[0].Ph, 10 * std::sqrt(8.0), 1e-9);
    EXPECT_NEAR(slices[0].Pv, 0, 1e-6);
    EXPECT_NEAR(slices[1].Ph, 0, 1e-9);
}
