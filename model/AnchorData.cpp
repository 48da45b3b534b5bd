#include "model/AnchorData.h"

#include <cmath>

namespace {
constexpr double kPi = 3.1415926535;

void Widen(const CPntStr& p, CPntStr& LB, CPntStr& RT)
{
    if (LB.x - p.x > 0)
        LB.x = p.x;
    if (p.x - RT.x > 0)
        RT.x = p.x;
    if (LB.y - p.y > 0)
        LB.y = p.y;
    if (p.y - RT.y > 0)
        RT.y = p.y;
}

void Shift(CPntStr& p, double dx, double dy)
{
    p.x -= dx;
    p.y -= dy;
}
}  // namespace

CAnchorInfo::CAnchorInfo()
    : anchor_id(0), X(0.0), Y(0.0), IsActive(0), PlaneSpace(1.0), Length(10.0), Angle(340.0),
      TensileCapacity(100.0), BondLength(6.0), Diameter(0.13), Kn(0.5), color(8796), Data(0)
{
}
CAnchorInfo::~CAnchorInfo() = default;

CAnchorData::CAnchorData() = default;
CAnchorData::~CAnchorData() = default;

void CAnchorData::CalAnchorPoints()
{
    for (auto& [key, a] : AnchorMap1) {
        if (a.Data != 0)
            continue;
        a.PntStart = CPntStr(a.X, a.Y);
        if (a.Angle == 0.0) {
            a.PntEnd = CPntStr(a.X + a.Length, a.Y);
            a.PntMid = CPntStr(a.PntEnd.x - a.BondLength, a.Y);
        } else if (a.Angle == 90.0) {
            a.PntEnd = CPntStr(a.X, a.Y + a.Length);
            a.PntMid = CPntStr(a.X, a.PntEnd.y - a.BondLength);
        } else if (a.Angle == 180.0) {
            a.PntEnd = CPntStr(a.X - a.Length, a.Y);
            a.PntMid = CPntStr(a.PntEnd.x + a.BondLength, a.Y);
        } else if (a.Angle == 270.0) {
            a.PntEnd = CPntStr(a.X, a.Y - a.Length);
            a.PntMid = CPntStr(a.X, a.PntEnd.y + a.BondLength);
        } else {
            const double r = a.Angle * kPi / 180.0;
            a.PntEnd = CPntStr(a.X + a.Length * std::cos(r), a.Y + a.Length * std::sin(r));
            a.PntMid = CPntStr(a.PntEnd.x - a.BondLength * std::cos(r),
                               a.PntEnd.y - a.BondLength * std::sin(r));
        }
        a.Data = 1;
    }
}

void CAnchorData::ClipWork(SlideDirection direction, double x1, double x2)
{
    AnchorMap.clear();
    for (const auto& [key, a] : AnchorMap1) {
        const bool keep = direction != SlideDirection::Left
                              ? a.PntStart.x < x2 && a.PntEnd.x > x1
                              : a.PntStart.x > x1 && a.PntEnd.x < x2;
        if (keep)
            AnchorMap[key] = a;
    }
}

void CAnchorData::GetExtents(CPntStr& LB, CPntStr& RT) const
{
    for (const auto& [key, a] : AnchorMap1) {
        if (a.Data == 0)
            continue;
        Widen(a.PntStart, LB, RT);
        Widen(a.PntEnd, LB, RT);
    }
}

void CAnchorData::OffsetWork(double dx, double dy)
{
    for (auto& [key, a] : AnchorMap) {
        a.X -= dx;
        a.Y -= dy;
        Shift(a.PntStart, dx, dy);
        Shift(a.PntMid, dx, dy);
        Shift(a.PntEnd, dx, dy);
    }
}
