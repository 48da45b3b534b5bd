// Payload writers of the plug-in's data classes.

#include "cadplugin/DataClasses.h"

#include <algorithm>

#include "platform/Archive.h"

namespace quillet {

namespace {

void WritePoint(CArchiveWriter& ar, const CPntStr& p)
{
    ar.WriteDouble(p.x);
    ar.WriteDouble(p.y);
}

// Number of points a line sends.
std::int32_t SentPointCount(const std::vector<CPntStr>& pts)
{
    return static_cast<std::int32_t>(std::min<std::size_t>(pts.size(), kMaxPoints));
}

void WritePoints(CArchiveWriter& ar, const std::vector<CPntStr>& pts, std::int32_t n)
{
    for (std::int32_t i = 0; i < n; ++i)
        WritePoint(ar, pts[static_cast<std::size_t>(i)]);
}

// A line whose points follow only when there are at least two (a single point is sent as
// its count alone).
void WriteLineOfTwo(CArchiveWriter& ar, bool ticked, const std::vector<CPntStr>& pts)
{
    if (!ticked) {
        ar.WriteInt32(0);
        return;
    }
    const std::int32_t n = SentPointCount(pts);
    ar.WriteInt32(n);
    if (n >= 2)
        WritePoints(ar, pts, n);
}

// A present flag is sent as 0 or 1, so the values after it always match the flag.
std::int32_t Flag(std::int32_t present) { return present != 0 ? 1 : 0; }

template <class Map>
int HighestItem(const Map& map)
{
    return map.empty() ? 0 : map.rbegin()->first;
}

// Writes the count, then one entry per item number 1..count; an item number with no entry
// is sent as not sent, so every entry keeps its position.
template <class Map, class WriteEntry>
void WriteList(CArchiveWriter& ar, const Map& map, int limit, int cap, WriteEntry writeEntry)
{
    const int count = SentEntryCount(HighestItem(map), limit, cap);
    ar.WriteInt32(count);
    for (int i = 1; i <= count; ++i) {
        const auto it = map.find(i);
        if (it == map.end() || !it->second.IsChecked)
            ar.WriteInt32(0);
        else
            writeEntry(it->second);
    }
}

}  // namespace

int SentEntryCount(int highestItem, int limit, int cap)
{
    return std::max(0, std::min({highestItem, limit, cap}));
}

void CLineData::Serialize(CArchiveWriter& ar) const
{
    if (!IsChecked) {
        ar.WriteInt32(0);
        return;
    }
    const std::int32_t n = SentPointCount(PntList);
    ar.WriteInt32(n);
    WritePoints(ar, PntList, n);
}

void CSurfaceData::Serialize(CArchiveWriter& ar) const
{
    WriteLineOfTwo(ar, IsCheckedLine, PntList);

    if (IsCheckedCircle && Circledata != 0) {
        ar.WriteInt32(Circledata);
        WritePoint(ar, CircleCentre);
        ar.WriteDouble(CircleRadius);
        WritePoint(ar, ArcStart);
        WritePoint(ar, ArcEnd);
    } else {
        ar.WriteInt32(0);
    }

    const std::int32_t range = IsCheckedRange ? Flag(ScanData) : 0;
    ar.WriteInt32(range);
    if (range) {
        WritePoint(ar, ScanCentreRange[0]);
        WritePoint(ar, ScanCentreRange[1]);
    }

    const std::int32_t left = IsCheckedLeft ? Flag(CircleOutLeft) : 0;
    ar.WriteInt32(left);
    if (left) {
        WritePoint(ar, CircleOutLeftPnt[0]);
        WritePoint(ar, CircleOutLeftPnt[1]);
    }
    const std::int32_t right = IsCheckedRight ? Flag(CircleOutRight) : 0;
    ar.WriteInt32(right);
    if (right) {
        WritePoint(ar, CircleOutRightPnt[0]);
        WritePoint(ar, CircleOutRightPnt[1]);
    }
}

void CSoilData::Serialize(CArchiveWriter& ar, int limit) const
{
    WriteList(ar, SoilMap, limit, kMaxSoilItems,
              [&](const CSoilInfo& layer) { WriteLineOfTwo(ar, true, layer.PntList); });
}

void CPntLoadData::Serialize(CArchiveWriter& ar, int limit) const
{
    // The y of the picked point is not sent: the program puts the load on its ground line.
    WriteList(ar, LoadList, limit, kMaxListItems, [&](const CPntLoadInfo& load) {
        ar.WriteInt32(Flag(load.HasData));
        if (load.HasData)
            ar.WriteDouble(load.x);
    });
}

void CDistLoadData::Serialize(CArchiveWriter& ar, int limit) const
{
    WriteList(ar, LoadList, limit, kMaxListItems, [&](const CDistLoadInfo& load) {
        ar.WriteInt32(Flag(load.HasData));
        if (load.HasData) {
            ar.WriteDouble(load.x1);
            ar.WriteDouble(load.x2);
        }
    });
}

void CAnchorData::Serialize(CArchiveWriter& ar, int limit) const
{
    WriteList(ar, AnchorMap, limit, kMaxListItems, [&](const CAnchorInfo& anchor) {
        ar.WriteInt32(Flag(anchor.HasData));
        if (anchor.HasData) {
            ar.WriteDouble(anchor.x1);
            ar.WriteDouble(anchor.y1);
            ar.WriteDouble(anchor.Length);
            ar.WriteDouble(anchor.Angle);
        }
    });
}

}  // namespace quillet
