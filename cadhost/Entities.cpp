#include "cadhost/Entities.h"

#include <algorithm>
#include <cmath>

namespace cadhost {

Point3d Arc::StartPoint() const
{
    return {Center.x + Radius * std::cos(StartAngle), Center.y + Radius * std::sin(StartAngle), Center.z};
}

Point3d Arc::EndPoint() const
{
    return {Center.x + Radius * std::cos(EndAngle), Center.y + Radius * std::sin(EndAngle), Center.z};
}

namespace {

// Chords per knot span (or per fit segment) for lengths and distances.
constexpr int kChordsPerSpan = 256;

bool Finite(const Point3d& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

double Dist(const Point3d& a, const Point3d& b)
{
    return std::hypot(b.x - a.x, b.y - a.y, b.z - a.z);
}

Point3d Lerp(const Point3d& a, const Point3d& b, double t)
{
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

}  // namespace

bool Spline::IsValid() const
{
    if (ControlPoints.empty()) {
        if (FitPoints.size() < 2) return false;
        return std::all_of(FitPoints.begin(), FitPoints.end(), Finite);
    }
    const std::size_t n = ControlPoints.size();
    if (Degree < 1 || Degree > 25 || n < static_cast<std::size_t>(Degree) + 1) return false;
    if (Knots.size() != n + Degree + 1) return false;
    if (!Weights.empty() && Weights.size() != n) return false;
    for (std::size_t i = 0; i < Knots.size(); ++i) {
        if (!std::isfinite(Knots[i])) return false;
        if (i > 0 && Knots[i] < Knots[i - 1]) return false;
    }
    if (!(Knots[Degree] < Knots[n])) return false;
    for (double w : Weights)
        if (!(w > 0) || !std::isfinite(w)) return false;
    return std::all_of(ControlPoints.begin(), ControlPoints.end(), Finite);
}

double Spline::StartParam() const
{
    if (ControlPoints.empty()) return 0.0;
    return IsValid() ? Knots[Degree] : 0.0;
}

double Spline::EndParam() const
{
    if (ControlPoints.empty()) return FitPoints.size() >= 2 ? static_cast<double>(FitPoints.size() - 1) : 0.0;
    return IsValid() ? Knots[ControlPoints.size()] : 0.0;
}

Point3d Spline::PointAtParam(double t) const
{
    if (!IsValid()) return {};
    if (ControlPoints.empty()) {
        const double last = static_cast<double>(FitPoints.size() - 1);
        t = std::clamp(t, 0.0, last);
        const std::size_t i = std::min(static_cast<std::size_t>(t), FitPoints.size() - 2);
        return Lerp(FitPoints[i], FitPoints[i + 1], t - static_cast<double>(i));
    }
    const int p = Degree;
    const std::size_t n = ControlPoints.size();
    t = std::clamp(t, Knots[p], Knots[n]);
    // Span k with knots[k] <= t < knots[k+1], the last non-empty span at the end.
    std::size_t k = p;
    while (k + 1 < n && Knots[k + 1] <= t) ++k;
    // de Boor on homogeneous points.
    struct H { double x, y, z, w; };
    std::vector<H> d(p + 1);
    for (int j = 0; j <= p; ++j) {
        const Point3d& c = ControlPoints[k - p + j];
        const double w = Weights.empty() ? 1.0 : Weights[k - p + j];
        d[j] = {c.x * w, c.y * w, c.z * w, w};
    }
    for (int r = 1; r <= p; ++r) {
        for (int j = p; j >= r; --j) {
            const double lo = Knots[k - p + j];
            const double hi = Knots[k + 1 + j - r];
            const double a = hi > lo ? (t - lo) / (hi - lo) : 0.0;
            d[j] = {d[j - 1].x * (1 - a) + d[j].x * a, d[j - 1].y * (1 - a) + d[j].y * a,
                    d[j - 1].z * (1 - a) + d[j].z * a, d[j - 1].w * (1 - a) + d[j].w * a};
        }
    }
    const H& h = d[p];
    return {h.x / h.w, h.y / h.w, h.z / h.w};
}

namespace {

// Parameters at which the curve is sampled: kChordsPerSpan per non-empty knot span.
std::vector<double> SampleParams(const Spline& s)
{
    std::vector<double> out;
    std::vector<double> breaks;
    if (s.ControlPoints.empty()) {
        for (std::size_t i = 0; i < s.FitPoints.size(); ++i) breaks.push_back(static_cast<double>(i));
    } else {
        for (std::size_t i = s.Degree; i <= s.ControlPoints.size(); ++i)
            if (breaks.empty() || s.Knots[i] > breaks.back()) breaks.push_back(s.Knots[i]);
    }
    const int chords = s.ControlPoints.empty() ? 1 : kChordsPerSpan;
    for (std::size_t i = 0; i + 1 < breaks.size(); ++i)
        for (int j = 0; j < chords; ++j) out.push_back(breaks[i] + (breaks[i + 1] - breaks[i]) * j / chords);
    if (!breaks.empty()) out.push_back(breaks.back());
    return out;
}

}  // namespace

double Spline::DistAtParam(double t) const
{
    if (!IsValid()) return 0.0;
    t = std::clamp(t, StartParam(), EndParam());
    const std::vector<double> params = SampleParams(*this);
    double len = 0.0;
    Point3d prev = PointAtParam(params.front());
    for (std::size_t i = 1; i < params.size(); ++i) {
        const double u = std::min(params[i], t);
        const Point3d p = PointAtParam(u);
        len += Dist(prev, p);
        prev = p;
        if (params[i] >= t) break;
    }
    return len;
}

Point3d Spline::PointAtDist(double d) const
{
    if (!IsValid()) return {};
    const std::vector<double> params = SampleParams(*this);
    Point3d prev = PointAtParam(params.front());
    if (d <= 0.0) return prev;
    double len = 0.0;
    for (std::size_t i = 1; i < params.size(); ++i) {
        const Point3d p = PointAtParam(params[i]);
        const double step = Dist(prev, p);
        if (len + step >= d && step > 0.0) {
            const double f = (d - len) / step;
            return PointAtParam(params[i - 1] + (params[i] - params[i - 1]) * f);
        }
        len += step;
        prev = p;
    }
    return prev;
}

}  // namespace cadhost
