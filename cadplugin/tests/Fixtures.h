/*
 * Builds test input from two independent sides: expected bytes written by hand from the layout,
 * and a CDocData filled as a user's picks would fill it. A test fills the record, serialises it
 * through its own WritePayload and compares the result with a chain of Bytes calls. The pick
 * helpers write straight into the record's public members, so no editor or page is needed. They
 * leave gaps in the numbered maps, which a later synchronisation closes.
 */
#pragma once
// Test helpers: payload bytes from the layout, and drawing records filled as picking does.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "cadplugin/DocData.h"
#include "model/ResultData.h"
#include "platform/Archive.h"

namespace quillet::test {

// Little-endian int32 and double, straight from the layout.
struct Bytes {
    std::vector<std::uint8_t> b;
    Bytes& i32(std::int32_t v)
    {
        // Going through unsigned keeps the shifts well defined for negative values: -2 becomes
        // 0xFFFFFFFE and is stored as FE FF FF FF.
        const auto u = static_cast<std::uint32_t>(v);
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
        return *this;
    }
    Bytes& f64(double v)
    {
        std::uint64_t u;
        // The copy takes the bit pattern of the double; the shifts below then give the low byte
        // first on a machine of any byte order.
        std::memcpy(&u, &v, 8);
        for (int i = 0; i < 8; ++i)
            b.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
        return *this;
    }
    Bytes& pt(double x, double y) { return f64(x).f64(y); }
    Bytes& pts(const std::vector<CPntStr>& p)
    {
        for (const CPntStr& q : p)
            pt(q.x, q.y);
        return *this;
    }
    Bytes& line(const std::vector<CPntStr>& p)
    {
        // The point count goes in front of the coordinates, so a line of two points takes 4 + 2 *
        // 16 = 36 bytes and an empty line just the 4 bytes of a zero count.
        return i32(static_cast<std::int32_t>(p.size())).pts(p);
    }
    Bytes& zeros(int n)
    {
        // The argument counts int32 values, not bytes: zeros(11) appends 44 bytes.
        for (int i = 0; i < n; ++i)
            i32(0);
        return *this;
    }
};

inline std::vector<std::uint8_t> Payload(const CDocData& d)
{
    CArchiveWriter ar;
    d.WritePayload(ar);
    return ar.Take();
}

// Items stored as the picking stores them: data, present flag and tick.
inline void PickGround(CDocData& d, std::vector<CPntStr> pts)
{
    d.m_GroundData.PntList = std::move(pts);
    d.m_GroundData.IsChecked = true;
}
inline void PickWater(CDocData& d, std::vector<CPntStr> pts)
{
    d.m_WaterData.PntList = std::move(pts);
    d.m_WaterData.IsChecked = true;
}
inline void PickBrokenLine(CDocData& d, std::vector<CPntStr> pts)
{
    d.m_SurfaceData.PntList = std::move(pts);
    d.m_SurfaceData.IsCheckedLine = true;
}
inline void PickCircle(CDocData& d, CPntStr c, double r)
{
    d.m_SurfaceData.Circledata = 1;
    d.m_SurfaceData.CircleCentre = c;
    d.m_SurfaceData.CircleRadius = r;
    d.m_SurfaceData.IsCheckedCircle = true;
}
inline void PickArc(CDocData& d, CPntStr c, double r, CPntStr s, CPntStr e)
{
    PickCircle(d, c, r);
    // Must follow PickCircle, which sets 1 for a full circle; 2 marks the record as an arc with
    // end points.
    d.m_SurfaceData.Circledata = 2;
    d.m_SurfaceData.ArcStart = s;
    d.m_SurfaceData.ArcEnd = e;
}
inline void PickRange(CDocData& d, CPntStr lo, CPntStr hi)
{
    d.m_SurfaceData.ScanData = 1;
    d.m_SurfaceData.ScanCentreRange = {lo, hi};
    d.m_SurfaceData.IsCheckedRange = true;
}
inline void PickLeft(CDocData& d, CPntStr a, CPntStr b)
{
    d.m_SurfaceData.CircleOutLeft = 1;
    d.m_SurfaceData.CircleOutLeftPnt = {a, b};
    d.m_SurfaceData.IsCheckedLeft = true;
}
inline void PickRight(CDocData& d, CPntStr a, CPntStr b)
{
    d.m_SurfaceData.CircleOutRight = 1;
    d.m_SurfaceData.CircleOutRightPnt = {a, b};
    d.m_SurfaceData.IsCheckedRight = true;
}
inline void PickSoil(CDocData& d, int item, std::vector<CPntStr> pts)
{
    // Indexing creates the entry on the first pick. Picking item 3 alone leaves a map with the
    // single key 3 until the lists are synchronised.
    CSoilInfo& l = d.m_SoilData.SoilMap[item];
    l.PntList = std::move(pts);
    l.IsChecked = true;
}
inline void PickPointLoad(CDocData& d, int item, CPntStr p)
{
    CPntLoadInfo& l = d.m_PntLoadData.LoadList[item];
    l.x = p.x;
    l.y = p.y;
    l.HasData = 1;
    l.IsChecked = true;
}
inline void PickLineLoad(CDocData& d, int item, CPntStr a, CPntStr b)
{
    CDistLoadInfo& l = d.m_DistLoadData.LoadList[item];
    l.x1 = a.x;
    l.y1 = a.y;
    l.x2 = b.x;
    l.y2 = b.y;
    l.HasData = 1;
    l.IsChecked = true;
}
inline void PickAnchor(CDocData& d, int item, CPntStr head, CPntStr second)
{
    CAnchorInfo& a = d.m_AnchorData.AnchorMap[item];
    a.x1 = head.x;
    a.y1 = head.y;
    a.x2 = second.x;
    a.y2 = second.y;
    a.Length = std::hypot(second.x - head.x, second.y - head.y);
    // Direction from the head to the second point in degrees. Head (10, 20) and second (5, 15)
    // give atan2(-5, -5), about -135, which the next step turns into about 225, with a length of
    // about 7.07.
    double ang = std::atan2(second.y - head.y, second.x - head.x) * 180.0 / 3.1415926535;
    if (ang < 0)
        ang += 360.0;
    a.Angle = ang;
    a.HasData = 1;
    a.IsChecked = true;
}

// The data tree's synchronisation: entries 1 up to the highest item number, empty where
// nothing was picked.
inline void Sync(CDocData& d)
{
    // One generic lambda serves the four maps although their value types differ. An empty map has
    // no last key to read, so it returns early and stays empty.
    auto fill = [](auto& map) {
        if (map.empty())
            return;
        const int top = map.rbegin()->first;
        // Indexing adds a default entry where the key is missing and leaves an existing one
        // untouched: a lone key 3 becomes 1, 2, 3.
        for (int i = 1; i <= top; ++i)
            map[i];
    };
    fill(d.m_SoilData.SoilMap);
    fill(d.m_PntLoadData.LoadList);
    fill(d.m_DistLoadData.LoadList);
    fill(d.m_AnchorData.AnchorMap);
}

// A slice boundary of the result drawing: ground, water one below it, and the slip surface.
inline CThreePntInfo Boundary(int slice, double x, double ground, double surface)
{
    CThreePntInfo t;
    t.SliceNum = slice;
    t.GroundPnt = CPntStr(x, ground);
    t.WaterPnt = CPntStr(x, ground - 1);
    t.SurfacePnt = CPntStr(x, surface);
    return t;
}

}  // namespace quillet::test
