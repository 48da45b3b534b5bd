// Model check: tests the raw model and rebuilds the working geometry from it.
#include "model/MySlide.h"

#include <cstdio>

#include "engine/AnchorUsable.h"
#include "geometry/Polyline.h"

// Finds the x range shared by the raw ground line and the span of the raw layer lines, plus the
// lowest y, and returns 101, or 117 when there is no ground or no overlap. The ends are taken with
// front() and back(), so each line must run from left to right. On 117 lowY is not written.
unsigned int CMySlide::GetCalRange(double& x1, double& x2, double& lowY) const
{
    const std::vector<CPntStr>& ground = m_GroundData.PntList1;
    if (ground.empty())
        return 117;
    x1 = ground.front().x;
    x2 = ground.back().x;

    double lo = 0.0, hi = 0.0;
    bool first = true;
    for (const auto& [key, soil] : m_SoilData.SoilMap) {
        const std::vector<CPntStr>& line = soil.PntList1;
        if (line.size() < 2)
            continue;
        if (first) {
            lo = line.front().x;
            hi = line.back().x;
            first = false;
        }
        if (lo - line.front().x > 0.0001)
            lo = line.front().x;
        if (line.back().x - hi > 0.0001)
            hi = line.back().x;
    }
    // With ground from 0 to 50 and layers from -5 to 40, neither test fires, and the two cuts
    // below give x1 = 0 and x2 = 40.
    if (lo - x2 > 0 || x1 - hi > 0)
        return 117;
    if (lo > x1)
        x1 = lo;
    if (hi < x2)
        x2 = hi;

    // The lowest y is sought over whole raw lines, including points outside x1 to x2. An empty
    // water line changes nothing.
    double y = ground.front().y;
    auto lower = [&y](const std::vector<CPntStr>& line) {
        for (const CPntStr& p : line)
            if (y - p.y > 0.0001)
                y = p.y;
    };
    lower(ground);
    for (const auto& [key, soil] : m_SoilData.SoilMap)
        lower(soil.PntList1);
    lower(m_WaterData.PntList1);
    lowY = y;
    return 101;
}

// Tests run from cheap to costly, and nothing in the working geometry changes until the range is
// known. The two later surface tests return after ground, layers and water have been cut but
// before the shift to the origin, so the working lists are complete only when BuildPolygons has
// been reached.
unsigned int CMySlide::CheckData()
{
    if (m_GroundData.PntList1.size() < 2)
        return 106;

    size_t layerPnts = 0;
    for (const auto& [key, soil] : m_SoilData.SoilMap)
        layerPnts += soil.PntList1.size();
    if (layerPnts < 1)
        return 108;

    if (m_Setting.SurfaceType == 0) {
        switch (m_Setting.GetSurface) {
        case 0:
            if (m_SurfaceData.Circledata == 0)
                return 107;
            break;
        case 1:
            if (!m_SurfaceData.ScanData)
                return 107;
            break;
        case 2:
            if (m_SurfaceData.CircleOutLeft == 0 || m_SurfaceData.CircleOutRight == 0)
                return 118;
            break;
        default: break;
        }
    } else if (m_SurfaceData.PntList1.size() < 2) {
        return 107;
    }

    // This must come before GetCalRange: comparisons with NaN are false, so a bad coordinate would
    // pass its overlap tests unnoticed.
    const unsigned int values = CheckInputValues();
    if (values != 101)
        return values;

    double x1 = 0.0, x2 = 0.0, lowY = 0.0;
    const unsigned int range = GetCalRange(x1, x2, lowY);
    if (range != 101)
        return range;

    // The working ground line is cut first because the layers, water line, slip surface and loads
    // below are all fitted to it.
    ClipPolylineByXRange(m_GroundData.PntList1, x1, x2, false, m_GroundData.PntList);
    const std::vector<CPntStr>& ground = m_GroundData.PntList;

    m_SoilData.ClipWork(x1, x2);
    m_SoilData.TrimWork(ground);

    ClipPolylineByXRange(m_WaterData.PntList1, x1, x2, true, m_WaterData.PntList);
    m_WaterData.TrimWork(ground);
    m_WaterData.InsertLayerCross(m_SoilData.SoilMap);

    if (m_Setting.SurfaceType == 1) {
        ClipPolylineByXRange(m_SurfaceData.PntList1, x1, x2, false, m_SurfaceData.PntList);
        KeepLongestRunBelow(m_SurfaceData.PntList, ground);
    }

    // A range line counts only when this check cuts it from the working ground line; the
    // state left by an earlier check (or a saved file) does not.
    for (int* state : {&m_SurfaceData.CircleOutLeft, &m_SurfaceData.CircleOutRight})
        if (*state == DATA_KIND_WORK)
            *state = DATA_KIND_RAW;
    m_SurfaceData.Rebuild(ground, DATA_KIND_WORK);

    // The earlier tests saw only the raw flags. Whether the arc or both range lines exist on the
    // cut ground is known only after Rebuild.
    if (m_Setting.SurfaceType == 0) {
        if (m_Setting.GetSurface == 0 && !m_SurfaceData.CalArc)
            return 107;
        if (m_Setting.GetSurface == 2 &&
            (m_SurfaceData.CircleOutLeft != 1002 || m_SurfaceData.CircleOutRight != 1002))
            return 118;
    }

    m_PntLoadData.Rebuild(ground, DATA_KIND_WORK);
    m_DistLoadData.Rebuild(ground, DATA_KIND_WORK);

    m_AnchorData.CalAnchorPoints();
    m_AnchorData.ClipWork(m_Setting.Direction == 0 ? SlideDirection::Left : SlideDirection::Right, x1,
                          x2);
    for (const auto& [key, anchor] : m_AnchorData.AnchorMap) {
        if (AnchorIsUsable(anchor, m_Setting.UnliftFactor))
            continue;
        // An unusable anchor gives a warning and the check goes on; key 0 is shown as anchor 1.
        char line[200];
        std::snprintf(line, sizeof line, ">>警告：锚杆%d的水平间距或抗拔安全系数无效，不计其作用",
                      key + 1);
        AppendMessage(line);
    }

    UpdateExtents();
    // The origin is copied once so that every list shifts by the same amount. The range must
    // follow: x1 = 120 with origin.x = 100 is passed on as 20.
    const CPntStr origin = m_Convert.Origin;
    m_GroundData.OffsetWork(origin.x, origin.y);
    m_WaterData.OffsetWork(origin.x, origin.y);
    m_SoilData.OffsetWork(origin.x, origin.y);
    m_PntLoadData.OffsetWork(origin.x, origin.y);
    m_DistLoadData.OffsetWork(origin.x, origin.y);
    m_AnchorData.OffsetWork(origin.x, origin.y);
    m_SurfaceData.OffsetWork(origin.x, origin.y);

    return BuildPolygons(x1 - origin.x, x2 - origin.x, lowY - origin.y);
}
