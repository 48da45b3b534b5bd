#include "model/PntLoadData.h"

#include <cmath>

#include "engine/geometry/Polyline.h"

namespace {
constexpr double kPi = 3.1415926535;
}

CPntLoadInfo::CPntLoadInfo() : id(0), PosX(0.0), Load(20.0), Angle(270.0), color(255) {}
CPntLoadInfo::~CPntLoadInfo() = default;

void LoadArrowTail(double angle, double len, double x, double y, double& tx, double& ty)
{
    if (angle == 0.0) {
        tx = x - len;
        ty = y;
    } else if (angle == 90.0) {
        tx = x;
        ty = y - len;
    } else if (angle == 180.0) {
        tx = x + len;
        ty = y;
    } else if (angle == 270.0) {
        tx = x;
        ty = y + len;
    } else {
        const double a = angle * kPi / 180.0 + kPi;
        tx = x + len * std::cos(a);
        ty = y + len * std::sin(a);
    }
}

CPntLoadData::CPntLoadData() = default;
CPntLoadData::~CPntLoadData() = default;

void CPntLoadData::Rebuild(std::vector<CPntStr> ground, int kind)
{
    if (kind == DATA_KIND_RAW) {
        ArrowList1.clear();
        ArrowList.clear();
    } else if (kind == DATA_KIND_WORK) {
        ArrowList.clear();
    }
    if (ground.size() < 2)
        return;
    LoadList.clear();
    const CPntStr& g0 = ground.front();
    const CPntStr& gN = ground.back();
    for (const auto& [key, load] : LoadList1) {
        // A position that is not finite stands on no ground line.
        if (!std::isfinite(load.PosX))
            continue;
        if (g0.x - load.PosX > 0.0001 || load.PosX - gN.x > 0.0001)
            continue;
        LoadList[key] = load;
        double y = 0.0;
        if (!GetPolylineY(ground, load.PosX, y))
            continue;
        CLoadArrow arrow;
        GetArrowTail(key, load.PosX, y, arrow.FormPnt.x, arrow.FormPnt.y);
        arrow.ToPnt = CPntStr(load.PosX, y);
        arrow.color = static_cast<int32_t>(load.color);
        if (kind == DATA_KIND_RAW)
            ArrowList1.push_back(arrow);
        else if (kind == DATA_KIND_WORK)
            ArrowList.push_back(arrow);
    }
}

void CPntLoadData::GetArrowTail(int key, double x, double y, double& tx, double& ty) const
{
    auto it = LoadList1.find(key);
    const CPntLoadInfo load = it != LoadList1.end() ? it->second : CPntLoadInfo();
    LoadArrowTail(load.Angle, load.Load / 10.0, x, y, tx, ty);
}

void CPntLoadData::OffsetWork(double dx, double dy)
{
    for (auto& [key, load] : LoadList)
        load.PosX -= dx;
    for (auto& a : ArrowList) {
        a.FormPnt.x -= dx;
        a.FormPnt.y -= dy;
        a.ToPnt.x -= dx;
        a.ToPnt.y -= dy;
    }
}
