/*
 * Checks the legend, which sorts factors into twelve coloured classes, and the result data, which
 * holds the scanned candidates and their factor range. Update derives the class bounds from a
 * smallest and a largest factor, and GetClass and GetColor look a factor up in those bounds, so
 * the defaults apply until Update has run. UpdateFsRange takes such a range from the candidate
 * list; the two halves are tested separately here.
 */
#include <gtest/gtest.h>

#include "model/ResultData.h"

namespace {

CScanResultInfo Cand(int index, double fs)
{
    CScanResultInfo r;
    r.index = index;
    r.Fs = fs;
    return r;
}

}  // namespace

TEST(Legend, DefaultsAndColours)
{
    CLegend l;
    EXPECT_EQ(l.LegendMin, 0.0);
    EXPECT_EQ(l.LegendMax, 6.0);
    const double bounds[12] = {0.0, 0.5, 1.0, 1.2, 1.4, 1.6, 1.8, 2.0, 2.5, 3.0, 4.0, 5.0};
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ(l.Bounds[k], bounds[k]);
    EXPECT_EQ(l.Colors[0], 0x0000FFu);   // red in the lowest byte
    EXPECT_EQ(l.Colors[1], 0x004AFFu);   // (255, 74, 0)
    EXPECT_EQ(l.Colors[3], 0x00FFF9u);   // (249, 255, 0)
    EXPECT_EQ(l.Colors[8], 0xF9FF00u);   // (0, 255, 249)
    EXPECT_EQ(l.Colors[11], 0xFF0000u);  // blue
}

TEST(Legend, BoundsFromRange)
{
    // Bounds[0] is fsMin - 0.1 but not below 0, and the top is fsMax, normally capped at 6. Eight
    // equal steps cover the lowest third, and each later step is a sixth of the rest. For 1.05 and
    // 3.2 that is (3.2 - 0.95) / 3 / 8 = 0.09375 from 0.95 up to 1.7, then (3.2 - 1.7) / 6 = 0.25
    // up to 2.45.
    struct Case {
        double fsMin, fsMax;
        double bounds[12];
        double top;
    } cases[] = {
        {1.05,
         3.2,
         {0.95, 1.04375, 1.1375, 1.23125, 1.325, 1.41875, 1.5125, 1.60625, 1.7, 1.95, 2.2, 2.45},
         3.2},
        {0.05,
         8.0,
         {0.0, 0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 1.75, 2.0, 2.0 + 2.0 / 3, 2.0 + 4.0 / 3, 4.0},
         6.0},
        // Everything above the cap: the top is taken uncapped so the classes still rise.
        {7.1,
         10.0,
         {7.0, 7.125, 7.25, 7.375, 7.5, 7.625, 7.75, 7.875, 8.0, 8.0 + 1.0 / 3, 8.0 + 2.0 / 3, 9.0},
         10.0},
    };
    for (const Case& c : cases) {
        CLegend l;
        l.Update(c.fsMin, c.fsMax);
        EXPECT_NEAR(l.LegendMin, c.bounds[0], 1e-12);
        EXPECT_NEAR(l.LegendMax, c.top, 1e-12);
        for (int k = 0; k < 12; ++k)
            EXPECT_NEAR(l.Bounds[k], c.bounds[k], 1e-12) << c.fsMin << " class " << k;
        // Two equal bounds would leave a class that no factor can fall into.
        for (int k = 1; k < 12; ++k)
            EXPECT_GT(l.Bounds[k], l.Bounds[k - 1]);
    }

    // Just at the cap the bounds stay exactly as the formula gives them.
    CLegend edge;
    // 6.05 - 0.1 = 5.95 is still below 6, so the 9 is cut to 6; the third case above starts at 7
    // and therefore keeps its 10.
    edge.Update(6.05, 9.0);
    EXPECT_NEAR(edge.LegendMax, 6.0, 1e-12);
    EXPECT_NEAR(edge.Bounds[0], 5.95, 1e-12);
}

TEST(Legend, ClassOfFactor)
{
    CLegend l;
    l.Update(1.05, 3.2);
    EXPECT_EQ(l.GetClass(l.Bounds[3]), 2);  // equal to a bound: the class below
    EXPECT_EQ(l.GetClass(l.Bounds[3] + 1e-9), 3);
    EXPECT_EQ(l.GetClass(0.5), 0);  // below the lowest bound
    EXPECT_EQ(l.GetClass(l.Bounds[0]), 0);
    // 2.46 is just above the last bound of 2.45. The last class is open upwards, so 900 lands
    // there too.
    EXPECT_EQ(l.GetClass(2.46), 11);
    EXPECT_EQ(l.GetClass(900.0), 11);
    EXPECT_EQ(l.GetColor(0.1), l.Colors[0]);
    EXPECT_EQ(l.GetColor(5.0), l.Colors[11]);
}

TEST(ResultData, Defaults)
{
    CResultData r;
    EXPECT_EQ(r.CalculateStatus, CALC_NOT_RUN);
    EXPECT_EQ(r.nMinFs, -2);
    EXPECT_EQ(r.FsMin, 0.0);
    EXPECT_EQ(r.FsMax, 6.0);
    EXPECT_EQ(r.DispRange, 0);
    EXPECT_EQ(r.DispMinNum, 1.0);
    EXPECT_EQ(r.DispMaxNum, 1.3);
    EXPECT_EQ(r.HiSlice, -1);
    EXPECT_EQ(r.HiAnchor, -1);
    EXPECT_FALSE(r.QueryPoint || r.QuerySurface || r.ShowTable);
    EXPECT_EQ(r.CalculateTime, 0);

    CScanResultInfo s;
    EXPECT_EQ(s.Fs, -1.0);
    EXPECT_EQ(s.Radius, 0.0);
    CThreePntInfo t;
    EXPECT_EQ(t.SliceNum, -1);
    CAnchorResultInfo a;
    EXPECT_EQ(a.TensileCapacity, 100.0);
    EXPECT_EQ(a.PlaneSpace, 1.0);
    COnePointResulte p;
    EXPECT_EQ(p.index, -1);
    EXPECT_TRUE(p.FsText.empty());
}

TEST(ResultData, UpdateFsRange)
{
    CResultData r;
    // An nMinFs of 0 lets the update run even though candidate 0 is itself invalid. The factors -1
    // and 1000 lie outside 0 to 999 and are skipped, which leaves 0.98 and 2.4.
    r.nMinFs = 0;
    r.ScanResultList = {Cand(0, -1), Cand(1, 1.25), Cand(2, 1000), Cand(3, 0.98), Cand(4, 2.4)};
    r.UpdateFsRange();
    EXPECT_EQ(r.FsMin, 0.98);
    EXPECT_EQ(r.FsMax, 2.4);

    CResultData none;  // no critical candidate: unchanged
    none.ScanResultList = r.ScanResultList;
    none.UpdateFsRange();
    EXPECT_EQ(none.FsMin, 0.0);
    EXPECT_EQ(none.FsMax, 6.0);

    CResultData invalid;  // only invalid candidates: unchanged
    invalid.nMinFs = 0;
    invalid.ScanResultList = {Cand(0, -1), Cand(1, 999.5)};
    invalid.UpdateFsRange();
    EXPECT_EQ(invalid.FsMin, 0.0);
    EXPECT_EQ(invalid.FsMax, 6.0);

    CResultData bounds;  // 0 and 999 count
    bounds.nMinFs = 1;
    bounds.ScanResultList = {Cand(0, 0.0), Cand(1, 999.0)};
    bounds.UpdateFsRange();
    EXPECT_EQ(bounds.FsMin, 0.0);
    EXPECT_EQ(bounds.FsMax, 999.0);
}
