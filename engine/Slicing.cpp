// Slicing of one trial slip surface: slice boundaries, weights, base strength,
// pore pressure and seismic forces, then loads and anchors.
// Runs on many search threads at once: reads the model only, writes the caller's lists.
#include "model/MySlide.h"

#include <algorithm>
#include <cmath>

#include "geometry/Polyline.h"

namespace {

constexpr double kWaterUnitWeight = 9.8;

// A water line takes part in slicing only with three points or more.
bool WaterTakesPart(const std::vector<CPntStr>& water) { return water.size() >= 3; }

// Height of the water line at x, continued horizontally beyond its ends.
double WaterYAt(const std::vector<CPntStr>& water, double x)
{
    double y = 0.0;
    if (GetPolylineY(water, x, y))
        return y;
    return x <= water.front().x ? water.front().y : water.back().y;
}

// The segment of a line sorted by x that lies under x with both its ends more than 0.001 from x.
// Then no vertex of the line is near x and GetPolylineY takes that segment's height,
// p.y + (q.y - p.y) / (q.x - p.x) * (x - p.x). The last segment found is kept with its slope,
// so that the slices over it need neither a search nor a division.
class SegmentCache
{
public:
    // sorted: whether the line is sorted by x (IsSortedByX); only then is a segment found.
    SegmentCache(const std::vector<CPntStr>& line, bool sorted)
    {
        if (line.size() < 2)
            return;
        m_p = line.data();
        m_n = line.size();
        m_sorted = sorted;
    }

    // The height at x when x lies inside such a segment; false otherwise.
    bool Inside(double x, double& y)
    {
        if (!(m_lo < x && x < m_hi) && !Find(x))
            return false;
        y = m_py + m_slope * (x - m_px);
        return true;
    }

private:
    bool Find(double x)
    {
        if (!m_sorted)
            return false;
        const CPntStr* const end = m_p + m_n;
        const CPntStr* q =
            std::upper_bound(m_p, end, x, [](double v, const CPntStr& w) { return v < w.x; });
        if (q == m_p || q == end)
            return false;
        const CPntStr* p = q - 1;
        if (!(p->x < x - 0.001 && q->x > x + 0.001))
            return false;
        m_px = p->x;
        m_py = p->y;
        m_slope = (q->y - p->y) / (q->x - p->x);
        m_lo = p->x + 0.001;
        m_hi = q->x - 0.001;
        return true;
    }

    const CPntStr* m_p = nullptr;
    size_t m_n = 0;
    bool m_sorted = false;
    double m_lo = HUGE_VAL, m_hi = -HUGE_VAL;  // x inside (m_lo, m_hi): the segment kept serves
    double m_px = 0.0, m_py = 0.0, m_slope = 0.0;
};

// GetPolylineY: from the segment kept where it serves, else from the walker along the line.
class LineWalker
{
public:
    explicit LineWalker(const std::vector<CPntStr>& line)
        : m_line(&line), m_walker(line), m_cache(line, m_walker.Sorted())
    {
    }

    bool YAt(double x, double& y) { return m_cache.Inside(x, y) || m_walker.YAt(x, y); }

    // Water line: continued horizontally beyond its ends.
    double WaterYAt(double x)
    {
        double y = 0.0;
        if (YAt(x, y))
            return y;
        const std::vector<CPntStr>& w = *m_line;
        return x <= w.front().x ? w.front().y : w.back().y;
    }

private:
    const std::vector<CPntStr>* m_line;
    CPolylineWalker m_walker;  // before the cache, which takes its sortedness
    SegmentCache m_cache;
};

// The box around a line's points; none when a coordinate is not a number.
struct Box {
    bool valid = false;
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
};

inline const CPntStr& PntAt(const CPntStr& p) { return p; }
inline const CPntStr& PntAt(const CSurfPntInfo& p) { return p.Pnt; }

template <class T>
Box BoxOf(const std::vector<T>& line)
{
    Box b;
    if (line.empty())
        return b;
    b.x0 = b.x1 = PntAt(line[0]).x;
    b.y0 = b.y1 = PntAt(line[0]).y;
    bool undefined = false;
    for (const T& t : line) {
        const CPntStr& p = PntAt(t);
        undefined = undefined || std::isnan(p.x) || std::isnan(p.y);
        b.x0 = std::min(b.x0, p.x);
        b.x1 = std::max(b.x1, p.x);
        b.y0 = std::min(b.y0, p.y);
        b.y1 = std::max(b.y1, p.y);
    }
    b.valid = !undefined;
    return b;
}

// Two boxes apart on either axis: then no segment of the one meets a segment of the other, as
// CalSegmentCross first compares the segments' own boxes.
bool Apart(const Box& a, const Box& b)
{
    return a.valid && b.valid && (b.x0 > a.x1 || a.x0 > b.x1 || b.y0 > a.y1 || a.y0 > b.y1);
}

// MergeSurfPntsAboveLine(line, pnts, out). When both lists are sorted by x the points
// added under the line's vertices come in x order too, so a moving index finds each
// vertex's segment and one merge pass stands in for the stable sort: the same list.
// pnts must hold no two neighbours that are the same point (as UniquePnts leaves them): then
// a line that adds no point leaves the list as it is, and false is returned with out untouched.
// pntsSorted tells whether pnts is sorted by x; the merged list then is too.
bool MergeUnderLine(const std::vector<CPntStr>& line, const std::vector<CSurfPntInfo>& pnts,
                    bool pntsSorted, std::vector<CSurfPntInfo>& out)
{
    if (!pntsSorted || !IsSortedByX(line)) {
        MergeSurfPntsAboveLine(line, pnts, out);
        return true;
    }
    const size_t n = pnts.size();
    // The point under vertex v that the merge adds, if any; k (the first point not left of the
    // vertex) moves along with the vertices.
    auto under = [&pnts, n](const CPntStr& v, size_t& k, double& y) {
        const double x = v.x;
        k = static_cast<size_t>(
            std::partition_point(pnts.begin() + static_cast<std::ptrdiff_t>(k), pnts.end(),
                                 [x](const CSurfPntInfo& p) { return p.Pnt.x < x; }) -
            pnts.begin());
        if (k == 0 || k == n)
            return false;
        const CPntStr& p = pnts[k - 1].Pnt;
        const CPntStr& q = pnts[k].Pnt;
        if (!(p.x + 0.00001 < x && x < q.x - 0.00001))
            return false;
        y = p.y + (q.y - p.y) / (q.x - p.x) * (x - p.x);
        return v.y > y - 0.0001;
    };
    bool adds = false;
    {
        size_t k = 0;
        double y = 0.0;
        for (const CPntStr& v : line)
            if (under(v, k, y)) {
                adds = true;
                break;
            }
    }
    if (!adds)
        return false;

    out.clear();
    // Each point goes in unless it is the same point as the last one kept, as UniquePnts does.
    auto put = [&out](const CSurfPntInfo& p) {
        if (!out.empty() && std::fabs(out.back().Pnt.x - p.Pnt.x) < 0.0001 &&
            std::fabs(out.back().Pnt.y - p.Pnt.y) < 0.0001)
            return false;
        out.push_back(p);
        return true;
    };
    // The list's points [from, to): once one of them is kept, the next ones are not the same as
    // their neighbour and all go in.
    auto putRun = [&](size_t from, size_t to) {
        while (from < to)
            if (put(pnts[from++]))
                break;
        out.insert(out.end(), pnts.begin() + static_cast<std::ptrdiff_t>(from),
                   pnts.begin() + static_cast<std::ptrdiff_t>(to));
    };
    size_t k = 0;     // first point not left of the vertex
    size_t next = 0;  // points taken from the list so far
    for (const CPntStr& v : line) {
        double y = 0.0;
        if (!under(v, k, y))
            continue;
        const double x = v.x;
        // After every point at the same x: the added points follow the list's own.
        size_t end = next;
        while (end < n && !(x < pnts[end].Pnt.x))
            ++end;
        putRun(next, end);
        next = end;
        put(CSurfPntInfo(pnts[k - 1].index, CPntStr(x, y)));
    }
    putRun(next, n);
    return true;
}

// A layer line of the model and its walker.
struct LayerLine {
    int key;
    const CSoilInfo* soil;
    LineWalker walker;
};

// One height in the column above a slice's mid x.
struct Level {
    double y;
    int soil;               // layer key, or one of the markers below
    const CSoilInfo* info;  // the layer of that key; none for a marker
};
constexpr int kGround = -1000001;
constexpr int kBase = -1000002;

}  // namespace

void CMySlide::MakeSlicePoints(std::vector<CSurfPntInfo>& pnts, bool circle) const
{
    const std::vector<CPntStr>& water = m_WaterData.PntList;
    const bool withWater = WaterTakesPart(water);

    // P: the given points as a line, made when first needed.
    thread_local std::vector<CPntStr> P, X, cross;
    bool madeP = false;
    auto plainP = [&pnts, &madeP]() -> const std::vector<CPntStr>& {
        if (!madeP) {
            P.clear();
            for (const CSurfPntInfo& p : pnts)
                P.push_back(p.Pnt);
            madeP = true;
        }
        return P;
    };
    X.clear();
    const bool sortedP = IsSortedByX(pnts);
    const Box boxP = BoxOf(pnts);
    // A line clear of the points' box has no crossing with them.
    auto crossings = [&](const std::vector<CPntStr>& line) {
        if (Apart(boxP, BoxOf(line)))
            return;
        CalPolylineCross(plainP(), line, cross);
        X.insert(X.end(), cross.begin(), cross.end());
    };
    for (const auto& [key, soil] : m_SoilData.SoilMap)
        crossings(soil.PntList);
    if (withWater)
        crossings(water);

    bool sorted = true;  // whether the list is sorted by x
    if (circle && X.empty() && sortedP) {
        // No crossing: the arc's own points, in order already, each unless it is the same point as
        // the last one kept (UniquePnts), numbered afresh in place.
        size_t k = 0;
        for (size_t i = 0; i < pnts.size(); ++i) {
            const CPntStr p = pnts[i].Pnt;
            if (k > 0 && std::fabs(pnts[k - 1].Pnt.x - p.x) < 0.0001 &&
                std::fabs(pnts[k - 1].Pnt.y - p.y) < 0.0001)
                continue;
            pnts[k].index = static_cast<int>(k);
            pnts[k].Pnt = p;
            ++k;
        }
        pnts.resize(k);
    } else {
        const std::vector<CPntStr>& Q = plainP();
        if (!circle) {
            X.insert(X.end(), Q.begin(), Q.end());
            SortPntsByX(X);
            UniquePnts(X);
        } else {
            SortPntsByX(X);
            UniquePnts(X);
            const double h = Q.size() >= 2 ? 0.2 * std::fabs(Q[1].x - Q[0].x) : 0.0;
            const size_t nCross = X.size();
            for (size_t i = 0; i < Q.size(); ++i) {
                // The arc's entry and exit always stay: they bound the sliding mass.
                bool keep = i == 0 || i + 1 == Q.size();
                if (!keep) {
                    keep = true;
                    for (size_t k = 0; k < nCross; ++k) {
                        if (std::fabs(X[k].x - Q[i].x) < h) {
                            keep = false;
                            break;
                        }
                    }
                }
                if (keep)
                    X.push_back(Q[i]);
            }
            SortPntsByX(X);
            UniquePnts(X);
        }
        pnts.clear();
        for (size_t i = 0; i < X.size(); ++i)
            pnts.emplace_back(static_cast<int>(i), X[i]);
        sorted = IsSortedByX(pnts);
    }

    // The merge leaves its output alone for a line or list under two points, so such a
    // line must not swap in what the scratch list held before.
    thread_local std::vector<CSurfPntInfo> b;
    auto mergeUnder = [&pnts, &sorted](const std::vector<CPntStr>& line) {
        if (line.size() < 2 || pnts.size() < 2)
            return;
        const bool plain = !sorted || !IsSortedByX(line);
        if (MergeUnderLine(line, pnts, sorted, b))
            pnts.swap(b);
        if (plain)
            sorted = IsSortedByX(pnts);
    };
    mergeUnder(m_GroundData.PntList);
    for (const auto& [key, soil] : m_SoilData.SoilMap)
        mergeUnder(soil.PntList);
    if (withWater)
        mergeUnder(water);

    if (!pnts.empty()) {
        pnts.front().Pnt.y -= 0.00001;
        pnts.back().Pnt.y -= 0.00001;
    }
}

int CMySlide::CalSliceWeight(const std::vector<CSurfPntInfo>& pnts, std::vector<CSliceInfo>& slices,
                             const CPntStr& centre, double R) const
{
    const std::vector<CPntStr>& ground = m_GroundData.PntList;
    const std::vector<CPntStr>& water = m_WaterData.PntList;
    const bool withWater = WaterTakesPart(water);
    const auto& soils = m_SoilData.SoilMap;

    thread_local std::vector<LayerLine> lines;
    thread_local std::vector<Level> levels;
    lines.clear();
    for (const auto& [key, soil] : soils)
        lines.push_back({key, &soil, LineWalker(soil.PntList)});
    LineWalker groundAt(ground);
    LineWalker waterAt(water);  // asked only when the water line takes part
    // Room for every layer, the base and the ground; filled afresh for each slice.
    levels.resize(lines.size() + 2);
    Level* const lv = levels.data();

    // All records made at once; on a failure the list is cut back to the records before it.
    const size_t count = pnts.size() > 1 ? pnts.size() - 1 : 0;
    const size_t first = slices.size();
    slices.resize(first + count);
    CSliceInfo* const out = slices.data() + first;
    const CSurfPntInfo* const pt = pnts.data();
    auto fail = [&slices, first](size_t done, int code) {
        slices.resize(first + done);
        return code;
    };
    const bool seismic = m_Setting.Seismic != 0;
    const bool towardsLeft = m_Setting.Direction == 0;
    for (size_t i = 0; i < count; ++i) {
        const double x1 = pt[i].Pnt.x, y1 = pt[i].Pnt.y;
        const double x2 = pt[i + 1].Pnt.x, y2 = pt[i + 1].Pnt.y;
        const double xm = (x1 + x2) / 2;
        const double B = std::fabs(x2 - x1);
        const double alf = towardsLeft ? (y2 - y1) / B : (y1 - y2) / B;
        const double ym = (y1 + y2) / 2;

        // The layers at xm by height, equal heights in key order, a height that is not a
        // number last: the order CSoilData::GetLayersAtX gives.
        size_t m = 0;
        for (LayerLine& l : lines) {
            double y = 0.0;
            if (l.walker.YAt(xm, y))
                lv[m++] = {y, l.key, l.soil};
        }
        // As SortLayerLevels: the keys differ, so no two levels are equal.
        std::sort(lv, lv + m, [](const Level& a, const Level& b) {
            const bool na = std::isnan(a.y), nb = std::isnan(b.y);
            if (na != nb)
                return nb;
            if (!na && a.y != b.y)
                return a.y < b.y;
            return a.soil < b.soil;
        });
        if (m == 0)
            return fail(i, 110);
        double yg = 0.0;
        if (!groundAt.YAt(xm, yg))
            return fail(i, 120);
        const double yw = withWater ? waterAt.WaterYAt(xm) : 0.0;

        // The base, then the ground, put in by height after the levels of the same height:
        // a base level with the ground counts as under it.
        auto insertByHeight = [lv, &m](const Level& v) {
            size_t j = m++;
            for (; j > 0 && v.y < lv[j - 1].y; --j)
                lv[j] = lv[j - 1];
            lv[j] = v;
            return j;
        };
        size_t s = insertByHeight({ym, kBase, nullptr});
        const size_t g = insertByHeight({yg, kGround, nullptr});
        if (g <= s)
            ++s;
        if (s > g)
            return fail(i, 111);

        // Layer of each level: a band belongs to the layer of the level at its foot.
        auto takeLayer = [](Level& to, const Level& from) {
            to.soil = from.soil;
            to.info = from.info;
        };
        if (s > 0) {
            takeLayer(lv[s], lv[s - 1]);
        } else {
            const size_t above = (s + 1 == g) ? g + 1 : s + 1;
            takeLayer(lv[s], lv[above]);
        }
        takeLayer(lv[g], lv[g - 1]);
        // A base on a layer boundary belongs to the upper layer.
        if (s + 1 < m && lv[s + 1].y - ym < 0.00001)
            takeLayer(lv[s], lv[s + 1]);

        const CSoilInfo& baseSoil = *lv[s].info;
        double c = baseSoil.c, fi = baseSoil.fi, u = 0.0;
        if (withWater && yw > ym) {
            c = baseSoil.csat;
            fi = baseSoil.fisat;
            u = (std::min(yw, yg) - ym) * kWaterUnitWeight;
        }

        double W = 0.0;
        for (size_t k = s; k < g; ++k) {
            const CSoilInfo& soil = *lv[k].info;
            const double lo = lv[k].y, hi = lv[k + 1].y;
            if (!withWater)
                W += (hi - lo) * B * soil.r;
            else if (hi <= yw)
                W += (hi - lo) * B * soil.rsat;
            else if (lo <= yw)
                W += (yw - lo) * B * soil.rsat + (hi - yw) * B * soil.r;
            else
                W += (hi - lo) * B * soil.r;
        }

        CSliceInfo& slice = out[i];
        slice.index = static_cast<int>(i);
        slice.SliceNum = pt[i].index;
        slice.W = W;
        slice.B = B;
        slice.u = u;
        if (seismic) {
            slice.Qv = m_Setting.SeismicFv * W;
            slice.Qh = m_Setting.SeismicFh * W;
            slice.kQ = (m_Setting.SurfaceType == 0 && R > 0) ? (centre.y - (ym + yg) / 2) / R : 1.0;
        }
        slice.c = c;
        slice.fi = fi;
        slice.alf = alf;
    }
    return 101;
}

int CMySlide::MakeSliceInfo(const std::vector<CSurfPntInfo>& pnts, std::vector<CSliceInfo>& slices,
                            std::vector<CAnchorResultInfo>& anchors, const CPntStr& centre,
                            double R) const
{
    const int code = CalSliceWeight(pnts, slices, centre, R);
    if (code != 101)
        return code;

    thread_local std::vector<CSurfPntInfo> groundPnts;
    groundPnts.assign(pnts.begin(), pnts.end());
    SetSurfPntsY(groundPnts, m_GroundData.PntList);

    m_PntLoadData.ApplyToSlices(groundPnts, slices, centre.y, R);
    m_DistLoadData.ApplyToSlices(groundPnts, slices, centre.y, R);
    m_AnchorData.CalAnchorResult(pnts, m_Setting.Direction, slices, anchors, m_SoilData.SoilMap,
                                 m_Setting.UnliftFactor);
    return 101;
}

int CMySlide::CalThreePnt(std::vector<CThreePntInfo>& list) const
{
    const std::vector<CPntStr>& ground = m_GroundData.PntList;
    const std::vector<CPntStr>& water = m_WaterData.PntList;
    for (CThreePntInfo& t : list) {
        t.GroundPnt = t.SurfacePnt;
        t.WaterPnt = t.SurfacePnt;
        double y = 0.0;
        if (GetPolylineY(ground, t.SurfacePnt.x, y))
            t.GroundPnt.y = y;
        if (!water.empty()) {
            double yw = WaterYAt(water, t.SurfacePnt.x);
            yw = std::min(yw, t.GroundPnt.y);
            yw = std::max(yw, t.SurfacePnt.y);
            t.WaterPnt.y = yw;
        }
    }
    return 101;
}
