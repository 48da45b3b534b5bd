// Model-data payload from the plug-in and result-drawing payload to it.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <vector>

#include "model/ClipData.h"
#include "model/MorvastDoc.h"
#include "model/MySlide.h"
#include "platform/Archive.h"
#include "platform/Clipboard.h"
#include "platform/Prompts.h"
#include "platform/Registry.h"

namespace {

// Payload bytes written straight from the layout: little-endian int32 and double.
struct Bytes {
    std::vector<std::uint8_t> b;
    // Writes the low byte first by shifting, so the layout doesn't depend on the host's byte
    // order. The unsigned cast turns a count of -1 into four 0xFF bytes. Returning *this lets a
    // whole section be chained in one statement.
    Bytes& i32(std::int32_t v)
    {
        const auto u = static_cast<std::uint32_t>(v);
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
        return *this;
    }
    // Copies the bit pattern unaltered, so NaN and infinity reach the payload exactly as given and
    // the refusal tests can use them.
    Bytes& f64(double v)
    {
        std::uint64_t u;
        std::memcpy(&u, &v, 8);
        for (int i = 0; i < 8; ++i)
            b.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
        return *this;
    }
    Bytes& pt(double x, double y) { return f64(x).f64(y); }
    // Writes the count and then each point, so an empty list is just a zero count. A list of one
    // would write its point, which the payload format does not carry; the short-entry test
    // therefore writes that count with i32(1).
    Bytes& line(const std::vector<CPntStr>& pts)
    {
        i32(static_cast<std::int32_t>(pts.size()));
        for (const CPntStr& p : pts)
            pt(p.x, p.y);
        return *this;
    }
    // Counts int32 values, not bytes: zeros(5) appends 20 bytes. A zero serves as an empty
    // section's count, an unset kind or flag, or an absent entry.
    Bytes& zeros(int n)
    {
        for (int i = 0; i < n; ++i)
            i32(0);
        return *this;
    }
};

// Slip-surface section with nothing sent.
Bytes& NoSurface(Bytes& p) { return p.zeros(5); }

// Every section used: a rich payload.
Bytes RichPayload()
{
    Bytes p;
    p.line({{0, 10}, {5, 5}, {10, 0}});            // ground
    p.line({{0, 3}, {10, 2}});                     // water
    p.line({{1, 8}, {5, 1}, {9, 1}});              // broken line
    // Kind 2 is followed by centre, radius, arc start and arc end, 56 bytes after the kind.
    p.i32(2).pt(5, 15).f64(12).pt(1, 8).pt(9, 1);  // arc
    p.i32(1).pt(2, 12).pt(8, 20);                  // centre range
    p.i32(1).pt(0.5, 9).pt(2, 8);                  // left entry/exit
    p.i32(1).pt(8, 1).pt(9.5, 0.5);                // right entry/exit
    // Entries are matched by position, counted from 0. The zero on the next line is entry 0 with
    // no points, so the two lines after it belong to keys 1 and 2.
    p.i32(3);                                      // soil layers
    p.i32(0);
    p.line({{0, 1}, {10, -1}});
    p.line({{0, -2}, {10, -3}});
    // An entry starts with a presence flag and only a present one carries data. Four zero flags
    // skip keys 0 to 3, then the flag 1 and the position 7.5 belong to key 4.
    p.i32(5).zeros(4).i32(1).f64(7.5);                 // point loads: only entry 4
    p.i32(2).i32(1).f64(2).f64(4).i32(0);              // line loads
    p.i32(2).i32(0).i32(1).pt(3, 7).f64(12).f64(330);  // anchors: entry 1
    return p;
}

// Flattens the model into one string so that a test can compare before and after with a single
// check. It covers selected fields only: load arrows, for example, are left out, so rebuilding
// them does not alter the result.
std::string Fingerprint(const CMySlide& s)
{
    std::ostringstream o;
    // Seventeen significant digits are enough to tell any two different finite doubles apart; the
    // default of six would hide small changes.
    o.precision(17);
    auto line = [&](const char* tag, const std::vector<CPntStr>& pts) {
        o << tag << pts.size() << ':';
        // The count and the separators keep neighbouring lists apart, so a point moving from one
        // list to the next still changes the text.
        for (const CPntStr& p : pts)
            o << p.x << ',' << p.y << ';';
    };
    line("g1", s.m_GroundData.PntList1);
    line("g", s.m_GroundData.PntList);
    line("w1", s.m_WaterData.PntList1);
    line("w", s.m_WaterData.PntList);
    const CSurfaceData& f = s.m_SurfaceData;
    line("s1", f.PntList1);
    o << f.Circledata << ' ' << f.CircleCentre1.x << ' ' << f.CircleRadius << ' ' << f.CalArc << ' '
      << f.ScanData << ' ' << f.ScanCentreRange1[1].x << ' ' << f.CircleOutLeft << ' '
      << f.CircleOutRight << ' ' << f.CircleOutLeftPnt[0].x << ' ' << f.CircleOutRightPnt[1].x;
    for (const auto& [k, l] : s.m_SoilData.SoilMap) {
        o << "soil" << k << l.name;
        line("", l.PntList1);
    }
    for (const auto& [k, l] : s.m_PntLoadData.LoadList1)
        o << "pl" << k << ',' << l.PosX << ',' << l.Load;
    for (const auto& [k, l] : s.m_DistLoadData.LoadList1)
        o << "dl" << k << ',' << l.X1 << ',' << l.X2;
    for (const auto& [k, a] : s.m_AnchorData.AnchorMap1)
        o << "an" << k << ',' << a.X << ',' << a.Length << ',' << a.Data;
    return o.str();
}

class ClipDataTest : public ::testing::Test
{
protected:
    // The code under test reaches the clipboard and the prompts through application-wide pointers,
    // so both must be set before a paste or copy. The formats are registered by name on this
    // test's own clipboard.
    void SetUp() override
    {
        SetAppClipboard(&clip);
        SetPrompts(&prompts);
        dataFormat = clip.RegisterFormat(kDataClipFormat);
        drawFormat = clip.RegisterFormat(kDrawClipFormat);
    }
    // Runs before the fixture's members are destroyed, so the global pointers never outlive the
    // clipboard and prompts they refer to.
    void TearDown() override
    {
        SetAppClipboard(nullptr);
        SetPrompts(nullptr);
    }
    void Put(const Bytes& p) { clip.Set(dataFormat, p.b.data(), p.b.size()); }

    // A model with a little of everything already in it.
    void Seed(CMySlide& s)
    {
        // The seeded values differ from those in RichPayload, so a test can tell a kept value from
        // a merged one.
        s.m_GroundData.PntList1 = {{-5, 12}, {20, 0}};
        s.m_GroundData.PntList = {{1, 1}, {2, 2}};
        s.m_WaterData.PntList1 = {{-5, 4}, {20, 1}};
        s.m_SurfaceData.PntList1 = {{0, 9}, {6, 2}};
        // Marks both ranges as defined without giving them points. The empty payload must bring
        // these flags to 0, which would not show if they started there.
        s.m_SurfaceData.CircleOutLeft = 1001;
        s.m_SurfaceData.CircleOutRight = 1001;
        CSoilInfo own;
        own.name = "砂岩";
        own.PntList1 = {{-5, 0}, {20, 0}};
        s.m_SoilData.SoilMap[1] = own;
        CPntLoadInfo l0, l1;
        l0.PosX = 1;
        l1.PosX = 2;
        // A load other than the default 20 shows whether a merge left this entry alone or created
        // it again.
        l1.Load = 55;
        s.m_PntLoadData.LoadList1[0] = l0;
        s.m_PntLoadData.LoadList1[1] = l1;
        CAnchorInfo a;
        a.X = 1;
        a.Y = 9;
        // The payload has no place for capacity, bond length or diameter, so these values can
        // survive a paste only if the existing anchor is updated rather than replaced.
        a.TensileCapacity = 321;
        a.BondLength = 4;
        a.Diameter = 0.2;
        s.m_AnchorData.AnchorMap1[1] = a;
        // Computes the anchor points up front, so a fingerprint taken after Seed already includes
        // whatever this step leaves in Data, and a later rebuild does not look like a change.
        s.m_AnchorData.CalAnchorPoints();
    }

    CMemoryClipboard clip;
    CScriptedPrompts prompts;
    ClipFormat dataFormat = 0;
    ClipFormat drawFormat = 0;
};

TEST_F(ClipDataTest, EmptyPayloadIs44BytesAndOnlyClearsTheEntryExitRanges)
{
    Bytes p;
    // Two zeros for ground and water, five for the slip surface and four for soil, point loads,
    // line loads and anchors make 11 int32 values, or 44 bytes.
    p.zeros(2);
    NoSurface(p).zeros(4);
    ASSERT_EQ(p.b.size(), 44u);

    CMySlide s;
    Seed(s);
    const std::string before = Fingerprint(s);
    Put(p);
    EXPECT_TRUE(s.PasteFromClipboard());
    EXPECT_EQ(s.m_SurfaceData.CircleOutLeft, 0);
    EXPECT_EQ(s.m_SurfaceData.CircleOutRight, 0);
    // Puts back the two flags that the paste is expected to clear, so the comparison below covers
    // everything else in the fingerprint.
    s.m_SurfaceData.CircleOutLeft = s.m_SurfaceData.CircleOutRight = 1001;
    EXPECT_EQ(Fingerprint(s), before);
    // The rebuilds still ran: the point loads have their arrows.
    EXPECT_EQ(s.m_PntLoadData.ArrowList1.size(), 2u);
    EXPECT_TRUE(prompts.Messages().empty());
    EXPECT_FALSE(clip.Has(dataFormat));  // consumed
}

TEST_F(ClipDataTest, RichPayloadMergesEverySection)
{
    CMySlide s;
    Seed(s);
    Put(RichPayload());
    ASSERT_TRUE(s.PasteFromClipboard());
    EXPECT_TRUE(prompts.Messages().empty());
    EXPECT_FALSE(clip.Has(dataFormat));

    EXPECT_EQ(s.m_GroundData.PntList1, (std::vector<CPntStr>{{0, 10}, {5, 5}, {10, 0}}));
    // Seed put two points here; a new ground line has to drop them along with the old PntList1.
    EXPECT_TRUE(s.m_GroundData.PntList.empty());
    EXPECT_EQ(s.m_WaterData.PntList1, (std::vector<CPntStr>{{0, 3}, {10, 2}}));

    const CSurfaceData& f = s.m_SurfaceData;
    EXPECT_EQ(f.PntList1, (std::vector<CPntStr>{{1, 8}, {5, 1}, {9, 1}}));
    EXPECT_EQ(f.Circledata, 2);
    EXPECT_EQ(f.CircleCentre1, CPntStr(5, 15));
    EXPECT_EQ(f.CircleRadius, 12);
    EXPECT_EQ(f.ArcStart1, CPntStr(1, 8));
    EXPECT_EQ(f.ArcEnd1, CPntStr(9, 1));
    EXPECT_TRUE(f.ScanData);
    EXPECT_EQ(f.ScanCentreRange1[0], CPntStr(2, 12));
    EXPECT_EQ(f.ScanCentreRange1[1], CPntStr(8, 20));
    EXPECT_EQ(f.CircleOutLeftPnt[0], CPntStr(0.5, 9));
    EXPECT_EQ(f.CircleOutRightPnt[1], CPntStr(9.5, 0.5));
    // Both ranges reach into the new ground line, so the rebuild defines them.
    EXPECT_EQ(f.CircleOutLeft, 1001);
    EXPECT_EQ(f.CircleOutRight, 1001);

    // Soil: entry 0 not sent, entry 1 keeps its own name, entry 2 is new.
    const auto& soil = s.m_SoilData.SoilMap;
    ASSERT_EQ(soil.size(), 2u);
    EXPECT_EQ(soil.at(1).name, "砂岩");
    EXPECT_EQ(soil.at(1).PntList1, (std::vector<CPntStr>{{0, 1}, {10, -1}}));
    // A new layer is named by its key plus one, so key 2 becomes layer 3. The default r of 18
    // comes with it.
    EXPECT_EQ(soil.at(2).name, "岩土层3");
    EXPECT_EQ(soil.at(2).r, 18.0);

    // Point loads: keys 0 and 1 untouched, 4 created with the defaults, 2 and 3 absent.
    const auto& pl = s.m_PntLoadData.LoadList1;
    ASSERT_EQ(pl.size(), 3u);
    EXPECT_EQ(pl.at(1).Load, 55);
    EXPECT_EQ(pl.at(4).PosX, 7.5);
    // The id follows the position in the payload, not the number of loads already present: the
    // third load in the map still gets 4.
    EXPECT_EQ(pl.at(4).id, 4);
    EXPECT_EQ(pl.at(4).Load, 20);
    EXPECT_EQ(pl.at(4).Angle, 270);
    EXPECT_EQ(pl.at(4).color, 255u);

    ASSERT_EQ(s.m_DistLoadData.LoadList1.size(), 1u);
    EXPECT_EQ(s.m_DistLoadData.LoadList1.at(0).X1, 2);
    EXPECT_EQ(s.m_DistLoadData.LoadList1.at(0).X2, 4);
    EXPECT_EQ(s.m_DistLoadData.LoadList1.at(0).Load1, 20);

    // The anchor sent again keeps its properties and gets its points computed anew.
    const CAnchorInfo& a = s.m_AnchorData.AnchorMap1.at(1);
    EXPECT_EQ(a.anchor_id, 1);
    EXPECT_EQ(a.X, 3);
    EXPECT_EQ(a.Y, 7);
    EXPECT_EQ(a.Length, 12);
    EXPECT_EQ(a.Angle, 330);
    EXPECT_EQ(a.TensileCapacity, 321);
    EXPECT_EQ(a.BondLength, 4);
    EXPECT_EQ(a.Diameter, 0.2);
    EXPECT_EQ(a.Data, 1);
    EXPECT_EQ(a.PntStart, CPntStr(3, 7));
    // The angle is in degrees: 12 times cos 330° is about 10.392, which puts the end at x of about
    // 13.392.
    EXPECT_NEAR(a.PntEnd.x, 3 + 12 * std::cos(330 * 3.1415926535 / 180), 1e-9);
}

TEST_F(ClipDataTest, NewGroundRebuildsTheRangeLinesBeforeTheFlagsAreTaken)
{
    // Both ranges are defined; the payload sends a new ground line and clears both flags.
    // The ranges are rebuilt on the new line first, then the flags remove them.
    CMySlide s;
    CSurfaceData& f = s.m_SurfaceData;
    f.CircleOutLeft = f.CircleOutRight = 1001;
    f.CircleOutLeftPnt = {CPntStr(1, 0), CPntStr(3, 0)};
    f.CircleOutRightPnt = {CPntStr(7, 0), CPntStr(9, 0)};
    // Placeholder points that lie nowhere near the new ground line. If the rebuild were skipped,
    // or ran after the flags were cleared and passed over the ranges, they would still be here at
    // the end.
    f.CircleOutLeftSet1 = {{-1, -1}, {-2, -2}};
    f.CircleOutRightSet1 = {{-3, -3}, {-4, -4}};
    Bytes p;
    p.line({{0, 10}, {5, 5}, {10, 0}}).zeros(1);
    NoSurface(p).zeros(4);
    Put(p);
    ASSERT_TRUE(s.PasteFromClipboard());
    EXPECT_EQ(f.CircleOutLeft, 0);
    EXPECT_EQ(f.CircleOutRight, 0);
    // The new ground is y = 10 - x, so the range from x = 1 to 3 becomes (1, 9) to (3, 7). The y
    // of 0 in the range points is replaced by the ground height.
    EXPECT_EQ(f.CircleOutLeftSet1, (std::vector<CPntStr>{{1, 9}, {3, 7}}));
    EXPECT_EQ(f.CircleOutRightSet1, (std::vector<CPntStr>{{7, 3}, {9, 1}}));
}

TEST_F(ClipDataTest, ShortEntriesCarryNoPoints)
{
    // A broken line and a layer of one point carry no point after their count.
    Bytes p;
    p.zeros(2);
    p.i32(1);                                    // broken line n = 1, no point
    // Arc ends are present for kind 1 as well and are stored as sent. A reader that took a point
    // after the count of 1 above would be 16 bytes out of step from here on.
    p.i32(1).pt(4, 4).f64(3).pt(9, 9).pt(8, 8);  // circle kind 1 with stale arc ends
    p.zeros(3);
    p.i32(1).i32(1);  // one layer of one point, no point
    p.zeros(3);

    CMySlide s;
    Seed(s);
    Put(p);
    ASSERT_TRUE(s.PasteFromClipboard());
    // The seeded line stays: a count of 1 is accepted but replaces nothing, just like a count of
    // 0.
    EXPECT_EQ(s.m_SurfaceData.PntList1, (std::vector<CPntStr>{{0, 9}, {6, 2}}));
    EXPECT_EQ(s.m_SurfaceData.Circledata, 1);
    EXPECT_EQ(s.m_SurfaceData.CircleCentre1, CPntStr(4, 4));
    EXPECT_EQ(s.m_SurfaceData.ArcStart1, CPntStr(9, 9));
    EXPECT_EQ(s.m_SurfaceData.ArcEnd1, CPntStr(8, 8));
    EXPECT_EQ(s.m_SoilData.SoilMap.count(0), 0u);
}

TEST_F(ClipDataTest, EveryTruncationIsRefusedAndChangesNothing)
{
    const Bytes full = RichPayload();
    // RichPayload is 492 bytes long, so lengths 0 to 491 are tried and the valid full length is
    // left out. The cuts fall within counts, flags and coordinates of every section.
    for (std::size_t len = 0; len < full.b.size(); ++len) {
        SCOPED_TRACE(len);
        CMySlide s;
        Seed(s);
        const std::string before = Fingerprint(s);
        prompts.Clear();
        clip.Set(dataFormat, full.b.data(), len);
        EXPECT_FALSE(s.PasteFromClipboard());
        // Even a cut in the last anchor must leave the ground as it was, so the payload has to be
        // checked to its end before anything is merged.
        EXPECT_EQ(Fingerprint(s), before);
        EXPECT_EQ(prompts.Messages(), std::vector<std::string>{"错误！请核对软件版本"});
        EXPECT_TRUE(clip.Has(dataFormat));  // the payload stays
    }
}

TEST_F(ClipDataTest, BadCountsAndNumbersAreRefused)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        Bytes payload;
    };
    std::vector<Case> cases;
    {
        Bytes p;
        // All 5001 points really follow, so the refusal comes from the count itself and not from a
        // shortage of bytes.
        p.i32(5001);
        for (int i = 0; i < 5001; ++i)
            p.pt(i, 0);
        NoSurface(p.zeros(1)).zeros(4);
        cases.push_back({"ground above the cap", p});
    }
    {
        Bytes p;
        // Here 1000 is below the refused 5001, but only two points follow. The count has to be
        // held against the bytes that remain.
        p.i32(1000).pt(0, 0).pt(1, 1);
        cases.push_back({"ground count beyond the bytes", p});
    }
    {
        Bytes p;
        p.i32(-1);
        NoSurface(p.zeros(1)).zeros(4);
        cases.push_back({"negative count", p});
    }
    {
        Bytes p;
        p.zeros(2);
        // The layers are all empty, so nothing but their number can cause the refusal.
        NoSurface(p).i32(101);
        for (int i = 0; i < 101; ++i)
            p.i32(0);
        p.zeros(3);
        cases.push_back({"layers above the cap", p});
    }
    {
        Bytes p;
        p.zeros(2);
        // One zero for the soil count puts the 501 in the place of the point load count. Each
        // entry is an absent flag, yet absent entries count towards the cap too.
        NoSurface(p).zeros(1).i32(501);
        for (int i = 0; i < 501; ++i)
            p.i32(0);
        p.zeros(2);
        cases.push_back({"point loads above the cap", p});
    }
    {
        Bytes p;
        p.i32(2).pt(0, 0).pt(nan, 1).zeros(1);
        NoSurface(p).zeros(4);
        cases.push_back({"NaN coordinate", p});
    }
    {
        Bytes p;
        p.zeros(2);
        // Three zeros pass over soil, point loads and line loads. Then come one anchor, its
        // presence flag, its position, the infinite length and a plain angle of 0.
        NoSurface(p).zeros(3).i32(1).i32(1).pt(0, 0).f64(inf).f64(0);
        cases.push_back({"infinite anchor length", p});
    }
    {
        Bytes p;
        p.zeros(2);
        // The payload is valid up to byte 44; the extra int32 makes it 48. A payload must be used
        // up exactly, even when what is left over is zero.
        NoSurface(p).zeros(4).i32(0);
        cases.push_back({"trailing bytes", p});
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CMySlide s;
        Seed(s);
        const std::string before = Fingerprint(s);
        prompts.Clear();
        Put(c.payload);
        EXPECT_FALSE(s.PasteFromClipboard());
        EXPECT_EQ(Fingerprint(s), before);
        EXPECT_EQ(prompts.Messages().size(), 1u);
        EXPECT_TRUE(clip.Has(dataFormat));
    }
}

TEST_F(ClipDataTest, ExtremeFiniteValuesMergeWithoutFault)
{
    // Finite, so it passes the number check, but its square exceeds the range of a double. The
    // rebuilds must therefore cope with infinity or NaN in their intermediate results.
    const double big = 1e300;
    Bytes p;
    p.line({{-big, big}, {0, 0}, {big, -big}});
    p.line({{-big, 0}, {big, 0}});
    p.line({{-big, 1}, {big, 1}});
    p.i32(2).pt(0, big).f64(big).pt(-big, 0).pt(big, 0);
    p.i32(1).pt(-big, -big).pt(big, big);
    p.i32(1).pt(-big, 0).pt(0, 0);
    p.i32(1).pt(0, 0).pt(big, 0);
    p.i32(1).line({{-big, -1}, {big, -1}});
    p.i32(1).i32(1).f64(big);
    p.i32(1).i32(1).f64(-big).f64(big);
    p.i32(1).i32(1).pt(0, 0).f64(big).f64(-big);
    CMySlide s;
    Put(p);
    EXPECT_TRUE(s.PasteFromClipboard());
    EXPECT_EQ(s.m_DistLoadData.LoadList1.at(0).X2, big);
}

TEST_F(ClipDataTest, PasteSetsTheDirectionOnlyAfterAMerge)
{
    struct Case {
        std::vector<CPntStr> ground;
        int direction;
    };
    // The direction becomes 1 when the ground falls from its first point to its last and 0 when it
    // rises or ends level; fewer than three points leave it alone.
    const std::vector<Case> cases = {
        {{{0, 10}, {10, 0}}, 1},  // two points: unchanged
        {{{0, 10}, {5, 5}, {10, 0}}, 1},
        {{{0, 0}, {5, 5}, {10, 10}}, 0},
        {{{0, 4}, {5, 1}, {10, 4}}, 0},
    };
    CRegistry store;  // not open: the defaults stay built in
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ground.size());
        CMorvastDoc doc(&store);
        // Starts from the opposite of the expected value, so a paste that never sets the direction
        // fails. The two-point case starts at 1 and has to stay there.
        doc.m_Slide.m_Setting.Direction = c.ground.size() < 3 ? 1 : 1 - c.direction;
        doc.m_Slide.m_nState = doc.m_Slide.m_Convert.status = STATE_CHECKED;
        Bytes p;
        p.line(c.ground).zeros(1);
        NoSurface(p).zeros(4);
        Put(p);
        ASSERT_TRUE(doc.PasteModelData());
        EXPECT_EQ(doc.m_Slide.m_Setting.Direction, c.direction);
        EXPECT_EQ(doc.m_Slide.m_nState, STATE_SKETCH);
        EXPECT_EQ(doc.m_Slide.m_Convert.status, STATE_SKETCH);
        EXPECT_TRUE(doc.IsModified());
    }

    // A refused payload changes neither the direction nor the state nor the flag.
    CMorvastDoc doc(&store);
    // This ground falls to the right and would give direction 1, so the 0 expected below shows
    // that the direction was not worked out after the refusal.
    doc.m_Slide.m_GroundData.PntList1 = {{0, 10}, {5, 5}, {10, 0}};
    doc.m_Slide.m_nState = STATE_CHECKED;
    Bytes bad;
    // Three zeros are 12 bytes, short of the 44 that even an empty payload needs.
    bad.zeros(3);
    Put(bad);
    EXPECT_FALSE(doc.PasteModelData());
    EXPECT_EQ(doc.m_Slide.m_Setting.Direction, 0);
    EXPECT_EQ(doc.m_Slide.m_nState, STATE_CHECKED);
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(ClipDataTest, MissingFormatShowsOneMessageAndLeavesTheClipboard)
{
    const ClipFormat other = clip.RegisterFormat("text/plain");
    clip.Set(other, "abc", 3);
    CMySlide s;
    Seed(s);
    const std::string before = Fingerprint(s);
    EXPECT_FALSE(s.PasteFromClipboard());
    const auto shown = prompts.ShownPrompts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "错误！请核对软件版本");
    // The type also holds the button choice, so the icon bits are masked out before comparing.
    EXPECT_EQ(shown[0].type & MB_ICONMASK, static_cast<unsigned>(MB_ICONERROR));
    EXPECT_EQ(Fingerprint(s), before);
    EXPECT_TRUE(clip.Has(other));
}

// ---------------------------------------------------------------------------------------
// Result drawing

// Boundaries 0..n-1 along y = -x, ground 5 m above.
std::vector<CThreePntInfo> Boundaries(int n)
{
    std::vector<CThreePntInfo> list;
    for (int i = 0; i < n; ++i) {
        CThreePntInfo t;
        // Numbers start at 0 for the first boundary, so n boundaries enclose n - 1 slices.
        t.SliceNum = i;
        t.SurfacePnt = CPntStr(i, -i);
        t.GroundPnt = CPntStr(i, 5 - i);
        t.WaterPnt = CPntStr(i, 1 - i);
        list.push_back(t);
    }
    return list;
}

// The three flags switch the slip line, the strips and the slice numbers, in that order. A section
// switched off still writes a zero count, so the output has three counts in every case.
std::vector<std::uint8_t> Draw(const std::vector<CThreePntInfo>& list, CPntStr origin, int dir, bool a,
                               bool b, bool c)
{
    CResultData r;
    r.ThreePntList = list;
    CArchiveWriter ar;
    r.WriteDrawData(ar, origin, dir, a, b, c);
    return ar.Data();
}

TEST(ResultDrawing, DefaultOptionsWriteSlipLineAndStripsShifted)
{
    const auto bytes = Draw(Boundaries(11), CPntStr(300, 100), 1, true, true, false);
    // The slip line takes 4 + 11 * 16 = 180 bytes, the strips 4 + 11 * 32 = 356 and the empty
    // number section 4, together 540.
    ASSERT_EQ(bytes.size(), 540u);
    Bytes want;
    want.i32(11);
    for (int i = 0; i < 11; ++i)
        want.pt(300 + i, 100 - i);
    want.i32(11);
    // Each strip is a pair, ground point first and slip point second. With the origin's 100 added,
    // boundary 0 runs from y = 105 down to 100.
    for (int i = 0; i < 11; ++i)
        want.pt(300 + i, 105 - i).pt(300 + i, 100 - i);
    want.i32(0);
    EXPECT_EQ(bytes, want.b);
}

TEST(ResultDrawing, SliceNumbersFollowTheSlidingDirection)
{
    for (int dir : {1, 0}) {
        SCOPED_TRACE(dir);
        const auto bytes = Draw(Boundaries(11), CPntStr(0, 0), dir, false, false, true);
        Bytes want;
        want.i32(0).i32(0).i32(10);
        for (int k = 0; k < 10; ++k) {
            // A label sits midway between two neighbouring boundaries. With direction 0 the
            // numbering starts at the far end, so the first label written is at (9.5, -9.5).
            const int i = dir == 1 ? k : 9 - k;  // slice 1 first
            want.pt(i + 0.5, -i - 0.5);
        }
        EXPECT_EQ(bytes, want.b);
    }
    Bytes two;
    two.i32(2).pt(0, 0).pt(1, -1).i32(2).pt(0, 5).pt(0, 0).pt(1, 4).pt(1, -1).i32(1).pt(0.5, -0.5);
    EXPECT_EQ(Draw(Boundaries(2), CPntStr(0, 0), 1, true, true, true), two.b);
}

TEST(ResultDrawing, CountsMatchTheEntriesWritten)
{
    // Slice 1 repeats (a layer crossing) and slice 2 is missing from the list.
    auto list = Boundaries(4);
    // The slice numbers are now 0, 1, 1, 3, while the points stay at x = 0, 1, 2, 3.
    list[2].SliceNum = 1;
    list[3].SliceNum = 3;
    const auto bytes = Draw(list, CPntStr(0, 0), 1, true, false, true);
    Bytes want;
    // The repeated entry at x = 2 is dropped, and the count says 3, not 4.
    want.i32(3).pt(0, 0).pt(1, -1).pt(3, -3);
    want.i32(0);
    // Labels join the entries that were kept: 0 and 1 meet at 0.5, 1 and 3 at 2. The gap in the
    // numbering adds no label, so the count is 2.
    want.i32(2).pt(0.5, -0.5).pt(2, -2);
    EXPECT_EQ(bytes, want.b);

    Bytes empty;
    // With no boundaries every count is zero, although all three flags are on.
    empty.zeros(3);
    EXPECT_EQ(Draw({}, CPntStr(300, 100), 1, true, true, true), empty.b);
}

TEST_F(ClipDataTest, CopyDrawPutsThePayloadOnTheClipboard)
{
    CMySlide s;
    s.m_ResultData.ThreePntList = Boundaries(3);
    s.m_Convert.Origin = CPntStr(100, 200);
    s.m_Setting.Direction = 1;
    ASSERT_TRUE(s.CopyDrawToClipboard(true, false, false));
    std::vector<std::uint8_t> got;
    ASSERT_TRUE(clip.Get(drawFormat, got));
    Bytes want;
    // The slide's own origin (100, 200) is added to each point, so boundary 1 at (1, -1) lands on
    // (101, 199). The two zeros are the sections switched off.
    want.i32(3).pt(100, 200).pt(101, 199).pt(102, 198).zeros(2);
    EXPECT_EQ(got, want.b);
}

}  // namespace
