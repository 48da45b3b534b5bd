#pragma once

#include <initializer_list>
#include <utility>
#include <vector>

#include "geometry/Records.h"
#include "model/Convert.h"
#include "platform/RecordingDC.h"

// A world polyline from (x, y) pairs.
inline std::vector<CPntStr> Line(std::initializer_list<std::pair<double, double>> pts)
{
    std::vector<CPntStr> out;
    for (auto [x, y] : pts)
        out.emplace_back(x, y);
    return out;
}

// The pixel of every MoveTo and LineTo, in drawing order.
inline std::vector<PixelPnt> PathPoints(const CRecordingDC& dc)
{
    std::vector<PixelPnt> pts;
    for (const DrawCall& c : dc.Calls())
        if (c.op == DrawOp::MoveTo || c.op == DrawOp::LineTo)
            pts.push_back(c.pts.at(0));
    return pts;
}

// The straight segments drawn by MoveTo/LineTo, with the pen of each.
struct Segment {
    PixelPnt a, b;
    PenInfo pen;
};

inline std::vector<Segment> Segments(const CRecordingDC& dc)
{
    std::vector<Segment> out;
    PixelPnt pos;
    for (const DrawCall& c : dc.Calls()) {
        if (c.op == DrawOp::MoveTo) {
            pos = c.pts[0];
        } else if (c.op == DrawOp::LineTo) {
            out.push_back({pos, c.pts[0], c.pen});
            pos = c.pts[0];
        }
    }
    return out;
}

// World to pixel at 1 m per pixel on a 500-pixel-high view with its start at (0, 0).
inline CConvert TestMapping(int status)
{
    CConvert cv;
    cv.blc = 1.0;
    cv.StartX = 0.0;
    cv.StartY = 0.0;
    cv.ScreenW = 800;
    cv.ScreenH = 500;
    cv.Origin = CPntStr(0, 0);
    cv.status = status;
    return cv;
}

inline PixelPnt Px(double x, double y) { return {static_cast<int>(x), 500 - static_cast<int>(y)}; }
