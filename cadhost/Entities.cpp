/*
 * Computes arc end points and evaluates splines by parameter and by distance along the curve. A
 * spline with control points is a rational B-spline; without them its fit points form a polyline
 * whose parameter i is point i. IsValid guards the evaluation, so the indexing and divisions
 * behind it rely on its checks. Distances come from summing short chords in a LengthTable, which
 * makes them approximate on curved spans.
 */
#include "cadhost/Entities.h"

#include <algorithm>
#include <cmath>

namespace cadhost {

// Angles are in radians, and the arc lies at the constant height Center.z. Radius 2 about the
// origin with StartAngle 0 gives (2, 0, 0).
Point3d Arc::StartPoint() const
{
    return {Center.x + Radius * std::cos(StartAngle), Center.y + Radius * std::sin(StartAngle),
            Center.z};
}

Point3d Arc::EndPoint() const
{
    return {Center.x + Radius * std::cos(EndAngle), Center.y + Radius * std::sin(EndAngle), Center.z};
}

namespace {

// Chords per knot span (or per fit segment) for lengths and distances.
constexpr int kChordsPerSpan = 256;

bool Finite(const Point3d& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

double Dist(const Point3d& a, const Point3d& b) { return std::hypot(b.x - a.x, b.y - a.y, b.z - a.z); }

Point3d Lerp(const Point3d& a, const Point3d& b, double t)
{
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

}  // namespace

// Control points take precedence: fit points are examined only when there are none.
bool Spline::IsValid() const
{
    if (ControlPoints.empty()) {
        if (FitPoints.size() < 2)
            return false;
        return std::all_of(FitPoints.begin(), FitPoints.end(), Finite);
    }
    const std::size_t n = ControlPoints.size();
    if (Degree < 1 || Degree > 25 || n < static_cast<std::size_t>(Degree) + 1)
        return false;
    // A cubic with 4 control points needs 4 + 3 + 1 = 8 knots.
    if (Knots.size() != n + Degree + 1)
        return false;
    if (!Weights.empty() && Weights.size() != n)
        return false;
    for (std::size_t i = 0; i < Knots.size(); ++i) {
        if (!std::isfinite(Knots[i]))
            return false;
        if (i > 0 && Knots[i] < Knots[i - 1])
            return false;
    }
    // The curve's domain runs from Knots[Degree] to Knots[n] and must not be empty, though
    // repeated knots are allowed elsewhere.
    if (!(Knots[Degree] < Knots[n]))
        return false;
    // Positive weights keep the divisor in PointAtParam above zero; writing the test as !(w > 0)
    // also rejects NaN.
    for (double w : Weights)
        if (!(w > 0) || !std::isfinite(w))
            return false;
    return std::all_of(ControlPoints.begin(), ControlPoints.end(), Finite);
}

double Spline::StartParam() const
{
    if (ControlPoints.empty())
        return 0.0;
    return IsValid() ? Knots[Degree] : 0.0;
}

// Five fit points give 4.0, one unit of parameter per segment.
double Spline::EndParam() const
{
    if (ControlPoints.empty())
        return FitPoints.size() >= 2 ? static_cast<double>(FitPoints.size() - 1) : 0.0;
    return IsValid() ? Knots[ControlPoints.size()] : 0.0;
}

Point3d Spline::PointAtParam(double t) const
{
    if (!IsValid())
        return {};
    if (ControlPoints.empty()) {
        const double last = static_cast<double>(FitPoints.size() - 1);
        t = std::clamp(t, 0.0, last);
        // The cap keeps i + 1 in range at the end: with 3 points and t = 2, i is 1 and the
        // fraction is 1, which gives the last point.
        const std::size_t i = std::min(static_cast<std::size_t>(t), FitPoints.size() - 2);
        return Lerp(FitPoints[i], FitPoints[i + 1], t - static_cast<double>(i));
    }
    const int p = Degree;
    const std::size_t n = ControlPoints.size();
    t = std::clamp(t, Knots[p], Knots[n]);
    // Span k with knots[k] <= t < knots[k+1], the last non-empty span at the end.
    std::size_t k = p;
    // The bound k + 1 < n holds k at a span that has control points. For knots 0,0,0,0,1,1,1,1 and
    // n = 4, k stays 3 even at t = 1.
    while (k + 1 < n && Knots[k + 1] <= t)
        ++k;
    // de Boor on homogeneous points.
    struct H {
        double x, y, z, w;
    };
    std::vector<H> d(p + 1);
    for (int j = 0; j <= p; ++j) {
        const Point3d& c = ControlPoints[k - p + j];
        const double w = Weights.empty() ? 1.0 : Weights[k - p + j];
        d[j] = {c.x * w, c.y * w, c.z * w, w};
    }
    for (int r = 1; r <= p; ++r) {
        // Runs downwards because d[j - 1] must still hold the value of the previous round when
        // d[j] is overwritten.
        for (int j = p; j >= r; --j) {
            const double lo = Knots[k - p + j];
            const double hi = Knots[k + 1 + j - r];
            // Repeated knots can make hi equal lo; a = 0 then avoids dividing by zero.
            const double a = hi > lo ? (t - lo) / (hi - lo) : 0.0;
            d[j] = {d[j - 1].x * (1 - a) + d[j].x * a, d[j - 1].y * (1 - a) + d[j].y * a,
                    d[j - 1].z * (1 - a) + d[j].z * a, d[j - 1].w * (1 - a) + d[j].w * a};
        }
    }
    const H& h = d[p];
    return {h.x / h.w, h.y / h.w, h.z / h.w};
}

namespace {

// At most this many chords in all, and at most kChordsPerSpan per knot span.
constexpr std::size_t kMaxChords = 65536;

// Parameters at which the curve is sampled, evenly within each non-empty knot span.
std::vector<double> SampleParams(const Spline& s)
{
    std::vector<double> out;
    std::vector<double> breaks;
    if (s.ControlPoints.empty()) {
        for (std::size_t i = 0; i < s.FitPoints.size(); ++i)
            breaks.push_back(static_cast<double>(i));
    } else {
        // Repeated knots are dropped here, so each pair of neighbouring breaks encloses a
        // non-empty span.
        for (std::size_t i = s.Degree; i <= s.ControlPoints.size(); ++i)
            if (breaks.empty() || s.Knots[i] > breaks.back())
                breaks.push_back(s.Knots[i]);
    }
    const std::size_t spans = breaks.size() > 1 ? breaks.size() - 1 : 1;
    // Fit segments are straight, so one chord is exact. For control points the budget is shared:
    // 10 spans get the full 256 chords each, 1000 spans get 65536 / 1000 = 65.
    const int chords =
        s.ControlPoints.empty()
            ? 1
            : static_cast<int>(std::clamp<std::size_t>(kMaxChords / spans, 4, kChordsPerSpan));
    for (std::size_t i = 0; i + 1 < breaks.size(); ++i)
        for (int j = 0; j < chords; ++j)
            out.push_back(breaks[i] + (breaks[i + 1] - breaks[i]) * j / chords);
    // The loop leaves out the end of each span, so inner breaks appear once and the last one is
    // added here.
    if (!breaks.empty())
        out.push_back(breaks.back());
    return out;
}

}  // namespace

// Dists[i] is the summed chord length up to Params[i], starting at 0, so both arrays have equal
// size and never decrease. An invalid spline gives an empty table.
Spline::LengthTable Spline::MakeLengthTable() const
{
    LengthTable t;
    if (!IsValid())
        return t;
    t.Params = SampleParams(*this);
    t.Dists.reserve(t.Params.size());
    double len = 0.0;
    Point3d prev = PointAtParam(t.Params.front());
    for (double u : t.Params) {
        const Point3d p = PointAtParam(u);
        len += Dist(prev, p);
        t.Dists.push_back(len);
        prev = p;
    }
    return t;
}

double Spline::DistAtParam(double t) const
{
    if (!IsValid())
        return 0.0;
    t = std::clamp(t, StartParam(), EndParam());
    const LengthTable table = MakeLengthTable();
    // Finds the first sample beyond t; the result is the length up to the sample before it plus
    // one chord to the point at t.
    const auto it = std::upper_bound(table.Params.begin(), table.Params.end(), t);
    const std::size_t i = static_cast<std::size_t>(it - table.Params.begin());
    if (i == 0)
        return 0.0;
    if (i >= table.Params.size())
        return table.Dists.back();
    return table.Dists[i - 1] + Dist(PointAtParam(table.Params[i - 1]), PointAtParam(t));
}

// Builds a new table on each call; to place many points, make one table and pass it to the other
// overload.
Point3d Spline::PointAtDist(double d) const { return PointAtDist(d, MakeLengthTable()); }

// The table must come from this spline in its present shape, which is not checked. Distances
// outside the curve give its start or end point.
Point3d Spline::PointAtDist(double d, const LengthTable& table) const
{
    if (!IsValid() || table.Params.empty())
        return {};
    if (d <= 0.0)
        return PointAtParam(table.Params.front());
    const auto it = std::lower_bound(table.Dists.begin(), table.Dists.end(), d);
    if (it == table.Dists.end())
        return PointAtParam(table.Params.back());
    const std::size_t i = static_cast<std::size_t>(it - table.Dists.begin());
    if (i == 0)
        return PointAtParam(table.Params.front());
    // Interpolates the parameter within the chord. With Dists 0, 3, 7 and d = 5, i is 2, step is 4
    // and f is 0.5.
    const double step = table.Dists[i] - table.Dists[i - 1];
    const double f = step > 0.0 ? (d - table.Dists[i - 1]) / step : 0.0;
    return PointAtParam(table.Params[i - 1] + (table.Params[i] - table.Params[i - 1]) * f);
}

}  // namespace cadhost
