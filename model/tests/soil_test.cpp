/*
 * Exercises CSoilData, a map from layer key to CSoilInfo, where each layer has a raw line PntList1
 * and a working line PntList. Layers are followed through construction, clipping by x, trimming
 * under the ground, shifting, look-up at an x, drawing, and saving to and loading from SQLite.
 * Each test builds its own layers and its own database, so the tests need no order among
 * themselves; the colour generator is shared state, and the test that depends on its sequence
 * seeds it first. The last part checks TrimWork against a plain loop over all layer pairs on
 * seeded random layers.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cmath>
#include <cstring>
#include <random>

#include "geometry/Polyline.h"
#include "model/SoilData.h"
#include "model/tests/Segments.h"
#include "model/tests/TestDb.h"
#include "platform/Rand15.h"
#include "platform/RecordingDC.h"

TEST(Soil, DefaultsAndColoursFromTheGenerator)
{
    // Seeds the shared generator that the CSoilInfo constructor draws from. ref is a separate
    // generator with the same seed, so the two stay in step only while each construction takes
    // exactly three draws.
    SRand15(1);
    CRand15 ref(1);
    for (int i = 0; i < 3; ++i) {
        CSoilInfo s;
        // The declarators are evaluated from left to right, so blue is the first draw, then green,
        // then red. Dividing by 129 keeps a 15-bit draw within a byte: 32767 / 129 = 254.
        const COLORREF b = ref.Next() / 129, g = ref.Next() / 129, r = ref.Next() / 129;
        EXPECT_EQ(s.color, (b << 16) | (g << 8) | r) << i;
        EXPECT_LE(GetRValue(s.color), 254);
        EXPECT_LE(GetGValue(s.color), 254);
        EXPECT_LE(GetBValue(s.color), 254);
    }
    CSoilInfo s;
    EXPECT_EQ(s.soil_id, 0);
    EXPECT_EQ(s.name, "岩土层");
    EXPECT_EQ(s.r, 18.0);
    EXPECT_EQ(s.c, 10.0);
    EXPECT_EQ(s.fi, 15.0);
    EXPECT_EQ(s.rsat, 19.0);
    EXPECT_EQ(s.csat, 10.0);
    EXPECT_EQ(s.fisat, 15.0);
    EXPECT_EQ(s.frbk, 50.0);
    EXPECT_TRUE(s.PntList1.empty());
    EXPECT_TRUE(s.PntList.empty());
    // Copies keep the colour: only construction draws.
    CSoilInfo copy = s;
    EXPECT_EQ(copy.color, s.color);
}

TEST(Soil, ClipWork)
{
    CSoilData d;
    d.SoilMap[0].PntList1 = Line({{0, 5}, {20, 5}});
    // A raw line of a single point gives no working line, and the two points already in PntList
    // must not survive the call.
    d.SoilMap[4].PntList1 = Line({{3, 3}});
    d.SoilMap[4].PntList = Line({{1, 1}, {2, 2}});
    d.ClipWork(5, 15);
    EXPECT_EQ(d.SoilMap[0].PntList, Line({{5, 5}, {15, 5}}));
    EXPECT_TRUE(d.SoilMap[4].PntList.empty());
    // The range starts past the line's end at x = 20, so nothing is left to keep. The raw line
    // stays whole, which lets the work be clipped again with another range.
    d.ClipWork(25, 30);
    EXPECT_TRUE(d.SoilMap[0].PntList.empty());
    EXPECT_EQ(d.SoilMap[0].PntList1, Line({{0, 5}, {20, 5}}));
}

TEST(Soil, TrimWork)
{
    const auto ground = Line({{0, 10}, {20, 10}});
    CSoilData d;
    d.SoilMap[0].PntList = Line({{0, 12}, {20, 12}});          // wholly above: emptied
    d.SoilMap[1].PntList = Line({{0, 11}, {5, 5}, {20, 11}});  // crosses twice
    d.TrimWork(ground);
    EXPECT_TRUE(d.SoilMap[0].PntList.empty());
    const auto& kept = d.SoilMap[1].PntList;
    ASSERT_EQ(kept.size(), 3u);
    // The first segment falls from 11 to 5 over 5 units of x and meets y = 10 after a sixth of it,
    // at x = 5/6. The second rises from 5 to 11 over 15 units and meets it after five sixths, at x
    // = 17.5.
    EXPECT_NEAR(kept[0].x, 5.0 / 6.0, 1e-9);
    EXPECT_DOUBLE_EQ(kept[0].y, 10.0);
    EXPECT_EQ(kept[1], CPntStr(5, 5));
    EXPECT_NEAR(kept[2].x, 5.0 + 15.0 * 5.0 / 6.0, 1e-9);
    EXPECT_DOUBLE_EQ(kept[2].y, 10.0);

    // Two layer lines crossing at (10, 3) both get the vertex.
    CSoilData x;
    x.SoilMap[0].PntList = Line({{0, 0}, {20, 6}});
    x.SoilMap[2].PntList = Line({{0, 6}, {20, 0}});
    // Both lines lie below the ground at y = 10, so the ground cuts nothing and the new vertex can
    // only come from crossing the layers with each other.
    x.TrimWork(ground);
    EXPECT_EQ(x.SoilMap[0].PntList, Line({{0, 0}, {10, 3}, {20, 6}}));
    EXPECT_EQ(x.SoilMap[2].PntList, Line({{0, 6}, {10, 3}, {20, 0}}));
}

TEST(Soil, OffsetWorkMovesOnlyWorkingLines)
{
    CSoilData d;
    d.SoilMap[0].PntList1 = Line({{100, 50}});
    d.SoilMap[0].PntList = Line({{100, 50}, {120, 40}});
    // The origin is subtracted: (120, 40) becomes (20, -10).
    d.OffsetWork(100, 50);
    EXPECT_EQ(d.SoilMap[0].PntList, Line({{0, 0}, {20, -10}}));
    EXPECT_EQ(d.SoilMap[0].PntList1, Line({{100, 50}}));
}

TEST(Soil, LayersAtX)
{
    CSoilData d;
    d.SoilMap[0].PntList = Line({{0, 8}, {10, 8}});
    d.SoilMap[1];  // no working line
    d.SoilMap[2].PntList = Line({{0, 2}, {10, 4}});
    std::vector<CSoilLevelInfo> list;
    // The result runs from the lowest level up, not by key: layer 2 is interpolated halfway
    // between 2 and 4 to 3 and comes before layer 0 at 8. Layer 1 has no working line and gives no
    // entry.
    d.GetLayersAtX(5, list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].soil_id, 2);
    EXPECT_DOUBLE_EQ(list[0].y, 3.0);
    EXPECT_EQ(list[1].soil_id, 0);
    EXPECT_DOUBLE_EQ(list[1].y, 8.0);

    list.clear();
    // Lines are not extended: an x only 0.0002 beyond the last vertex already finds nothing.
    d.GetLayersAtX(10.0002, list);
    EXPECT_TRUE(list.empty());

    // Equal levels come out in key order, whatever the map and the list held before.
    CSoilData t;
    t.SoilMap[7].PntList = Line({{0, 1}, {10, 1}});
    t.SoilMap[3].PntList = Line({{0, 1}, {10, 1}});
    t.SoilMap[5].PntList = Line({{0, 0}, {10, 0}});
    // The call adds to the list and sorts the whole of it, so the entry at level 1.0 with id 9
    // stays and ends up after layers 3 and 7. A caller that wants only the new layers has to clear
    // the list first.
    list = {{1.0, 9}};
    t.GetLayersAtX(4, list);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].soil_id, 5);
    EXPECT_EQ(list[1].soil_id, 3);
    EXPECT_EQ(list[2].soil_id, 7);
    EXPECT_EQ(list[3].soil_id, 9);
}

TEST(Soil, Draw)
{
    CConvert conv;
    CSoilData d;
    CRecordingDC empty;
    d.DrawSketch(empty, conv);
    d.DrawWork(empty, conv);
    EXPECT_TRUE(empty.Calls().empty());

    // Layer 0 has one point in each line, too few to draw, so it must not even create a pen; the
    // single CreatePen below belongs to layer 1.
    d.SoilMap[0].PntList1 = Line({{1, 1}});
    d.SoilMap[0].PntList = Line({{1, 1}});
    d.SoilMap[1].PntList1 = Line({{0, 0}, {10, 5}});
    d.SoilMap[1].PntList = Line({{0, 0}, {10, 5}, {20, 5}});
    d.SoilMap[1].color = RGB(10, 20, 30);
    CRecordingDC sketch;
    d.DrawSketch(sketch, conv);
    // DeleteObject refuses a pen that is still selected, so a count of zero also shows that the
    // previous pen was selected back before the deletion.
    EXPECT_EQ(sketch.LiveObjectCount(), 0);
    ASSERT_EQ(sketch.CallsOf(DrawOp::CreatePen).size(), 1u);
    ASSERT_EQ(sketch.CallsOf(DrawOp::LineTo).size(), 1u);
    EXPECT_EQ(sketch.CallsOf(DrawOp::LineTo)[0].pen, (PenInfo{PS_SOLID, 1, RGB(10, 20, 30)}));
    EXPECT_EQ(sketch.CallsOf(DrawOp::LineTo)[0].pts[0], (PixelPnt{10, 495}));

    CRecordingDC work;
    d.DrawWork(work, conv);
    EXPECT_EQ(work.LiveObjectCount(), 0);
    ASSERT_EQ(work.CallsOf(DrawOp::LineTo).size(), 2u);
    // The working line has a fixed grey pen of width 2 instead of the layer's own colour.
    EXPECT_EQ(work.CallsOf(DrawOp::LineTo)[1].pen, (PenInfo{PS_SOLID, 2, RGB(120, 120, 120)}));
}

TEST(Soil, SaveWritesKeysAndAllRawPointsFirst)
{
    MemDb m;
    CSoilData d;
    // The keys go in out of order, yet the rows must come out as 0, 3, 7. soil_id is left at 0 in
    // each layer: what is saved as soil_id is the map key.
    for (int key : {7, 0, 3}) {
        CSoilInfo& s = d.SoilMap[key];
        s.name = "粉质黏土" + std::to_string(key);
        s.r = 18.5 + key;
        s.c = 12 + key;
        s.fi = 20 + key;
        s.rsat = 19.5 + key;
        s.csat = 8 + key;
        s.fisat = 18 + key;
        s.frbk = 60 + key;
        s.color = RGB(key, 2 * key, 254);
        s.PntList1 = Line({{0, -1.0 * key}, {10, -1.0 * key}});
    }
    // Only this layer gets a working line. Its point takes id 7 with data_type 1002, after the six
    // raw points of all layers with 1001, instead of following layer 3's own raw points.
    d.SoilMap[3].PntList = Line({{1, 1}});
    ASSERT_TRUE(d.SaveToDb(m.db));
    EXPECT_FALSE(m.db.InTransaction());
    EXPECT_EQ(m.Schema("SoilList"),
              "CREATE TABLE SoilList(id integer primary key,soil_id integer,name varchar(100),r real,"
              "c real,fi real,rsat real,csat real,fisat real,frbk real,color integer)");
    EXPECT_EQ(m.Schema("SoilPntList"),
              "CREATE TABLE SoilPntList(id integer primary key,soil_id integer,data_type integer,"
              "x real, y real)");
    // Readers take SoilList with select *: the column positions are part of the format.
    EXPECT_EQ(m.Rows("select * from SoilList order by id;").at(1),
              (std::vector<std::string>{"2", "3", "粉质黏土3", "21.5", "15.0", "23.0", "22.5", "11.0",
                                        "21.0", "63.0", std::to_string(RGB(3, 6, 254))}));
    EXPECT_EQ(m.Rows("select id,soil_id from SoilList order by id;"),
              (std::vector<std::vector<std::string>>{{"1", "0"}, {"2", "3"}, {"3", "7"}}));
    EXPECT_EQ(m.ColumnTypes("SoilList"), "iitrrrrrrri");
    EXPECT_EQ(m.Rows("select id,soil_id,data_type from SoilPntList order by id;"),
              (std::vector<std::vector<std::string>>{{"1", "0", "1001"},
                                                     {"2", "0", "1001"},
                                                     {"3", "3", "1001"},
                                                     {"4", "3", "1001"},
                                                     {"5", "7", "1001"},
                                                     {"6", "7", "1001"},
                                                     {"7", "3", "1002"}}));
    EXPECT_EQ(m.ColumnTypes("SoilPntList"), "iiirr");

    CSoilData l;
    // A layer that is not in the database; the size of 3 after loading shows that loading replaces
    // the map instead of merging into it.
    l.SoilMap[1].name = "旧";
    ASSERT_TRUE(l.LoadFromDb(m.db));
    EXPECT_FALSE(m.db.InTransaction());
    ASSERT_EQ(l.SoilMap.size(), 3u);
    for (const auto& [key, s] : d.SoilMap) {
        const CSoilInfo& r = l.SoilMap.at(key);
        EXPECT_EQ(r.soil_id, key);
        EXPECT_EQ(r.name, s.name);
        EXPECT_EQ(r.r, s.r);
        EXPECT_EQ(r.c, s.c);
        EXPECT_EQ(r.fi, s.fi);
        EXPECT_EQ(r.rsat, s.rsat);
        EXPECT_EQ(r.csat, s.csat);
        EXPECT_EQ(r.fisat, s.fisat);
        EXPECT_EQ(r.frbk, s.frbk);
        EXPECT_EQ(r.color, s.color);
        EXPECT_EQ(r.PntList1, s.PntList1);
        EXPECT_EQ(r.PntList, s.PntList);
    }
}

TEST(Soil, LongLinesAreSavedWhole)
{
    MemDb m;
    CSoilData d;
    // The coordinates are whole numbers and halves, which a double holds exactly, so the loaded
    // line can be compared without a tolerance.
    for (int i = 0; i < 6000; ++i)
        d.SoilMap[0].PntList1.emplace_back(i, 0.5 * i);
    ASSERT_TRUE(d.SaveToDb(m.db));
    CSoilData l;
    ASSERT_TRUE(l.LoadFromDb(m.db));
    EXPECT_EQ(l.SoilMap.at(0).PntList1, d.SoilMap.at(0).PntList1);
}

TEST(Soil, LoadOddRows)
{
    MemDb m;
    // Saving an empty set creates the tables that the hand-written rows go into.
    ASSERT_TRUE(CSoilData().SaveToDb(m.db));
    ASSERT_TRUE(m.db.Exec("insert into SoilList values(1,2,'甲',1,1,1,1,1,1,1,5);"
                          "insert into SoilList values(2,2,NULL,2,2,2,2,2,2,2,6);"
                          "insert into SoilPntList values(1,2,1001,0,0);"
                          "insert into SoilPntList values(2,9,1001,1,1);"
                          "insert into SoilPntList values(3,2,1002,2,2);"));
    CSoilData l;
    ASSERT_TRUE(l.LoadFromDb(m.db));
    ASSERT_EQ(l.SoilMap.size(), 1u);  // the row of layer 9 has no layer and is never read
    const CSoilInfo& s = l.SoilMap.at(2);
    // NULL reads as an empty name and does not let the earlier row's name show through.
    EXPECT_EQ(s.name, "");  // the later row stands
    EXPECT_EQ(s.r, 2.0);
    EXPECT_EQ(s.color, 6u);
    EXPECT_EQ(s.PntList1, Line({{0, 0}}));
    EXPECT_EQ(s.PntList, Line({{2, 2}}));

    // No SoilList at all: no layers.
    MemDb empty;
    // Puts a layer in the map so that the check below shows it being cleared. A missing table
    // counts as an empty set, not as a failed load.
    l.SoilMap[4];
    ASSERT_TRUE(l.LoadFromDb(empty.db));
    EXPECT_TRUE(l.SoilMap.empty());
}

TEST(Soil, FailedSaveKeepsTheOldRows)
{
    MemDb m;
    CSoilData d;
    d.SoilMap[0].PntList1 = Line({{0, 0}, {1, 1}});
    ASSERT_TRUE(d.SaveToDb(m.db));
    m.FailInsertFrom("SoilPntList", 2);
    d.SoilMap[1].name = "新";
    // The failure strikes among the points, with two layers in memory. If part of this save
    // stayed, SoilList could hold 2 rows; the counts 1 and 2 are those of the first save, so all
    // of the second must be undone and its transaction closed.
    EXPECT_FALSE(d.SaveToDb(m.db));
    EXPECT_FALSE(m.db.InTransaction());
    EXPECT_EQ(m.Count("SoilList"), 1);
    EXPECT_EQ(m.Count("SoilPntList"), 2);
}

// Reading the layers costs work in proportion to the rows: twice the layers, twice the work.
TEST(Soil, LoadWorkGrowsLinearlyWithTheLayers)
{
    auto loadSteps = [](int layers) {
        MemDb m;
        CSoilData d;
        for (int k = 0; k < layers; ++k)
            d.SoilMap[k].PntList1 = Line({{0, -k}, {10, -k - 0.5}});
        EXPECT_TRUE(d.SaveToDb(m.db));
        long long steps = 0;
        // Called every 100 virtual-machine instructions of any statement on the connection.
        sqlite3_progress_handler(
            m.db.Handle(), 100,
            [](void* p) {
                ++*static_cast<long long*>(p);
                // Zero lets the statement go on; any other value would interrupt it and make the
                // load fail.
                return 0;
            },
            &steps);
        CSoilData l;
        EXPECT_TRUE(l.LoadFromDb(m.db));
        EXPECT_EQ(l.SoilMap.size(), static_cast<size_t>(layers));
        EXPECT_EQ(l.SoilMap.at(layers - 1).PntList1, d.SoilMap.at(layers - 1).PntList1);
        return steps;
    };
    const long long small = loadSteps(500);
    const long long large = loadSteps(2000);
    // Four times the layers should cost about 4 times the steps, while a scan of all points for
    // each layer would cost about 16 times. The factor 6 leaves room for fixed costs, and counting
    // instructions instead of time keeps the result independent of the machine's load.
    EXPECT_LT(large, 6 * small) << small << " " << large;
}

namespace {

// The layer trimming as a plain double loop over every ordered pair of layers.
void TrimByGround(CSoilData& d, const std::vector<CPntStr>& ground)
{
    // Kept apart from the crossing of layers so that the random test can also run this step alone
    // and count the vertices that the layer pairs add.
    for (auto& [key, soil] : d.SoilMap) {
        KeepLongestRunBelow(soil.PntList, ground);
        InsertPolylineCross(soil.PntList, ground);
    }
}

void PlainTrimWork(CSoilData& d, const std::vector<CPntStr>& ground)
{
    TrimByGround(d, ground);
    for (auto& [keyA, a] : d.SoilMap)
        for (const auto& [keyB, b] : d.SoilMap)
            if (keyA != keyB)
                InsertPolylineCross(a.PntList, b.PntList);
}

// Compares bytes because == would call two NaN values different, and Mix::Wild produces them, and
// would call 0.0 and -0.0 equal. The empty case is tested first since data() may then be null,
// which memcmp does not accept.
bool SameBits(const std::vector<CPntStr>& a, const std::vector<CPntStr>& b)
{
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(CPntStr)) == 0);
}

// A new kind needs a case in RandomLayers and an entry in the mixes list of the test; failure
// messages print the kind by its position here, from 0 for Grid.
enum class Mix { Grid, Fan, Copies, Steps, NearlyParallel, Wild, Long, Many };

// A random layer set of one kind: lines on a coarse grid (shared vertices, overlaps, crossings
// at vertices), lines through common points, copies and pieces of one line, lines with
// vertical and near-vertical segments, nearly parallel lines, lines with values that are not
// finite, long lines with many vertices, and many short lines crossing one another.
CSoilData RandomLayers(std::mt19937& rng, Mix mix)
{
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::uniform_int_distribution<int> count(2, 40);
    // Rounds down to a multiple of step: with hi = 20 and step = 1, a draw of 0.63 gives 12.6 and
    // then 12.
    auto grid = [&](double hi, double step) { return std::floor(u(rng) * hi / step) * step; };
    CSoilData d;
    const int n = mix == Mix::Many ? 300 : count(rng);
    std::vector<CPntStr> base;
    for (int k = 0; k < n; ++k) {
        std::vector<CPntStr> line;
        // Gives 2 to 6 points, or 2 to 61 for Long. It is drawn for every kind, used or not, so
        // moving it changes all the layers that follow from the same seed.
        const int m = 2 + static_cast<int>(u(rng) * (mix == Mix::Long ? 60 : 5));
        switch (mix) {
        case Mix::Many: {
            const double x0 = 20.0 * u(rng);
            for (int i = 0; i < 3; ++i)
                line.emplace_back(x0 + 2.0 * u(rng), 8.0 * u(rng));
            break;
        }
        case Mix::Grid:
        case Mix::Long:
            for (int i = 0; i < m; ++i)
                line.emplace_back(grid(20.0, mix == Mix::Long ? 0.1 : 1.0), grid(10.0, 0.5));
            break;
        case Mix::Fan: {
            // There are only 50 possible centres, so several lines often share one. Half of them
            // lose the centre vertex below, which makes crossings fall on a vertex of one line and
            // inside a segment of another.
            const CPntStr c(grid(20.0, 2.0), grid(10.0, 2.0));
            const double k1 = (u(rng) - 0.5) * 4.0, x0 = c.x - 1.0 - 5.0 * u(rng),
                         x1 = c.x + 1.0 + 5.0 * u(rng);
            line = {{x0, c.y + k1 * (x0 - c.x)}, c, {x1, c.y + k1 * (x1 - c.x)}};
            if (u(rng) < 0.5)
                line.erase(line.begin() + 1);
            break;
        }
        case Mix::Copies:
            if (base.empty() || u(rng) < 0.2) {
                base.clear();
                for (int i = 0; i < 6; ++i)
                    base.emplace_back(grid(20.0, 1.0), 2.0 + 6.0 * u(rng));
                SortPntsByX(base);
                UniquePnts(base);
            }
            for (const CPntStr& p : base)
                if (u(rng) < 0.7)
                    line.push_back(p);
            // Lifts the last point by a hair, so that pieces of the same line nearly coincide
            // instead of overlapping exactly.
            if (u(rng) < 0.3 && !line.empty())
                line.back().y += 1e-9;
            break;
        case Mix::Steps:
            for (int i = 0; i < m; ++i) {
                const double x = grid(20.0, 1.0), y = grid(10.0, 0.5);
                line.emplace_back(x, y);
                if (u(rng) < 0.4)
                    line.emplace_back(x + (u(rng) < 0.5 ? 0.0 : 1e-7), y + 1.0 + 3.0 * u(rng));
            }
            break;
        case Mix::NearlyParallel: {
            // Slopes differ by at most 2e-12 and start heights by less than 4e-6, which makes the
            // crossing points very sensitive to rounding.
            const double y0 = 3.0 + 1e-7 * k * u(rng), slope = 0.25 + 1e-12 * (k % 3);
            const double x0 = grid(5.0, 1.0), x1 = 15.0 + grid(5.0, 1.0);
            line = {{x0, y0 + slope * x0}, {x1, y0 + slope * x1}};
            break;
        }
        case Mix::Wild:
            for (int i = 0; i < m; ++i)
                line.emplace_back(grid(20.0, 1.0), grid(10.0, 0.5));
            // Only y is made infinite or NaN: x is the sort key below, and a NaN there would break
            // the ordering that the sort requires.
            if (u(rng) < 0.3)
                line[line.size() / 2].y = u(rng) < 0.5 ? HUGE_VAL : NAN;
            break;
        }
        // Stable, so that points with equal x keep their order and the vertical segments of Steps
        // still run from the lower point to the upper one.
        std::stable_sort(line.begin(), line.end(),
                         [](const CPntStr& a, const CPntStr& b) { return a.x < b.x; });
        // Keys rise with k but leave gaps: k = 4 gives 12, 13 or 14. Code that took a key for a
        // position would fail.
        d.SoilMap[3 * k + static_cast<int>(u(rng) * 3)].PntList = line;
    }
    return d;
}

}  // namespace

// The trimming on random layer sets gives, bit for bit, what crossing every pair gives.
TEST(Soil, TrimWorkAsEveryPair)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const Mix mixes[] = {Mix::Grid,           Mix::Fan,  Mix::Copies, Mix::Steps,
                         Mix::NearlyParallel, Mix::Wild, Mix::Long,   Mix::Many};
    int crossed = 0;
    for (Mix mix : mixes) {
        // Many has 300 layers, so the plain loop crosses 300 * 299 = 89700 ordered pairs in each
        // trial; four trials are enough there.
        for (int trial = 0; trial < (mix == Mix::Many ? 4 : 70); ++trial) {
            std::vector<CPntStr> ground{{-1.0, 8.0 + 3.0 * u(rng)}};
            for (double x = 2.0; x < 21.0; x += 0.2 + 4.0 * u(rng) * u(rng))
                ground.emplace_back(x, 7.0 + 4.0 * u(rng));
            const CSoilData start = RandomLayers(rng, mix);
            CSoilData fast = start, plain = start, byGround = start;
            fast.TrimWork(ground);
            PlainTrimWork(plain, ground);
            TrimByGround(byGround, ground);
            for (const auto& [key, soil] : plain.SoilMap) {
                const auto& got = fast.SoilMap.at(key).PntList;
                ASSERT_TRUE(SameBits(got, soil.PntList))
                    << "mix " << static_cast<int>(mix) << " trial " << trial << " layer " << key;
                // Adds 1 for each layer that has more vertices than the ground step alone gives
                // it.
                crossed += soil.PntList.size() > byGround.SoilMap.at(key).PntList.size();
            }
        }
    }
    // Without this, the comparison would also pass on sets whose layers never meet.
    EXPECT_GT(crossed, 1000);  // the sets do cross
}
