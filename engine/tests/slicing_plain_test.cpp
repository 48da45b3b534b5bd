// Slicing against a plain form built from the geometry functions: the slice points of circles and
// broken lines and every field of every slice record must agree to the bit, on random sections
// whose lines have vertices right at and next to the slice middles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "geometry/Polyline.h"
#include "model/MySlide.h"

namespace {

// Compares the stored bytes, not the values: 0.0 and -0.0 count as different, and a NaN matches a
// NaN of the same bits, the reverse of what == says for both. memcpy reads the bits without
// breaking the aliasing rules.
bool SameBits(double a, double b)
{
    std::uint64_t x = 0, y = 0;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y;
}

// MakeSlicePoints by its steps, each step the geometry function.
std::vector<CSurfPntInfo> PlainSlicePoints(const CMySlide& m, const std::vector<CSurfPntInfo>& pnts,
                                           bool circle)
{
    const std::vector<CPntStr>& water = m.m_WaterData.PntList;
    // A water line of one or two points counts as none, both for the crossings here and for the
    // merge further down.
    const bool withWater = water.size() >= 3;
    std::vector<CPntStr> P, X, c;
    for (const CSurfPntInfo& p : pnts)
        P.push_back(p.Pnt);
    for (const auto& [key, soil] : m.m_SoilData.SoilMap) {
        CalPolylineCross(P, soil.PntList, c);
        X.insert(X.end(), c.begin(), c.end());
    }
    if (withWater) {
        CalPolylineCross(P, water, c);
        X.insert(X.end(), c.begin(), c.end());
    }
    if (!circle) {
        X.insert(X.end(), P.begin(), P.end());
    } else {
        // The crossings are made unique before the divisions are tested against them. h is a fifth
        // of the first division's width, so with divisions 2 apart a division 0.3 from a crossing
        // is dropped and one 0.5 away stays. P needs at least two points.
        SortPntsByX(X);
        UniquePnts(X);
        const double h = 0.2 * std::fabs(P[1].x - P[0].x);
        // Fixed before the loop because the loop appends to X: only crossings may displace a
        // division, not divisions already kept.
        const size_t nCross = X.size();
        for (size_t i = 0; i < P.size(); ++i) {
            bool keep = true;
            // For the first and last point the condition fails at once, so both ends stay however
            // near a crossing lies.
            for (size_t k = 0; k < nCross && i > 0 && i + 1 < P.size(); ++k)
                keep = keep && !(std::fabs(X[k].x - P[i].x) < h);
            if (keep)
                X.push_back(P[i]);
        }
    }
    SortPntsByX(X);
    UniquePnts(X);
    std::vector<CSurfPntInfo> a, b;
    // Numbers are given before the merges, so a point that a merge adds inside a slice can share
    // that slice's number instead of shifting the later ones.
    for (size_t i = 0; i < X.size(); ++i)
        a.emplace_back(static_cast<int>(i), X[i]);
    auto merge = [&](const std::vector<CPntStr>& line) {
        if (line.size() < 2 || a.size() < 2)
            return;
        MergeSurfPntsAboveLine(line, a, b);
        a = b;
    };
    merge(m.m_GroundData.PntList);
    for (const auto& [key, soil] : m.m_SoilData.SoilMap)
        merge(soil.PntList);
    if (withWater)
        merge(water);
    // The ends are lowered only after crossing and merging, which therefore work on the unshifted
    // heights. The list must not be empty here.
    a.front().Pnt.y -= 0.00001;
    a.back().Pnt.y -= 0.00001;
    return a;
}

// CalSliceWeight with the heights from GetLayersAtX and GetPolylineY.
int PlainSliceWeight(const CMySlide& m, const std::vector<CSurfPntInfo>& pnts, const CPntStr& centre,
                     double R, std::vector<CSliceInfo>& slices)
{
    const std::vector<CPntStr>& water = m.m_WaterData.PntList;
    const bool withWater = water.size() >= 3;
    const CSetting& st = m.m_Setting;
    struct Level {
        double y;
        int key;  // -1: ground, -2: base
    };
    for (size_t i = 0; i + 1 < pnts.size(); ++i) {
        const double x1 = pnts[i].Pnt.x, y1 = pnts[i].Pnt.y;
        const double x2 = pnts[i + 1].Pnt.x, y2 = pnts[i + 1].Pnt.y;
        const double xm = (x1 + x2) / 2, B = std::fabs(x2 - x1), ym = (y1 + y2) / 2;
        // The sign follows Direction: from (4, 6) to (5, 4) alf is -2 for Direction 0 and 2
        // otherwise. B is the divisor, so neighbouring points must differ in x.
        const double alf = st.Direction == 0 ? (y2 - y1) / B : (y1 - y2) / B;
        std::vector<CSoilLevelInfo> layers;
        m.m_SoilData.GetLayersAtX(xm, layers);
        if (layers.empty())
            return 110;
        double yg = 0.0;
        if (!GetPolylineY(m.m_GroundData.PntList, xm, yg))
            return 120;
        double yw = 0.0;
        if (withWater && !GetPolylineY(water, xm, yw))
            yw = xm <= water.front().x ? water.front().y : water.back().y;
        std::vector<Level> lv;
        for (const CSoilLevelInfo& l : layers)
            lv.push_back({l.y, l.soil_id});
        // Keeps lv in ascending y, which it must already have. The search runs from the top and
        // stops at an equal height, so a new level lands after the one it ties with.
        auto insert = [&lv](const Level& v) {
            size_t j = lv.size();
            while (j > 0 && v.y < lv[j - 1].y)
                --j;
            lv.insert(lv.begin() + static_cast<std::ptrdiff_t>(j), v);
            return j;
        };
        // With layer lines at -20 and 4, ym 3 and yg 10 the levels become -20, 3, 4, 10, giving s
        // 1 and g 3. A ground inserted at or before s pushes the base up one place, so s must
        // follow before the two are compared.
        size_t s = insert({ym, -2});
        const size_t g = insert({yg, -1});
        if (g <= s)
            ++s;
        if (s > g)
            return 111;
        std::vector<int> soil(lv.size());
        for (size_t k = 0; k < lv.size(); ++k)
            soil[k] = lv[k].key;
        // The base lies in the layer whose line is next below it. With no line below, it takes the
        // lowest layer, stepping over the ground level if that comes directly next.
        soil[s] = s > 0 ? soil[s - 1] : soil[s + 1 == g ? g + 1 : s + 1];
        // Must follow the base's key, since g - 1 can be s. Left at -1, the ground's key could be
        // copied into the base by the next step, and SoilMap.at would throw.
        soil[g] = soil[g - 1];
        // A base less than 0.00001 under the next line counts as lying on it: under a line at 4, a
        // base at 3.999995 takes the upper layer and one at 3.99998 does not.
        if (s + 1 < lv.size() && lv[s + 1].y - ym < 0.00001)
            soil[s] = soil[s + 1];
        const CSoilInfo& base = m.m_SoilData.SoilMap.at(soil[s]);
        double c = base.c, fi = base.fi, u = 0.0;
        // The water column ends at the ground: with ym 2, yg 10 and yw 12, u is 8 * 9.8, not 10 *
        // 9.8.
        if (withWater && yw > ym) {
            c = base.csat;
            fi = base.fisat;
            u = (std::min(yw, yg) - ym) * 9.8;
        }
        double W = 0.0;
        // Sums the bands from base to ground, splitting the one that holds the water level: a band
        // from 4 to 10 with water at 6 has 2 m at rsat and 4 m at r. Rounding depends on the order
        // of operations, so regrouping these sums can break the bitwise match.
        for (size_t k = s; k < g; ++k) {
            const CSoilInfo& band = m.m_SoilData.SoilMap.at(soil[k]);
            const double lo = lv[k].y, hi = lv[k + 1].y;
            if (!withWater)
                W += (hi - lo) * B * band.r;
            else if (hi <= yw)
                W += (hi - lo) * B * band.rsat;
            else if (lo <= yw)
                W += (yw - lo) * B * band.rsat + (hi - yw) * B * band.r;
            else
                W += (hi - lo) * B * band.r;
        }
        // Added only after every error return, so a failing slice leaves just the records before
        // it. The test compares these partial lists too.
        CSliceInfo& r = slices.emplace_back();
        r.index = static_cast<int>(i);
        r.SliceNum = pnts[i].index;
        r.W = W;
        r.B = B;
        r.u = u;
        // kQ is the height from the centre down to the middle between base and ground, over R:
        // centre y 20, ym 2, yg 10 and R 18 give 14 / 18.
        if (st.Seismic != 0) {
            r.Qv = st.SeismicFv * W;
            r.Qh = st.SeismicFh * W;
            r.kQ = (st.SurfaceType == 0 && R > 0) ? (centre.y - (ym + yg) / 2) / R : 1.0;
        }
        r.c = c;
        r.fi = fi;
        r.alf = alf;
    }
    return 101;
}

void ExpectSamePoints(const std::vector<CSurfPntInfo>& a, const std::vector<CSurfPntInfo>& b)
{
    // A size mismatch leaves only this helper, before the loop could index past the shorter list;
    // the caller notices through HasFailure.
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].index, b[i].index) << i;
        EXPECT_TRUE(SameBits(a[i].Pnt.x, b[i].Pnt.x) && SameBits(a[i].Pnt.y, b[i].Pnt.y)) << i;
    }
}

void ExpectSameSlices(const std::vector<CSliceInfo>& a, const std::vector<CSliceInfo>& b)
{
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "record " << i);
        EXPECT_EQ(a[i].index, b[i].index);
        EXPECT_EQ(a[i].SliceNum, b[i].SliceNum);
        for (auto f : {&CSliceInfo::W, &CSliceInfo::B, &CSliceInfo::u, &CSliceInfo::Qv, &CSliceInfo::Qh,
                       &CSliceInfo::kQ, &CSliceInfo::c, &CSliceInfo::fi, &CSliceInfo::alf})
            EXPECT_TRUE(SameBits(a[i].*f, b[i].*f)) << a[i].*f << " " << b[i].*f;
    }
}

CSoilInfo Soil(std::mt19937& rng, std::vector<CPntStr> line)
{
    std::uniform_real_distribution<double> r(17, 23), c(5, 30), fi(10, 35);
    CSoilInfo s;
    s.PntList = std::move(line);
    s.r = r(rng);
    // The saturated values always differ from the natural ones, so choosing the wrong set shows up
    // in the records.
    s.rsat = s.r + 1;
    s.c = c(rng);
    s.csat = s.c * 0.8;
    s.fi = fi(rng);
    s.fisat = s.fi - 2;
    return s;
}

// A line over x 0..60 through n vertices at growing x, heights in [lo, hi].
std::vector<CPntStr> Line(std::mt19937& rng, int n, double lo, double hi)
{
    std::uniform_real_distribution<double> y(lo, hi), dx(0.5, 1.5);
    std::vector<double> xs{0.0};
    // Inner vertices sit within 0.5 of even spacing: for n 6 the first falls between 11.5 and
    // 12.5. The x values keep growing as long as the spacing is above 1.
    for (int i = 1; i + 1 < n; ++i)
        xs.push_back(60.0 * i / (n - 1) + dx(rng) - 1);
    xs.push_back(60.0);
    std::vector<CPntStr> line;
    for (double x : xs)
        line.emplace_back(x, y(rng));
    return line;
}

}  // namespace

TEST(SlicingPlain, RandomSectionsGiveThePlainFormsBits)
{
    // The seed fixes the generator, but the standard leaves the distributions' algorithms open, so
    // the sections can differ between standard libraries.
    std::mt19937 rng(20261219);
    std::uniform_int_distribution<int> pick(0, 1), layers(1, 3), vertices(2, 6);
    std::uniform_real_distribution<double> cx(20, 40), cy(30, 60), half(8, 25), off(-0.0015, 0.0015);
    int circles = 0, cut = 0, nearVertex = 0;
    for (int model = 0; model < 60; ++model) {
        CMySlide m;
        m.m_GroundData.PntList = Line(rng, 6, 18, 32);
        const int nl = layers(rng);
        for (int k = 0; k < nl; ++k)
            m.m_SoilData.SoilMap[k] =
                Soil(rng, Line(rng, vertices(rng), k == 0 ? -5 : 2 + 5 * k, k == 0 ? 0 : 8 + 5 * k));
        if (pick(rng))
            m.m_WaterData.PntList = Line(rng, 4, 8, 24);
        m.m_Setting.Direction = pick(rng);
        m.m_Setting.Seismic = pick(rng);
        m.m_Setting.SeismicFh = 0.1;
        m.m_Setting.SeismicFv = 0.05;
        m.m_Setting.SliceNum = model % 2 ? 10 : 50;
        const CSoilInfo& top = m.m_SoilData.SoilMap.rbegin()->second;

        for (int t = 0; t < 8; ++t) {
            std::vector<CSurfPntInfo> pnts;
            CPntStr centre(0, 0);
            double R = -1.0;
            bool circle = t % 2 == 0;
            if (circle) {
                centre = CPntStr(cx(rng), cy(rng));
                R = std::hypot(centre.y - 25, half(rng));  // about half wide where the ground is
                m.m_Setting.SurfaceType = 0;
                if (m.GetArcPoints(pnts, false, centre, 0.0, R) != 101)
                    continue;
                ++circles;
            } else {
                // A broken line 1 m under the top layer's vertices, with a point right at each
                // vertex (so that it splits no slice) and the next one 0.0001 to 0.002 further on:
                // the middle of that slice falls on or near the vertex.
                m.m_Setting.SurfaceType = 1;
                std::vector<CPntStr> v{{2, m.m_GroundData.PntList[0].y}};
                // An offset of 0.001 gives d 0.0011 and a slice middle 0.00055 past the vertex.
                // The limits 4 and 56 keep the added points between the ends at 2 and 58, so x
                // grows throughout.
                for (const CPntStr& q : top.PntList)
                    if (q.x > 4 && q.x < 56) {
                        const double d = 0.0001 + std::fabs(off(rng));
                        v.emplace_back(q.x - 0.5, q.y - 1);
                        v.emplace_back(q.x, q.y - 1);
                        v.emplace_back(q.x + d, q.y - 1);
                        v.emplace_back(q.x + 0.5, q.y - 1);
                        ++nearVertex;
                    }
                v.emplace_back(58, m.m_GroundData.PntList.back().y);
                for (size_t i = 0; i < v.size(); ++i)
                    pnts.emplace_back(static_cast<int>(i), v[i]);
            }
            std::vector<CSurfPntInfo> fast = pnts;
            m.MakeSlicePoints(fast, circle);
            const std::vector<CSurfPntInfo> plain = PlainSlicePoints(m, pnts, circle);
            ExpectSamePoints(fast, plain);

            std::vector<CSliceInfo> a, b;
            // Both sides get the plain points, so a difference in the slice points cannot carry
            // over into the weight comparison.
            const int ca = m.CalSliceWeight(plain, a, centre, R);
            const int cb = PlainSliceWeight(m, plain, centre, R, b);
            EXPECT_EQ(ca, cb);
            if (ca == 101)
                ++cut;
            ExpectSameSlices(a, b);
            if (testing::Test::HasFailure())
                return;
        }
    }
    // The sections are not all rejected: most trial surfaces are sliced in full.
    EXPECT_GT(circles, 100);
    EXPECT_GT(cut, 200);
    // Counts vertices, not surfaces, and counts them even where the slicing is then rejected.
    EXPECT_GT(nearVertex, 200);
}
