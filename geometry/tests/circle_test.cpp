/*
 * Checks the circle geometry used for slip arcs: distances, crossings of a circle with segments
 * and lines, choice of the entry and exit pair, and circles built from a chord or three points.
 * Tables of hand-worked cases pin down the tolerances, and random runs compare a function with a
 * slower reference or with the steps it combines. The generators have fixed seeds, so a failing
 * run number can be repeated. Many outputs are filled with -99 first, which shows whether a call
 * that finds nothing leaves them alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <utility>

#include "geometry/Circle.h"
#include "geometry/Polyline.h"
#include "geometry/tests/GeomTest.h"

namespace {

// An aggregate, so the tables can write a circle as {xc, yc, R}: {0, 5, 10} has its centre at (0,
// 5) and radius 10.
struct Circ {
    double xc, yc, R;
};

// Takes an array of exactly two points and copies it, so that an entry and exit pair can go
// through PntsNear.
Line Pair(const CPntStr (&p)[2]) { return {p[0], p[1]}; }

}  // namespace

TEST(CalPntDist, Pythagoras)
{
    EXPECT_DOUBLE_EQ(CalPntDist({0, 0}, {3, 4}), 5.0);
    EXPECT_DOUBLE_EQ(CalPntDist({-1, 2}, {-1, 2}), 0.0);
}

TEST(CalPntToSegmentDist, Cases)
{
    const CPntStr A(0, 0), B(10, 0);
    struct Case {
        CPntStr p, a, b;
        double d;
    };
    // Beyond an end the distance is to that end: (13, 4) is 3 across and 4 up from B, giving 5. In
    // the last row the foot of the perpendicular is the end (-1, 1) itself.
    const Case cases[] = {
        {{5, 3}, A, B, 3},
        {{13, 4}, A, B, 5},        // beyond B
        {{-3, 4}, A, B, 5},        // beyond A
        {{0.000005, 0}, A, B, 0},  // within 0.00001 of an end
        {{10, 0.000009}, A, B, 0},
        {{3, 4}, A, A, 5},           // zero-length segment
        {{3.7, 0}, {0.1, 0}, B, 0},  // on the segment
        {{1.3, 1.3}, {1, 1}, {2, 2}, 0},
        {{0, 2}, {-1, 1}, {1, 3}, 0},
        {{0, 0}, {-1, 1}, {1, 3}, std::sqrt(2.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Str({c.p, c.a, c.b}));
        const double d = CalPntToSegmentDist(c.p, c.a, c.b);
        // The tolerance is tighter than the snapping at the ends: (10, 0.000009) is really
        // 0.000009 from B, so the row passes only if the function returns 0 there.
        EXPECT_NEAR(d, c.d, 1e-7);
    }
}

TEST(CalSegmentCircleCross, Cases)
{
    const Circ c10{0, 0, 10};
    struct Case {
        const char* what;
        CPntStr p1, p2;
        Circ c;
        Line want;
        double tol;
    };
    // Only crossings below the centre's height count, so the rows at y = 0 and y = 5 expect none.
    // At y = -6 the circle gives x = 8 and -8, since 36 + 64 = 100. A segment narrower than 0.0001
    // has its right end moved to 0.001 from the left one: x = 0 from y = -20 to 0 then passes y =
    // -10 halfway, at x = 0.0005. At 0.0002 wide it stays as given and crosses at 0.0001.
    const Case cases[] = {
        {"inside", {-1, -1}, {1, -2}, c10, {}, 0},
        {"outside, far", {-20, -20}, {20, -20}, c10, {}, 0},
        {"outside, touching", {-20, -10}, {20, -10}, c10, {}, 0},
        {"at the centre's height", {-20, 0}, {20, 0}, c10, {}, 0},
        {"above the centre", {-20, 5}, {20, 5}, c10, {}, 0},
        {"chord", {-20, -6}, {20, -6}, c10, L({{-8, -6}, {8, -6}}), 1e-12},
        {"chord, ends reversed", {20, -6}, {-20, -6}, c10, L({{-8, -6}, {8, -6}}), 1e-12},
        {"one end inside", {0, -5}, {20, -5}, c10, L({{std::sqrt(75.0), -5}}), 1e-12},
        {"vertical, tilted", {0, -20}, {0, 0}, c10, L({{0.0005, -10}}), 1e-6},
        {"vertical, ends given top first", {0, 0}, {0, -20}, c10, L({{0.0005, -10}}), 1e-6},
        {"0.00009 wide: tilted to 0.001", {0, -20}, {0.00009, 0}, c10, L({{0.0005, -10}}), 1e-6},
        {"0.0002 wide: kept", {0, -20}, {0.0002, 0}, c10, L({{0.0001, -10}}), 1e-6},
        {"tangent from an end on the circle", {0, -10}, {5, -10}, c10, L({{0, -10}}), 1e-12},
        {"near tangent, D below 0.00001",
         {-2, -0.999998},
         {2, -0.999998},
         {0, 0, 1},
         L({{-std::sqrt(1 - 0.999998 * 0.999998), -0.999998}}),
         1e-9},
        {"ends on the circle", {-20, -6}, {-8, -6}, c10, L({{-8, -6}}), 1e-12},
        {"ends 0.0000005 short", {-20, -6}, {-8.0000005, -6}, c10, L({{-8, -6}}), 1e-12},
        {"ends 0.00001 short", {-20, -6}, {-8.00001, -6}, c10, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPntStr out[2] = {{-99, -99}, {-99, -99}};
        const int n = CalSegmentCircleCross(c.p1, c.p2, c.c.xc, c.c.yc, c.c.R, out);
        ASSERT_EQ(n, static_cast<int>(c.want.size()));
        EXPECT_TRUE(PntsNear(Line(out, out + n), c.want, c.tol));
        // Slots past the returned count must not be written.
        for (int i = n; i < 2; ++i)
            EXPECT_EQ(out[i], CPntStr(-99, -99));
    }
}

TEST(CalSegmentCircleCross, SegmentsNearTheCirclesBoxMatchTheDistanceTests)
{
    // Reference: the distance tests and the line-circle roots, with no shortcut.
    auto reference = [](CPntStr l, CPntStr r, double xc, double yc, double R, CPntStr(&out)[2]) {
        // The left end comes first, because the tilt below moves the right end and the range test
        // expects l.x to be the smaller.
        if (r.x < l.x)
            std::swap(l, r);
        // Keeps the slope finite for a vertical segment.
        if (std::abs(l.x - r.x) < 0.0001)
            r.x = l.x + 0.001;
        const CPntStr c(xc, yc);
        const double da = CalPntDist(c, l), db = CalPntDist(c, r);
        // Both ends inside or on the circle: the segment can't leave it in between.
        if (da - R < 0.000001 && db - R < 0.000001)
            return 0;
        // Both ends outside: the segment has to reach at least 0.000001 into the circle. This is
        // why a level line touching at the bottom gives nothing, while one that starts on the
        // touching point gets past this test and yields one crossing.
        if (da - R > 0.000001 && db - R > 0.000001 && R - CalPntToSegmentDist(c, l, r) < 0.000001)
            return 0;
        // The line as y = kx + b, put into the circle's equation, gives a quadratic in x whose
        // reduced discriminant is D. For y = -6 and R = 10 at the origin, D = 100 - 36 = 64 and
        // the roots are -8 and 8.
        const double k = (r.y - l.y) / (r.x - l.x), b = l.y - k * l.x;
        const double D = (1 + k * k) * R * R - (k * xc + b - yc) * (k * xc + b - yc);
        if (D < 0)
            return 0;
        const double m = xc + k * (yc - b);
        const double xs[2] = {(m - std::sqrt(D)) / (1 + k * k), (m + std::sqrt(D)) / (1 + k * k)};
        int n = 0;
        // With D under 0.00001 the two roots count as one and the left one is kept. For R = 1 and
        // y = -0.999998, D is about 0.000004, so only x = -0.002 is reported.
        for (int i = 0; i < (std::abs(D) < 0.00001 ? 1 : 2); ++i) {
            const double y = (xs[i] - l.x) * k + l.y;
            // The range is widened by 0.000001 at both ends so that a crossing on a shared vertex
            // isn't lost to rounding; the neighbouring segment may report it as well.
            if (l.x - 0.000001 < xs[i] && xs[i] < r.x + 0.000001 && y < yc)
                out[n++] = CPntStr(xs[i], y);
        }
        return n;
    };
    std::mt19937 rng(23);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (int t = 0; t < 100000; ++t) {
        // Odd runs, which are cases 1 and 3 below, move the circle up to 5000 from the origin,
        // where coordinates carry fewer digits after the point.
        const double off = t % 2 ? 5000 * u(rng) : 0;
        const double xc = off + u(rng) * 100, yc = off + u(rng) * 100, R = 0.01 + u(rng) * 80;
        // Between -0.002 and 0.002, so segments fall just inside and just outside the box around
        // the circle, where a shortcut by box would go wrong first.
        const double g = (u(rng) - 0.5) * 0.004;  // gap to the box's edge
        CPntStr p1, p2;
        switch (t % 4) {
        case 0:  // level, near the lowest point
            p1 = CPntStr(xc - 100 * u(rng), yc - R + g);
            p2 = CPntStr(xc + 100 * u(rng), p1.y);
            break;
        // Run numbers with remainder 1 by 8 use the left side and those with remainder 5 the
        // right; the segment leads away from the circle.
        case 1:  // near the left or right side
            p1 = CPntStr(t % 8 == 1 ? xc - R + g : xc + R + g, yc - R * u(rng));
            p2 = CPntStr(p1.x + (t % 8 == 1 ? -1 : 1) * 50 * u(rng), p1.y + (u(rng) - 0.5) * 100);
            break;
        // Widths run up to 0.00015, on both sides of the 0.0001 limit where a segment gets tilted.
        case 2:  // near-vertical through the box's corner region
            p1 = CPntStr(xc - R + g, yc - R - 50 * u(rng));
            p2 = CPntStr(p1.x + (u(rng) - 0.5) * 0.0003, yc + 50 * u(rng));
            break;
        default:
            p1 = CPntStr(xc + (u(rng) - 0.5) * 4 * R, yc + (u(rng) - 0.5) * 4 * R);
            p2 = CPntStr(xc + (u(rng) - 0.5) * 4 * R, yc + (u(rng) - 0.5) * 4 * R);
        }
        CPntStr got[2], want[2];
        const int n = CalSegmentCircleCross(p1, p2, xc, yc, R, got);
        ASSERT_EQ(n, reference(p1, p2, xc, yc, R, want)) << t;
        // Equality is exact here, so even a reordering of the arithmetic in CalSegmentCircleCross
        // can make this fail.
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(got[i], want[i]) << t;
    }
}

TEST(CalPolylineCircleCross, AppendsThenRemovesDuplicates)
{
    // Both segments that meet at (-8, -6) report it, so the raw list would be -8, -8, 8 before
    // duplicates are removed.
    const Line ground = L({{-20, -6}, {-8, -6}, {20, -6}});  // vertex on the circle
    struct Case {
        Line before, after;
    };
    // The last row shows that a point already in the list also counts when duplicates are removed.
    const Case cases[] = {
        {{}, L({{-8, -6}, {8, -6}})},
        {L({{5, 5}}), L({{5, 5}, {-8, -6}, {8, -6}})},
        {L({{-8, -6}}), L({{-8, -6}, {8, -6}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Str(c.before));
        Line list = c.before;
        CalPolylineCircleCross(ground, 0, 0, 10, list);
        EXPECT_TRUE(PntsNear(list, c.after, 1e-12));
    }
    // A single point has no segment, so nothing is appended.
    Line list;
    CalPolylineCircleCross(L({{0, -20}}), 0, 0, 10, list);
    EXPECT_TRUE(list.empty());
}

TEST(SelectLongestChord, WidestQualifyingPair)
{
    const Line flat = L({{-40, 4}, {40, 4}});
    const Line valley = L({{-20, 4}, {-1, 4}, {0, -5}, {1, 4}, {20, 4}});
    const Line four = L({{-8, 4}, {-6, 4}, {-2, 4}, {8, 4}});
    struct Case {
        const char* what;
        bool span;
        Line cross, line;
        Circ c;
        double spanX;
        Line want;
    };
    const Circ c10{0, 10, 10};
    // Candidates are neighbouring crossings: x = -8, -6, -2, 8 give widths 2, 4 and 10, and the
    // last wins. A pair needs more than 0.1 of width and an arc below the line at its midpoint. In
    // the valley the pair from -6 to 6 is wider, but at x = 0 the arc is at 0 and the line at -5,
    // so the narrow pair is taken. With span set, the pair holding spanX is wanted instead of the
    // widest, and a shared end belongs to the pair starting there.
    const Case cases[] = {
        {"single pair", false, L({{-8, 4}, {8, 4}}), flat, c10, 0, L({{-8, 4}, {8, 4}})},
        {"widest of several", false, four, flat, c10, 0, L({{-2, 4}, {8, 4}})},
        {"arc above the line is never taken", false, L({{-8, 4}, {-6, 4}, {6, 4}}), valley, c10, 0,
         L({{-8, 4}, {-6, 4}})},
        {"equal widths: first wins", false, L({{-8, 4}, {-6, 4}, {-5, 4}, {-3, 4}}), flat, c10, 0,
         L({{-8, 4}, {-6, 4}})},
        {"exactly 0.1 wide", false, L({{0, 4}, {0.1, 4}}), flat, c10, 0, {}},
        {"just over 0.1", false, L({{0, 4}, {0.1000001, 4}}), flat, c10, 0, L({{0, 4}, {0.1000001, 4}})},
        {"span inside the first pair", true, four, flat, c10, -7, L({{-8, 4}, {-6, 4}})},
        {"span on a shared end", true, four, flat, c10, -6, L({{-6, 4}, {-2, 4}})},
        {"span on the last pair's start", true, four, flat, c10, -2, L({{-2, 4}, {8, 4}})},
        {"span outside every pair", true, four, flat, c10, 50, {}},
        {"midpoint off the circle", false, L({{20, 4}, {30, 4}}), flat, c10, 0, {}},
        {"midpoint off the line", false, L({{50, 4}, {55, 4}}), flat, {0, 10, 100}, 0, {}},
        {"one crossing", false, L({{0, 4}}), flat, c10, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPntStr pair[2] = {{-99, -99}, {-99, -99}};
        const bool ok =
            SelectLongestChord(c.span, c.cross, c.line, c.c.xc, c.c.yc, c.c.R, c.spanX, pair);
        EXPECT_EQ(ok, !c.want.empty());
        // Zero tolerance: the chosen crossings must come back unaltered, and a failed call must
        // leave the pair as it was.
        EXPECT_TRUE(PntsNear(Pair(pair), ok ? c.want : L({{-99, -99}, {-99, -99}}), 0));
    }
}

TEST(CalCircleEntryExit, Cases)
{
    // The arc dips below this ground twice: left of x = -3.43 and right of 3.94.
    const Line twoDips = L({{-20, 4}, {-4, 4}, {-3, -2}, {3, -2}, {5, 4}, {20, 4}});
    struct Case {
        const char* what;
        bool span;
        Line line;
        Circ c;
        double spanX;
        bool ok;
        double x0, x1;
    };
    // With two dips the left one is about 4.57 wide and the right one 4.06, so the left wins
    // unless spanX = 6 asks for the other. At spanX = 0 the arc lies above the ground, and the
    // call fails instead of falling back to another pair.
    const Case cases[] = {
        {"flat ground",
         false,
         L({{-20, 0}, {20, 0}}),
         {0, 5, 10},
         0,
         true,
         -std::sqrt(75.0),
         std::sqrt(75.0)},
        {"wider of two dips", false, twoDips, {0, 10, 10}, 0, true, -8, -3.4347290210},
        {"span picks the other dip", true, twoDips, {0, 10, 10}, 6, true, 3.9356819165, 8},
        {"span over the arc above ground", true, twoDips, {0, 10, 10}, 0, false, 0, 0},
        {"one crossing", false, L({{0, 0}, {20, 0}}), {0, 5, 10}, 0, false, 0, 0},
        {"circle misses", false, L({{-20, 0}, {20, 0}}), {0, 50, 10}, 0, false, 0, 0},
        {"one-point line", false, L({{0, 0}}), {0, 5, 10}, 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPntStr pair[2] = {{-99, -99}, {-99, -99}};
        const bool ok = CalCircleEntryExit(c.span, c.line, c.c.xc, c.c.yc, c.c.R, c.spanX, pair);
        ASSERT_EQ(ok, c.ok);
        if (!ok) {
            EXPECT_EQ(pair[0], CPntStr(-99, -99));
            EXPECT_EQ(pair[1], CPntStr(-99, -99));
            continue;
        }
        EXPECT_NEAR(pair[0].x, c.x0, 1e-9);
        EXPECT_NEAR(pair[1].x, c.x1, 1e-9);
        for (const CPntStr& p : pair) {
            // Checks the points against the circle and the ground directly, apart from the x
            // values in the table.
            EXPECT_NEAR(CalPntDist(p, {c.c.xc, c.c.yc}), c.c.R, 1e-9);
            double y;
            ASSERT_TRUE(GetPolylineY(c.line, p.x, y));
            EXPECT_NEAR(p.y, y, 1e-9);
        }
    }
}

// CalCircleEntryExit must give the same answer as CalPolylineCircleCross followed by
// SelectLongestChord, so a change to the selection rules has to be made in both ways of computing
// it.
TEST(CalCircleEntryExit, AgreesWithCrossingListAndSelection)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    int found = 0;
    for (int t = 0; t < 2000; ++t) {
        Line line;
        double x = 0;
        const int n = 2 + t % 40;
        for (int i = 0; i < n; ++i) {
            // Some lines with runs of near-equal points, some with vertical faces.
            if (t % 7 == 0)
                x += u(rng) * 0.0002;
            else if (t % 7 != 1 || i % 2 == 0)
                x += u(rng) * 10;
            line.emplace_back(x, 20 + u(rng) * 10);
        }
        const double xc = u(rng) * x, yc = 25 + u(rng) * 30, R = 5 + u(rng) * 40;
        const bool span = t % 3 == 0;
        const double spanX = u(rng) * x;

        Line cross;
        CalPolylineCircleCross(line, xc, yc, R, cross);
        // Ordered by x, except where tilted near-vertical segments reach past their end.
        if (t % 7 > 1) {
            for (size_t i = 1; i < cross.size(); ++i)
                ASSERT_LE(cross[i - 1].x, cross[i].x);
        }
        CPntStr want[2], got[2];
        const bool w =
            cross.size() >= 2 && SelectLongestChord(span, cross, line, xc, yc, R, spanX, want);
        const bool g = CalCircleEntryExit(span, line, xc, yc, R, spanX, got);
        ASSERT_EQ(g, w) << t;
        if (g) {
            ++found;
            ASSERT_TRUE(PntsNear(Pair(got), Pair(want), 0)) << t;
            ASSERT_GT(got[1].x - got[0].x, 0.1);
        }
    }
    // Guards against a run in which both ways agree only because neither finds anything.
    EXPECT_GT(found, 200);
}

TEST(CalCircleCentreByChord, PointBelowTheChord)
{
    const double r2 = std::sqrt(2.0);
    struct Case {
        CPntStr p1, p2;
        double d;
        CPntStr want;
        double tol;
    };
    // The result lies on the chord's perpendicular bisector, at distance d from the midpoint and
    // on the lower side; the sign of d has no effect. For (0, 0) to (4, 4) the midpoint is (2, 2),
    // and a step of root 2 down to the right gives (3, 1). The chord from 5000 to 5060 has slope
    // 0.000011, just over the 0.00001 limit, so it still takes the general path. In the last row
    // 100.0000000625 is 10 squared plus the square of half the rise, 0.00025.
    const Case cases[] = {
        {{0, 0}, {4, 0}, 3, {2, -3}, 1e-12},
        {{0, 0}, {4, 0}, -3, {2, -3}, 1e-12},
        {{0, 0}, {4, 0}, 0, {2, 0}, 1e-12},
        {{0, 0}, {4, 4}, r2, {3, 1}, 1e-12},
        {{4, 4}, {0, 0}, r2, {3, 1}, 1e-12},
        {{0, 4}, {4, 0}, r2, {1, 1}, 1e-12},
        {{0, 0}, {4, 4}, 0, {2, 2}, 1e-12},
        {{0, 0}, {0, 4}, 1, {-1, 2}, 1e-12},  // vertical: to the left
        {{0, 4}, {0, 0}, 1, {-1, 2}, 1e-12},
        {{1, 1}, {1, 1}, 2, {1, -1}, 1e-12},  // coincident ends
        // Near-level chord far from the origin keeps its digits.
        {{5000, 20}, {5060, 20.00066}, 15, {5030.000165, 5.000330000907498}, 1e-7},
        // Slope under 0.00001: offset straight down from the right end's height.
        {{0, 0}, {100, 0.0005}, 10, {50, 0.0005 - std::sqrt(100.0000000625)}, 1e-9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Str({c.p1, c.p2}) + " d=" + std::to_string(c.d));
        EXPECT_TRUE(PntsNear({CalCircleCentreByChord(c.p1, c.p2, c.d)}, {c.want}, c.tol));
    }
}

TEST(CalCircleBy3Pnts, Cases)
{
    struct Case {
        CPntStr p1, p2, p3;
        bool ok;
    };
    // The row with 1e200 fails because squaring such coordinates overflows a double.
    const Case cases[] = {
        {{0, 0}, {2, 0}, {0, 2}, true},         {{1, 2}, {5, 3}, {2, 7}, true},
        {{0, 0}, {1, 1}, {2, 2}, false},         // collinear
        {{0, 0}, {0, 0}, {1, 1}, false},         // coincident
        {{0, 0}, {1, 0.000001}, {2, 0}, false},  // within 0.00001 of flat
        {{0, 0}, {1, kNaN}, {2, 0}, false},     {{1e200, 0}, {0, 1e200}, {-1e200, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Str({c.p1, c.p2, c.p3}));
        // R and the centre start with impossible values to show that a failed call writes neither.
        double R = -1;
        CPntStr o(-99, -99);
        ASSERT_EQ(CalCircleBy3Pnts(c.p1, c.p2, c.p3, R, o), c.ok);
        if (!c.ok) {
            EXPECT_EQ(R, -1);
            EXPECT_EQ(o, CPntStr(-99, -99));
            continue;
        }
        // Any circle through the three points passes this, so the table needs no expected centre
        // or radius.
        for (const CPntStr& p : {c.p1, c.p2, c.p3})
            EXPECT_NEAR(CalPntDist(o, p), R, 1e-9);
    }
    // A right angle at the origin puts the centre on the middle of the longest side, (1, 1), which
    // CalCircumcentre must give too.
    double R;
    CPntStr o;
    ASSERT_TRUE(CalCircleBy3Pnts({0, 0}, {2, 0}, {0, 2}, R, o));
    EXPECT_NEAR(R, std::sqrt(2.0), 1e-12);
    EXPECT_TRUE(PntsNear({o}, {{1, 1}}, 1e-12));
    EXPECT_TRUE(PntsNear({CalCircumcentre({0, 0}, {2, 0}, {0, 2})}, {{1, 1}}, 1e-12));
}

TEST(CalCircleBy3Pnts, CircleThroughChordAndRise)
{
    // The entry-and-exit search: a circle through E, X and the point h below their midpoint.
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    // The ends are at least 1 apart in x and h is at least 0.5, which keeps the three points well
    // away from a straight line.
    for (int t = 0; t < 500; ++t) {
        const CPntStr e(u(rng) * 200, u(rng) * 50);
        const CPntStr x(e.x + 1 + u(rng) * 200, u(rng) * 50);
        const double h = 0.5 + u(rng) * 30;
        const CPntStr m((e.x + x.x) / 2, (e.y + x.y) / 2);
        const CPntStr p = CalCircleCentreByChord(e, x, h);
        ASSERT_NEAR(CalPntDist(p, m), h, 1e-9);
        ASSERT_LT(p.y, m.y);
        ASSERT_NEAR(CalPntDist(p, e), CalPntDist(p, x), 1e-9);
        double R;
        CPntStr o;
        ASSERT_TRUE(CalCircleBy3Pnts(e, x, p, R, o));
        // The tolerance grows with R because flat arcs have large circles: a level chord 200 wide
        // with h = 0.5 gives R = (10000 + 0.25) / 1 = 10000.25.
        for (const CPntStr& q : {e, x, p})
            ASSERT_NEAR(CalPntDist(o, q), R, 1e-6 * R);
    }
}

// Puts an extreme value in turn into the centre's x, its y, the radius and one ground vertex. Most
// results are dropped: the calls have to return, and the crossing counts have to stay within their
// limits.
TEST(CircleOps, UndefinedAndHugeInputsReturn)
{
    const double bad[] = {kNaN, kInf, -kInf, 1e300, -1e300, 0};
    const Line ground = L({{-20, 4}, {-4, 4}, {-3, -2}, {3, -2}, {5, 4}, {20, 4}});
    for (double v : bad) {
        for (int pos = 0; pos < 4; ++pos) {
            double c[3] = {0, 10, 10};
            if (pos < 3)
                c[pos] = v;
            Line line = ground;
            if (pos == 3)
                line[2].y = v;
            CPntStr pair[2], seg[2];
            EXPECT_LE(CalSegmentCircleCross(line[0], line[2], c[0], c[1], c[2], seg), 2);
            Line cross;
            CalPolylineCircleCross(line, c[0], c[1], c[2], cross);
            // A segment gives at most two crossings, so the six ground points allow no more than
            // ten.
            EXPECT_LE(cross.size(), 2 * (line.size() - 1));
            SelectLongestChord(true, cross, line, c[0], c[1], c[2], v, pair);
            CalCircleEntryExit(false, line, c[0], c[1], c[2], 0, pair);
            CalCircleEntryExit(true, line, c[0], c[1], c[2], v, pair);
            CalPntToSegmentDist({v, 1}, line[0], line[2]);
            CalCircleCentreByChord({0, 0}, {v, 1}, 3);
            CalCircleCentreByChord({0, 0}, {4, 0}, v);
            double R;
            CPntStr o;
            CalCircleBy3Pnts({0, 0}, {v, 1}, {2, 0}, R, o);
        }
    }
}
