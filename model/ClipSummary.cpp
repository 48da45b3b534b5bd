/*
 * Walks a model-data payload from front to back and counts what it carries, without building model
 * objects. The helpers each consume one section through a shared CClipReader, so a section must be
 * read in full before the next one starts. SummariseClipData fixes the order of the sections, and
 * DescribeClipData turns the counts into one line of text.
 */
#include "model/ClipSummary.h"

#include "model/ClipData.h"
#include "platform/Archive.h"
#include "platform/Text.h"

namespace {

constexpr std::size_t kPointBytes = 16;

// A line section; true with `sent` set when it holds at least `least` points.
bool SkipLine(CClipReader& ar, std::int32_t least, int& sent)
{
    std::int32_t n = 0;
    // The 0 leaves out the byte check, because how many points follow depends on the count; Need
    // makes it below. With least 2 and n 1, carried is 0 and the next section starts right after
    // the count.
    if (!ar.ReadCount(n, kClipMaxPoints, 0))
        return false;
    // Fewer points than the reader takes carry none.
    const std::int32_t carried = least > 1 && n < least ? 0 : n;
    if (!ar.Need(carried, kPointBytes))
        return false;
    for (std::int32_t i = 0; i < carried; ++i) {
        CPntStr p;
        if (!ar.ReadPoint(p))
            return false;
    }
    sent += n >= least ? 1 : 0;
    return true;
}

// A flag, then `values` doubles when it is not 0.
bool SkipFlagged(CClipReader& ar, int values, int& sent)
{
    std::int32_t flag = 0;
    if (!ar.ReadInt(flag))
        return false;
    if (flag != 0) {
        for (int i = 0; i < values; ++i) {
            double v = 0.0;
            if (!ar.ReadDouble(v))
                return false;
        }
        ++sent;
    }
    return true;
}

// A list section: a count, then one flagged entry each.
bool SkipList(CClipReader& ar, int values, int& sent)
{
    std::int32_t count = 0;
    // An entry with flag 0 is just its four-byte flag, so 4 is the least an entry can take.
    if (!ar.ReadCount(count, kClipMaxItems, 4))
        return false;
    for (std::int32_t i = 0; i < count; ++i)
        if (!SkipFlagged(ar, values, sent))
            return false;
    return true;
}

}  // namespace

bool SummariseClipData(const std::vector<std::uint8_t>& payload, CClipSummary& out)
{
    CArchiveReader archive(payload);
    CClipReader ar(archive);
    CClipSummary s;
    // The order of calls is the payload's layout, and || stops at the first failure. SurfaceItems
    // gathers one line and four flags, so it ends between 0 and 5.
    if (!SkipLine(ar, 1, s.GroundLines) || !SkipLine(ar, 1, s.WaterLines) ||
        !SkipLine(ar, 2, s.SurfaceItems) || !SkipFlagged(ar, 7, s.SurfaceItems) ||
        !SkipFlagged(ar, 4, s.SurfaceItems) || !SkipFlagged(ar, 4, s.SurfaceItems) ||
        !SkipFlagged(ar, 4, s.SurfaceItems))
        return false;
    std::int32_t layers = 0;
    if (!ar.ReadCount(layers, kClipMaxLayers, 4))
        return false;
    for (std::int32_t i = 0; i < layers; ++i)
        if (!SkipLine(ar, 2, s.SoilLayers))
            return false;
    if (!SkipList(ar, 1, s.PointLoads) || !SkipList(ar, 2, s.LineLoads) || !SkipList(ar, 4, s.Anchors) ||
        !ar.Complete())
        return false;
    // Reached after a complete read, so a failed one leaves out untouched.
    out = s;
    return true;
}

std::string DescribeClipData(const CClipSummary& s)
{
    return StrFormat(
        "坡面线%d条，地下水位线%d条，滑面数据%d项，岩土层%d层，点荷载%d个，线荷载%d个，锚杆(索)%d根",
        s.GroundLines, s.WaterLines, s.SurfaceItems, s.SoilLayers, s.PointLoads, s.LineLoads, s.Anchors);
}
