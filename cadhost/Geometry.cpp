#include "cadhost/Geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace cadhost {

namespace {

constexpr double kTwoPi = 2.0 * 3.14159265358979323846;

std::vector<Point3d> ArcPoints(const Point3d& c, double r, double a1, double a2)
{
    if (a2 < a1)
        a2 += kTwoPi * std::ceil((a1 - a2) / kTwoPi);
    // Chords by the turns swept, bounded before the count becomes an int (angles may be huge).
    const double turns = (a2 - a1) / kTwoPi;
    const double bounded = std::isfinite(turns) ? std::clamp(turns, 0.0, 2.0) : 0.0;
    const int n = std::clamp(static_cast<int>(bounded * 128.0) + 1, 2, 256);
    std::vector<Point3d> out;
    for (int i = 0; i <= n; ++i) {
        const double t = a1 + (a2 - a1) * i / n;
        out.push_back({c.x + r * std::cos(t), c.y + r * std::sin(t), c.z});
    }
    return out;
}

// Projects p on the line through a and b and clamps the foot to the segment, so beyond an end the
// distance is to that end. With a = (0,0), b = (10,0) and p = (13,4), t is 1.3, clamped to 1, and
// the result is hypot(3, 4) = 5. A segment of zero length keeps t at 0, which avoids a division by
// zero.
double SegmentDistance(const Point3d& a, const Point3d& b, const Point3d& p)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

}  // namespace

std::vector<std::vector<Point3d>> Tessellate(const Entity& e)
{
    switch (e.Type()) {
    case EntityType::Line: {
        const auto& l = static_cast<const Line&>(e);
        return {{l.Start, l.End}};
    }
    case EntityType::LwPolyline: {
        const auto& pl = static_cast<const LwPolyline&>(e);
        std::vector<Point3d> run;
        for (const LwVertex& v : pl.Vertices)
            run.push_back({v.x, v.y, pl.Elevation});
        // With two vertices the closing segment would only retrace the first one, so none is
        // added.
        if (pl.Closed && run.size() > 2)
            run.push_back(run.front());
        return {run};
    }
    case EntityType::Polyline2d: {
        const auto& pl = static_cast<const Polyline2d&>(e);
        std::vector<Point3d> run = pl.Vertices;
        if (pl.Closed && run.size() > 2)
            run.push_back(run.front());
        return {run};
    }
    case EntityType::Circle: {
        const auto& c = static_cast<const Circle&>(e);
        return {ArcPoints(c.Center, c.Radius, 0.0, kTwoPi)};
    }
    case EntityType::Arc: {
        const auto& a = static_cast<const Arc&>(e);
        return {ArcPoints(a.Center, a.Radius, a.StartAngle, a.EndAngle)};
    }
    case EntityType::Spline: {
        const auto& s = static_cast<const Spline&>(e);
        // No run at all: the spline then adds nothing to the extents, and DistanceTo gives
        // infinity for it.
        if (!s.IsValid())
            return {};
        std::vector<Point3d> run;
        const double t0 = s.StartParam(), t1 = s.EndParam();
        for (int i = 0; i <= 200; ++i)
            run.push_back(s.PointAtParam(t0 + (t1 - t0) * i / 200));
        return {run};
    }
    case EntityType::Text: {
        const auto& t = static_cast<const Text&>(e);
        // Position counts only for left and baseline text; with any other justification the anchor
        // is AlignmentPoint. The run has a single point, a case DistanceTo handles separately.
        const Point3d& at = t.HorizontalMode == Text::kLeft && t.VerticalMode == Text::kBase
                                ? t.Position
                                : t.AlignmentPoint;
        return {{at}};
    }
    }
    return {};
}

bool Extents(const Database& db, Point3d& lo, Point3d& hi)
{
    bool any = false;
    for (ObjectId id : db.ModelSpace()) {
        const Entity* e = db.Get(id);
        if (!e)
            continue;
        for (const auto& run : Tessellate(*e))
            for (const Point3d& p : run) {
                // A NaN or infinite coordinate would spoil the box for the whole drawing, so such
                // a point is passed over.
                if (!std::isfinite(p.x) || !std::isfinite(p.y))
                    continue;
                if (!any) {
                    // The first usable point seeds both corners. Until then lo and hi keep the
                    // caller's values, also when the result is false. Their z stays that of this
                    // first point.
                    lo = hi = p;
                    any = true;
                }
                lo.x = std::min(lo.x, p.x);
                lo.y = std::min(lo.y, p.y);
                hi.x = std::max(hi.x, p.x);
                hi.y = std::max(hi.y, p.y);
            }
    }
    return any;
}

double DistanceTo(const Entity& e, const Point3d& p)
{
    double best = std::numeric_limits<double>::infinity();
    for (const auto& run : Tessellate(e)) {
        if (run.size() == 1)
            best = std::min(best, std::hypot(p.x - run[0].x, p.y - run[0].y));
        for (std::size_t i = 1; i < run.size(); ++i)
            best = std::min(best, SegmentDistance(run[i - 1], run[i], p));
    }
    return best;
}

ObjectId NearestEntity(const Database& db, const Point3d& p, double tolerance)
{
    ObjectId best = kNullId;
    double bestDist = tolerance;
    for (ObjectId id : db.ModelSpace()) {
        const Entity* e = db.Get(id);
        if (!e)
            continue;
        // What is not drawn (its layer off or frozen) cannot be picked.
        const LayerRecord* layer = db.Layers().Find(e->Layer);
        if (layer && (layer->Off || layer->Frozen))
            continue;
        const double d = DistanceTo(*e, p);
        if (d <= bestDist) {
            bestDist = d;
            best = id;
        }
    }
    return best;
}

std::uint32_t ColorIndexToRgb(int index)
{
    // Entry 0 is there so that an index from 1 to 9 can be used without an offset.
    static const std::uint32_t basic[] = {0x000000, 0xFF0000, 0xFFFF00, 0x00FF00, 0x00FFFF,
                                          0x0000FF, 0xFF00FF, 0xFFFFFF, 0x808080, 0xC0C0C0};
    if (index >= 1 && index <= 9)
        return basic[index];
    if (index >= 250 && index <= 255) {
        // Greys rise in steps of 40, from 51 at index 250 to 251 at index 255.
        const std::uint32_t g = static_cast<std::uint32_t>(51 + (index - 250) * 40);
        return (g << 16) | (g << 8) | g;
    }
    if (index >= 10 && index < 250) {
        // Hue in steps of 15 degrees, five shades, the odd ones paler.
        const int hue = (index - 10) / 10;
        // The last digit picks the shade in pairs: 0 and 1 give full brightness, 8 and 9 give 1 -
        // 4 * 0.175 = 0.3.
        const int shade = ((index - 10) % 10) / 2;
        const bool pale = index % 2 == 1;
        const double h = hue * 15.0 / 60.0;
        const double v = 1.0 - shade * 0.175;
        const double s = pale ? 0.5 : 1.0;
        const int i = static_cast<int>(h) % 6;
        const double f = h - std::floor(h);
        const double pp = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
        // HSV to RGB by sixths of the colour circle; these values are those of sector 0 and the
        // switch replaces them for sectors 1 to 5. Index 30 has hue 2, so h = 0.5, v = 1 and s =
        // 1, which gives t = 0.5 and the colour 0xFF8000.
        double r = v, g = t, b = pp;
        switch (i) {
        case 1:
            r = q;
            g = v;
            b = pp;
            break;
        case 2:
            r = pp;
            g = v;
            b = t;
            break;
        case 3:
            r = pp;
            g = q;
            b = v;
            break;
        case 4:
            r = t;
            g = pp;
            b = v;
            break;
        case 5:
            r = v;
            g = pp;
            b = q;
            break;
        default: break;
        }
        auto c = [](double x) {
            return static_cast<std::uint32_t>(std::lround(std::clamp(x, 0.0, 1.0) * 255));
        };
        return (c(r) << 16) | (c(g) << 8) | c(b);
    }
    return 0xFFFFFF;
}

}  // namespace cadhost
