// Point and distributed loads on the slices of one trial surface.
#include "model/PntLoadData.h"
#include "model/DistLoadData.h"

#include <cmath>

namespace {

constexpr double kPi = 3.1415926535;
constexpr double kEps = 0.00001;

}  // namespace

void CPntLoadData::ApplyToSlices(const std::vector<CSurfPntInfo>& groundPnts,
                                 std::vector<CSliceInfo>& slices, double yc, double R) const
{
    (void)yc;
    (void)R;
    if (groundPnts.size() < 2 || LoadList.empty())
        return;
    const size_t n = std::min(slices.size(), groundPnts.size() - 1);
    // Load by load: every slice still takes its loads in key order, and the angle's
    // sine and cosine are worked out once a load.
    for (const auto& [key, load] : LoadList) {
        const double a = load.Angle * kPi / 180.0;
        const double sa = std::sin(a), ca = std::cos(a);
        for (size_t i = 0; i < n; ++i) {
            double xa = groundPnts[i].Pnt.x;
            double xb = groundPnts[i + 1].Pnt.x;
            if (i == 0)
                xa -= kEps;
            if (i + 1 == n)
                xb += kEps;
            if (xa <= load.PosX && load.PosX < xb) {
                CSliceInfo& s = slices[i];
                s.Pv -= load.Load * sa;
                s.Ph += load.Load * ca;
            }
        }
    }
}

void CDistLoadData::ApplyToSlices(const std::vector<CSurfPntInfo>& groundPnts,
                                  std::vector<CSliceInfo>& slices, double yc, double R) const
{
    if (groundPnts.size() < 2)
        return;
    const size_t n = std::min(slices.size(), groundPnts.size() - 1);
    for (size_t i = 0; i < n; ++i) {
        const double yi = groundPnts[i].Pnt.y, yj = groundPnts[i + 1].Pnt.y;
        slices[i].kP = R > 0 ? (yc - (yi + yj) / 2) / R : 1.0;
    }
    // Load by load: every slice still takes its loads in key order, and the angle's
    // sine and cosine are worked out once a load.
    for (const auto& [key, load] : LoadList) {
        const double ang = load.Angle * kPi / 180.0;
        const double sa = std::sin(ang), ca = std::cos(ang);
        const double span = load.X2 - load.X1;
        auto q = [&l = load, span](double x) {
            return span != 0 ? l.Load1 + (x - l.X1) * (l.Load2 - l.Load1) / span : l.Load1;
        };
        for (size_t i = 0; i < n; ++i) {
            const double xi = groundPnts[i].Pnt.x, yi = groundPnts[i].Pnt.y;
            const double xj = groundPnts[i + 1].Pnt.x, yj = groundPnts[i + 1].Pnt.y;
            const double dx = xj - xi;
            if (!(dx > 0))
                continue;
            if (xi + kEps > load.X2 || load.X1 > xj - kEps)
                continue;
            const double L = std::sqrt(dx * dx + (yj - yi) * (yj - yi));
            // An end exactly on the widened record end counts as lying beyond it;
            // the intensity there is the same either way.
            const bool startsInside = load.X1 > xi - kEps;
            const bool endsInside = xj + kEps > load.X2;
            const double qa = startsInside ? load.Load1 : q(xi);
            const double qb = endsInside ? load.Load2 : q(xj);
            const double a = startsInside ? load.X1 : xi;
            const double b = endsInside ? load.X2 : xj;
            const double length = (startsInside || endsInside) ? (b - a) * L / dx : L;
            const double F = (qa + qb) / 2 * length;
            CSliceInfo& s = slices[i];
            s.Pv -= F * sa;
            s.Ph += F * ca;
        }
    }
}
