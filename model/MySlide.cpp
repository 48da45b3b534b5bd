/*
 * Keeps the slope model's message log, works out its extents and draws it. UpdateExtents boxes the
 * input lines and stores the box in m_Convert, which Draw then hands to the parts of the model.
 * m_nState picks the sketch or the working drawing, and a state outside those tested draws
 * nothing. The log and the running result share m_ResultLock.
 */
#include "model/MySlide.h"

#include <cmath>

namespace {

// The corners only move outwards. A NaN coordinate fails both of its comparisons and so leaves the
// box as it was.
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
    // The mutex is not recursive, so the caller must not already hold m_ResultLock.
    std::lock_guard<std::mutex> lock(m_ResultLock);
    m_vecMessage.push_back(line);
}

std::vector<std::string> CMySlide::CopyMessages() const
{
    std::lock_guard<std::mutex> lock(m_ResultLock);
    return m_vecMessage;
}

void CMySlide::UpdateExtents()
{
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
    // Without a line of two points there is nothing to measure, and m_Convert keeps its former
    // values.
    if (seed == nullptr)
        return;

    CPntStr lb = *seed;
    // Starting 5 units wide and high keeps a flat model from giving a box of zero height: a seed
    // at (10, 2) starts as (10, 2) to (15, 7).
    CPntStr rt(seed->x + 5.0, seed->y + 5.0);
    Widen(m_GroundData.PntList1, lb, rt);
    for (const auto& [key, soil] : m_SoilData.SoilMap)
        Widen(soil.PntList1, lb, rt);
    Widen(m_WaterData.PntList1, lb, rt);
    m_SurfaceData.GetExtents(m_Setting.SurfaceType, m_Setting.GetSurface, lb, rt);
    m_AnchorData.GetExtents(lb, rt);

    m_Convert.LBData = lb;
    m_Convert.RTData = rt;
    // floor rounds towards minus infinity, so the origin stays at or below the lower left corner:
    // 250 gives 200 and -30 gives -100.
    m_Convert.Origin = CPntStr(std::floor(lb.x / 100.0) * 100.0, std::floor(lb.y / 100.0) * 100.0);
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
