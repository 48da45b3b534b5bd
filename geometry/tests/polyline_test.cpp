#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

#include "geometry/Polyline.h"
#include "geometry/tests/GeomTest.h"

namespace {

// Builds n vertices with both coordinates drawn from 0 to 100. Sorting looks at x only, so y stays
// random. The two draws are arguments of one call and C++ leaves their order open, so the same
// seed may swap x and y under another compiler; callers should not count on particular
// coordinates.
Line RandomLine(std::mt19937& rng, int n, bool sorted)
{
    std::uniform_real_distribution<double> u(0.0, 100.0);
    Line l;
    for (int i = 0; i < n; ++i)
        l.emplace_back(u(rng), u(rng));
    if (sorted)
        std::sort(l.begin(), l.end(), [](const CPntStr& a, const CPntStr& b) { return a.x < b.x; });
    return l;
}

// Crossings of every segment of A with every segment of B, in order, without duplicates.
Line AllCrossings(const Line& a, const Line& b)
{
    Line out;
    CPntStr c;
    // Writing the bound as i + 1 < size keeps empty and one-point lines out of the loop; size() -
    // 1 would wrap round for an empty line.
    for (size_t i = 0; i + 1 < a.size(); ++i)
        for (size_t j = 0; j + 1 < b.size(); ++j)
            if (CalSegmentCross(a[i], a[i + 1], b[j], b[j + 1], c))
                out.push_back(c);
    // Only neighbours in the list collapse. A crossing at a vertex of B is found by two
    // consecutive j and becomes one point, but the same place found again later, with other
    // crossings in between, stays in the list twice.
    UniquePnts(out);
    return out;
}

bool Contains(const Line& l, const CPntStr& p, double tol)
{
    // The tolerance is inclusive and applies to each axis separately, so the accepted area is a
    // square around p, not a circle.
    return std::any_of(l.begin(), l.end(), [&](const CPntStr& q) {
        return std::abs(q.x - p.x) <= tol && std::abs(q.y - p.y) <= tol;
    });
}

}  // namespace

TEST(PntEquality, StrictToleranceOnBothAxes)
{
    struct Case {
        CPntStr a, b;
        bool same;
    };
    // Both axes must differ by less than 0.0001: 0.00009 still counts as the same point, exactly
    // 0.0001 does not, and one close axis cannot make up for a far one. A NaN coordinate makes a
    // point differ even from itself, because comparisons with NaN are false.
    const Case cases[] = {
        {{0, 0}, {0.00009, -0.00009}, true}, {{0, 0}, {0.0001, 0}, false},
        {{0, 0}, {0, -0.0001}, false},       {{0, 0}, {0.00005, 0.0002}, false},
        {{kNaN, 0}, {kNaN, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Str({c.a, c.b}));
        EXPECT_EQ(IsSamePnt(c.a, c.b), c.same);
        // Equality has to hold in both directions, so the swapped call must give the same answer.
        EXPECT_EQ(IsSamePnt(c.b, c.a), c.same);
    }
}

TEST(UniquePnts, ComparesWithLastKeptPoint)
{
    struct Case {
        Line in, out;
    };
    // In the drifting run, 0.00006 is dropped for being close to 0. Then 0.00012 is measured
    // against 0, the last point kept, and stays; 0.00018 is only 0.00006 past that and goes;
    // 0.00024 is 0.00012 past it and stays. Comparing with the previous input point instead would
    // drop everything after the first.
    const Case cases[] = {
        {{}, {}},
        {L({{1, 1}}), L({{1, 1}})},
        // A drifting run is thinned against its first point, never chained away.
        {L({{0, 0}, {0.00006, 0}, {0.00012, 0}, {0.00018, 0}, {0.00024, 0}}),
         L({{0, 0}, {0.00012, 0}, {0.00024, 0}})},
        // Only neighbours collapse; nothing is sorted.
        {L({{5, 5}, {0, 0}, {5, 5}, {5.00001, 5}}), L({{5, 5}, {0, 0}, {5, 5}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Str(c.in));
        Line l = c.in;
        UniquePnts(l);
        EXPECT_TRUE(PntsNear(l, c.out, 0));
    }
}

TEST(UniquePnts, SlipPointsKeepTheirIndex)
{
    std::vector<CSurfPntInfo> v{{1, {0, 0}}, {2, {0.00005, 0}}, {3, {1, 0}}, {4, {1, 0.00001}}};
    UniquePnts(v);
    // ASSERT rather than EXPECT, since the next lines index v and must not run on a shorter
    // vector. The survivor of each close pair is the earlier point, with its own index 1 or 3.
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0], CSurfPntInfo(1, {0, 0}));
    EXPECT_EQ(v[1], CSurfPntInfo(3, {1, 0}));
}

TEST(UniquePnts, IsIdempotent)
{
    std::mt19937 rng(11);
    // Steps reach 0.0003 in x and 0.00015 either way in y, so neighbours fall on both sides of the
    // 0.0001 tolerance and runs of several close points occur.
    std::uniform_real_distribution<double> step(0.0, 0.0003);
    for (int t = 0; t < 200; ++t) {
        Line l;
        double x = 0, y = 0;
        for (int i = 0; i < 40; ++i) {
            x += step(rng);
            y += step(rng) - 0.00015;
            l.emplace_back(x, y);
        }
        UniquePnts(l);
        for (size_t i = 1; i < l.size(); ++i)
            ASSERT_FALSE(IsSamePnt(l[i - 1], l[i]));
        // Once no two neighbours are close, a second pass has nothing to remove, so it must return
        // the very same list.
        Line again = l;
        UniquePnts(again);
        ASSERT_TRUE(PntsNear(again, l, 0));
    }
}

TEST(SortPntsByX, StableAndSafeWithNaN)
{
    for (int n : {5, 200}) {
        SCOPED_TRACE(n);
        Line l;
        // The x values cycle through 0, 1, 2, so every third point ties. Because y grows with the
        // input position, a stable sort must leave y increasing within each group of equal x.
        for (int i = 0; i < n; ++i)
            l.emplace_back((i * 7) % 3, i);  // y records the input order
        SortPntsByX(l);
        for (size_t i = 1; i < l.size(); ++i) {
            ASSERT_LE(l[i - 1].x, l[i].x);
            if (l[i - 1].x == l[i].x) {
                ASSERT_LT(l[i - 1].y, l[i].y);
            }
        }

        // The list is already sorted here, so the NaN values start at the front and in the middle.
        // Both must move to the end, and the order check below stops two short of it because
        // comparisons with NaN would tell it nothing.
        l[n / 2].x = kNaN;
        l[0].x = kNaN;
        SortPntsByX(l);
        EXPECT_TRUE(std::isnan(l[n - 1].x));
        EXPECT_TRUE(std::isnan(l[n - 2].x));
        EXPECT_TRUE(std::is_sorted(l.begin(), l.end() - 2,
                                   [](const CPntStr& a, const CPntStr& b) { return a.x < b.x; }));
    }
}

TEST(SortPntsByX, MatchesStableSortAtEverySize)
{
    std::mt19937 rng(17);
    for (int n : {2, 31, 32, 33, 64, 65, 100, 1000, 5000}) {
        for (int t = 0; t < 4; ++t) {
            // The four rounds differ in kind: t = 0 has only the keys 0 to 3, t = 1 presorts the
            // first half, t = 2 is plain random, and t = 3 puts NaN at positions 4, 13, 22 and so
            // on.
            SCOPED_TRACE(std::to_string(n) + "/" + std::to_string(t));
            // Few distinct keys, so that ties are common; y records the input order.
            std::uniform_int_distribution<int> key(0, t == 0 ? 3 : n);
            std::vector<CSurfPntInfo> v;
            for (int i = 0; i < n; ++i)
                v.emplace_back(i, CPntStr(t == 3 && i % 9 == 4 ? kNaN : key(rng) * 0.5, i));
            if (t == 1)  // a sorted line followed by a sorted tail, as the merges build it
                std::sort(
                    v.begin(), v.begin() + n / 2,
                    [](const CSurfPntInfo& a, const CSurfPntInfo& b) { return a.Pnt.x < b.Pnt.x; });
            // Copied after the presort, because std::sort may reorder ties in the first half. The
            // expected order must start from the same sequence that SortPntsByX receives.
            auto want = v;
            // The second clause places every number before every NaN and treats NaN values as
            // equal to each other. A bare less-than would not be a valid ordering for
            // std::stable_sort once NaN is present.
            std::stable_sort(want.begin(), want.end(), [](const CSurfPntInfo& a, const CSurfPntInfo& b) {
                return a.Pnt.x < b.Pnt.x || (!std::isnan(a.Pnt.x) && std::isnan(b.Pnt.x));
            });
            SortPntsByX(v);
            ASSERT_EQ(v.size(), want.size());
            for (size_t i = 0; i < v.size(); ++i)
                ASSERT_EQ(v[i].index, want[i].index) << i;
        }
    }
}

TEST(GetPolylineY, VertexPassThenSegmentPass)
{
    const Line tri = L({{0, 0}, {10, 10}, {20, 0}});
    struct Case {
        Line line;
        double x;
        bool found;
        double y;
    };
    // Vertices within 0.0001 of x are tried before any segment. For the line (0,0), (10,10),
    // (5,100) and x = 5, the first segment would give 5, but the last vertex matches and gives
    // 100. Segments are only used where x grows along them, so (10,0) to (0,10) yields nothing at
    // x = 5.
    const Case cases[] = {
        {tri, 5, true, 5},
        {tri, 15, true, 5},
        {tri, 20.00005, true, 0},  // just beyond the last vertex
        {tri, 20.0002, false, 0},
        {tri, -0.00005, true, 0},
        {tri, -0.0002, false, 0},
        {tri, 10.00005, true, 10},  // the vertex's y, not an interpolated one
        {tri, 0.0001, true, 0},     // vertex test is inclusive
        {tri, kNaN, false, 0},
        // A later vertex wins over an earlier segment.
        {L({{0, 0}, {10, 10}, {5, 100}}), 5, true, 100},
        // Only a backward segment spans x.
        {L({{10, 0}, {0, 10}}), 5, false, 0},
        {L({{3, 4}}), 3, false, 0},
        {{}, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Str(c.line) + " x=" + std::to_string(c.x));
        // The marker -99 must survive a failed lookup: y is written only when the function returns
        // true.
        double y = -99;
        EXPECT_EQ(GetPolylineY(c.line, c.x, y), c.found);
        EXPECT_DOUBLE_EQ(y, c.found ? c.y : -99);
    }
}

TEST(SetSurfPntsY, SetsOnlyPointsOnTheLine)
{
    const Line tri = L({{0, 0}, {10, 10}, {20, 0}});
    struct Case {
        Line line;
        double x;
        double y;
    };
    // The limits are strict here, unlike in GetPolylineY. At x = 0.0001 the point is neither
    // closer than 0.0001 to the first vertex nor more than 0.0001 inside the segment, so it keeps
    // y = 7, while GetPolylineY gives 0 for the same x.
    const Case cases[] = {
        {tri, -1, 7},  // outside: unchanged
        {tri, 21, 7},
        {tri, 0.00005, 0},
        {tri, 0.0001, 7},  // neither strictly near the vertex nor strictly inside
        {tri, 5, 5},
        {tri, 10.00005, 10},
        {tri, 19.99995, 0},  // taken by the last-vertex test
        {{}, 5, 7},
        {L({{3, 4}}), 3.00005, 4},
        {L({{3, 4}}), 3.5, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Str(c.line) + " x=" + std::to_string(c.x));
        std::vector<CSurfPntInfo> v{{3, {c.x, 7}}};
        SetSurfPntsY(v, c.line);
        // Only y may change; index and x have to come through untouched.
        EXPECT_EQ(v[0].index, 3);
        EXPECT_EQ(v[0].Pnt.x, c.x);
        EXPECT_DOUBLE_EQ(v[0].Pnt.y, c.y);
    }
}

TEST(CalSegmentCross, Cases)
{
    struct Case {
        CPntStr p1, p2, p3, p4;
        bool found;
        CPntStr at;
    };
    // Shared ends and T junctions count as crossings. Vertical, zero-length and parallel segments
    // report none, even where they visibly meet, as (1,-1) to (1,1) does with the x axis. In the
    // case marked as crossing outside, the extended lines meet at x = -0.75, left of both
    // segments.
    const Case cases[] = {
        {{0, 0}, {1, 1}, {1, 1}, {2, 0}, true, {1, 1}},  // meet at an end
        {{0, 0}, {2, 2}, {0, 2}, {2, 0}, true, {1, 1}},
        {{2, 2}, {0, 0}, {2, 0}, {0, 2}, true, {1, 1}},  // ends given right to left
        {{0, 0}, {2, 0}, {1, 0}, {2, 1}, true, {1, 0}},  // T junction
        {{1, -1}, {1, 1}, {0, 0}, {2, 0}, false, {}},    // vertical
        {{0, 0}, {2, 0}, {1, 1}, {1, -1}, false, {}},
        {{1, 0}, {1, 0}, {0, 0}, {2, 0}, false, {}},      // zero length
        {{0, 0}, {2, 0}, {1, 0}, {3, 0}, false, {}},      // collinear overlap
        {{0, 0}, {2, 2}, {0, 1}, {2, 3}, false, {}},      // parallel
        {{0, 0}, {2, 2}, {1.5, 0}, {3, 0.5}, false, {}},  // lines cross outside
        {{0, 0}, {1, 1}, {1.5, 0}, {3, 1}, false, {}},    // disjoint x
        {{0, 0}, {kNaN, 1}, {0, 1}, {1, 0}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Str({c.p1, c.p2, c.p3, c.p4}));
        // A failed call must leave the output point alone, which AllCrossings relies on when it
        // reuses one variable for every pair.
        CPntStr x(-99, -99);
        EXPECT_EQ(CalSegmentCross(c.p1, c.p2, c.p3, c.p4, x), c.found);
        EXPECT_TRUE(PntsNear({x}, {c.found ? c.at : CPntStr(-99, -99)}, 1e-12));
    }
}

TEST(CalPolylineCross, EnumerationOrderWithoutDuplicates)
{
    struct Case {
        Line a, b, out;
    };
    const Line zig = L({{0, -1}, {1, 1}, {2, -1}, {3, 1}});
    // For A going (0,0), (4,0), (0,2), B follows y = 5 - 2x. A's first segment meets it at x = 2.5
    // and the second at x = 2, so 2.5 comes first although it lies further right.
    const Case cases[] = {
        {L({{0, 0}, {4, 0}}), zig, L({{0.5, 0}, {1.5, 0}, {2.5, 0}})},
        // Crossing at a vertex of B, found on both of its segments.
        {L({{0, 0}, {2, 0}}), L({{0, -1}, {1, 0}, {2, 1}}), L({{1, 0}})},
        // In the order of A's segments, not by x.
        {L({{0, 0}, {4, 0}, {0, 2}}), L({{1, 3}, {3, -1}}), L({{2.5, 0}, {2, 1}})},
        {L({{0, 0}}), zig, {}},
        {L({{0, 0}, {4, 0}}), {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Str(c.a) + "x " + Str(c.b));
        // The old content must not remain: even when there are no crossings, or a line is too
        // short, the output ends up empty.
        Line out = L({{9, 9}});
        CalPolylineCross(c.a, c.b, out);
        EXPECT_TRUE(PntsNear(out, c.out));
    }

    Line a = L({{0, 0}, {4, 0}});
    CalPolylineCross(a, zig, a);  // output may be an input
    EXPECT_TRUE(PntsNear(a, cases[0].out));
}

TEST(CalPolylineCross, RandomLinesMatchEveryPairOfSegments)
{
    std::mt19937 rng(13);
    // The remainders by 3, 2 and 5 vary independently, so sorted and unsorted A and B are met in
    // every combination, with and without a vertical piece.
    for (int t = 0; t < 400; ++t) {
        const Line a = RandomLine(rng, 2 + t % 15, t % 3 == 0);
        Line b = RandomLine(rng, 2 + t % 11, t % 2 == 0);
        // The vertex takes over the x of the one before it, so a sorted B stays sorted. B has at
        // least two points, which keeps the index size / 2 - 1 valid.
        if (t % 5 == 0)
            b[b.size() / 2].x = b[b.size() / 2 - 1].x;  // a vertical piece
        const Line want = AllCrossings(a, b);
        Line got;
        CalPolylineCross(a, b, got);
        // The tolerance is 0, so a faster search may skip pairs but must compute each crossing
        // with the same arithmetic and list it in the same order.
        ASSERT_TRUE(PntsNear(got, want, 0)) << t;
    }
}

TEST(InsertPolylineCross, AddsCrossingsSortedAndUnique)
{
    struct Case {
        Line a, b, out;
    };
    // The crossings go into A itself, between its own vertices. In the second case B passes
    // through (1,0), already a vertex of A, and duplicate removal leaves one copy. The last case
    // stays in the order 3, 1, which shows that the sort is skipped too.
    const Case cases[] = {
        {L({{0, 0}, {4, 0}}), L({{0, -1}, {1, 1}, {2, -1}, {3, 1}}),
         L({{0, 0}, {0.5, 0}, {1.5, 0}, {2.5, 0}, {4, 0}})},
        // Crossing on a vertex of A is not doubled.
        {L({{0, 0}, {1, 0}, {2, 0}}), L({{0.5, -1}, {1.5, 1}}), L({{0, 0}, {1, 0}, {2, 0}})},
        // Nothing happens to a one-point A or with a one-point B, even unsorted.
        {L({{3, 0}}), L({{0, -1}, {5, 1}}), L({{3, 0}})},
        {L({{3, 0}, {1, 0}}), L({{2, 2}}), L({{3, 0}, {1, 0}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Str(c.a) + "x " + Str(c.b));
        Line a = c.a;
        const Line b = c.b;
        InsertPolylineCross(a, b);
        EXPECT_TRUE(PntsNear(a, c.out));
        EXPECT_TRUE(PntsNear(b, c.b, 0));
    }
}

TEST(InsertPolylineCross, RandomLinesKeepOrderAndEveryCrossing)
{
    std::mt19937 rng(7);
    for (int t = 0; t < 300; ++t) {
        const Line a0 = RandomLine(rng, 2 + t % 12, true);
        const Line b = RandomLine(rng, 2 + t % 9, t % 2 == 0);
        Line cross;
        // B comes first in the call, so the crossings are listed along B; only their presence in A
        // is checked below, not their order.
        CalPolylineCross(b, a0, cross);
        Line a = a0;
        InsertPolylineCross(a, b);
        ASSERT_TRUE(std::is_sorted(a.begin(), a.end(),
                                   [](const CPntStr& p, const CPntStr& q) { return p.x < q.x; }));
        for (size_t i = 1; i < a.size(); ++i)
            ASSERT_FALSE(IsSamePnt(a[i - 1], a[i]));
        // A crossing or vertex may have been dropped as a duplicate, but then a kept point lies
        // within 0.0001 of it. That is why presence is tested with this tolerance and not exactly.
        for (const CPntStr& p : cross)
            ASSERT_TRUE(Contains(a, p, 0.0001)) << Str({p});
        for (const CPntStr& p : a0)
            ASSERT_TRUE(Contains(a, p, 0.0001)) << Str({p});
    }
}

TEST(MergePntsAboveLine, AddsPointsOfBUnderPointsOfA)
{
    const Line flat = L({{0, 0}, {10, 0}});
    struct Case {
        Line a, b, out;
    };
    // The result is B plus, for each point of A on or above B, the point of B at the same x. Over
    // the flat line, (2,1) gives (2,0), (5,-1) lies below and gives nothing, and (8,0) lies on the
    // line and counts. With the margin, -0.00005 still passes but -0.0002 does not.
    const Case cases[] = {
        // Above, below, on the line.
        {L({{2, 1}, {5, -1}, {8, 0}}), flat, L({{0, 0}, {2, 0}, {8, 0}, {10, 0}})},
        // On-or-above margin 0.0001.
        {L({{3, -0.00005}, {6, -0.0002}}), flat, L({{0, 0}, {3, 0}, {10, 0}})},
        // At a vertex of B, and within 0.00001 of its ends: nothing.
        {L({{5, 1}, {0.000005, 1}, {9.999995, 1}}), L({{0, 0}, {5, 0}, {10, 0}}),
         L({{0, 0}, {5, 0}, {10, 0}})},
        // Unsorted A: out is sorted.
        {L({{7, 8}, {4, 5}}), L({{0, 0}, {10, 10}}), L({{0, 0}, {4, 4}, {7, 7}, {10, 10}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Str(c.a));
        Line out;
        MergePntsAboveLine(c.a, c.b, out);
        EXPECT_TRUE(PntsNear(out, c.out));
    }

    // With fewer than two points in either line the output keeps its old content. This differs
    // from CalPolylineCross, which empties it.
    Line out = L({{9, 9}});
    MergePntsAboveLine(L({{1, 1}}), flat, out);
    EXPECT_TRUE(PntsNear(out, L({{9, 9}}), 0));
    MergePntsAboveLine(L({{1, 1}, {2, 2}}), L({{0, 0}}), out);
    EXPECT_TRUE(PntsNear(out, L({{9, 9}}), 0));

    // B is also the output here, so its vertices must not be overwritten while they are still
    // being read.
    Line b = flat;
    MergePntsAboveLine(L({{2, 1}, {4, 1}}), b, b);
    EXPECT_TRUE(PntsNear(b, L({{0, 0}, {2, 0}, {4, 0}, {10, 0}})));
}

TEST(MergePntsAboveLine, RandomLinesMatchTheFirstStrictSegment)
{
    // Reference: every point of A tested against B's segments in order.
    auto reference = [](const Line& a, const std::vector<CSurfPntInfo>& b) {
        // Starting from B puts its vertices ahead of the added points, and the stable sort keeps
        // them ahead at equal x. Duplicate removal therefore keeps B's vertex rather than the
        // added point.
        std::vector<CSurfPntInfo> out = b;
        for (const CPntStr& p : a) {
            for (size_t j = 0; j + 1 < b.size(); ++j) {
                const CPntStr& q0 = b[j].Pnt;
                const CPntStr& q1 = b[j + 1].Pnt;
                if (q0.x + 0.00001 < p.x && p.x < q1.x - 0.00001) {
                    const double yB = q0.y + (q1.y - q0.y) / (q1.x - q0.x) * (p.x - q0.x);
                    if (p.y > yB - 0.0001)
                        out.emplace_back(b[j].index, CPntStr(p.x, yB));
                    // The first segment that holds p.x settles the matter, even if p lies below
                    // it. On an unsorted B a later segment may cover the same x, and it must not
                    // get a second chance.
                    break;
                }
            }
        }
        std::stable_sort(out.begin(), out.end(),
                         [](const CSurfPntInfo& u, const CSurfPntInfo& v) { return u.Pnt.x < v.Pnt.x; });
        UniquePnts(out);
        return out;
    };
    std::mt19937 rng(19);
    std::vector<CSurfPntInfo> out;  // reused, as slicing does
    for (int t = 0; t < 600; ++t) {
        const Line a = RandomLine(rng, 2 + t % 50, t % 4 != 0);
        Line bl = RandomLine(rng, 2 + t % 23, t % 3 != 0);
        if (t % 5 == 0)
            bl[bl.size() / 2].x = bl[bl.size() / 2 - 1].x;  // a vertical piece
        // When t is also a multiple of 5, the step above has just made the two x values equal, so
        // this leaves a piece 0.000005 wide. No x can be more than 0.00001 inside both of its
        // ends, so nothing may be added there.
        if (t % 7 == 0)
            bl[bl.size() / 2].x += 0.000005;  // a piece narrower than the margins
        std::vector<CSurfPntInfo> b;
        for (size_t i = 0; i < bl.size(); ++i)
            b.emplace_back(static_cast<int>(i), bl[i]);
        MergeSurfPntsAboveLine(a, b, out);
        const auto want = reference(a, b);
        ASSERT_EQ(out.size(), want.size()) << t;
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ(out[i], want[i]) << t << " at " << i;

        // The version without indices must give the same points as the indexed one, so the same
        // reference serves for both.
        Line plain;
        MergePntsAboveLine(a, bl, plain);
        ASSERT_EQ(plain.size(), want.size()) << t;
        for (size_t i = 0; i < plain.size(); ++i)
            ASSERT_EQ(plain[i], want[i].Pnt) << t << " at " << i;
    }
}

TEST(MergeSurfPntsAboveLine, NewPointTakesIndexOfLeftVertex)
{
    const std::vector<CSurfPntInfo> b{{1, {0, 0}}, {2, {4, 4}}, {3, {10, 4}}};
    std::vector<CSurfPntInfo> out;
    // At x = 6 the point falls on the segment from (4,4) to (10,4), giving (6,4) with index 2; at
    // x = 2 it falls on the first segment, giving (2,2) with index 1. The point (3,0) is below the
    // line's height of 3 and adds nothing.
    MergeSurfPntsAboveLine(L({{6, 5}, {2, 9}, {3, 0}}), b, out);
    ASSERT_EQ(out.size(), 5u);
    EXPECT_EQ(out[0], b[0]);
    EXPECT_EQ(out[1], CSurfPntInfo(1, {2, 2}));
    EXPECT_EQ(out[2], b[1]);
    EXPECT_EQ(out[3], CSurfPntInfo(2, {6, 4}));
    EXPECT_EQ(out[4], b[2]);
}

TEST(ClipPolylineByXRange, Cases)
{
    const Line seg = L({{0, 0}, {2, 1}});
    const Line tri = L({{0, 0}, {1, 1}, {2, 0}});
    struct Case {
        Line line;
        double x1, x2;
        bool extend, ok;
        Line out;
    };
    // With extend, the end heights are carried on flat: -5 gets y = 0 and 5 gets y = 1. Without
    // it, the result stops at the line's own ends, and a range wholly outside fails. Starting at
    // 1.00005 takes y = 1 from the vertex close by, where interpolation would give 0.99995.
    const Case cases[] = {
        {seg, -5, 5, true, true, L({{-5, 0}, {0, 0}, {2, 1}, {5, 1}})},
        {seg, -5, 5, false, true, L({{0, 0}, {2, 1}})},
        {seg, 3, 4, true, true, L({{3, 1}, {4, 1}})},  // right of the line
        {seg, 3, 4, false, false, {}},
        {seg, -4, -3, true, true, L({{-4, 0}, {-3, 0}})},  // left of the line
        {seg, -4, -3, false, false, {}},
        {seg, 0.5, 1.5, false, true, L({{0.5, 0.25}, {1.5, 0.75}})},
        {seg, -1, 1, true, true, L({{-1, 0}, {0, 0}, {1, 0.5}})},
        {seg, -1, 1, false, true, L({{0, 0}, {1, 0.5}})},
        {seg, 1, 3, true, true, L({{1, 0.5}, {2, 1}, {3, 1}})},
        {seg, 1, 3, false, true, L({{1, 0.5}, {2, 1}})},
        {tri, 0.5, 1.5, false, true, L({{0.5, 0.5}, {1, 1}, {1.5, 0.5}})},
        // A vertex within 0.0001 of the start is left out.
        {tri, 1.00005, 1.5, false, true, L({{1.00005, 1}, {1.5, 0.5}})},
        // Equal x values are pulled apart by 0.001.
        {L({{0, 0}, {3, 1}, {3, 2}, {6, 2}}), -1, 10, false, true,
         L({{0, 0}, {3, 1}, {3.001, 2}, {6, 2}})},
        // One point after removing duplicates.
        {L({{0, 0}, {0.00005, 0}}), -1, 1, true, false, {}},
        {seg, kNaN, kNaN, true, false, {}},
        {seg, kNaN, 1, true, false, {}},
        {seg, kNaN, 1, false, false, {}},
        {seg, 1, kNaN, true, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Str(c.line) + " [" + std::to_string(c.x1) + ", " + std::to_string(c.x2) +
                     "] extend=" + std::to_string(c.extend));
        // A failed clip must clear this old point as well as return false. GetPolylinePart, in
        // contrast, leaves its output alone on failure.
        Line out = L({{9, 9}});
        EXPECT_EQ(ClipPolylineByXRange(c.line, c.x1, c.x2, c.extend, out), c.ok);
        EXPECT_TRUE(PntsNear(out, c.out, 1e-12));
    }

    // The line serves as input and output at once, so clipping must not destroy vertices it has
    // yet to read.
    Line l = tri;
    EXPECT_TRUE(ClipPolylineByXRange(l, 0.5, 1.5, false, l));
    EXPECT_TRUE(PntsNear(l, L({{0.5, 0.5}, {1, 1}, {1.5, 0.5}})));
}

TEST(GetPolylinePart, Cases)
{
    const Line tent = L({{0, 0}, {2, 2}, {4, 0}});
    struct Case {
        Line line;
        double xa, xb;
        bool ok;
        Line out;
    };
    // The bounds may come in either order, and equal bounds are widened by 0.001, so 1 to 1 ends
    // at 1.001. The part is never extended past the line. From -1 to 0.0002 a usable piece of
    // 0.0002 remains, but from -1 to 0.00005 the remainder is too narrow and the call fails.
    const Case cases[] = {
        {tent, 1, 3, true, L({{1, 1}, {2, 2}, {3, 1}})},
        {tent, 3, 1, true, L({{1, 1}, {2, 2}, {3, 1}})},
        {tent, 1, 1, true, L({{1, 1}, {1.001, 1.001}})},
        {tent, -1, 1, true, L({{0, 0}, {1, 1}})},
        {tent, 3, 10, true, L({{3, 1}, {4, 0}})},
        {tent, -1, 10, true, tent},
        {tent, -1, 0.0002, true, L({{0, 0}, {0.0002, 0.0002}})},
        {tent, -5, -1, false, L({{9, 9}})},
        {tent, -1, 0.00005, false, L({{9, 9}})},
        {tent, 4.00005, 6, false, L({{9, 9}})},
        {L({{1, 1}}), 0, 2, false, L({{9, 9}})},
        {tent, kNaN, 3, false, L({{9, 9}})},
        {tent, 1, kNaN, false, L({{9, 9}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Str(c.line) + " [" + std::to_string(c.xa) + ", " + std::to_string(c.xb) + "]");
        Line out = L({{9, 9}});
        EXPECT_EQ(GetPolylinePart(c.line, c.xa, c.xb, out), c.ok);
        EXPECT_TRUE(PntsNear(out, c.out, 1e-12));
    }
}

TEST(KeepLongestRunBelow, Cases)
{
    const Line b10 = L({{0, 10}, {20, 10}});
    struct Case {
        const char* what;
        Line a, b, out;
    };
    // In the equal case A crosses height 10 at x = 2 and x = 18, leaving two stretches of width 2,
    // and the left one is kept. In the case before it the crossings are at 2 and 13, so the right
    // stretch wins with 7 against 2. For the vertex 0.00002 above, A is still at about 9.99999
    // where B ends at x = 20, so there is no crossing and the vertex alone decides.
    const Case cases[] = {
        {"wholly below, no crossing: kept, sorted, unique", L({{5, 0}, {0, 0}, {2, 0}, {2.00005, 0}}),
         b10, L({{0, 0}, {2, 0}, {5, 0}})},
        {"vertex 0.00002 above, no crossing: emptied",
         L({{0, 0}, {5, 0}, {20.00005, 10.00002}}),
         b10,
         {}},
        {"vertex 0.000005 above, no crossing: kept", L({{0, 0}, {5, 0}, {20.00005, 10.000005}}), b10,
         L({{0, 0}, {5, 0}, {20.00005, 10.000005}})},
        {"middle above: longer end stretch, cut at the crossing", L({{0, 0}, {4, 20}, {6, 20}, {20, 0}}),
         b10, L({{13, 10}, {20, 0}})},
        {"equal stretches: the first wins", L({{0, 0}, {4, 20}, {16, 20}, {20, 0}}), b10,
         L({{0, 0}, {2, 10}})},
        {"pieces beyond B are skipped", L({{-5, 0}, {0, 0}, {10, 0}, {50, 0}}), b10,
         L({{0, 0}, {10, 0}})},
        {"a piece where B is undefined does not break the run",
         L({{0, 0}, {3, 0}, {4.5, 0}, {5.5, 0}, {8, 0}}),
         L({{0, 10}, {4, 10}, {kNaN, 10}, {6, 10}, {20, 10}}),
         L({{0, 0}, {3, 0}, {4.5, 0}, {5.5, 0}, {8, 0}})},
        {"a run narrower than 0.001 is restarted by the next piece", L({{0, 0}, {0.0005, 0}, {5, 0}}),
         b10, L({{0.0005, 0}, {5, 0}})},
        {"a run of 0.001 goes on", L({{0, 0}, {0.001, 0}, {5, 0}}), b10,
         L({{0, 0}, {0.001, 0}, {5, 0}})},
        {"wholly above with crossings at the ends", L({{0, 10}, {10, 15}, {20, 10}}), b10, {}},
        {"one point", L({{5, 0}}), b10, {}},
        {"empty B", L({{0, 0}, {5, 0}}), {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Line a = c.a;
        KeepLongestRunBelow(a, c.b);
        EXPECT_TRUE(PntsNear(a, c.out));
    }
}

TEST(PolylineOps, UndefinedAndHugeInputsReturn)
{
    // Each bad value is placed in A, in B and in the x arguments. Most results are ignored: the
    // point is that every call returns and that the outputs checked stay bounded in size.
    const double bad[] = {kNaN, kInf, -kInf, 1e300, -1e300};
    std::mt19937 rng(3);
    for (double v : bad) {
        for (int pos = 0; pos < 4; ++pos) {
            Line a = L({{0, 0}, {1, 2}, {2, -1}, {3, 1}, {4, 0}});
            Line b = L({{-1, 0.5}, {2, 0.5}, {5, 0.5}});
            (pos % 2 ? a[pos].x : a[pos].y) = v;
            b[pos % 3].y = v;
            double y;
            GetPolylineY(a, v, y);
            GetPolylineY(a, 1.5, y);
            Line out;
            CalPolylineCross(a, b, out);
            // A has four segments and B two, so no more than eight pairs can cross; the limit is a
            // loose one.
            EXPECT_LE(out.size(), 16u);
            Line ins = a;
            InsertPolylineCross(ins, b);
            MergePntsAboveLine(a, b, out);
            for (bool ext : {false, true}) {
                ClipPolylineByXRange(a, -1, v, ext, out);
                // Clipping can add at most a start and an end point to A's own vertices.
                EXPECT_LE(out.size(), a.size() + 2);
                ClipPolylineByXRange(a, v, 10, ext, out);
                EXPECT_LE(out.size(), a.size() + 2);
            }
            GetPolylinePart(a, v, 2, out);
            GetPolylinePart(a, 0, v, out);
            Line k = a;
            KeepLongestRunBelow(k, b);
            std::vector<CSurfPntInfo> s{{0, {v, 0}}, {1, {1, v}}, {2, {2, 0}}};
            SetSurfPntsY(s, a);
            std::vector<CSurfPntInfo> so;
            MergeSurfPntsAboveLine(a, s, so);
            UniquePnts(so);
        }
    }
}

namespace {

// A sorted line whose vertices often lie closer than the tolerances: repeated x, gaps of
// 0.00002 and 0.00008 (within the vertex match), 0.0005 and 0.002 (around the walker's
// reach) and whole metres.
Line ClusteredLine(std::mt19937& rng, int n)
{
    // Each entry is equally likely, so five steps in eight are 0.002 or less and clusters of
    // several vertices are common. No gap is negative, so x never goes back.
    const double gaps[] = {0.0, 0.00002, 0.00008, 0.0005, 0.002, 1.0, 1.0, 3.0};
    std::uniform_int_distribution<int> pick(0, 7);
    std::uniform_real_distribution<double> u(-5.0, 5.0);
    Line l;
    double x = 0.0;
    for (int i = 0; i < n; ++i) {
        x += gaps[pick(rng)];
        l.emplace_back(x, u(rng));
    }
    return l;
}

}  // namespace

// The walker answers exactly as GetPolylineY, for growing x, for x going back, on lines with
// clustered vertices, on unsorted lines and for x that is not a number.
TEST(CPolylineWalker, AnswersAsGetPolylineYInAnyOrder)
{
    std::mt19937 rng(23);
    for (int t = 0; t < 300; ++t) {
        const Line line =
            t % 10 == 9 ? RandomLine(rng, 2 + t % 20, false) : ClusteredLine(rng, 1 + t % 40);
        // On an unsorted line the last vertex need not have the largest x, so the random values
        // may miss part of the line. The values placed around each vertex below reach the rest.
        const double end = line.back().x + 1.0;
        std::vector<double> xs;
        std::uniform_real_distribution<double> u(-1.0, end);
        for (int i = 0; i < 60; ++i)
            xs.push_back(u(rng));
        for (const CPntStr& p : line)  // at, and just beside, every vertex
            for (double d : {0.0, 0.00005, -0.0001, 0.0001, 0.00011, 0.0009, -0.0011})
                xs.push_back(p.x + d);
        if (t % 3 != 0)
            std::sort(xs.begin(), xs.end());
        // NaN comes after all other values and is followed by a jump back to the first one, so an
        // answer is also demanded right after a question that has no place on the line.
        xs.push_back(std::nan(""));
        xs.push_back(xs.front());
        // One walker answers the whole list, so whatever position it remembers carries over from
        // question to question. Making a new one for each x would hide errors in that state.
        CPolylineWalker walk(line);
        for (double x : xs) {
            // Both start at the same marker, so the comparison below also shows that a failed
            // lookup leaves y alone in both functions.
            double want = -7.0, got = -7.0;
            const bool found = GetPolylineY(line, x, want);
            ASSERT_EQ(walk.YAt(x, got), found) << t << " x=" << x;
            ASSERT_EQ(got, want) << t << " x=" << x;
        }
    }
}

// On a sorted line SetSurfPntsY looks only near each x; its answers are those of the rule: the
// first vertex (but the last) within 0.0001 or segment holding x strictly inside, then the last
// vertex within 0.0001. Growing x, x going back and x that is not a number.
TEST(SetSurfPntsY, SortedLineAnswersAsTheScan)
{
    // Unlike GetPolylineY, this makes a single pass in which vertex and segment tests alternate,
    // so an earlier segment can win over a later vertex. y comes in by value and is returned
    // unchanged if nothing matches.
    auto scan = [](double x, double y, const Line& line) {
        for (size_t i = 0; i + 1 < line.size(); ++i) {
            const CPntStr& p = line[i];
            const CPntStr& q = line[i + 1];
            if (std::fabs(x - p.x) < 0.0001) {
                y = p.y;
                break;
            }
            if (x - p.x > 0.0001 && q.x - x > 0.0001) {
                y = p.y + (q.y - p.y) / (q.x - p.x) * (x - p.x);
                break;
            }
        }
        // The last vertex is tested after the loop and overrides whatever was found there, so it
        // wins when another vertex lies within 0.0001 of the same x.
        return std::fabs(x - line.back().x) < 0.0001 ? line.back().y : y;
    };
    std::mt19937 rng(29);
    for (int t = 0; t < 200; ++t) {
        const Line line = ClusteredLine(rng, 2 + t % 40);
        std::vector<CSurfPntInfo> pnts;
        std::uniform_real_distribution<double> u(-1.0, line.back().x + 1.0);
        for (int i = 0; i < 40; ++i)
            pnts.push_back({i, {u(rng), -7.0}});
        for (const CPntStr& p : line)
            for (double d : {0.0, 0.00005, -0.0001, 0.0001, 0.00011, 0.0009, -0.0011})
                pnts.push_back({0, {p.x + d, -7.0}});
        if (t % 3 != 0)
            SortPntsByX(pnts);
        pnts.push_back({0, {std::nan(""), -7.0}});
        // After the NaN point, x jumps back to the first one, which tests a search that starts
        // from where the previous point ended.
        pnts.push_back(pnts.front());
        std::vector<CSurfPntInfo> got = pnts;
        SetSurfPntsY(got, line);
        for (size_t i = 0; i < pnts.size(); ++i)
            ASSERT_EQ(got[i].Pnt.y, scan(pnts[i].Pnt.x, pnts[i].Pnt.y, line))
                << t << " x=" << pnts[i].Pnt.x;
    }
}

// On a sorted line, growing x values cost the vertices passed over once: the work does not
// grow with the line's length times the number of questions.
TEST(CPolylineWalker, GrowingXPassesEachVertexOnce)
{
    Line line;
    for (int i = 0; i < 100000; ++i)
        line.emplace_back(i * 0.5, std::sin(i * 0.01));
    CPolylineWalker walk(line);
    // The line ends at 49999.5 and the questions stay below 49999, so every lookup must succeed.
    // They are about 0.17 apart against a vertex spacing of 0.5, so several fall on each segment.
    const int queries = 300000;
    double y = 0.0;
    for (int i = 0; i < queries; ++i)
        ASSERT_TRUE(walk.YAt(i * (49999.0 / queries), y));
    // The limit is 1.6 million visits, while searching from the start for every question would
    // take billions. Counting visits instead of time keeps the result independent of the machine's
    // speed.
    EXPECT_LE(walk.Visits(), 4u * (line.size() + queries));
}

// The merge of two sorted lines gives the stable sort of A followed by its crossings with B,
// without duplicates: the list of the plain rule, also with clustered vertices.
TEST(InsertPolylineCross, SortedLinesGiveThePlainRulesList)
{
    std::mt19937 rng(29);
    for (int t = 0; t < 400; ++t) {
        const Line a0 = t % 2 ? ClusteredLine(rng, 2 + t % 30) : RandomLine(rng, 2 + t % 30, true);
        // When t is an odd multiple of 3, B is a random line left unsorted, so the plain rule is
        // checked for that input as well.
        Line b = t % 3 ? ClusteredLine(rng, 2 + t % 17) : RandomLine(rng, 2 + t % 17, t % 2 == 0);
        for (CPntStr& p : b)
            p.y *= 2.0;
        Line want = a0;
        // B drives the outer loop, which fixes the order in which the crossings are appended. The
        // stable sort keeps that order at equal x, so swapping the arguments could change which of
        // several close points survives.
        const Line cross = AllCrossings(b, a0);
        want.insert(want.end(), cross.begin(), cross.end());
        std::stable_sort(want.begin(), want.end(),
                         [](const CPntStr& p, const CPntStr& q) { return p.x < q.x; });
        UniquePnts(want);
        Line a = a0;
        InsertPolylineCross(a, b);
        ASSERT_TRUE(PntsNear(a, want, 0)) << t;
    }
}

// Crossings and merges of two sorted lines with clustered vertices, against the plain rules:
// every pair of segments in order, and every point of A against B's first strict segment.
TEST(SortedLines, CrossingsAndMergesMatchThePlainRules)
{
    std::mt19937 rng(31);
    for (int t = 0; t < 400; ++t) {
        const Line a = ClusteredLine(rng, 2 + t % 35);
        Line b = ClusteredLine(rng, 2 + t % 21);
        for (CPntStr& p : b)
            p.y = p.y * 1.5 + (t % 3) - 1.0;
        const Line want = AllCrossings(a, b);
        Line got;
        CalPolylineCross(a, b, got);
        ASSERT_TRUE(PntsNear(got, want, 0)) << t;

        // Same plain rule as the indexed reference above, without indices: B's vertices go in
        // first, so they stay ahead of added points with equal x and outlive them when duplicates
        // are removed.
        Line merged = b;
        for (const CPntStr& p : a) {
            for (size_t j = 0; j + 1 < b.size(); ++j) {
                if (b[j].x + 0.00001 < p.x && p.x < b[j + 1].x - 0.00001) {
                    const double yB =
                        b[j].y + (b[j + 1].y - b[j].y) / (b[j + 1].x - b[j].x) * (p.x - b[j].x);
                    if (p.y > yB - 0.0001)
                        merged.emplace_back(p.x, yB);
                    break;
                }
            }
        }
        std::stable_sort(merged.begin(), merged.end(),
                         [](const CPntStr& p, const CPntStr& q) { return p.x < q.x; });
        UniquePnts(merged);
        Line out;
        MergePntsAboveLine(a, b, out);
        ASSERT_TRUE(PntsNear(out, merged, 0)) << t;
    }
}

// The crossings of one line with many, and the merges of many lines into one, made in place
// near each of them, against one InsertPolylineCross or MergePntsAboveLine after another: the
// same points, bit for bit. The lines cross it at its
// vertices or just before them, run along it, overlap or miss it, and some are unsorted or
// hold a value that is not a number; it is long enough to be kept in several chunks.
TEST(LinesIntoOne, AsOneLineAfterAnother)
{
    std::mt19937 rng(37);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    int grown = 0;
    for (int t = 0; t < 60; ++t) {
        Line a0 = ClusteredLine(rng, 50 + 40 * t);
        if (t % 7 != 6)
            UniquePnts(a0);
        const double span = a0.back().x;
        std::vector<Line> others;
        for (int k = 0; k < 40; ++k) {
            Line b;
            if (k % 5 == 3) {
                // A chord between vertices of the line, or a piece of it.
                const size_t i = static_cast<size_t>(u(rng) * (a0.size() - 1));
                const size_t j = std::min(a0.size() - 1, i + 1 + static_cast<size_t>(u(rng) * 6));
                if (k % 2)
                    b = {a0[i], a0[j]};
                else
                    b.assign(a0.begin() + static_cast<long>(i), a0.begin() + static_cast<long>(j) + 1);
                if (k % 10 == 8)
                    for (CPntStr& q : b)
                        q = CPntStr(q.x + 0.0003, q.y - 0.00005);  // just under it
            } else if (k % 5 == 2 && k % 10 == 2) {
                // Across the line just before one of its vertices.
                const size_t i = 1 + static_cast<size_t>(u(rng) * (a0.size() - 1));
                const CPntStr& p = a0[i - 1];
                const CPntStr& q = a0[i];
                if (q.x - p.x < 0.001)
                    continue;
                const double s = (q.y - p.y) / (q.x - p.x), x = q.x - 0.00001, y = p.y + s * (x - p.x),
                             d = 0.5 * (s + 3.0);
                b = {{x - 0.5, y - d}, {x + 0.000005, y + 0.00001 * d}};
            } else if (k % 5 == 4) {
                b = RandomLine(rng, 2 + k % 6, k % 3 != 0);
                for (CPntStr& p : b) {
                    p.x = p.x / 100.0 * span;
                    p.y = p.y / 10.0 - 5.0;
                }
            } else {
                b = ClusteredLine(rng, 2 + k % 25);
                const double shift = u(rng) * span - 2.0;
                for (CPntStr& p : b) {
                    p.x += shift;
                    p.y = p.y * 1.3 + (k % 3) - 1.0;
                }
            }
            if (k == 17)
                b[b.size() / 2].y = NAN;
            others.push_back(b);
        }
        std::vector<const Line*> lines;
        for (const Line& b : others)
            lines.push_back(&b);
        Line want = a0;
        for (const Line* b : lines)
            InsertPolylineCross(want, *b);
        Line got = a0;
        InsertPolylineCrossAll(got, lines);
        ASSERT_EQ(got.size(), want.size()) << t;
        ASSERT_EQ(std::memcmp(got.data(), want.data(), got.size() * sizeof(CPntStr)), 0) << t;
        grown += want.size() > a0.size() + 20;

        // The same lines merged into it from above, one after another, and into a level line
        // under them all as the soil blocks' bottom line is.
        Line level{{-3.0, -9.0}, {span + 3.0, -9.0}};
        for (Line* b : {&want, &level}) {
            Line merged = *b;
            for (const Line* l : lines)
                MergePntsAboveLine(*l, merged, merged);
            Line fast = *b;
            MergePntsAboveAll(fast, lines);
            ASSERT_EQ(fast.size(), merged.size()) << t;
            ASSERT_EQ(std::memcmp(fast.data(), merged.data(), fast.size() * sizeof(CPntStr)), 0) << t;
            grown += merged.size() > b->size() + 20;
        }
    }
    EXPECT_GT(grown, 150);
}
