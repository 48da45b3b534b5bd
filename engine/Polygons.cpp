// Soil blocks: quadrilaterals per layer band and vertical strip, for drawing.
#include "model/MySlide.h"

#include <algorithm>

#include "geometry/Polyline.h"

namespace {

// Heights of one line at the strips' left ends, right ends and middles. The strips run
// from left to right, so each stream of x values only grows and every walker passes the
// line's vertices once.
struct LineHeights {
    explicit LineHeights(const std::vector<CPntStr>& line) : atA(line), atB(line), atMid(line) {}
    CPolylineWalker atA, atB, atMid;
};

// p1 lower-left, p2 lower-right, p3 upper-right, p4 upper-left; false at the first height
// that is not found.
bool MakeCell(LineHeights& lower, LineHeights& upper, COLORREF color, double xa, double xb,
              CPolygonInfo& cell)
{
    CPolygonInfo p;
    p.p1.x = p.p4.x = xa;
    p.p2.x = p.p3.x = xb;
    if (!lower.atA.YAt(xa, p.p1.y) || !lower.atB.YAt(xb, p.p2.y) || !upper.atB.YAt(xb, p.p3.y) ||
        !upper.atA.YAt(xa, p.p4.y))
        return false;
    p.color = color;
    cell = p;
    return true;
}

}  // namespace

bool CMySlide::BuildPolygonCell(const std::vector<CPntStr>& lower, const std::vector<CPntStr>& upper,
                                int key, double xa, double xb, CPolygonInfo& cell) const
{
    LineHeights lo(lower), up(upper);
    const auto it = m_SoilData.SoilMap.find(key);
    CPolygonInfo p;
    if (!MakeCell(lo, up, 0, xa, xb, p) || it == m_SoilData.SoilMap.end())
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
    // The layers in key order, each with its heights.
    struct Layer {
        int key;
        COLORREF color;
        LineHeights heights;
    };
    std::vector<Layer> layers;
    layers.reserve(soils.size());
    for (const auto& [key, soil] : soils)
        layers.push_back({key, soil.color, LineHeights(soil.PntList)});
    auto layerOf = [&layers](int key) -> Layer& {
        return *std::lower_bound(layers.begin(), layers.end(), key,
                                 [](const Layer& l, int k) { return l.key < k; });
    };
    LineHeights onBottom(bottom), onGround(ground);

    std::vector<CSoilLevelInfo> levels;
    for (size_t i = 0; i + 1 < bottom.size(); ++i) {
        const double xa = bottom[i].x, xb = bottom[i + 1].x;
        // The levels of CSoilData::GetLayersAtX at the strip's middle.
        const double xm = (xa + xb) * 0.5;
        levels.clear();
        for (Layer& l : layers) {
            double y = 0.0;
            if (l.heights.atMid.YAt(xm, y))
                levels.push_back({y, l.key});
        }
        SortLayerLevels(levels);
        if (levels.empty())
            return 115;
        CPolygonInfo cell;
        Layer& first = layerOf(levels[0].soil_id);
        if (MakeCell(onBottom, first.heights, first.color, xa, xb, cell))
            cells.push_back(cell);
        for (size_t k = 1; k < levels.size(); ++k) {
            Layer& lower = layerOf(levels[k - 1].soil_id);
            Layer& upper = layerOf(levels[k].soil_id);
            if (MakeCell(lower.heights, upper.heights, lower.color, xa, xb, cell))
                cells.push_back(cell);
        }
        Layer& top = layerOf(levels.back().soil_id);
        if (MakeCell(top.heights, onGround, top.color, xa, xb, cell))
            cells.push_back(cell);
    }
    return 101;
}
