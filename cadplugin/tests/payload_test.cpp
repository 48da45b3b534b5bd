// Model-data payload written by the plug-in: byte layout, caps, limits and the clipboard.

#include <gtest/gtest.h>

#include "cadplugin/DocData.h"
#include "cadplugin/tests/Fixtures.h"
#include "platform/Archive.h"
#include "platform/Clipboard.h"

namespace quillet::test {
namespace {

// Fixes the byte stream that Payload makes from a drawing's records. Tests fill a CDocData through
// the Pick helpers, write the expected stream by hand into a Bytes object and compare the two
// whole; where only a count matters, it is read at its offset. The stream has eleven sections in a
// fixed order: ground, water, broken line, circle or arc, range, left, right, soil layers, point
// loads, line loads and anchors. Each opens with a 4-byte integer, so a section that grows moves
// all those behind it.
std::int32_t IntAt(const std::vector<std::uint8_t>& b, std::size_t offset)
{
    CArchiveReader r(b.data() + offset, b.size() - offset);
    // No count is negative, so a failed read cannot pass for one.
    std::int32_t v = -1;
    EXPECT_TRUE(r.ReadInt32(v));
    return v;
}

// Offsets of the counts when every section before them is empty.
constexpr std::size_t kSoilCountAt = 28;
// Seven 4-byte integers come before the layer count, and with no layers the point loads follow 4
// bytes later: 28 + 4.
constexpr std::size_t kPointLoadCountAt = 32;

std::vector<CPntStr> Points(int n)
{
    std::vector<CPntStr> pts;
    // Every point differs from the others, so a cut at the wrong place or a changed order shows.
    for (int i = 0; i < n; ++i)
        pts.emplace_back(i, 0.5 * i);
    return pts;
}

TEST(Payload, NothingPickedIs44Bytes)
{
    CDocData d;
    Bytes expected;
    // Two lines, five surface parts and four lists make eleven zero integers, 11 x 4 = 44 bytes.
    expected.zeros(2).zeros(5).zeros(4);
    EXPECT_EQ(Payload(d), expected.b);
    EXPECT_EQ(Payload(d).size(), 44u);
}

TEST(Payload, EverySectionInOrder)
{
    CDocData d;
    PickGround(d, {{0, 10}, {5, 5}, {10, 0}});
    PickWater(d, {{0, 3}, {10, 2}});
    PickBrokenLine(d, {{1, 8}, {5, 1}, {9, 1}});
    PickArc(d, {5, 15}, 12, {1, 8}, {9, 1});
    PickRange(d, {2, 12}, {8, 20});
    PickLeft(d, {0.5, 9}, {2, 8});
    PickRight(d, {8, 1}, {9.5, 0.5});
    PickSoil(d, 2, {{0, 1}, {10, -1}});
    PickPointLoad(d, 1, {7.5, 2.5});
    PickLineLoad(d, 1, {2, 8}, {4, 6});
    PickAnchor(d, 2, {3, 7}, {3, 4});
    Sync(d);

    Bytes e;
    e.line({{0, 10}, {5, 5}, {10, 0}});
    e.line({{0, 3}, {10, 2}});
    e.line({{1, 8}, {5, 1}, {9, 1}});
    // An arc goes out as 2, then centre, radius and its two end points.
    e.i32(2).pt(5, 15).f64(12).pt(1, 8).pt(9, 1);
    e.i32(1).pt(2, 12).pt(8, 20);
    e.i32(1).pt(0.5, 9).pt(2, 8);
    e.i32(1).pt(8, 1).pt(9.5, 0.5);
    e.i32(2).i32(0).line({{0, 1}, {10, -1}});  // layer 1 empty, layer 2
    e.i32(1).i32(1).f64(7.5);                  // the point's y is not sent
    // Of the ends (2, 8) and (4, 6) only the x values are sent.
    e.i32(1).i32(1).f64(2).f64(4);
    // Anchor 1 is an empty place. Anchor 2 sends its first point, its length, 3 from (3, 7) to (3,
    // 4), and the angle as the record holds it.
    e.i32(2).i32(0).i32(1).pt(3, 7).f64(3).f64(d.m_AnchorData.AnchorMap.at(2).Angle);
    EXPECT_EQ(Payload(d), e.b);
}

TEST(Payload, UntickedItemsAreSentEmptyButKeepTheirPlace)
{
    CDocData d;
    PickGround(d, {{0, 10}, {10, 0}});
    PickWater(d, {{0, 3}, {10, 2}});
    PickBrokenLine(d, {{1, 8}, {9, 1}});
    PickCircle(d, {5, 15}, 12);
    PickRange(d, {2, 12}, {8, 20});
    PickLeft(d, {0.5, 9}, {2, 8});
    PickRight(d, {8, 1}, {9.5, 0.5});
    PickSoil(d, 1, {{0, 1}, {10, -1}});
    PickPointLoad(d, 1, {7.5, 2.5});
    // Stays ticked, so the list must come out as two places, the first empty and the second with x
    // = 8.5.
    PickPointLoad(d, 2, {8.5, 2.5});
    PickLineLoad(d, 1, {2, 8}, {4, 6});
    PickAnchor(d, 1, {3, 7}, {3, 4});
    CSurfaceData& f = d.m_SurfaceData;
    d.m_GroundData.IsChecked = d.m_WaterData.IsChecked = false;
    f.IsCheckedLine = f.IsCheckedCircle = f.IsCheckedRange = f.IsCheckedLeft = f.IsCheckedRight = false;
    d.m_SoilData.SoilMap[1].IsChecked = false;
    d.m_PntLoadData.LoadList[1].IsChecked = false;
    d.m_DistLoadData.LoadList[1].IsChecked = false;
    d.m_AnchorData.AnchorMap[1].IsChecked = false;

    Bytes e;
    // A single section that is unticked shrinks to its zero, whereas the lists below still count
    // their entries.
    e.zeros(2).zeros(5);
    e.i32(1).i32(0);
    e.i32(2).i32(0).i32(1).f64(8.5);
    e.i32(1).i32(0);
    e.i32(1).i32(0);
    EXPECT_EQ(Payload(d), e.b);
}

// A list entry keeps its item number as its position, whether or not the tree filled the
// numbers below it.
TEST(Payload, PointLoadThreeAloneIsThirdEntry)
{
    for (bool synced : {true, false}) {
        CDocData d;
        PickPointLoad(d, 3, {12.5, 4});
        if (synced)
            Sync(d);
        Bytes e;
        e.zeros(2).zeros(5).i32(0);
        // Count 3, two empty places, then the present flag and x of load 3.
        e.i32(3).i32(0).i32(0).i32(1).f64(12.5);
        e.zeros(2);
        EXPECT_EQ(Payload(d), e.b) << "synced " << synced;
    }
}

TEST(Payload, EntryCountFollowsEntriesLimitAndCap)
{
    struct Case {
        int entries, limit, count;
    };
    // Soil layers: cap 100.
    for (const Case& c : {Case{10, 3, 3}, Case{10, 10, 10}, Case{4, 10, 4}, Case{150, 200, 100},
                          Case{5, 0, 0}, Case{5, -3, 0}}) {
        CDocData d;
        for (int i = 1; i <= c.entries; ++i)
            PickSoil(d, i, {{0, -1.0 * i}, {10, -1.0 * i}});
        // The count is the least of entries, limit and cap, and not below 0: 150 layers with a
        // limit of 200 give 100, a limit of -3 gives none.
        d.SoilNum = c.limit;
        const auto b = Payload(d);
        EXPECT_EQ(IntAt(b, kSoilCountAt), c.count) << c.entries << " " << c.limit;
        // A layer of two points takes 4 + 2 x 16 = 36 bytes, so three layers make 44 + 108 = 152.
        EXPECT_EQ(b.size(), 44u + c.count * (4 + 2 * 16u)) << c.entries << " " << c.limit;
    }
    // Point loads: cap 500.
    for (const Case& c : {Case{12, 5, 5}, Case{600, 1000, 500}, Case{3, 10, 3}}) {
        CDocData d;
        for (int i = 1; i <= c.entries; ++i)
            PickPointLoad(d, i, {1.0 * i, 0});
        d.PntLoadNum = c.limit;
        const auto b = Payload(d);
        EXPECT_EQ(IntAt(b, kPointLoadCountAt), c.count) << c.entries << " " << c.limit;
        // A point load takes 12 bytes, a 4-byte flag and an 8-byte x; five make 44 + 60 = 104.
        EXPECT_EQ(b.size(), 44u + c.count * 12u) << c.entries << " " << c.limit;
    }
}

TEST(Payload, LinesAreCutAt5000Points)
{
    const auto many = Points(6000);
    // The points past 5000 are dropped from the end; the line is not thinned out.
    const std::vector<CPntStr> first(many.begin(), many.begin() + 5000);
    CDocData d;
    PickGround(d, many);
    PickWater(d, many);
    PickBrokenLine(d, many);
    PickSoil(d, 1, many);
    Bytes e;
    e.line(first).line(first).line(first).zeros(4);
    e.i32(1).line(first).zeros(3);
    EXPECT_EQ(Payload(d), e.b);
}

TEST(Payload, SinglePointLines)
{
    // Ground and water send what they hold; the broken line and a layer send a single point
    // as its count alone.
    CDocData d;
    PickGround(d, {{1, 2}});
    PickWater(d, {{3, 4}});
    PickBrokenLine(d, {{5, 6}});
    PickSoil(d, 1, {{7, 8}});
    Bytes e;
    e.line({{1, 2}}).line({{3, 4}});
    e.i32(1).zeros(4);
    // One layer, whose count of 1 is followed by no coordinates.
    e.i32(1).i32(1).zeros(3);
    EXPECT_EQ(Payload(d), e.b);
}

TEST(Payload, PresentFlagsAreSentAsOneSoTheValuesMatchThem)
{
    CDocData d;
    PickRange(d, {2, 12}, {8, 20});
    PickPointLoad(d, 1, {7.5, 0});
    // Any non-zero value means present, but 7 and the -1 below must both go out as 1.
    d.m_SurfaceData.ScanData = 7;
    d.m_PntLoadData.LoadList[1].HasData = -1;
    Bytes e;
    e.zeros(2).zeros(1).zeros(1).i32(1).pt(2, 12).pt(8, 20).zeros(2);
    e.i32(0).i32(1).i32(1).f64(7.5).zeros(2);
    EXPECT_EQ(Payload(d), e.b);
}

TEST(Payload, ExportReplacesTheClipboardContents)
{
    CMemoryClipboard clip;
    const ClipFormat other = clip.RegisterFormat("text/plain");
    // Foreign contents put there first, to show that the export clears them.
    clip.Set(other, "x", 1);
    CDocData d;
    PickGround(d, {{0, 10}, {10, 0}});
    ASSERT_TRUE(ExportData(clip, d));

    // Registering the same name again gives the format that the export used, so the name must
    // match to the letter.
    const ClipFormat format = clip.RegisterFormat("MY_SLOPE_DATA_FORMAT23");
    std::vector<std::uint8_t> got;
    ASSERT_TRUE(clip.Get(format, got));
    EXPECT_EQ(got, Payload(d));
    EXPECT_FALSE(clip.Has(other));
}

}  // namespace
}  // namespace quillet::test
