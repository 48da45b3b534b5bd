/*
 * Checks how the slip surface data turns entered values into working ones and how trial points are
 * spread along lines. Rebuild puts the ranges and centres in order and cuts them against a ground
 * line; its kind argument decides whether the cut ranges go to the sets ending in 1 (raw) or to
 * the working sets. OffsetWork then shifts working values and leaves the raw ones. GetRangePoints
 * and GetAutoPoints step along lines, and GetExtents widens a box by the entered surface. Flags
 * such as Circledata, CalArc and ScanData decide which values take part.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "model/SurfaceData.h"

namespace {

void ExpectXs(const std::vector<CPntStr>& pts, const std::vector<double>& want)
{
    // A fatal assertion leaves this helper alone, not the calling test; it keeps the loop from
    // indexing past the shorter list.
    ASSERT_EQ(pts.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(pts[i].x, want[i], 1e-9) << "point " << i;
}

// A flat ground line from x 0 to 50 at y 10.
std::vector<CPntStr> FlatGround() { return {{0, 10}, {25, 10}, {50, 10}}; }

}  // namespace

TEST(SurfaceData, Defaults)
{
    CSurfaceData s;
    EXPECT_EQ(s.Circledata, 0);
    EXPECT_EQ(s.CircleRadius, 10.0);
    EXPECT_FALSE(s.CalArc);
    EXPECT_FALSE(s.ScanData);
    EXPECT_EQ(s.XNum, 10);
    EXPECT_EQ(s.YNum, 10);
    EXPECT_EQ(s.CircleOutLeft, 0);
    EXPECT_EQ(s.CircleOutRight, 0);
    for (double v : {s.RadiusStep, s.CircleOutLeftStep, s.CircleOutRightStep, s.CircleOutRadiusStep,
                     s.AutoCircleStep, s.AutoCircleRadiusStep})
        EXPECT_EQ(v, 0.5);
}

// The left range must lie left of the right one and must not reach into it. Rebuild corrects
// CircleOutLeftPnt and CircleOutRightPnt in place, so the entered order is not kept.
TEST(SurfaceData, RebuildSwapsSidesAndTrimsLeftRange)
{
    // l and r are the x limits as entered, wl and wr those wanted afterwards. In the second case 5
    // to 25 overlaps 20 to 30, so the left range is shortened to 5 to 20.
    struct Case {
        double l0, l1, r0, r1;
        double wl0, wl1, wr0, wr1;
    } cases[] = {
        {30, 40, 10, 20, 10, 20, 30, 40},  // sides exchanged
        {5, 25, 20, 30, 5, 20, 20, 30},    // left end pulled back to the right start
    };
    for (const Case& c : cases) {
        CSurfaceData s;
        s.CircleOutLeft = 1;
        s.CircleOutRight = 1;
        s.CircleOutLeftStep = 0.3;
        s.CircleOutRightStep = 0.7;
        s.CircleOutLeftPnt = {CPntStr(c.l0, 1), CPntStr(c.l1, 2)};
        s.CircleOutRightPnt = {CPntStr(c.r0, 3), CPntStr(c.r1, 4)};
        s.Rebuild({{0, 10}, {50, 10}}, DATA_KIND_RAW);
        EXPECT_EQ(s.CircleOutLeftPnt[0].x, c.wl0);
        EXPECT_EQ(s.CircleOutLeftPnt[1].x, c.wl1);
        EXPECT_EQ(s.CircleOutRightPnt[0].x, c.wr0);
        EXPECT_EQ(s.CircleOutRightPnt[1].x, c.wr1);
        // The steps stay with their side even when the ranges change places.
        EXPECT_EQ(s.CircleOutLeftStep, 0.3);
        EXPECT_EQ(s.CircleOutRightStep, 0.7);
        // After a successful cut the flag holds the kind that was built, in place of the 1 set
        // above.
        EXPECT_EQ(s.CircleOutLeft, DATA_KIND_RAW);
        EXPECT_EQ(s.CircleOutRight, DATA_KIND_RAW);
        // The ground has no vertex between the limits, so each set consists of its two cut ends.
        ExpectXs(s.CircleOutLeftSet1, {c.wl0, c.wl1});
        ExpectXs(s.CircleOutRightSet1, {c.wr0, c.wr1});
        EXPECT_TRUE(s.CircleOutLeftSet.empty());
    }
}

// With the left flag at 0 neither side is rebuilt: the right side keeps both its flag and its old
// set, even though its range crosses the ground.
TEST(SurfaceData, RebuildRangesNeedBothSides)
{
    CSurfaceData s;
    s.CircleOutLeft = 0;
    s.CircleOutRight = 1;
    s.CircleOutRightPnt = {CPntStr(30, 0), CPntStr(40, 0)};
    s.CircleOutRightSet1 = {{1, 1}};
    s.Rebuild(FlatGround(), DATA_KIND_RAW);
    EXPECT_EQ(s.CircleOutRight, 1);
    EXPECT_EQ(s.CircleOutRightSet1.size(), 1u);  // kept as it was
}

// The two sides are cut independently. The left one succeeds and takes the working kind; the right
// one misses the ground, so its old set is emptied and its flag stays 1.
TEST(SurfaceData, RebuildWorkKindAndMissedRange)
{
    CSurfaceData s;
    s.CircleOutLeft = 1001;
    s.CircleOutRight = 1;
    s.CircleOutLeftPnt = {CPntStr(5, 0), CPntStr(15, 0)};
    s.CircleOutRightPnt = {CPntStr(60, 0), CPntStr(70, 0)};  // beyond the ground's end
    s.CircleOutRightSet = {{1, 1}};
    s.Rebuild(FlatGround(), DATA_KIND_WORK);
    EXPECT_EQ(s.CircleOutLeft, DATA_KIND_WORK);
    ExpectXs(s.CircleOutLeftSet, {5, 15});
    EXPECT_EQ(s.CircleOutRight, 1);
    EXPECT_TRUE(s.CircleOutRightSet.empty());
    EXPECT_TRUE(s.CircleOutLeftSet1.empty());

    // Any other kind only normalises the points.
    CSurfaceData o;
    o.CircleOutLeft = o.CircleOutRight = 1;
    o.CircleOutLeftPnt = {CPntStr(30, 0), CPntStr(40, 0)};
    o.CircleOutRightPnt = {CPntStr(10, 0), CPntStr(20, 0)};
    o.Rebuild(FlatGround(), 7);
    EXPECT_EQ(o.CircleOutLeftPnt[0].x, 10);
    EXPECT_EQ(o.CircleOutLeft, 1);
    EXPECT_TRUE(o.CircleOutLeftSet1.empty() && o.CircleOutLeftSet.empty());
}

// The two corners become lowest and highest per axis, not by swapping whole points: (0, 20) and
// (10, 5) turn into (0, 5) and (10, 20), neither of which was entered.
TEST(SurfaceData, RebuildCentreRangeNormalised)
{
    CSurfaceData s;
    s.ScanData = true;
    s.ScanCentreRange1 = {CPntStr(10, 20), CPntStr(0, 5)};
    s.Rebuild(FlatGround(), DATA_KIND_RAW);
    EXPECT_EQ(s.ScanCentreRange[0], CPntStr(0, 5));
    EXPECT_EQ(s.ScanCentreRange[1], CPntStr(10, 20));
    EXPECT_EQ(s.ScanCentreRange1[0], CPntStr(10, 20));  // raw untouched

    CSurfaceData t;  // only y reversed
    t.ScanData = true;
    t.ScanCentreRange1 = {CPntStr(0, 20), CPntStr(10, 5)};
    t.Rebuild(FlatGround(), DATA_KIND_RAW);
    EXPECT_EQ(t.ScanCentreRange[0], CPntStr(0, 5));
    EXPECT_EQ(t.ScanCentreRange[1], CPntStr(10, 20));
}

// A circle may cut the ground in several chords. Kind 1 takes the longest, kind 2 the one its
// entered arc points to; CalArc reports that one was found.
TEST(SurfaceData, RebuildCircleTakesLongestChordArcTakesItsOwn)
{
    // The ground lies 5 below the centre, so half the chord is the root of 39, about 6.245, and
    // the ends are near x 13.755 and 26.245.
    const double half = std::sqrt(64.0 - 25.0);  // circle (20, 10) R 8 against y 5
    CSurfaceData c;
    c.Circledata = 1;
    c.CircleCentre1 = CPntStr(20, 10);
    c.CircleRadius = 8;
    c.Rebuild({{0, 5}, {40, 5}}, DATA_KIND_RAW);
    ASSERT_TRUE(c.CalArc);
    EXPECT_NEAR(c.ArcStart.x, 20 - half, 1e-9);
    EXPECT_NEAR(c.ArcEnd.x, 20 + half, 1e-9);
    EXPECT_EQ(c.CircleCentre, CPntStr(20, 10));

    // A notch below the arc near x 16.5 splits it into a narrow and a wide chord.
    std::vector<CPntStr> notched = {{0, 5}, {16, 5}, {16.2, 1}, {16.8, 1}, {17, 5}, {40, 5}};
    CSurfaceData a;
    a.Circledata = 2;
    a.CircleCentre1 = CPntStr(20, 10);
    a.CircleRadius = 8;
    // These points are not on the circle; they lie over the narrow chord and select it. The
    // resulting start is the chord's own end at 13.755, not the entered 14.
    a.ArcStart1 = CPntStr(14, 4);
    a.ArcEnd1 = CPntStr(15, 4);
    a.Rebuild(notched, DATA_KIND_RAW);
    ASSERT_TRUE(a.CalArc);
    EXPECT_NEAR(a.ArcStart.x, 20 - half, 1e-9);
    EXPECT_GT(a.ArcEnd.x, 16.0);
    EXPECT_LT(a.ArcEnd.x, 16.2);

    c.Rebuild(notched, DATA_KIND_RAW);  // the circle takes the wide chord
    ASSERT_TRUE(c.CalArc);
    EXPECT_GT(c.ArcStart.x, 16.8);
    EXPECT_LT(c.ArcStart.x, 17.0);
    EXPECT_NEAR(c.ArcEnd.x, 20 + half, 1e-9);
}

// CalArc is set to true before each call to show who changes it. A circle that misses the ground
// and an unknown kind both clear it, the latter although its circle does cross the ground; kind 0
// leaves it untouched.
TEST(SurfaceData, RebuildCircleMissingClearsCalArc)
{
    CSurfaceData s;
    s.Circledata = 1;
    s.CalArc = true;
    s.CircleCentre1 = CPntStr(0, 100);
    s.CircleRadius = 1;
    s.Rebuild(FlatGround(), DATA_KIND_RAW);
    EXPECT_FALSE(s.CalArc);

    s.Circledata = 5;  // unknown kind
    s.CalArc = true;
    s.CircleCentre1 = CPntStr(20, 10);
    s.CircleRadius = 5;
    s.Rebuild(FlatGround(), DATA_KIND_RAW);
    EXPECT_FALSE(s.CalArc);

    s.Circledata = 0;  // no circle: CalArc left alone
    s.CalArc = true;
    s.Rebuild(FlatGround(), DATA_KIND_RAW);
    EXPECT_TRUE(s.CalArc);
}

// The offset is subtracted from working values, so (105, 120) less (100, 50) gives (5, 70). The
// raw members start with the same numbers, which makes a shift of the wrong one visible. The
// centre and arc move under CalArc, the scan range under ScanData.
TEST(SurfaceData, OffsetWorkMovesWorkingValuesOnly)
{
    CSurfaceData s;
    s.PntList1 = {{100, 100}};
    s.PntList = {{100, 100}, {110, 90}};
    s.CalArc = true;
    s.CircleCentre1 = CPntStr(105, 120);
    s.CircleCentre = CPntStr(105, 120);
    s.ArcStart = CPntStr(101, 100);
    s.ArcEnd = CPntStr(109, 100);
    s.ScanData = true;
    s.ScanCentreRange = {CPntStr(100, 110), CPntStr(120, 130)};
    s.CircleOutLeftSet = {{100, 100}};
    s.CircleOutRightSet = {{110, 90}};
    s.CircleOutLeftSet1 = {{100, 100}};
    s.OffsetWork(100, 50);
    EXPECT_EQ(s.PntList[1], CPntStr(10, 40));
    EXPECT_EQ(s.CircleCentre, CPntStr(5, 70));
    EXPECT_EQ(s.ArcStart, CPntStr(1, 50));
    EXPECT_EQ(s.ArcEnd, CPntStr(9, 50));
    EXPECT_EQ(s.ScanCentreRange[0], CPntStr(0, 60));
    EXPECT_EQ(s.ScanCentreRange[1], CPntStr(20, 80));
    EXPECT_EQ(s.CircleOutLeftSet[0], CPntStr(0, 50));
    EXPECT_EQ(s.CircleOutRightSet[0], CPntStr(10, 40));
    EXPECT_EQ(s.PntList1[0], CPntStr(100, 100));
    EXPECT_EQ(s.CircleCentre1, CPntStr(105, 120));
    EXPECT_EQ(s.CircleOutLeftSet1[0], CPntStr(100, 100));

    CSurfaceData n;  // without CalArc and ScanData those stay
    n.CircleCentre = CPntStr(5, 5);
    n.ScanCentreRange = {CPntStr(1, 1), CPntStr(2, 2)};
    n.OffsetWork(1, 1);
    EXPECT_EQ(n.CircleCentre, CPntStr(5, 5));
    EXPECT_EQ(n.ScanCentreRange[0], CPntStr(1, 1));
}

// Widens the box passed in and never shrinks it, so lo and hi need starting values. Type 1 takes
// the entered line; type 0 takes the circle centre in mode 0 and the centre range in mode 1; the
// other pairs tried here change nothing.
TEST(SurfaceData, GetExtentsBySurfaceKind)
{
    CSurfaceData s;
    s.PntList1 = {{-10, 5}, {60, 30}};
    s.Circledata = 1;
    // Just the centre counts, not the radius: with the default radius of 10 the upper x becomes
    // 70, not 80.
    s.CircleCentre1 = CPntStr(70, -5);
    s.ScanData = true;
    s.ScanCentreRange1 = {CPntStr(10, 30), CPntStr(40, 60)};

    struct Case {
        int type, mode;
        CPntStr lo, hi;
    } cases[] = {
        {1, 0, {-10, 0}, {60, 30}}, {0, 0, {0, -5}, {70, 20}}, {0, 1, {0, 0}, {50, 60}},
        {0, 2, {0, 0}, {50, 20}},   {0, 3, {0, 0}, {50, 20}},  {2, 1, {0, 0}, {50, 20}},
    };
    for (const Case& c : cases) {
        CPntStr lo(0, 0), hi(50, 20);
        s.GetExtents(c.type, c.mode, lo, hi);
        EXPECT_EQ(lo, c.lo) << c.type << "/" << c.mode;
        EXPECT_EQ(hi, c.hi) << c.type << "/" << c.mode;
    }

    CSurfaceData none;  // no circle given, no range
    CPntStr lo(0, 0), hi(1, 1);
    // This centre would pull lo to (-50, -50) if it were used while Circledata is 0.
    none.CircleCentre1 = CPntStr(-50, -50);
    none.GetExtents(0, 0, lo, hi);
    none.GetExtents(0, 1, lo, hi);
    EXPECT_EQ(lo, CPntStr(0, 0));
    EXPECT_EQ(hi, CPntStr(1, 1));
}

TEST(SurfaceData, GetRangePoints)
{
    CSurfaceData s;
    std::vector<CPntStr> left = {{9, 9}}, right = {{9, 9}};
    EXPECT_FALSE(s.GetRangePoints(left, right));  // empty lines: lists untouched
    EXPECT_EQ(left.size(), 1u);

    s.CircleOutLeftSet = {{0, 0}, {2.3, 0}};
    s.CircleOutRightSet = {{0, 0}, {1, 0}, {2, 0}};
    s.CircleOutLeftStep = 0.5;
    s.CircleOutRightStep = 0.4;
    ASSERT_TRUE(s.GetRangePoints(left, right));
    ExpectXs(left, {0, 0.5, 1.0, 1.5, 2.0});
    // Stepping starts again at the vertex x 1 instead of carrying on from 0.8 to 1.2. The final
    // vertex at 2 starts no segment and is left out.
    ExpectXs(right, {0, 0.4, 0.8, 1.0, 1.4, 1.8});

    // Along a sloping segment the points keep to the line.
    s.CircleOutLeftSet = {{0, 0}, {3, 4}};
    s.CircleOutLeftStep = 2.0;
    ASSERT_TRUE(s.GetRangePoints(left, right));
    ASSERT_EQ(left.size(), 3u);
    EXPECT_NEAR(left[1].x, 1.2, 1e-12);
    EXPECT_NEAR(left[1].y, 1.6, 1e-12);

    // Repeated vertices give no zero-length steps and no duplicates.
    s.CircleOutLeftSet = {{0, 0}, {0, 0}, {1, 0}};
    s.CircleOutLeftStep = 0.5;
    ASSERT_TRUE(s.GetRangePoints(left, right));
    ExpectXs(left, {0, 0.5});
}

// A step of zero or below would never reach the segment's end, and NaN makes every ordered
// comparison false. Such steps must end in empty lists, yet the call still returns true, so
// callers have to look at the lists as well.
TEST(SurfaceData, StepsThatCannotAdvanceGiveNoPoints)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (double step : {0.0, -0.5, nan, inf}) {
        CSurfaceData s;
        s.CircleOutLeftSet = s.CircleOutRightSet = {{0, 0}, {10, 0}};
        s.CircleOutLeftStep = s.CircleOutRightStep = step;
        s.AutoCircleStep = step;
        std::vector<CPntStr> left, right;
        EXPECT_TRUE(s.GetRangePoints(left, right));
        EXPECT_TRUE(left.empty());
        EXPECT_TRUE(right.empty());
        std::vector<CPntStr> line = {{0, 0}, {10, 0}};
        EXPECT_TRUE(s.GetAutoPoints(line));
        EXPECT_TRUE(line.empty()) << step;
    }
    // A line far too long for its step, and one with an infinite coordinate.
    CSurfaceData s;
    s.AutoCircleStep = 1e-9;
    // This line would need 1e6 / 1e-9 = 1e15 points, more than memory could hold, so none are
    // produced.
    std::vector<CPntStr> line = {{0, 0}, {1e6, 0}};
    EXPECT_TRUE(s.GetAutoPoints(line));
    EXPECT_TRUE(line.empty());
    s.AutoCircleStep = 1.0;
    // The first segment has infinite length; in the second, inf - inf makes the x difference NaN.
    line = {{0, 0}, {inf, 0}, {inf, 1}};
    EXPECT_TRUE(s.GetAutoPoints(line));
    EXPECT_TRUE(line.empty());
}

// The argument is both input and output: the line's vertices are replaced by the points stepped
// along it. A single vertex forms no segment, so the result is empty and still counts as success.
TEST(SurfaceData, GetAutoPoints)
{
    CSurfaceData s;
    s.AutoCircleStep = 0.4;
    std::vector<CPntStr> line = {{0, 0}, {1, 0}, {2, 0}};
    EXPECT_TRUE(s.GetAutoPoints(line));
    ExpectXs(line, {0, 0.4, 0.8, 1.0, 1.4, 1.8});

    std::vector<CPntStr> one = {{3, 3}};
    EXPECT_TRUE(s.GetAutoPoints(one));
    EXPECT_TRUE(one.empty());
}

TEST(SurfaceData, StepPointsStopShortOfEachSegmentEnd)
{
    // Steps that binary doubles cannot hold exactly: the k-th point lies at k steps,
    // so a segment that is a whole number of steps long never yields its end point.
    struct Case {
        // count is length / step, with the start included and the end left out, as in 50 / 0.1 =
        // 500.
        double length, step;
        std::size_t count;
    } cases[] = {{1.0, 0.1, 10}, {2.0, 0.2, 10}, {3.0, 0.3, 10}, {50.0, 0.1, 500}};
    for (const Case& c : cases) {
        CSurfaceData s;
        s.AutoCircleStep = c.step;
        std::vector<CPntStr> line = {{0, 0}, {c.length, 0}};
        EXPECT_TRUE(s.GetAutoPoints(line));
        // Adding 0.1 ten times gives slightly less than 1.0 in doubles, so a running sum would let
        // an eleventh point in. Any change to the stepping has to keep these counts exact.
        ASSERT_EQ(line.size(), c.count) << c.length << " / " << c.step;
        EXPECT_NEAR(line.back().x, c.length - c.step, 1e-9);

        // The same counts are required of the range points, so both functions must treat a
        // segment's end alike.
        s.CircleOutLeftSet = s.CircleOutRightSet = {{0, 0}, {c.length, 0}};
        s.CircleOutLeftStep = s.CircleOutRightStep = c.step;
        std::vector<CPntStr> left, right;
        ASSERT_TRUE(s.GetRangePoints(left, right));
        EXPECT_EQ(left.size(), c.count);
        EXPECT_EQ(right.size(), c.count);
    }
}
