// The example searches find their critical circle well inside the searched area: a wider,
// finer search around it finds nothing noticeably lower.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/RunController.h"
#include "examples/ExampleModels.h"
#include "examples/ExampleProjects.h"
#include "model/MySlide.h"
#include "platform/Notifier.h"

namespace {

struct Critical {
    double fs = -1.0;
    CPntStr centre;  // raw coordinates
    double radius = 0.0;
    CPntStr left, right;  // raw candidate points of searches by entry and exit points
};

// Checks and searches the model; the critical candidate in raw coordinates.
Critical Search(CMySlide& s)
{
    Critical c;
    if (examples::CheckModel(s) != 101) {
        ADD_FAILURE() << "check failed";
        return c;
    }
    const CResultData& rd = s.m_ResultData;
    if (!examples::RunCalculation(s) || rd.nMinFs < 0) {
        ADD_FAILURE() << "no result";
        return c;
    }
    const CScanResultInfo& best = rd.ScanResultList.at(static_cast<size_t>(rd.nMinFs));
    const CPntStr o = s.m_Convert.Origin;
    c.fs = best.Fs;
    c.centre = CPntStr(best.CircleCentre.x + o.x, best.CircleCentre.y + o.y);
    c.radius = best.Radius;
    // The search writes the circle's own ends into the candidate; its points come from the list.
    std::vector<CScanResultInfo> list;
    s.BuildSearchList(list);
    const CScanResultInfo& pair = list.at(static_cast<size_t>(rd.nMinFs));
    CPntStr a = pair.ArcStartPnt, b = pair.ArcEndPnt;
    if (a.x > b.x)
        std::swap(a, b);
    c.left = CPntStr(a.x + o.x, a.y + o.y);
    c.right = CPntStr(b.x + o.x, b.y + o.y);
    return c;
}

bool Strictly(double lo, double v, double hi, double margin)
{
    return v > lo + margin && v < hi - margin;
}

// Widens a range [a, b] to twice its length around v, inside [lo, hi].
void Widen(double& a, double& b, double v, double lo, double hi)
{
    const double w = std::fabs(b - a);
    a = std::max(lo, v - w);
    b = std::min(hi, v + w);
}


}  // namespace

// Centre grids: the critical centre is an inner node, and a grid of twice the size in each
// direction around it, with half the node spacing and half the radius step, finds no factor more
// than 0.5 % lower.
TEST(ExampleSearches, CriticalCentreLiesInsideTheGrid)
{
    for (const char* file : {"homogeneous.vlt", "layered_wet.vlt"}) {
        SCOPED_TRACE(file);
        const examples::ExampleProject* e = examples::FindExample(file);
        ASSERT_NE(e, nullptr);
        CMySlide s;
        e->build(s);
        ASSERT_EQ(s.m_Setting.GetSurface, CSetting::GET_CENTRE_RANGE);
        const CSurfaceData& sd = s.m_SurfaceData;
        CPntStr lo = sd.ScanCentreRange1[0], hi = sd.ScanCentreRange1[1];
        const double dx = (hi.x - lo.x) / sd.XNum, dy = (hi.y - lo.y) / sd.YNum;
        const Critical found = Search(s);
        std::printf("%s: Fs %.4f at (%.2f, %.2f), R %.2f\n", file, found.fs, found.centre.x,
                    found.centre.y, found.radius);
        EXPECT_TRUE(Strictly(lo.x, found.centre.x, hi.x, 0.5 * dx)) << found.centre.x;
        EXPECT_TRUE(Strictly(lo.y, found.centre.y, hi.y, 0.5 * dy)) << found.centre.y;

        CMySlide wide;
        e->build(wide);
        CSurfaceData& w = wide.m_SurfaceData;
        w.ScanCentreRange1[0] = CPntStr(found.centre.x - (hi.x - lo.x), found.centre.y - (hi.y - lo.y));
        w.ScanCentreRange1[1] = CPntStr(found.centre.x + (hi.x - lo.x), found.centre.y + (hi.y - lo.y));
        w.XNum = 4 * sd.XNum;
        w.YNum = 4 * sd.YNum;
        w.RadiusStep = sd.RadiusStep / 2.0;
        const Critical wider = Search(wide);
        std::printf("%s widened: Fs %.4f at (%.2f, %.2f), R %.2f\n", file, wider.fs, wider.centre.x,
                    wider.centre.y, wider.radius);
        EXPECT_GE(wider.fs, found.fs * 0.995);
    }
}

// Entry and exit ranges: the critical entry and exit points lie inside their ranges, and ranges
// twice as long around them, with finer point and rise steps, find no factor more than 0.5 % lower.
TEST(ExampleSearches, CriticalArcEndsLieInsideTheirRanges)
{
    const examples::ExampleProject* e = examples::FindExample("entry_exit.vlt");
    ASSERT_NE(e, nullptr);
    CMySlide s;
    e->build(s);
    ASSERT_EQ(s.m_Setting.GetSurface, CSetting::GET_ENTRY_EXIT);
    const CSurfaceData& sd = s.m_SurfaceData;
    const auto left = sd.CircleOutLeftPnt, right = sd.CircleOutRightPnt;
    const double groundLo = s.m_GroundData.PntList1.front().x,
                 groundHi = s.m_GroundData.PntList1.back().x;
    const Critical found = Search(s);
    std::printf("entry_exit: Fs %.4f, left (%.2f, %.2f), right (%.2f, %.2f), R %.2f\n", found.fs,
                found.left.x, found.left.y, found.right.x, found.right.y, found.radius);
    EXPECT_TRUE(Strictly(left[0].x, found.left.x, left[1].x, sd.CircleOutLeftStep / 2.0))
        << found.left.x;
    EXPECT_TRUE(Strictly(right[0].x, found.right.x, right[1].x, sd.CircleOutRightStep / 2.0))
        << found.right.x;

    CMySlide wide;
    e->build(wide);
    CSurfaceData& w = wide.m_SurfaceData;
    Widen(w.CircleOutLeftPnt[0].x, w.CircleOutLeftPnt[1].x, found.left.x, groundLo, groundHi);
    Widen(w.CircleOutRightPnt[0].x, w.CircleOutRightPnt[1].x, found.right.x, groundLo, groundHi);
    w.CircleOutLeftStep /= 2.0;
    w.CircleOutRightStep /= 2.0;
    w.CircleOutRadiusStep /= 2.0;
    const Critical wider = Search(wide);
    std::printf("entry_exit widened: Fs %.4f, left (%.2f, %.2f), right (%.2f, %.2f)\n", wider.fs,
                wider.left.x, wider.left.y, wider.right.x, wider.right.y);
    EXPECT_GE(wider.fs, found.fs * 0.995);
}

// The automatic search covers the whole ground line: its critical arc ends are not the line's
// ends, and finer point and rise steps find no factor more than 0.5 % lower.
TEST(ExampleSearches, AutomaticSearchIsFineEnough)
{
    const examples::ExampleProject* e = examples::FindExample("seismic.vlt");
    ASSERT_NE(e, nullptr);
    CMySlide s;
    e->build(s);
    ASSERT_EQ(s.m_Setting.GetSurface, CSetting::GET_AUTO);
    const double groundLo = s.m_GroundData.PntList1.front().x,
                 groundHi = s.m_GroundData.PntList1.back().x;
    const double step = s.m_SurfaceData.AutoCircleStep;
    const Critical found = Search(s);
    std::printf("seismic: Fs %.4f, left (%.2f, %.2f), right (%.2f, %.2f), R %.2f\n", found.fs,
                found.left.x, found.left.y, found.right.x, found.right.y, found.radius);
    for (const CPntStr& p : {found.left, found.right})
        EXPECT_TRUE(Strictly(groundLo, p.x, groundHi, step / 2.0)) << p.x;

    CMySlide fine;
    e->build(fine);
    fine.m_SurfaceData.AutoCircleStep /= 2.0;
    fine.m_SurfaceData.AutoCircleRadiusStep /= 2.0;
    const Critical finer = Search(fine);
    std::printf("seismic finer: Fs %.4f, left (%.2f, %.2f), right (%.2f, %.2f)\n", finer.fs,
                finer.left.x, finer.left.y, finer.right.x, finer.right.y);
    EXPECT_GE(finer.fs, found.fs * 0.995);
}
