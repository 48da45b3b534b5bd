#include "model/DistLoadData.h"

#include <cmath>

#include "engine/geometry/Polyline.h"
#include "model/PntLoadData.h"

namespace {
// Upper bound on the 1 m arrows of one load, so that absurd coordinates cannot exhaust memory.
constexpr int kMaxMidArrows = 100000;
}

CDistLoadInfo::CDistLoadInfo()
    : id(0), X1(0.0), Load1(20.0), X2(0.0), Load2(20.0), Angle(270.0), color(255)
{
}
CDistLoadInfo::~CDistLoadInfo() = default;

CDistLoadData::CDistLoadData() = default;
CDistLoadData::~CDistLoadData() = default;

void CDistLoadData::Rebuild(std::vector<CPntStr> ground, int kind)
{
    if (kind == DATA_KIND_RAW) {
        MidArrowList1.clear();
        SideArrowList1.clear();
        MidArrowList.clear();
        SideArrowList.clear();
    } else if (kind == DATA_KIND_WORK) {
        MidArrowList.clear();
        SideArrowList.clear();
    }
    if (ground.size() < 2)
        return;
    LoadList.clear();

    std::vector<CLoadArrow>* mid = nullptr;
    std::vector<CLoadArrow>* side = nullptr;
    if (kind == DATA_KIND_RAW) {
        mid = &MidArrowList1;
        side = &SideArrowList1;
    } else if (kind == DATA_KIND_WORK) {
        mid = &MidArrowList;
        side = &SideArrowList;
    }

    const CPntStr g0 = ground.front();
    const CPntStr gN = ground.back();
    for (auto& [key, load] : LoadList1) {
        if (load.X1 - load.X2 > 0) {
            std::swap(load.X1, load.X2);
            std::swap(load.Load1, load.Load2);
        }
        if (std::fabs(load.X1 - load.X2) < 0.001)
            load.X2 = load.X1 + 0.001;
        // Ends that are not finite overlap no ground line.
        if (!std::isfinite(load.X1) || !std::isfinite(load.X2))
            continue;
        if (load.X2 - g0.x < 0.0001 || gN.x - load.X1 < 0.0001)
            continue;
        LoadList[key] = load;
        if (mid == nullptr)
            continue;
        const int32_t color = static_cast<int32_t>(load.color);

        double xs = load.X1;
        double ys = 0.0;
        if (!GetPolylineY(ground, xs, ys)) {
            xs = g0.x;
            ys = g0.y;
        }
        CPntStr t0;
        GetArrowTail(key, xs, ys, t0.x, t0.y);
        mid->emplace_back(t0, CPntStr(xs, ys), color);

        // Arrows every metre; none can stand beyond the end of the ground line.
        const double stop = std::fmin(load.X2, gN.x + 0.001);
        double x = xs + 1.0;
        for (int n = 0; x < stop && n < kMaxMidArrows; ++n) {
            double y = 0.0;
            if (GetPolylineY(ground, x, y)) {
                CPntStr t;
                GetArrowTail(key, x, y, t.x, t.y);
                mid->emplace_back(t, CPntStr(x, y), color);
            }
            const double next = x + 1.0;
            if (!(next > x))
                break;
            x = next;
        }

        double xe = load.X2;
        double ye = 0.0;
        if (!GetPolylineY(ground, xe, ye)) {
            xe = gN.x;
            ye = gN.y;
        }
        CPntStr te;
        GetArrowTail(key, xe, ye, te.x, te.y);
        mid->emplace_back(te, CPntStr(xe, ye), color);

        CPntStr prev = t0;
        for (const CPntStr& g : ground) {
            if (g.x - load.X1 > 0.0001 && load.X2 - g.x > 0.0001) {
                CPntStr tv;
                GetArrowTail(key, g.x, g.y, tv.x, tv.y);
                side->emplace_back(prev, tv, color);
                prev = tv;
            }
        }
        side->emplace_back(prev, te, color);
    }
}

void CDistLoadData::GetArrowTail(int key, double x, double y, double& tx, double& ty) const
{
    auto it = LoadList1.find(key);
    const CDistLoadInfo load = it != LoadList1.end() ? it->second : CDistLoadInfo();
    double q = load.Load1;
    // A load of zero width (never left so by Rebuild) is taken as uniform.
    if (std::fabs(load.Load1 - load.Load2) >= 0.0001 && load.X2 != load.X1)
        q = load.Load1 + (load.Load2 - load.Load1) * (x - load.X1) / (load.X2 - load.X1);
    LoadArrowTail(load.Angle, q / 10.0, x, y, tx, ty);
}

void CDistLoadData::OffsetWork(double dx, double dy)
{
    for (auto& [key, load] : LoadList) {
        load.X1 -= dx;
        load.X2 -= dx;
    }
    for (auto* list : {&MidArrowList, &SideArrowList}) {
        for (auto& a : *list) {
            a.FormPnt.x -= dx;
            a.FormPnt.y -= dy;
            a.ToPnt.x -= dx;
            a.ToPnt.y -= dy;
        }
    }
}
