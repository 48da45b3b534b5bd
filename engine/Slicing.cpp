// Slicing of one trial slip surface: slice boundaries, weights, base strength,
// pore pressure and seismic forces, then loads and anchors.
// Runs on many search threads at once: reads the model only, writes the caller's lists.
#include "model/MySlide.h"

#include <algorithm>
#include <cmath>

#include "engine/geometry/Polyline.h"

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

// One height in the column above a slice's mid x.
struct Level
{
    double y;
    int soil;  // layer key, or one of the markers below
};
constexpr int kGround = -1000001;
constexpr int kBase = -1000002;

} // namespace

void CMySlide::MakeSlicePoints(std::vector<CSurfPntInfo>& pnts, bool circle) const
{
    const std::vector<CPntStr>& water = m_WaterData.PntList;
    const bool withWater = WaterTakesPart(water);

    thread_local std::vector<CPntStr> P, X, cross;
    P.clear();
    X.clear();
    for (const CSurfPntInfo& p : pnts)
        P.push_back(p.Pnt);

    for (const auto& [key, soil] : m_SoilData.SoilMap) {
        CalPolylineCross(P, soil.PntList, cross);
        X.insert(X.end(), cross.begin(), cross.end());
    }
    if (withWater) {
        CalPolylineCross(P, water, cross);
        X.insert(X.end(), cross.begin(), cross.end());
    }

    if (!circle) {
        X.insert(X.end(), P.begin(), P.end());
        SortPntsByX(X);
        UniquePnts(X);
    } else {
        SortPntsByX(X);
        UniquePnts(X);
        const double h = P.size() >= 2 ? 0.2 * std::fabs(P[1].x - P[0].x) : 0.0;
        const size_t nCross = X.size();
        for (size_t i = 0; i < P.size(); ++i) {
            // The arc's entry and exit always stay: they bound the sliding mass.
            bool keep = i == 0 || i + 1 == P.size();
            if (!keep) {
                keep = true;
                for (size_t k = 0; k < nCross; ++k) {
                    if (std::fabs(X[k].x - P[i].x) < h) {
                        keep = false;
                        break;
                    }
                }
            }
            if (keep)
                X.push_back(P[i]);
        }
        SortPntsByX(X);
        UniquePnts(X);
    }

    thread_local std::vector<CSurfPntInfo> a, b;
    a.clear();
    for (size_t i = 0; i < X.size(); ++i)
        a.emplace_back(static_cast<int>(i), X[i]);

    // The merge leaves its output alone for a line or list under two points, so such a
    // line must not swap in what the scratch list held before.
    auto mergeUnder = [](const std::vector<CPntStr>& line) {
        if (line.size() < 2 || a.size() < 2)
            return;
        MergeSurfPntsAboveLine(line, a, b);
        std::swap(a, b);
    };
    mergeUnder(m_GroundData.PntList);
    for (const auto& [key, soil] : m_SoilData.SoilMap)
        mergeUnder(soil.PntList);
    if (withWater)
        mergeUnder(water);

    if (!a.empty()) {
        a.front().Pnt.y -= 0.00001;
        a.back().Pnt.y -= 0.00001;
    }
    pnts.assign(a.begin(), a.end());
}

int CMySlide::CalSliceWeight(const std::vector<CSurfPntInfo>& pnts, std::vector<CSliceInfo>& slices,
                             const CPntStr& centre, double R) const
{
    const std::vector<CPntStr>& ground = m_GroundData.PntList;
    const std::vector<CPntStr>& water = m_WaterData.PntList;
    const bool withWater = WaterTakesPart(water);
    const auto& soils = m_SoilData.SoilMap;

    thread_local std::vector<CSoilLevelInfo> layers;
    thread_local std::vector<Level> levels;

    if (pnts.size() > 1)
        slices.reserve(slices.size() + pnts.size() - 1);
    int record = 0;
    for (size_t i = 0; i + 1 < pnts.size(); ++i) {
        const double x1 = pnts[i].Pnt.x, y1 = pnts[i].Pnt.y;
        const double x2 = pnts[i + 1].Pnt.x, y2 = pnts[i + 1].Pnt.y;
        const double xm = (x1 + x2) / 2;
        const double B = std::fabs(x2 - x1);
        const double alf = m_Setting.Direction == 0 ? (y2 - y1) / B : (y1 - y2) / B;
        const double ym = (y1 + y2) / 2;

        layers.clear();
        m_SoilData.GetLayersAtX(xm, layers);
        if (layers.empty())
            return 110;
        double yg = 0.0;
        if (!GetPolylineY(ground, xm, yg))
            return 120;
        const double yw = withWater ? WaterYAt(water, xm) : 0.0;

        levels.clear();
        for (const CSoilLevelInfo& l : layers)
            levels.push_back({l.y, l.soil_id});
        // A base level with the ground counts as under it.
        levels.push_back({ym, kBase});
        levels.push_back({yg, kGround});
        // Stable insertion sort by height: the list is short and the layers come sorted.
        for (size_t k = 1; k < levels.size(); ++k) {
            const Level v = levels[k];
            size_t j = k;
            for (; j > 0 && v.y < levels[j - 1].y; --j)
                levels[j] = levels[j - 1];
            levels[j] = v;
        }
        size_t s = 0, g = 0;
        for (size_t k = 0; k < levels.size(); ++k) {
            if (levels[k].soil == kBase)
                s = k;
            else if (levels[k].soil == kGround)
                g = k;
        }
        if (s > g)
            return 111;

        // Layer of each level: a band belongs to the layer of the level at its foot.
        if (s > 0) {
            levels[s].soil = levels[s - 1].soil;
        } else {
            const size_t above = (s + 1 == g) ? g + 1 : s + 1;
            levels[s].soil = levels[above].soil;
        }
        levels[g].soil = levels[g - 1].soil;
        // A base on a layer boundary belongs to the upper layer.
        if (s + 1 < levels.size() && levels[s + 1].y - ym < 0.00001)
            levels[s].soil = levels[s + 1].soil;

        const CSoilInfo& baseSoil = soils.at(levels[s].soil);
        double c = baseSoil.c, fi = baseSoil.fi, u = 0.0;
        if (withWater && yw > ym) {
            c = baseSoil.csat;
            fi = baseSoil.fisat;
            u = (std::min(yw, yg) - ym) * kWaterUnitWeight;
        }

        double W = 0.0;
        for (size_t k = s; k < g; ++k) {
            const CSoilInfo& soil = soils.at(levels[k].soil);
            const double lo = levels[k].y, hi = levels[k + 1].y;
            if (!withWater)
                W += (hi - lo) * B * soil.r;
            else if (hi <= yw)
                W += (hi - lo) * B * soil.rsat;
            else if (lo <= yw)
                W += (yw - lo) * B * soil.rsat + (hi - yw) * B * soil.r;
            else
                W += (hi - lo) * B * soil.r;
        }

        CSliceInfo slice;
        slice.index = record++;
        slice.SliceNum = pnts[i].index;
        slice.W = W;
        slice.B = B;
        slice.u = u;
        if (m_Setting.Seismic != 0) {
            slice.Qv = m_Setting.SeismicFv * W;
            slice.Qh = m_Setting.SeismicFh * W;
            slice.kQ = (m_Setting.SurfaceType == 0 && R > 0) ? (centre.y - (ym + yg) / 2) / R : 1.0;
        }
        slice.c = c;
        slice.fi = fi;
        slice.alf = alf;
        slices.push_back(slice);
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
