// The yardstick for one trial circle: a plain kernel that cuts a circle out of a homogeneous dry
// slope, slices it into equal trapezoids and runs the simplified Bishop iteration (Newton's method
// from the Swedish factor, to the engine's tolerance). It ignores what the engine must handle
// (layers, water, loads, anchors, ground vertices inside a slice) and is not part of the program.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "geometry/Records.h"

namespace reference {

struct Slope {
    std::vector<CPntStr> ground;  // ordered by x
    double r = 0;                 // unit weight, kN/m3
    double c = 0;                 // cohesion, kPa
    double fi = 0;                // friction angle, degrees
    bool slidesLeft = true;       // the mass slides towards -x
};

// Scratch of one thread, sized once for the slice count.
struct Scratch {
    explicit Scratch(int n) : h(static_cast<std::size_t>(n) + 1), y(h.size()), ns(h.size()), ta(h.size())
    {
    }
    std::vector<double> h, y, ns, ta;
};

// Fs of the circle through n slices, or -1 when it does not cut the ground or Bishop fails.
inline double Circle(const Slope& s, double xc, double yc, double R, int n, Scratch& w)
{
    constexpr double kPi = 3.1415926535;
    const std::vector<CPntStr>& g = s.ground;
    // Entry and exit: the outermost crossings of the lower half circle with the ground.
    double xa = HUGE_VAL, xb = -HUGE_VAL;
    for (std::size_t i = 0; i + 1 < g.size(); ++i) {
        const double dx = g[i + 1].x - g[i].x, dy = g[i + 1].y - g[i].y;
        const double fx = g[i].x - xc, fy = g[i].y - yc;
        const double a = dx * dx + dy * dy, b = 2 * (fx * dx + fy * dy), cc = fx * fx + fy * fy - R * R;
        const double D = b * b - 4 * a * cc;
        if (D < 0)
            continue;
        const double sq = std::sqrt(D);
        for (const double t : {(-b - sq) / (2 * a), (-b + sq) / (2 * a)}) {
            if (t < 0 || t > 1 || g[i].y + t * dy >= yc)
                continue;
            const double x = g[i].x + t * dx;
            xa = std::min(xa, x);
            xb = std::max(xb, x);
        }
    }
    if (!(xb - xa > 0.1))
        return -1;

    // Column height and base height at every division.
    const double B = (xb - xa) / n;
    double* const h = w.h.data();
    double* const y = w.y.data();
    std::size_t seg = 0;
    for (int k = 0; k <= n; ++k) {
        const double x = k == n ? xb : xa + k * B;
        const double t = R * R - (x - xc) * (x - xc);
        y[k] = yc - std::sqrt(t > 0 ? t : 0.0);
        while (seg + 2 < g.size() && g[seg + 1].x < x)
            ++seg;
        const CPntStr& p = g[seg];
        const CPntStr& q = g[seg + 1];
        const double yg = p.y + (q.y - p.y) * (x - p.x) / (q.x - p.x);
        h[k] = k == 0 || k == n ? 0.0 : std::max(yg - y[k], 0.0);
    }

    // Swedish factor, in the sliding order (from the upper end), and the terms Bishop iterates on.
    const double tf = std::tan(s.fi * kPi / 180);
    double* const ns = w.ns.data();
    double* const ta = w.ta.data();
    double Rs = 0, T = 0;
    for (int j = 0; j < n; ++j) {
        const int k = s.slidesLeft ? n - 1 - j : j;
        const double W = s.r * B * (h[k] + h[k + 1]) / 2;
        const double alf = s.slidesLeft ? (y[k + 1] - y[k]) / B : (y[k] - y[k + 1]) / B;
        const double sec = std::sqrt(alf * alf + 1);
        Rs += tf * W / sec + s.c * B * sec;
        const double dT = alf * W / sec;
        T = (j == 0 || T < 0) ? dT : T + dT;  // a negative running sliding force is not carried
        ns[j] = (tf * W + s.c * B) * sec;
        ta[j] = tf * alf;
    }
    if (T == 0)
        return -1;
    double F = Rs / T;
    for (int iter = 1; iter <= 100; ++iter) {
        const double iF = 1 / F;
        double Rb = 0, D = 0;
        for (int j = 0; j < n; ++j) {
            const double ip = 1 / (ta[j] * iF + 1);
            const double a = ns[j] * ip;
            Rb += a;
            D += a * ta[j] * ip * iF * iF;
        }
        const double Fs = Rb / T;
        if (!(std::fabs(F - Fs) > 0.0001))
            return Fs;
        F = F - (F - Fs) / (1 - D / T);
    }
    return -1;
}

}  // namespace reference
