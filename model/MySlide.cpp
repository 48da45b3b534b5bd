/*
 * Keeps the slope model's message log, works out how far its drawing reaches, fits that into the
 * window and paints it. FitDrawing runs the chain: raw-data extents and origin come first, load
 * arrows and results then widen a local box, and the legend's width is set aside before the scale
 * is computed. Working arrows and results are held relative to m_Convert.Origin, so the helpers
 * add it back to get true coordinates. m_ResultLock guards both log and results; it is not
 * recursive, so a caller holding it must not call the methods here that take it.
 */
#include "model/MySlide.h"

#include <algorithm>
#include <cmath>

namespace {

// Grows the box from lb (lowest x and y) to rt (highest x and y) until it holds p; it never
// shrinks. A NaN coordinate fails the comparisons and leaves the box as it was.
void Widen(const CPntStr& p, CPntStr& lb, CPntStr& rt)
{
    if (lb.x - p.x > 0)
        lb.x = p.x;
    if (p.x - rt.x > 0)
        rt.x = p.x;
    if (lb.y - p.y > 0)
        lb.y = p.y;
    if (p.y - rt.y > 0)
        rt.y = p.y;
}

void Widen(const std::vector<CPntStr>& line, CPntStr& lb, CPntStr& rt)
{
    for (const CPntStr& p : line)
        Widen(p, lb, rt);
}

}  // namespace

CMySlide::CMySlide()
{
    m_vecMessage.clear();
    m_vecMessage.push_back(">>欢迎使用边坡计算软件Veltrin。");
    m_nState = STATE_SKETCH;
}

CMySlide::~CMySlide() = default;

void CMySlide::AppendMessage(const std::string& line)
{
    std::lock_guard<std::mutex> lock(m_ResultLock);
    m_vecMessage.push_back(line);
}

std::vector<std::string> CMySlide::CopyMessages() const
{
    // The copy is made under the lock, so the caller can go through it while another thread
    // appends.
    std::lock_guard<std::mutex> lock(m_ResultLock);
    return m_vecMessage;
}

void CMySlide::UpdateExtents()
{
    // The box starts from a raw line of two or more points: ground, else water, else the first
    // such soil line in map order. Without one, m_Convert keeps its former extents and origin,
    // even when there are surfaces or anchors.
    const CPntStr* seed = nullptr;
    if (m_GroundData.PntList1.size() >= 2) {
        seed = &m_GroundData.PntList1.front();
    } else if (m_WaterData.PntList1.size() >= 2) {
        seed = &m_WaterData.PntList1.front();
    } else {
        for (const auto& [key, soil] : m_SoilData.SoilMap) {
            if (soil.PntList1.size() >= 2) {
                seed = &soil.PntList1.front();
                break;
            }
        }
    }
    if (seed == nullptr)
        return;

    CPntStr lb = *seed;
    // Starting 5 units wide and high keeps a flat or vertical line from giving an extent of zero.
    CPntStr rt(seed->x + 5.0, seed->y + 5.0);
    Widen(m_GroundData.PntList1, lb, rt);
    for (const auto& [key, soil] : m_SoilData.SoilMap)
        Widen(soil.PntList1, lb, rt);
    Widen(m_WaterData.PntList1, lb, rt);
    m_SurfaceData.GetExtents(m_Setting.SurfaceType, m_Setting.GetSurface, lb, rt);
    m_AnchorData.GetExtents(lb, rt);

    m_Convert.LBData = lb;
    m_Convert.RTData = rt;
    // Rounded down to a multiple of 100, below zero too: a lowest x of 250 gives 200, and -30
    // gives -100.
    m_Convert.Origin = CPntStr(std::floor(lb.x / 100.0) * 100.0, std::floor(lb.y / 100.0) * 100.0);
}

namespace {

bool IsDrawnFs(double fs) { return fs >= 0.0 && fs <= 999.0; }

// The drawn part of a candidate's circle: its centre, its ends and, when it passes below
// the centre between them, its lowest point.
void WidenByArc(const CScanResultInfo& r, const CPntStr& o, CPntStr& lb, CPntStr& rt)
{
    const CPntStr c(r.CircleCentre.x + o.x, r.CircleCentre.y + o.y);
    Widen(c, lb, rt);
    Widen(CPntStr(r.ArcStartPnt.x + o.x, r.ArcStartPnt.y + o.y), lb, rt);
    Widen(CPntStr(r.ArcEndPnt.x + o.x, r.ArcEndPnt.y + o.y), lb, rt);
    const double x0 = std::min(r.ArcStartPnt.x, r.ArcEndPnt.x);
    const double x1 = std::max(r.ArcStartPnt.x, r.ArcEndPnt.x);
    // With the centre at (10, 20), radius 15 and ends at x 2 and 22, the arc reaches down to y 5,
    // lower than either end.
    if (r.Radius > 0.0 && r.CircleCentre.x >= x0 && r.CircleCentre.x <= x1)
        Widen(CPntStr(c.x, c.y - r.Radius), lb, rt);
}

}  // namespace

void CMySlide::WidenByDrawnResults(CPntStr& lb, CPntStr& rt) const
{
    if (m_nState != STATE_CHECKED && m_nState != STATE_QUERY)
        return;
    const CPntStr o = m_Convert.Origin;
    std::lock_guard<std::mutex> lock(m_ResultLock);
    const CResultData& rd = m_ResultData;
    const int n = static_cast<int>(rd.ScanResultList.size());
    // An nMinFs outside the list means that there is no critical circle to add.
    const bool critical = rd.nMinFs >= 0 && rd.nMinFs < n;
    if (rd.CalculateStatus == CALC_RUNNING) {
        if (critical)
            WidenByArc(rd.ScanResultList[rd.nMinFs], o, lb, rt);
        return;
    }
    if (rd.CalculateStatus != CALC_FINISHED || m_nState != STATE_QUERY)
        return;
    for (const CScanResultInfo& r : rd.ScanResultList) {
        // The negated test also skips a NaN radius.
        if (!(r.Radius > 0.0))
            continue;
        if (IsDrawnFs(r.Fs))
            Widen(CPntStr(r.CircleCentre.x + o.x, r.CircleCentre.y + o.y), lb, rt);
        // Arcs need QuerySurface, centres do not. A nonzero DispRange applies the display bounds
        // inclusively: with 1.0 to 1.5, a factor of 1.5 is in and 1.6 is out.
        const bool arc =
            rd.QuerySurface &&
            (rd.DispRange == 0 ? IsDrawnFs(r.Fs) : (r.Fs >= rd.DispMinNum && r.Fs <= rd.DispMaxNum));
        if (arc)
            WidenByArc(r, o, lb, rt);
    }
    // Added whatever the filter says, as the loop may have left it out.
    if (critical)
        WidenByArc(rd.ScanResultList[rd.nMinFs], o, lb, rt);
    for (const CThreePntInfo& t : rd.ThreePntList) {
        Widen(CPntStr(t.GroundPnt.x + o.x, t.GroundPnt.y + o.y), lb, rt);
        Widen(CPntStr(t.SurfacePnt.x + o.x, t.SurfacePnt.y + o.y), lb, rt);
    }
}

void CMySlide::WidenByLoadArrows(CPntStr& lb, CPntStr& rt) const
{
    const bool sketch = m_nState == STATE_SKETCH;
    // Sketch arrows are already in true coordinates, so their offset is zero.
    const CPntStr o = sketch ? CPntStr(0, 0) : m_Convert.Origin;
    auto widen = [&](const std::vector<CLoadArrow>& arrows) {
        for (const CLoadArrow& a : arrows) {
            Widen(CPntStr(a.FormPnt.x + o.x, a.FormPnt.y + o.y), lb, rt);
            Widen(CPntStr(a.ToPnt.x + o.x, a.ToPnt.y + o.y), lb, rt);
        }
    };
    widen(sketch ? m_PntLoadData.ArrowList1 : m_PntLoadData.ArrowList);
    widen(sketch ? m_DistLoadData.MidArrowList1 : m_DistLoadData.MidArrowList);
    widen(sketch ? m_DistLoadData.SideArrowList1 : m_DistLoadData.SideArrowList);
}

void CMySlide::FitDrawing()
{
    UpdateExtents();
    // FitBesideLegend overwrites the extents of the mapping it is given, so it gets a copy and
    // only scale and start are taken back.
    CConvert fit = m_Convert;
    CPntStr lb = fit.LBData, rt = fit.RTData;
    WidenByLoadArrows(lb, rt);
    WidenByDrawnResults(lb, rt);
    FitBesideLegend(fit, lb, rt);
    m_Convert.blc = fit.blc;
    m_Convert.StartX = fit.StartX;
    m_Convert.StartY = fit.StartY;
}

bool CMySlide::DrawsLegend() const
{
    if (m_nState != STATE_QUERY)
        return false;
    std::lock_guard<std::mutex> lock(m_ResultLock);
    return m_ResultData.CalculateStatus == CALC_FINISHED && m_ResultData.ScanResultList.size() > 1;
}

void CMySlide::FitBesideLegend(CConvert& c, const CPntStr& lb, const CPntStr& rt) const
{
    // Room is reserved only if more than half of the window remains for the drawing.
    const int room = DrawsLegend() && c.ScreenW > 2 * CLegend::kRoom ? CLegend::kRoom : 0;
    c.LBData = lb;
    c.RTData = rt;
    c.ScreenW -= room;
    FitExtents(c);
    c.ScreenW += room;
    // Moves the fitted drawing right by the reserved pixels: with a room of 200 and blc 0.1,
    // StartX drops by 20.
    c.StartX -= room * c.blc;
}

void CMySlide::Draw(CDrawContext& dc)
{
    if (m_nState == STATE_SKETCH) {
        m_GroundData.DrawSketch(dc, m_Convert);
        m_SoilData.DrawSketch(dc, m_Convert);
        m_WaterData.DrawSketch(dc, m_Convert);
        m_SurfaceData.DrawSketch(dc, m_Convert, m_Setting.SurfaceType, m_Setting.GetSurface);
        m_PntLoadData.DrawSketch(dc, m_Convert);
        m_DistLoadData.DrawSketch(dc, m_Convert);
        m_AnchorData.DrawSketch(dc, m_Convert);
    } else if (m_nState == STATE_CHECKED || m_nState == STATE_QUERY) {
        // Polygons are painted first, so the lines and loads lie on top of them.
        m_PolygonData.Draw(dc, m_Convert);
        m_GroundData.DrawWork(dc, m_Convert);
        m_SoilData.DrawWork(dc, m_Convert);
        m_WaterData.DrawWork(dc, m_Convert);
        m_SurfaceData.DrawWork(dc, m_Convert, m_Setting.SurfaceType, m_Setting.GetSurface);
        m_PntLoadData.DrawWork(dc, m_Convert);
        m_DistLoadData.DrawWork(dc, m_Convert);
        m_AnchorData.DrawWork(dc, m_Convert);
        // The worker may be writing the running result.
        std::lock_guard<std::mutex> lock(m_ResultLock);
        m_ResultData.Draw(dc, m_Convert);
    }
}
