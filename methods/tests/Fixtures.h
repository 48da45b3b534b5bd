// Slice lists for the methods tests and benchmarks.
#pragma once

#include "methods/Solution.h"

#include <algorithm>
#include <cmath>
#include <vector>

inline CSliceInfo Piece(int num, double W, double B, double alf, double c = 10, double fi = 20)
{
    CSliceInfo p;
    p.SliceNum = num;
    p.W = W;
    p.B = B;
    p.alf = alf;
    p.c = c;
    p.fi = fi;
    return p;
}

inline std::vector<CSliceInfo> Numbered(std::vector<CSliceInfo> list)
{
    for (std::size_t i = 0; i < list.size(); ++i)
        list[i].index = static_cast<int>(i);
    return list;
}

// The same section flipped (sliding towards -x): the list reversed and renumbered from 0, and
// horizontal loads turned round. The list must not be empty.
inline std::vector<CSliceInfo> Mirrored(std::vector<CSliceInfo> list)
{
    std::reverse(list.begin(), list.end());
    const int last = list.front().SliceNum;
    for (CSliceInfo& p : list) {
        p.SliceNum = last - p.SliceNum;
        p.Ph = -p.Ph;
    }
    return list;
}

// Two slices with c 10, fi 20: W 100, B 1, alf 0.5, then W 50, B 1, alf 0.2.
inline std::vector<CSliceInfo> TwoSlices()
{
    return Numbered({Piece(0, 100, 1, 0.5), Piece(1, 50, 1, 0.2)});
}

// Slices of a circle through a 2:1 slope (crest y 20 for x <= 10, toe y 0 from x 30), sliding
// towards +x, listed by increasing x. A slice whose base crosses the layer boundary (y 8) or the
// water line (y 6) is sent in two pieces; there is a surcharge on the crest, a horizontal load at
// mid-slope, seismic forces and two anchors. With mirror the section is flipped (sliding towards -x).
inline std::vector<CSliceInfo> CircleSlices(int n, bool mirror = false)
{
    const double xc = 33, yc = 36, rad = 36.5;
    auto ground = [](double x) { return x <= 10 ? 20.0 : x >= 30 ? 0.0 : 20 - (x - 10); };
    auto base = [&](double x) { return yc - std::sqrt(rad * rad - (x - xc) * (x - xc)); };
    // entry and exit of the arc, by bisection on ground(x) - base(x)
    auto cross = [&](double lo, double hi) {
        const bool sLo = ground(lo) - base(lo) > 0;
        for (int i = 0; i < 80; ++i) {
            const double mid = (lo + hi) / 2;
            ((ground(mid) - base(mid) > 0) == sLo ? lo : hi) = mid;
        }
        return (lo + hi) / 2;
    };
    const double x0 = cross(-3, 10), x1 = cross(20, 33);
    const double boundary = 8, water = 6;
    auto crossY = [&](double y) { return xc - std::sqrt(rad * rad - (yc - y) * (yc - y)); };
    const double cuts[] = {crossY(boundary), crossY(water)};

    std::vector<CSliceInfo> list;
    const double w = (x1 - x0) / n;
    for (int i = 0; i < n; ++i) {
        const double a = x0 + i * w, b = a + w;
        std::vector<double> edges{a};
        for (double cx : cuts)
            if (cx > a && cx < b)
                edges.push_back(cx);
        edges.push_back(b);
        std::sort(edges.begin(), edges.end());
        for (std::size_t j = 0; j + 1 < edges.size(); ++j) {
            const double pa = edges[j], pb = edges[j + 1], xm = (pa + pb) / 2;
            const double yb = base(xm), h = std::max(0.0, ground(xm) - yb);
            const bool lower = yb < boundary;
            CSliceInfo p = Piece(i, 19.5 * h * (pb - pa), pb - pa,
                                 (xc - xm) / std::sqrt(rad * rad - (xm - xc) * (xm - xc)),
                                 lower ? 30 : 20, lower ? 24 : 30);
            p.u = 9.81 * std::max(0.0, water - yb);
            p.Qh = 0.05 * p.W;
            p.kQ = (yc - (yb + h / 2)) / rad;
            p.Qv = -0.02 * p.W;
            if (xm < 10)
                p.Pv = 15 * (pb - pa);
            if (xm > 14 && xm < 16) {
                p.Ph = 20;
                p.kP = (yc - ground(xm)) / rad;
            }
            if (i == n / 3 || i == n / 2) {
                p.AnchorFt = 12;
                p.AnchorFr = 30;
            }
            list.push_back(p);
        }
    }
    return Numbered(mirror ? Mirrored(list) : list);
}
