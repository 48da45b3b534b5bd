// Soil blocks: quadrilaterals per layer band and vertical strip, for drawing.
#include "model/MySlide.h"

#include "geometry/Polyline.h"

bool CMySlide::BuildPolygonCell(const std::vector<CPntStr>& lower, const std::vector<CPntStr>& upper,
                                int key, double xa, double xb, CPolygonInfo& cell) const
{
    CPolygonInfo p;
    p.p1.x = p.p4.x = xa;
    p.p2.x = p.p3.x = xb;
    if (!GetPolylineY(lower, xa, p.p1.y) || !GetPolylineY(lower, xb, p.p2.y) ||
        !GetPolylineY(upper, xb, p.p3.y) || !GetPolylineY(upper, xa, p.p4.y))
        return false;
    const auto it = m_SoilData.SoilMap.find(key);
    if (it == m_SoilData.SoilMap.end())
        return false;
    p.color = it->second.color;
    cell = p;
    return true;
}

unsigned int CMySlide::BuildPolygons(double x1, double x2, double lowY)
{
    const std::vector<CPntStr>& ground = m_GroundData.PntList;
    const auto& soils = m_SoilData.SoilMap;
    if (ground.size() < 2)
        return 116;
    size_t layerPnts = 0;
    for (const auto& [key, soil] : soils)
        layerPnts += soil.PntList.size();
    if (soils.empty() || layerPnts < 2)
        return 116;

    std::vector<CPntStr> bottom{CPntStr(x1, lowY), CPntStr(x2, lowY)};
    MergePntsAboveLine(ground, bottom, bottom);
    for (const auto& [key, soil] : soils)
        MergePntsAboveLine(soil.PntList, bottom, bottom);

    std::vector<CPolygonInfo>& cells = m_PolygonData.PolygonList;
    cells.clear();
    std::vector<CSoilLevelInfo> levels;
    for (size_t i = 0; i + 1 < bottom.size(); ++i) {
        const double xa = bottom[i].x, xb = bottom[i + 1].x;
        levels.clear();
        m_SoilData.GetLayersAtX((xa + xb) * 0.5, levels);
        if (levels.empty())
            return 115;
        CPolygonInfo cell;
        if (BuildPolygonCell(bottom, soils.at(levels[0].soil_id).PntList, levels[0].soil_id, xa, xb,
                             cell))
            cells.push_back(cell);
        for (size_t k = 1; k < levels.size(); ++k) {
            if (BuildPolygonCell(soils.at(levels[k - 1].soil_id).PntList,
                                 soils.at(levels[k].soil_id).PntList, levels[k - 1].soil_id, xa, xb,
                                 cell))
                cells.push_back(cell);
        }
        const int top = levels.back().soil_id;
        if (BuildPolygonCell(soils.at(top).PntList, ground, top, xa, xb, cell))
            cells.push_back(cell);
    }
    return 101;
}
