#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/Circle.h"
#include "geometry/Polyline.h"
#include "examples/ExampleModels.h"
#include "model/MySlide.h"

namespace {

// Each candidate must carry its own position as index, since a run names the critical one by it,
// and a factor of -1 until it is calculated.
std::vector<CScanResultInfo> Build(const CMySlide& s)
{
    std::vector<CScanResultInfo> list(3);  // stale content must go
    const int n = s.BuildSearchList(list);
    EXPECT_EQ(n, static_cast<int>(list.size()));
    for (size_t k = 0; k < list.size(); ++k) {
        EXPECT_EQ(list[k].index, static_cast<int>(k));
        EXPECT_EQ(list[k].Fs, -1.0);
    }
    return list;
}

class CheckedSlope : public ::testing::Test
{
protected:
    void SetUp() override
    {
        examples::BuildHomogeneousSlope(s);
        s.m_SurfaceData.RadiusStep = 0.5;  // the radius loops below step by 0.5
        ASSERT_EQ(examples::CheckModel(s), 101u);
    }
    CMySlide s;
};

// Least factor over the rises step, 2 step, ... below half the chord.
double ManualChordSearch(const CMySlide& s, const CScanResultInfo& base, double step)
{
    // The ends (46, 30) and (14, 10) lie about 37.7 apart, so a step of 1 tries the rises 1 to 18.
    // At half the chord the arc would be a semicircle, which is left out.
    const double len = CalPntDist(base.ArcStartPnt, base.ArcEndPnt);
    double best = 1000.0;
    for (double h = step; h < len / 2; h += step) {
        CScanResultInfo t = base;
        // The point returned is used as a third point of the arc, at the given rise over the
        // chord, and not as the centre; three points then fix the circle.
        const CPntStr p = CalCircleCentreByChord(base.ArcStartPnt, base.ArcEndPnt, h);
        EXPECT_TRUE(CalCircleBy3Pnts(base.ArcStartPnt, base.ArcEndPnt, p, t.Radius, t.CircleCentre));
        std::vector<CResultListInfo> rr;
        std::vector<CSurfPntInfo> pp;
        std::vector<CAnchorResultInfo> aa;
        // Failed circles and factors of zero or less are passed over. If none is below 1000, the
        // starting value is returned.
        if (s.CalCircle(t, rr, pp, aa, true) == 101 && t.Fs > 0 && t.Fs < best)
            best = t.Fs;
    }
    return best;
}

}  // namespace

TEST(BuildSearchList, GridRowByRowFromTheBottom)
{
    CMySlide s;
    s.m_Setting.GetSurface = CSetting::GET_CENTRE_RANGE;
    s.m_SurfaceData.ScanCentreRange = {CPntStr(0, 0), CPntStr(4, 2)};
    // XNum and YNum count divisions, so there are 3 * 2 centres, 4 / 2 = 2 apart in x. The radius
    // stays 0, as the search has yet to find it.
    s.m_SurfaceData.XNum = 2;
    s.m_SurfaceData.YNum = 1;
    const auto list = Build(s);
    const double want[][2] = {{0, 0}, {2, 0}, {4, 0}, {0, 2}, {2, 2}, {4, 2}};
    ASSERT_EQ(list.size(), 6u);
    for (size_t k = 0; k < 6; ++k) {
        EXPECT_DOUBLE_EQ(list[k].CircleCentre.x, want[k][0]) << k;
        EXPECT_DOUBLE_EQ(list[k].CircleCentre.y, want[k][1]) << k;
        EXPECT_EQ(list[k].Radius, 0.0);
    }
}

TEST(BuildSearchList, GivenCircleOnlyWhenComputed)
{
    CMySlide s;
    s.m_Setting.GetSurface = CSetting::GET_CENTRE_RADIUS;
    // A new model has no computed arc, so this mode offers no candidate.
    EXPECT_TRUE(Build(s).empty());

    s.m_SurfaceData.CalArc = true;
    s.m_SurfaceData.CircleCentre = CPntStr(5, 20);
    s.m_SurfaceData.CircleRadius = 12.5;
    s.m_SurfaceData.ArcStart = CPntStr(1, 2);
    s.m_SurfaceData.ArcEnd = CPntStr(9, 8);
    const auto list = Build(s);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].CircleCentre, CPntStr(5, 20));
    EXPECT_EQ(list[0].Radius, 12.5);
    EXPECT_EQ(list[0].ArcStartPnt, CPntStr(1, 2));
    EXPECT_EQ(list[0].ArcEndPnt, CPntStr(9, 8));
}

TEST(BuildSearchList, EntryExitPairsSkipCoincidingPoints)
{
    CMySlide s;
    s.m_Setting.GetSurface = CSetting::GET_ENTRY_EXIT;
    CSurfaceData& sd = s.m_SurfaceData;
    EXPECT_TRUE(Build(s).empty());  // no range lines

    // Left points x = 0, 1; right points x = 1, 2 (the last point of a line is no candidate).
    sd.CircleOutLeftSet = {CPntStr(0, 0), CPntStr(2, 0)};
    sd.CircleOutLeftStep = 1.0;
    sd.CircleOutRightSet = {CPntStr(1, 0), CPntStr(3, 0)};
    sd.CircleOutRightStep = 1.0;
    const auto list = Build(s);
    // (0,1), (0,2), (1,2); the pair (1,1) coincides.
    ASSERT_EQ(list.size(), 3u);
    // The left point goes to ArcEndPnt and the right one to ArcStartPnt. Left points form the
    // outer loop, so the first two pairs share (0, 0).
    EXPECT_EQ(list[0].ArcEndPnt, CPntStr(0, 0));
    EXPECT_EQ(list[0].ArcStartPnt, CPntStr(1, 0));
    EXPECT_EQ(list[1].ArcStartPnt, CPntStr(2, 0));
    EXPECT_EQ(list[2].ArcEndPnt, CPntStr(1, 0));
    EXPECT_EQ(list[2].ArcStartPnt, CPntStr(2, 0));
}

TEST(BuildSearchList, AutomaticPairsEveryTwoPoints)
{
    CMySlide s;
    s.m_Setting.GetSurface = CSetting::GET_AUTO;
    s.m_GroundData.PntList = {CPntStr(0, 0), CPntStr(4, 4), CPntStr(5, 4)};
    // Four points along the first segment and its end vertex: five points.
    s.m_SurfaceData.AutoCircleStep = 1.5;
    std::vector<CPntStr> pts = s.m_GroundData.PntList;
    // The vector goes in as the ground line and comes back as the points to pair.
    s.m_SurfaceData.GetAutoPoints(pts);
    ASSERT_EQ(pts.size(), 5u);
    const auto list = Build(s);
    // Five points make 5 * 4 / 2 = 10 pairs, from points 0 and 1 up to points 3 and 4.
    ASSERT_EQ(list.size(), 10u);
    EXPECT_EQ(list[0].ArcEndPnt, pts[0]);
    EXPECT_EQ(list[0].ArcStartPnt, pts[1]);
    EXPECT_EQ(list[9].ArcEndPnt, pts[3]);
    EXPECT_EQ(list[9].ArcStartPnt, pts[4]);
}

TEST(BuildSearchList, UnknownModeGivesNone)
{
    CMySlide s;
    s.m_Setting.GetSurface = 7;
    // With the arc marked as computed, an unknown mode treated as a given circle would produce a
    // candidate and fail the test.
    s.m_SurfaceData.CalArc = true;
    EXPECT_TRUE(Build(s).empty());
}

TEST_F(CheckedSlope, ArcPointsDivideTheChord)
{
    std::vector<CSurfPntInfo> pts;
    const CPntStr c(25, 45);
    ASSERT_EQ(s.GetArcPoints(pts, false, c, 0.0, 36.0), 101);
    const int n = s.m_Setting.SliceNum;
    // n slices have n + 1 boundaries, equally spaced in x.
    ASSERT_EQ(pts.size(), static_cast<size_t>(n + 1));
    const double dx = (pts.back().Pnt.x - pts.front().Pnt.x) / n;
    for (size_t k = 0; k < pts.size(); ++k) {
        EXPECT_EQ(pts[k].index, static_cast<int>(k));
        // The slip surface is the lower half of the circle, hence the minus before the root.
        const double dy =
            pts[k].Pnt.y - (c.y - std::sqrt(36.0 * 36.0 - std::pow(pts[k].Pnt.x - c.x, 2)));
        EXPECT_NEAR(dy, 0.0, 1e-6) << k;
        EXPECT_NEAR(pts[k].Pnt.x, pts.front().Pnt.x + k * dx, 1e-9) << k;
    }
    double yg = 0;
    ASSERT_TRUE(GetPolylineY(s.m_GroundData.PntList, pts.front().Pnt.x, yg));
    EXPECT_NEAR(pts.front().Pnt.y, yg, 1e-6);

    pts.clear();
    // With its centre at y = 45 and radius 5 the circle reaches down only to y = 40.
    EXPECT_EQ(s.GetArcPoints(pts, false, c, 0.0, 5.0), 113);  // circle stays above the ground
    EXPECT_TRUE(pts.empty());
}

// The centre search keeps the least positive factor of its radii.
TEST_F(CheckedSlope, CentreSearchKeepsTheLeastFactor)
{
    CScanResultInfo cand;
    cand.CircleCentre = CPntStr(28, 45);
    std::vector<CResultListInfo> rows;
    std::vector<CSurfPntInfo> points;
    std::vector<CAnchorResultInfo> anchors;
    ASSERT_EQ(s.SearchByCentre(cand, rows, points, anchors), 101);

    // The same radii one by one.
    double dmin = 10000.0, dmax = -1.0;
    const auto& g = s.m_GroundData.PntList;
    // The nearest ground point may lie within a segment, while the farthest is always a vertex, so
    // the next loop measures the vertices as well.
    for (size_t k = 0; k + 1 < g.size(); ++k) {
        const double d = CalPntToSegmentDist(cand.CircleCentre, g[k], g[k + 1]);
        dmin = std::min(dmin, d);
        dmax = std::max(dmax, d);
    }
    for (const auto& p : g)
        dmax = std::max(dmax, CalPntDist(cand.CircleCentre, p));
    double best = 1000.0, bestR = 0.0;
    int tried = 0;
    // The first radius is one step beyond the nearest distance, where the circle would only touch
    // the ground. The 0.5 must equal the model's RadiusStep, or the exact comparisons below fail.
    for (double r = dmin + 0.5; r < dmax; r += 0.5, ++tried) {
        CScanResultInfo t;
        t.CircleCentre = cand.CircleCentre;
        t.Radius = r;
        std::vector<CResultListInfo> rr;
        std::vector<CSurfPntInfo> pp;
        std::vector<CAnchorResultInfo> aa;
        // The strict comparison keeps the smaller radius when two factors are equal.
        if (s.CalCircle(t, rr, pp, aa, false) == 101 && t.Fs > 0 && t.Fs < best) {
            best = t.Fs;
            bestR = r;
        }
    }
    ASSERT_GT(tried, 5);
    EXPECT_EQ(cand.Fs, best);
    EXPECT_EQ(cand.Radius, bestR);
    EXPECT_EQ(cand.CircleCentre, CPntStr(28, 45));
    ASSERT_FALSE(points.empty());
    // The search also writes the ends of the winning arc back to the candidate.
    EXPECT_EQ(cand.ArcStartPnt, points.front().Pnt);
    EXPECT_EQ(cand.ArcEndPnt, points.back().Pnt);
    EXPECT_FALSE(rows.empty());
    EXPECT_DOUBLE_EQ(rows.back().dFs, best);
}

TEST_F(CheckedSlope, CentreWithoutRadiiFails)
{
    s.m_SurfaceData.RadiusStep = 500.0;  // dmin + step beyond the farthest vertex
    CScanResultInfo cand;
    cand.CircleCentre = CPntStr(28, 45);
    std::vector<CResultListInfo> rows;
    std::vector<CSurfPntInfo> points;
    std::vector<CAnchorResultInfo> anchors;
    // With no radius to try, the search returns 112 and leaves the factor at -1 and the outputs
    // empty.
    EXPECT_EQ(s.SearchByCentre(cand, rows, points, anchors), 112);
    EXPECT_EQ(cand.Fs, -1.0);
    EXPECT_TRUE(rows.empty());
    EXPECT_TRUE(points.empty());
}

// The chord search tries rises below half the chord, each circle through both ends.
TEST_F(CheckedSlope, ArcEndSearchUsesTheStepOfItsMode)
{
    s.m_Setting.GetSurface = CSetting::GET_ENTRY_EXIT;
    s.m_SurfaceData.CircleOutRadiusStep = 1.0;
    s.m_SurfaceData.AutoCircleRadiusStep = 3.0;
    CScanResultInfo base;
    // The right end is the start, the same way round as in the candidate lists.
    base.ArcStartPnt = CPntStr(46, 30);
    base.ArcEndPnt = CPntStr(14, 10);

    // The candidate is taken by value, so every search begins from the same unchanged base.
    auto search = [&](CScanResultInfo cand) {
        std::vector<CResultListInfo> rows;
        std::vector<CSurfPntInfo> points;
        std::vector<CAnchorResultInfo> anchors;
        EXPECT_EQ(s.SearchByArcEnds(cand, rows, points, anchors), 101);
        return cand;
    };
    const CScanResultInfo m2 = search(base);
    const double want2 = ManualChordSearch(s, base, 1.0);
    EXPECT_EQ(m2.Fs, want2);
    // Two searches that found nothing could agree at 1000, so the factor must also be a real one.
    EXPECT_GT(m2.Fs, 0.0);
    EXPECT_LT(m2.Fs, 1000.0);

    // The automatic search's step is not used in mode 2 ...
    s.m_SurfaceData.AutoCircleRadiusStep = 0.7;
    EXPECT_EQ(search(base).Fs, m2.Fs);
    // ... and the automatic search uses its own.
    s.m_Setting.GetSurface = CSetting::GET_AUTO;
    const CScanResultInfo m3 = search(base);
    s.m_SurfaceData.CircleOutRadiusStep = 0.3;
    EXPECT_EQ(search(base).Fs, m3.Fs);
    s.m_SurfaceData.AutoCircleRadiusStep = 3.0;
    // A different step must change the factor; otherwise the equality before it would hold for a
    // step that is never read.
    EXPECT_NE(search(base).Fs, m3.Fs);
}

namespace {

// Counts the trial circles of a search (it asks its stop once before each) and tells it to
// stop at the given count, or never.
struct CountingStop {
    int polls = 0;
    int stopAt = -1;
    CSearchStop stop{[this] { return ++polls == stopAt; }};
};

// The homogeneous slope with one ground vertex raised a billion metres above the crest.
void BuildSpikedSlope(CMySlide& s)
{
    examples::BuildHomogeneousSlope(s);
    s.m_GroundData.PntList1 = {{0, 10}, {20, 10}, {40, 30}, {45, 1e9}, {50, 30}, {60, 30}};
}

int RunCentre(const CMySlide& s, CPntStr centre, CSearchStop* stop, CScanResultInfo& cand)
{
    cand = CScanResultInfo();
    cand.CircleCentre = centre;
    std::vector<CResultListInfo> rows;
    std::vector<CSurfPntInfo> points;
    std::vector<CAnchorResultInfo> anchors;
    return s.SearchByCentre(cand, rows, points, anchors, stop);
}

// The spiked slope and the plain one, both checked.
class SpikedAndPlain : public ::testing::Test
{
protected:
    void SetUp() override
    {
        BuildSpikedSlope(spiked);
        examples::BuildHomogeneousSlope(plain);
        for (CMySlide* m : {&spiked, &plain}) {
            m->m_SurfaceData.RadiusStep = 0.5;  // the radius loops below step by 0.5
            ASSERT_EQ(examples::CheckModel(*m), 101u);
        }
    }
    CMySlide spiked;
    CMySlide plain;
};

}  // namespace

// A search told to stop does no further trial circle: the radius loop and the rise loop
// each ask once per circle and end at the first yes, keeping the best circle found so far.
TEST_F(CheckedSlope, SearchesStopWithinOneTrialCircle)
{
    CountingStop all;
    CScanResultInfo full;
    ASSERT_EQ(RunCentre(s, CPntStr(28, 45), &all.stop, full), 101);
    ASSERT_GT(all.polls, 20);
    EXPECT_FALSE(all.stop.stopped);

    CountingStop c;
    c.stopAt = 11;
    CScanResultInfo cand;
    RunCentre(s, CPntStr(28, 45), &c.stop, cand);
    EXPECT_EQ(c.polls, 11);  // asked no more after the yes
    EXPECT_TRUE(c.stop.stopped);
    EXPECT_GE(cand.Fs, full.Fs);

    examples::SetEntryExit(s, 0.5, 0.5);
    CScanResultInfo arc;
    arc.ArcStartPnt = CPntStr(44, 30);
    arc.ArcEndPnt = CPntStr(10, 10);
    CountingStop a;
    a.stopAt = 4;
    std::vector<CResultListInfo> rows;
    std::vector<CSurfPntInfo> points;
    std::vector<CAnchorResultInfo> anchors;
    s.SearchByArcEnds(arc, rows, points, anchors, &a.stop);
    EXPECT_EQ(a.polls, 4);
    EXPECT_TRUE(a.stop.stopped);
}

// Radii that cannot meet the ground below the centre are not tried: a ground vertex a
// billion metres up, a centre ten million metres above the slope and one below the whole
// ground line each leave only the radii of the slope itself, or none.
TEST_F(SpikedAndPlain, RadiiAreBoundByTheGroundBelowTheCentre)
{
    struct Case {
        const CMySlide* model;
        CPntStr centre;
        int maxTrials;  // radius step 0.5
        int code;
    } cases[] = {
        {&spiked, CPntStr(28, 45), 500, 101},  // the spike's foot reaches 200 m below its base
        {&plain, CPntStr(28, 1e7), 200, -1},   // the circles there are all but straight lines
        {&plain, CPntStr(28, -500), 0, 112},
    };
    for (const Case& k : cases) {
        // Working coordinates: the origin of the spiked model lies a long way up.
        CPntStr centre = k.centre;
        centre.x -= k.model->m_Convert.Origin.x;
        centre.y -= k.model->m_Convert.Origin.y;
        CountingStop c;
        c.stopAt = 1000000;  // ends a search that would not end by itself
        CScanResultInfo cand;
        const int code = RunCentre(*k.model, centre, &c.stop, cand);
        if (k.code > 0) {
            EXPECT_EQ(code, k.code) << k.centre.y;
        }
        EXPECT_LE(c.polls, k.maxTrials) << k.centre.y;
        if (k.maxTrials > 0) {
            EXPECT_GT(c.polls, 10) << k.centre.y;
        }
        EXPECT_FALSE(c.stop.stopped) << k.centre.y;
    }
}

// The bound passes over only circles that give nothing: the spiked slope's best circle is
// the one a plain radius loop finds among the radii below 300 m, and a centre 20 km up
// (beyond the first radius of 10 km) gets the plain loop's circle over all its radii.
TEST_F(SpikedAndPlain, BoundKeepsTheBestCircle)
{
    const struct {
        const CMySlide* model;
        CPntStr centre;
        double rMax;
    } cases[] = {{&spiked, CPntStr(28, 45), 300.0}, {&plain, CPntStr(28, 20000), 20040.0}};
    for (const auto& k : cases) {
        const CMySlide& s = *k.model;
        const CPntStr centre(k.centre.x - s.m_Convert.Origin.x, k.centre.y - s.m_Convert.Origin.y);
        CScanResultInfo cand;
        const int code = RunCentre(s, centre, nullptr, cand);

        double dmin = 10000.0;
        const auto& g = s.m_GroundData.PntList;
        for (size_t j = 0; j + 1 < g.size(); ++j)
            dmin = std::min(dmin, CalPntToSegmentDist(centre, g[j], g[j + 1]));
        double best = 1000.0, bestR = 0.0;
        bool any = false;
        for (double r = dmin + 0.5; r < k.rMax; r += 0.5) {
            CScanResultInfo t;
            t.CircleCentre = centre;
            t.Radius = r;
            std::vector<CResultListInfo> rr;
            std::vector<CSurfPntInfo> pp;
            std::vector<CAnchorResultInfo> aa;
            if (s.CalCircle(t, rr, pp, aa, false) == 101 && t.Fs > 0) {
                any = true;
                if (t.Fs < best) {
                    best = t.Fs;
                    bestR = r;
                }
            }
        }
        EXPECT_EQ(code, any ? 101 : 112) << k.centre.y;
        EXPECT_EQ(cand.Fs, best < 1000.0 ? best : -1.0) << k.centre.y;
        EXPECT_EQ(cand.Radius, bestR) << k.centre.y;
    }
}
