#include "geometry/Circle.h"

#include <algorithm>
#include <cmath>

#include "geometry/Polyline.h"

double CalPntDist(const CPntStr& p1, const CPntStr& p2)
{
    const double dx = p1.x - p2.x;
    const double dy = p1.y - p2.y;
    return std::sqrt(dx * dx + dy * dy);
}

double CalPntToSegmentDist(const CPntStr& p, const CPntStr& a, const CPntStr& b)
{
    const double da = CalPntDist(p, a);
    if (da <= 0.00001)
        return 0.0;
    const double db = CalPntDist(p, b);
    if (db <= 0.00001)
        return 0.0;
    const double dc = CalPntDist(a, b);
    if (dc <= 0.00001)
        return da;
    if (da * da >= db * db + dc * dc)
        return db;
    if (db * db >= da * da + dc * dc)
        return da;
    const double s = (da + db + dc) / 2;
    const double t = s * (s - da) * (s - db) * (s - dc);
    // Rounding can make the product of a flat triangle slightly negative.
    return t > 0.0 ? 2 * std::sqrt(t) / dc : 0.0;
}

int CalSegmentCircleCross(const CPntStr& p1, const CPntStr& p2, double xc, double yc, double R,
                          CPntStr (&cross)[2])
{
    CPntStr l = p1.x <= p2.x ? p1 : p2;
    CPntStr r = p1.x <= p2.x ? p2 : p1;
    if (std::fabs(l.x - r.x) < 0.0001)
        r.x = l.x + 0.001;

    // A segment whose box lies clear of the circle's has both ends outside and does not
    // reach in; the distance tests below would say the same.
    const double margin = 0.001 + 1e-9 * (std::fabs(xc) + std::fabs(yc) + std::fabs(R));
    if (r.x < xc - R - margin || l.x > xc + R + margin || std::max(l.y, r.y) < yc - R - margin ||
        std::min(l.y, r.y) > yc + R + margin)
        return 0;

    const CPntStr c(xc, yc);
    const double da = CalPntDist(c, l);
    const double db = CalPntDist(c, r);
    if (da - R < 0.000001 && db - R < 0.000001)
        return 0;
    if (da - R > 0.000001 && db - R > 0.000001 && R - CalPntToSegmentDist(c, l, r) < 0.000001)
        return 0;

    const double k = (r.y - l.y) / (r.x - l.x);
    const double b = l.y - k * l.x;
    const double e = k * xc + b - yc;
    const double D = (1 + k * k) * R * R - e * e;
    if (!(D >= 0.0))
        return 0;
    const double m = xc + k * (yc - b);
    const double sq = std::sqrt(D);
    const double xs[2] = {(m - sq) / (1 + k * k), (m + sq) / (1 + k * k)};
    const int nCand = std::fabs(D) < 0.00001 ? 1 : 2;
    int n = 0;
    for (int i = 0; i < nCand; ++i) {
        const double x = xs[i];
        if (l.x - 0.000001 < x && x < r.x + 0.000001) {
            const double y = (x - l.x) * k + l.y;
            if (y < yc) {
                cross[n].x = x;
                cross[n].y = y;
                ++n;
            }
        }
    }
    return n;
}

bool CalCircleCrossReach(const std::vector<CPntStr>& line, double xc, double yc, double& nearest,
                         double& farthest)
{
    if (!std::isfinite(xc) || !std::isfinite(yc))
        return false;
    const CPntStr c(xc, yc);
    double lo = HUGE_VAL, hi = -1.0;
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        // The segment as CalSegmentCircleCross takes it: ordered by x, a vertical one tilted,
        // and its crossings taken up to 0.000001 beyond either end on the segment's line.
        CPntStr l = line[i].x <= line[i + 1].x ? line[i] : line[i + 1];
        CPntStr r = line[i].x <= line[i + 1].x ? line[i + 1] : line[i];
        if (std::fabs(l.x - r.x) < 0.0001)
            r.x = l.x + 0.001;
        const double k = (r.y - l.y) / (r.x - l.x);
        const CPntStr a(l.x - 0.000001, l.y - k * 0.000001);
        const CPntStr b(r.x + 0.000001, r.y + k * 0.000001);
        if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y))
            return false;
        // Nearest point of the piece, by projection.
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double len2 = dx * dx + dy * dy;
        const double t =
            len2 > 0.0 ? std::clamp(((xc - a.x) * dx + (yc - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
        lo = std::min(lo, CalPntDist(c, CPntStr(a.x + t * dx, a.y + t * dy)));
        // Only crossings below the centre count; the height test allows for rounding.
        const double below = yc + 1e-9 * (1.0 + std::fabs(yc) + std::fabs(a.y) + std::fabs(b.y));
        const bool aBelow = a.y < below, bBelow = b.y < below;
        if (!aBelow && !bBelow)
            continue;
        // Farthest point below the centre: an end below it, or where the line passes the
        // centre's height, which lies between the ends in x.
        double far = std::max(aBelow ? CalPntDist(c, a) : 0.0, bBelow ? CalPntDist(c, b) : 0.0);
        far = std::max(far, std::max(std::fabs(a.x - xc), std::fabs(b.x - xc)));
        hi = std::max(hi, far);
    }
    if (hi < 0.0) {
        // Nothing below the centre: no circle about it meets the line.
        nearest = HUGE_VAL;
        farthest = -1.0;
        return true;
    }
    // Room for the rounding of the crossings' quadratic and of the sums above.
    const double margin = 0.001 + 1e-9 * (std::fabs(xc) + std::fabs(yc) + hi);
    nearest = std::max(0.0, lo - margin);
    farthest = hi + margin;
    return true;
}

void CalPolylineCircleCross(const std::vector<CPntStr>& line, double xc, double yc, double R,
                            std::vector<CPntStr>& cross)
{
    if (&cross == &line) {
        const std::vector<CPntStr> copy(line);
        CalPolylineCircleCross(copy, xc, yc, R, cross);
        return;
    }
    CPntStr c[2];
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        const int n = CalSegmentCircleCross(line[i], line[i + 1], xc, yc, R, c);
        for (int j = 0; j < n; ++j)
            cross.push_back(c[j]);
    }
    UniquePnts(cross);
}

namespace {

// Tracks the widest qualifying pair of consecutive crossings.
struct ChordPicker {
    ChordPicker(bool span_, const std::vector<CPntStr>& line_, double xc_, double yc_, double R_,
                double spanX_)
        : span(span_), line(line_), xc(xc_), yc(yc_), R(R_), spanX(spanX_)
    {
    }

    bool span;
    const std::vector<CPntStr>& line;
    double xc, yc, R, spanX;
    double best = 0.1;
    bool found = false;
    CPntStr a, b;

    void Offer(const CPntStr& ci, const CPntStr& cj)
    {
        if (span && !(ci.x <= spanX && spanX <= cj.x))
            return;
        const double xm = (ci.x + cj.x) / 2;
        const double t = R * R - (xm - xc) * (xm - xc);
        if (t < 0)
            return;
        const double yA = yc - std::sqrt(t);
        double yG = 0.0;
        if (!GetPolylineY(line, xm, yG))
            return;
        if (!(yG > yA))
            return;
        const double w = cj.x - ci.x;
        if (w > best) {
            best = w;
            a = ci;
            b = cj;
            found = true;
        }
    }

    bool Result(CPntStr (&pair)[2]) const
    {
        if (!found)
            return false;
        pair[0] = a;
        pair[1] = b;
        return true;
    }
};

}  // namespace

bool SelectLongestChord(bool span, const std::vector<CPntStr>& cross, const std::vector<CPntStr>& line,
                        double xc, double yc, double R, double spanX, CPntStr (&pair)[2])
{
    ChordPicker pick(span, line, xc, yc, R, spanX);
    for (size_t i = 0; i + 1 < cross.size(); ++i)
        pick.Offer(cross[i], cross[i + 1]);
    return pick.Result(pair);
}

bool CalCircleEntryExit(bool span, const std::vector<CPntStr>& line, double xc, double yc, double R,
                        double spanX, CPntStr (&pair)[2])
{
    if (line.size() < 2)
        return false;
    // Streams the crossings as CalPolylineCircleCross would list them (duplicates of the
    // last kept crossing dropped) and offers each consecutive pair, without a list.
    ChordPicker pick(span, line, xc, yc, R, spanX);
    CPntStr kept;
    size_t count = 0;
    CPntStr c[2];
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        const int n = CalSegmentCircleCross(line[i], line[i + 1], xc, yc, R, c);
        for (int j = 0; j < n; ++j) {
            if (count > 0) {
                if (IsSamePnt(kept, c[j]))
                    continue;
                pick.Offer(kept, c[j]);
            }
            kept = c[j];
            ++count;
        }
    }
    if (count < 2)
        return false;
    return pick.Result(pair);
}

CPntStr CalCircleCentreByChord(const CPntStr& p1, const CPntStr& p2, double d)
{
    const double x1 = p1.x, y1 = p1.y, x2 = p2.x, y2 = p2.y;
    const double R2 = ((y1 - y2) * (y1 - y2) + (x1 - x2) * (x1 - x2)) * 0.25 + d * d;
    const double xm = (x1 + x2) / 2;
    const double ym = (y1 + y2) / 2;
    const double k = (y2 - y1) / (x2 - x1);
    CPntStr A, B;
    // Coincident ends (k undefined) are taken as a horizontal chord.
    if (!(std::fabs(k) >= 0.00001)) {
        const double tt = R2 - (x1 - x2) * (x1 - x2) * 0.25;
        const double t = tt > 0.0 ? std::sqrt(tt) : 0.0;
        A = CPntStr(xm, y1 + t);
        B = CPntStr(xm, y2 - t);
    } else {
        // The two points of the bisector at distance |d| from the midpoint, taken along
        // the unit normal; the equivalent quadratic through the circle loses most of
        // its digits for near-level chords.
        const double dx = x2 - x1, dy = y2 - y1;
        const double L = std::sqrt(dx * dx + dy * dy);
        const double h = std::fabs(d);
        // Normal pointing up (or right for a vertical chord): A above, B below.
        double nx = -dy / L, ny = dx / L;
        if (ny < 0 || (ny == 0 && nx < 0)) {
            nx = -nx;
            ny = -ny;
        }
        A = CPntStr(xm + h * nx, ym + h * ny);
        B = CPntStr(xm - h * nx, ym - h * ny);
    }
    return ym > A.y ? A : B;
}

bool CalCircleBy3Pnts(const CPntStr& p1, const CPntStr& p2, const CPntStr& p3, double& R,
                      CPntStr& centre)
{
    const double a = CalPntDist(p1, p2);
    const double b = CalPntDist(p1, p3);
    const double c = CalPntDist(p2, p3);
    const double s = (a + b + c) / 2;
    if (!(std::fabs(s - c) >= 0.00001) || !(std::fabs(s - b) >= 0.00001) ||
        !(std::fabs(s - a) >= 0.00001))
        return false;
    // A flat triangle lost to rounding, or undefined input, has no circle.
    const double area2 = s * (s - a) * (s - b) * (s - c);
    if (!(area2 > 0.0))
        return false;
    const double r = a * b * c / (4 * std::sqrt(area2));
    if (!std::isfinite(r))
        return false;
    const CPntStr cc = CalCircumcentre(p1, p2, p3);
    if (!std::isfinite(cc.x) || !std::isfinite(cc.y))
        return false;
    R = r;
    centre = cc;
    return true;
}

CPntStr CalCircumcentre(const CPntStr& p1, const CPntStr& p2, const CPntStr& p3)
{
    const double x1 = p1.x, y1 = p1.y, x2 = p2.x, y2 = p2.y, x3 = p3.x, y3 = p3.y;
    const double A1 = x1 * x1 + y1 * y1;
    const double A2 = x2 * x2 + y2 * y2;
    const double A3 = x3 * x3 + y3 * y3;
    const double D = 2 * ((y1 - y3) * x2 + (y3 - y2) * x1 + (y2 - y1) * x3);
    return CPntStr(((A2 - A3) * y1 + (A3 - A1) * y2 + (A1 - A2) * y3) / D,
                   ((A1 - A3) * x2 + (A3 - A2) * x1 + (A2 - A1) * x3) / D);
}
