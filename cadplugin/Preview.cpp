// Preview drawing of the plug-in's data classes: only ticked items that hold data. Arrows
// are the model's load arrows (::DrawArrow).

#include <cmath>

#include "cadplugin/Convert.h"
#include "cadplugin/DataClasses.h"
#include "model/PntLoadData.h"
#include "platform/DrawContext.h"
#include "platform/Pixel.h"

namespace quillet {

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);

// A pen created for one drawing call, selected while it lives.
class ScopedPen
{
public:
    // Members are initialised in the order they are declared, so m_Pen has to stay above m_Old:
    // the pen must exist before it is selected.
    ScopedPen(CDrawContext& dc, int style, int width, COLORREF color)
        : m_Dc(dc), m_Pen(dc.CreatePen(style, width, color)), m_Old(dc.SelectObject(m_Pen))
    {
    }
    ~ScopedPen()
    {
        // The old pen goes back first, because a pen must not be deleted while it is still
        // selected into the context.
        m_Dc.SelectObject(m_Old);
        m_Dc.DeleteObject(m_Pen);
    }
    // A copy would restore and delete the same pen a second time.
    ScopedPen(const ScopedPen&) = delete;
    ScopedPen& operator=(const ScopedPen&) = delete;

private:
    CDrawContext& m_Dc;
    DrawHandle m_Pen;
    DrawHandle m_Old;
};

// The hollow brush while it lives, so that closed shapes are outlines only.
class ScopedHollowBrush
{
public:
    // The brush is a stock object, so it is only deselected at the end and never deleted, unlike
    // the pen above.
    explicit ScopedHollowBrush(CDrawContext& dc)
        : m_Dc(dc), m_Old(dc.SelectObject(dc.GetStockObject(HOLLOW_BRUSH)))
    {
    }
    ~ScopedHollowBrush() { m_Dc.SelectObject(m_Old); }
    ScopedHollowBrush(const ScopedHollowBrush&) = delete;
    ScopedHollowBrush& operator=(const ScopedHollowBrush&) = delete;

private:
    CDrawContext& m_Dc;
    DrawHandle m_Old;
};

PixelPnt ToPixel(const CConvert& cv, double x, double y)
{
    PixelPnt p;
    cv.WorldToScreen(x, y, p.x, p.y);
    return p;
}

PixelPnt ToPixel(const CConvert& cv, const CPntStr& p) { return ToPixel(cv, p.x, p.y); }

void DrawPolyline(CDrawContext& dc, const CConvert& cv, const std::vector<CPntStr>& pts)
{
    std::vector<PixelPnt> px;
    px.reserve(pts.size());
    for (const CPntStr& p : pts)
        px.push_back(ToPixel(cv, p));
    dc.Polyline(px);
}

// The pen belongs to this call, so the two outlet segments can have different colours without
// affecting what is drawn next.
void DrawSegment(CDrawContext& dc, const CConvert& cv, const std::array<CPntStr, 2>& seg, COLORREF color)
{
    ScopedPen pen(dc, PS_SOLID, 4, color);
    const PixelPnt a = ToPixel(cv, seg[0]);
    const PixelPnt b = ToPixel(cv, seg[1]);
    dc.MoveTo(a.x, a.y);
    dc.LineTo(b.x, b.y);
}

}  // namespace

void CGroundData::Draw(CDrawContext& dc, const CConvert& cv) const
{
    // The tick and the data are separate conditions: unticking an item hides it but keeps its
    // points.
    if (!IsChecked || PntList.empty())
        return;
    ScopedPen pen(dc, PS_SOLID, 2, RGB(0, 0, 0));
    DrawPolyline(dc, cv, PntList);
}

void CWaterData::Draw(CDrawContext& dc, const CConvert& cv) const
{
    if (!IsChecked || PntList.empty())
        return;
    ScopedPen pen(dc, PS_DASHDOT, 1, RGB(0, 0, 255));
    DrawPolyline(dc, cv, PntList);
}

void CSoilData::Draw(CDrawContext& dc, const CConvert& cv, int limit) const
{
    ScopedPen pen(dc, PS_SOLID, 2, RGB(127, 63, 63));
    for (const auto& [item, layer] : SoilMap) {
        // The map is walked in ascending item number, so the first one above the limit ends the
        // loop. With limit 3 and items 1, 2 and 5, the walk stops at 5. Numbers below 1 are
        // skipped instead, since valid ones can follow them.
        if (item > limit)
            break;
        if (item >= 1 && layer.IsChecked && layer.PntList.size() > 1)
            DrawPolyline(dc, cv, layer.PntList);
    }
}

void CSurfaceData::Draw(CDrawContext& dc, const CConvert& cv) const
{
    if (IsCheckedLine && PntList.size() > 1) {
        ScopedPen pen(dc, PS_DASH, 1, kRed);
        DrawPolyline(dc, cv, PntList);
    }

    if (IsCheckedCircle && (Circledata == 1 || Circledata == 2)) {
        // Opposite corners of the square around the circle, with the larger world y in the first.
        // Centre (10,5) and radius 3 give (7,8) and (13,2). Ellipse and Arc both take this box.
        const PixelPnt lt = ToPixel(cv, CircleCentre.x - CircleRadius, CircleCentre.y + CircleRadius);
        const PixelPnt rb = ToPixel(cv, CircleCentre.x + CircleRadius, CircleCentre.y - CircleRadius);
        if (Circledata == 1) {
            ScopedPen pen(dc, PS_DASH, 1, kRed);
            ScopedHollowBrush brush(dc);
            dc.Ellipse(lt.x, lt.y, rb.x, rb.y);
        } else {
            const PixelPnt s = ToPixel(cv, ArcStart);
            const PixelPnt e = ToPixel(cv, ArcEnd);
            const PixelPnt c = ToPixel(cv, CircleCentre);
            {
                // The inner block ends the dashed pen, so the previous pen is back before the
                // solid one is selected for the radii.
                ScopedPen pen(dc, PS_DASH, 1, kRed);
                dc.Arc(lt.x, lt.y, rb.x, rb.y, s.x, s.y, e.x, e.y);
            }
            ScopedPen pen(dc, PS_SOLID, 1, kRed);
            // One path from the arc start to the centre and on to the arc end, which closes the
            // arc into a sector.
            dc.MoveTo(s.x, s.y);
            dc.LineTo(c.x, c.y);
            dc.LineTo(e.x, e.y);
        }
    }

    if (IsCheckedRange && ScanData != 0) {
        ScopedPen pen(dc, PS_SOLID, 1, kRed);
        ScopedHollowBrush brush(dc);
        const PixelPnt a = ToPixel(cv, ScanCentreRange[0]);
        const PixelPnt b = ToPixel(cv, ScanCentreRange[1]);
        // The first stored corner has the smaller x and y, the second the larger. Taking x from a
        // and y from b therefore gives the left and top sides, and the remaining pair the right
        // and bottom.
        dc.Rectangle(a.x, b.y, b.x, a.y);
    }

    if (IsCheckedLeft && CircleOutLeft != 0)
        DrawSegment(dc, cv, CircleOutLeftPnt, RGB(0, 255, 255));
    if (IsCheckedRight && CircleOutRight != 0)
        DrawSegment(dc, cv, CircleOutRightPnt, RGB(0, 0, 255));
}

void CPntLoadData::Draw(CDrawContext& dc, const CConvert& cv, int limit) const
{
    // One pen serves all loads in the list; it is selected even when none of them turns out to be
    // drawn.
    ScopedPen pen(dc, PS_SOLID, 2, kRed);
    for (const auto& [item, load] : LoadList) {
        if (item > limit)
            break;
        if (item < 1 || !load.IsChecked || load.HasData == 0)
            continue;
        // The arrow length is in pixels, so it does not change with the zoom. A load at pixel
        // (100,200) gets an arrow between (100,170) and (100,200).
        const PixelPnt p = ToPixel(cv, load.x, load.y);
        ::DrawArrow(dc, p.x, p.y - 30, p.x, p.y);
    }
}

void CDistLoadData::Draw(CDrawContext& dc, const CConvert& cv, int limit) const
{
    ScopedPen pen(dc, PS_SOLID, 1, kRed);
    for (const auto& [item, load] : LoadList) {
        if (item > limit)
            break;
        if (item < 1 || !load.IsChecked || load.HasData == 0)
            continue;
        const PixelPnt a = ToPixel(cv, load.x1, load.y1);
        const PixelPnt b = ToPixel(cv, load.x2, load.y2);
        // Each end is lifted by the same 20 pixels, so the upper line stays parallel to the loaded
        // line even on a slope: ends at 200 and 240 give 180 and 220. The arrows then join each
        // raised end to its own load point.
        const int ay = a.y - 20;
        const int by = b.y - 20;
        dc.MoveTo(a.x, ay);
        dc.LineTo(b.x, by);
        ::DrawArrow(dc, a.x, ay, a.x, a.y);
        ::DrawArrow(dc, b.x, by, b.x, b.y);
    }
}

void CAnchorData::Draw(CDrawContext& dc, const CConvert& cv, int limit) const
{
    ScopedPen pen(dc, PS_SOLID, 1, kRed);
    for (const auto& [item, anchor] : AnchorMap) {
        if (item > limit)
            break;
        if (item < 1 || !anchor.IsChecked || anchor.HasData == 0)
            continue;
        // The points are used in their stored order, which PickPoints leaves as picked.
        const PixelPnt a = ToPixel(cv, anchor.x1, anchor.y1);
        const PixelPnt b = ToPixel(cv, anchor.x2, anchor.y2);
        ::DrawArrow(dc, a.x, a.y, b.x, b.y);
    }
}

}  // namespace quillet
