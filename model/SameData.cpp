/*
 * Compares two models field by field, or copies the fields that just the drawing uses from one to
 * the other. Both comparisons go through Compare, which feeds pairs of fields to a single CSame;
 * its overloads break structs and containers down to numbers, flags and strings and gather the
 * answer in the shared flag `ok`. DrawingFields is one list with two uses: given a CSame it
 * compares, given an assigning lambda it copies. What SameCalculationData skips and what
 * TakeDrawingData copies are therefore the same set.
 */
#include "model/SameData.h"

#include <array>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "model/MySlide.h"

namespace {

// Compares field by field; `ok` stays false after the first difference.
struct CSame {
    // No overload turns this back to true, so each comparison needs a fresh object.
    bool ok = true;

    void operator()(double a, double b)
    {
        // NaN is unequal even to itself, so a pair of them is accepted explicitly. Equal
        // infinities must also leave here, because their difference below would be NaN.
        if (a == b || (std::isnan(a) && std::isnan(b)))
            return;
        // The tolerance is relative above magnitude 1 and a fixed 1e-9 below it. For 2000000 and
        // 2000000.001 the limit is about 0.002, so they match; 0 and 1e-8 differ, as the scale
        // stays 1.
        const double scale = std::fmax(1.0, std::fmax(std::fabs(a), std::fabs(b)));
        // Without the finite tests, infinity against 5 would pass, since both the difference and
        // the limit would be infinite.
        ok = ok && std::isfinite(a) && std::isfinite(b) && std::fabs(a - b) <= 1e-9 * scale;
    }
    // Whole numbers, flags and strings must match exactly. The separate overloads also keep calls
    // unambiguous: a pair of ints could otherwise convert equally well to several of the other
    // types.
    void operator()(long long a, long long b) { ok = ok && a == b; }
    void operator()(int a, int b) { ok = ok && a == b; }
    void operator()(unsigned a, unsigned b) { ok = ok && a == b; }
    void operator()(bool a, bool b) { ok = ok && a == b; }
    void operator()(const std::string& a, const std::string& b) { ok = ok && a == b; }
    void operator()(const CPntStr& a, const CPntStr& b)
    {
        (*this)(a.x, b.x);
        (*this)(a.y, b.y);
    }
    void operator()(const CLoadArrow& a, const CLoadArrow& b)
    {
        (*this)(a.FormPnt, b.FormPnt);
        (*this)(a.ToPnt, b.ToPnt);
        (*this)(a.color, b.color);
    }
    void operator()(const CSoilInfo& a, const CSoilInfo& b)
    {
        (*this)(a.soil_id, b.soil_id);
        (*this)(a.name, b.name);
        // Pointers to members of one type, so the braced list can be deduced. A field added to the
        // struct takes part only once it is named in this function.
        for (auto f : {&CSoilInfo::r, &CSoilInfo::c, &CSoilInfo::fi, &CSoilInfo::rsat, &CSoilInfo::csat,
                       &CSoilInfo::fisat, &CSoilInfo::frbk})
            (*this)(a.*f, b.*f);
        (*this)(a.color, b.color);
        (*this)(a.PntList1, b.PntList1);
        (*this)(a.PntList, b.PntList);
    }
    void operator()(const CPntLoadInfo& a, const CPntLoadInfo& b)
    {
        (*this)(a.id, b.id);
        (*this)(a.PosX, b.PosX);
        (*this)(a.Load, b.Load);
        (*this)(a.Angle, b.Angle);
        (*this)(a.color, b.color);
    }
    void operator()(const CDistLoadInfo& a, const CDistLoadInfo& b)
    {
        (*this)(a.id, b.id);
        for (auto f : {&CDistLoadInfo::X1, &CDistLoadInfo::Load1, &CDistLoadInfo::X2,
                       &CDistLoadInfo::Load2, &CDistLoadInfo::Angle})
            (*this)(a.*f, b.*f);
        (*this)(a.color, b.color);
    }
    void operator()(const CAnchorInfo& a, const CAnchorInfo& b)
    {
        (*this)(a.anchor_id, b.anchor_id);
        (*this)(a.IsActive, b.IsActive);
        (*this)(a.Data, b.Data);
        (*this)(a.color, b.color);
        for (auto f : {&CAnchorInfo::X, &CAnchorInfo::Y, &CAnchorInfo::PlaneSpace, &CAnchorInfo::Length,
                       &CAnchorInfo::Angle, &CAnchorInfo::TensileCapacity, &CAnchorInfo::BondLength,
                       &CAnchorInfo::Diameter, &CAnchorInfo::Kn})
            (*this)(a.*f, b.*f);
        (*this)(a.PntStart, b.PntStart);
        (*this)(a.PntMid, b.PntMid);
        (*this)(a.PntEnd, b.PntEnd);
    }
    void operator()(const CPolygonInfo& a, const CPolygonInfo& b)
    {
        (*this)(a.p1, b.p1);
        (*this)(a.p2, b.p2);
        (*this)(a.p3, b.p3);
        (*this)(a.p4, b.p4);
        (*this)(a.color, b.color);
    }
    template <class T>
    void operator()(const std::vector<T>& a, const std::vector<T>& b)
    {
        // The size test comes first because the loop takes its bound from `a` alone; `ok` in the
        // loop condition then keeps b[i] in range and stops at the first difference.
        ok = ok && a.size() == b.size();
        for (std::size_t i = 0; ok && i < a.size(); ++i)
            (*this)(a[i], b[i]);
    }
    template <class T, std::size_t N>
    void operator()(const std::array<T, N>& a, const std::array<T, N>& b)
    {
        // Both lengths are N by type, so no size test is needed.
        for (std::size_t i = 0; ok && i < N; ++i)
            (*this)(a[i], b[i]);
    }
    template <class V>
    void operator()(const std::map<int, V>& a, const std::map<int, V>& b)
    {
        ok = ok && a.size() == b.size();
        // Equal sizes let `ib` advance without an end test of its own. Maps iterate in ascending
        // key order, so equal key sets meet pair by pair.
        for (auto ia = a.begin(), ib = b.begin(); ok && ia != a.end(); ++ia, ++ib) {
            // Plain assignment loses no earlier difference, since the loop body is entered only
            // while `ok` is true.
            ok = ia->first == ib->first;
            (*this)(ia->second, ib->second);
        }
    }

    void Surface(const CSurfaceData& a, const CSurfaceData& b)
    {
        (*this)(a.PntList1, b.PntList1);
        (*this)(a.PntList, b.PntList);
        (*this)(a.Circledata, b.Circledata);
        (*this)(a.CalArc, b.CalArc);
        (*this)(a.ScanData, b.ScanData);
        (*this)(a.XNum, b.XNum);
        (*this)(a.YNum, b.YNum);
        (*this)(a.CircleOutRight, b.CircleOutRight);
        (*this)(a.CircleOutLeft, b.CircleOutLeft);
        // The lists in this function are split by member type; a member put among others of a
        // different type would not compile.
        for (auto f :
             {&CSurfaceData::CircleCentre1, &CSurfaceData::CircleCentre, &CSurfaceData::ArcStart1,
              &CSurfaceData::ArcStart, &CSurfaceData::ArcEnd1, &CSurfaceData::ArcEnd})
            (*this)(a.*f, b.*f);
        for (auto f :
             {&CSurfaceData::CircleRadius, &CSurfaceData::RadiusStep, &CSurfaceData::CircleOutRightStep,
              &CSurfaceData::CircleOutLeftStep, &CSurfaceData::CircleOutRadiusStep,
              &CSurfaceData::AutoCircleStep, &CSurfaceData::AutoCircleRadiusStep})
            (*this)(a.*f, b.*f);
        for (auto f : {&CSurfaceData::ScanCentreRange1, &CSurfaceData::ScanCentreRange,
                       &CSurfaceData::CircleOutRightPnt, &CSurfaceData::CircleOutLeftPnt})
            (*this)(a.*f, b.*f);
        for (auto f : {&CSurfaceData::CircleOutRightSet1, &CSurfaceData::CircleOutRightSet,
                       &CSurfaceData::CircleOutLeftSet1, &CSurfaceData::CircleOutLeftSet})
            (*this)(a.*f, b.*f);
    }
    // LBData and RTData are not compared here but in DrawingFields, so a change of extents alone
    // does not make two calculations differ.
    void Convert(const CConvert& a, const CConvert& b)
    {
        for (auto f : {&CConvert::blc, &CConvert::StartX, &CConvert::StartY})
            (*this)(a.*f, b.*f);
        for (auto f : {&CConvert::status, &CConvert::ScreenW, &CConvert::ScreenH})
            (*this)(a.*f, b.*f);
        (*this)(a.Origin, b.Origin);
    }
};

// What only the drawing reads: the extents, the load arrows and the soil-block cells.
template <class A, class B, class F>
void DrawingFields(A& a, B& b, F&& f)
{
    f(a.m_Convert.LBData, b.m_Convert.LBData);
    f(a.m_Convert.RTData, b.m_Convert.RTData);
    f(a.m_PntLoadData.ArrowList1, b.m_PntLoadData.ArrowList1);
    f(a.m_PntLoadData.ArrowList, b.m_PntLoadData.ArrowList);
    f(a.m_DistLoadData.MidArrowList1, b.m_DistLoadData.MidArrowList1);
    f(a.m_DistLoadData.SideArrowList1, b.m_DistLoadData.SideArrowList1);
    f(a.m_DistLoadData.MidArrowList, b.m_DistLoadData.MidArrowList);
    f(a.m_DistLoadData.SideArrowList, b.m_DistLoadData.SideArrowList);
    f(a.m_PolygonData.PolygonList, b.m_PolygonData.PolygonList);
}

// With `drawing` false, the drawing fields are left out.
bool Compare(const CMySlide& a, const CMySlide& b, bool drawing)
{
    CSame same;
    same.Convert(a.m_Convert, b.m_Convert);
    same(a.m_GroundData.PntList1, b.m_GroundData.PntList1);
    same(a.m_GroundData.PntList, b.m_GroundData.PntList);
    same(a.m_WaterData.PntList1, b.m_WaterData.PntList1);
    same(a.m_WaterData.PntList, b.m_WaterData.PntList);
    same(a.m_SoilData.SoilMap, b.m_SoilData.SoilMap);
    same.Surface(a.m_SurfaceData, b.m_SurfaceData);
    same(a.m_PntLoadData.LoadList1, b.m_PntLoadData.LoadList1);
    same(a.m_PntLoadData.LoadList, b.m_PntLoadData.LoadList);
    same(a.m_DistLoadData.LoadList1, b.m_DistLoadData.LoadList1);
    same(a.m_DistLoadData.LoadList, b.m_DistLoadData.LoadList);
    same(a.m_AnchorData.AnchorMap1, b.m_AnchorData.AnchorMap1);
    same(a.m_AnchorData.AnchorMap, b.m_AnchorData.AnchorMap);
    // `same` binds by reference to F&&, so differences found there reach the `ok` returned below;
    // a copy would lose them.
    if (drawing)
        DrawingFields(a, b, same);
    return same.ok;
}

}  // namespace

bool SameModelData(const CMySlide& a, const CMySlide& b) { return Compare(a, b, true); }

bool SameCalculationData(const CMySlide& a, const CMySlide& b) { return Compare(a, b, false); }

void TakeDrawingData(const CMySlide& from, CMySlide& to)
{
    // The source is const and the target is not, which is why DrawingFields takes two model types.
    // Fields outside its list keep their values in `to`.
    DrawingFields(from, to, [](const auto& f, auto& t) { t = f; });
}
