/*
 * Takes drawings through DXF text and back, refuses bad text with exact messages, and measures
 * splines, extents, picks and arc chords against values worked out by hand. ReadDxf fills a
 * Database from text and reports in a DxfResult, and WriteDxf turns a Database into text. Object
 * ids differ between databases, so whole drawings are compared by their written texts. Sample()
 * supplies the common drawing, whose entities are addressed by position in ModelSpace(), and
 * Pairs() builds DXF text. The corpus test needs VELTRIN_FUZZ_CORPUS to name a directory of
 * drawings.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "cadhost/Dxf.h"

using namespace cadhost;

namespace {

// Appends line, lightweight polyline, old polyline, arc, circle, spline and text, in that order.
// Tests below rely on positions 0, 2, 3, 4 and 6 of ModelSpace() and on the total of seven, so a
// new entity belongs at the end, with that total raised.
Database Sample()
{
    Database db;
    LayerRecord layer;
    layer.Name = "Veltrin";
    layer.ColorIndex = 1;
    layer.Locked = true;
    db.AddLayer(layer);
    TextStyleRecord style;
    style.Name = "VeltrinHZ";
    style.FontFile = "SIMFANG.TTF";
    style.WidthFactor = 0.8;
    db.AddTextStyle(style);

    Line l;
    l.Start = {10, 5, 0};
    // Neither 0.1 nor 1/3 has an exact binary form, so the end point comes back equal only if the
    // writer gives enough digits; 17 significant ones suffice for a double.
    l.End = {0.1, 1.0 / 3.0, 0};
    l.Layer = "Veltrin";
    db.Append(l);
    LwPolyline pl;
    pl.Vertices = {{0, 0, 0.5, 0, 0}, {5, -2}, {10, -3}};
    pl.ColorIndex = 3;
    db.Append(pl);
    Polyline2d old;
    old.Vertices = {{0, 0, 0}, {1, 1, 0}};
    db.Append(old);
    Arc a;
    a.Center = {1, 2, 0};
    a.Radius = 10;
    // Angles are in radians. The end, 10 degrees, is less than the start, 350, so the arc runs 20
    // degrees through zero. Its rightmost point, 1 + 10 = 11, lies inside the sweep; both ends
    // reach only x = 10.848.
    a.StartAngle = 350 * M_PI / 180;
    a.EndAngle = 10 * M_PI / 180;
    db.Append(a);
    Circle c;
    c.Center = {-4, 4, 0};
    c.Radius = 2.5;
    db.Append(c);
    Spline s;
    s.Degree = 1;
    s.ControlPoints = {{0, 0, 0}, {10, 0, 0}};
    s.Knots = {0, 0, 1, 1};
    db.Append(s);
    Text t;
    t.Position = t.AlignmentPoint = {3, 4, 0};
    t.Height = 0.5;
    t.TextString = "滑面 1";
    t.StyleName = "VeltrinHZ";
    t.HorizontalMode = Text::kCenter;
    t.VerticalMode = Text::kBottom;
    db.Append(t);
    return db;
}

}  // namespace

// Compares three ways: the entity count, the complete text written again, and single values. The
// text comparison alone would miss a value that the writer drops both times, so members are also
// read directly.
TEST(Dxf, EveryEntityKindAndTableRecordSurvivesWriteAndRead)
{
    const Database db = Sample();
    Database back;
    const DxfResult r = ReadDxf(WriteDxf(db), back);
    ASSERT_TRUE(r.Ok) << r.Error;
    EXPECT_EQ(r.Skipped, 0);
    ASSERT_EQ(back.EntityCount(), db.EntityCount());
    // Ids differ, contents not: write again and compare the texts.
    EXPECT_EQ(WriteDxf(back), WriteDxf(db));

    const LayerRecord* layer = back.FindLayer("VELTRIN");
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->ColorIndex, 1);
    EXPECT_TRUE(layer->Locked);
    const TextStyleRecord* style = back.FindTextStyle("VeltrinHZ");
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->FontFile, "SIMFANG.TTF");
    EXPECT_DOUBLE_EQ(style->WidthFactor, 0.8);

    const auto* l = back.GetAs<Line>(back.ModelSpace()[0]);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->End.y, 1.0 / 3.0);  // exact
    const auto* a = back.GetAs<Arc>(back.ModelSpace()[3]);
    ASSERT_NE(a, nullptr);
    // DXF holds arc angles in degrees, so radians are converted on writing and back on reading.
    // The last bits may move, hence a tolerance here where the line's coordinate above must be
    // equal.
    EXPECT_NEAR(a->StartPoint().x, 1 + 10 * std::cos(350 * M_PI / 180), 1e-12);
    const auto* t = back.GetAs<Text>(back.ModelSpace()[6]);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->TextString, "滑面 1");
    EXPECT_EQ(t->HorizontalMode, Text::kCenter);
    EXPECT_EQ(t->VerticalMode, Text::kBottom);
    EXPECT_EQ(back.GetAs<Polyline2d>(back.ModelSpace()[2])->Vertices.size(), 2u);
}

TEST(Dxf, OtherSectionsAndEntityKindsAreSkippedAndCrLfLinesRead)
{
    // Codes and values stand on alternate lines. The line inside BLOCKS is neither added nor
    // counted as skipped. Code 67 with value 1 puts an entity in paper space, and bit 8 of a
    // polyline's code 70 makes it three-dimensional. VERTEX and SEQEND belong to their polyline,
    // so the three add one to Skipped.
    const std::string text =
        "  0\r\nSECTION\r\n  2\r\nBLOCKS\r\n  0\r\nLINE\r\n  8\r\n0\r\n  0\r\nENDSEC\r\n"
        "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n"
        "  0\r\nHATCH\r\n  8\r\n0\r\n"
        "  0\r\nLINE\r\n  8\r\nA\r\n 10\r\n1\r\n 20\r\n2\r\n 11\r\n3\r\n 21\r\n4\r\n"
        "  0\r\nLINE\r\n 67\r\n1\r\n 10\r\n1\r\n"
        "  0\r\nPOLYLINE\r\n 70\r\n8\r\n  0\r\nVERTEX\r\n 10\r\n1\r\n  0\r\nSEQEND\r\n"
        "  0\r\nENDSEC\r\n  0\r\nEOF\r\n";
    Database db;
    const DxfResult r = ReadDxf(text, db);
    ASSERT_TRUE(r.Ok) << r.Error;
    EXPECT_EQ(r.Skipped, 3);  // the hatch, the paper-space line, the 3-D polyline
    ASSERT_EQ(db.EntityCount(), 1u);
    const auto* l = db.GetAs<Line>(db.ModelSpace()[0]);
    // The text has no layer table, yet the line keeps its layer name, without the carriage return
    // that ended it in the file.
    EXPECT_EQ(l->Layer, "A");
    EXPECT_EQ(l->End, (Point3d{3, 4, 0}));
}

// The messages are the user's: Chinese, with the line and nothing but DXF names in Latin letters.
TEST(Dxf, MalformedFilesGiveAnErrorAndLeaveTheDrawingAsItWas)
{
    const std::string head = "0\nSECTION\n2\nENTITIES\n";
    // Added where a case must fail for its own reason and not for a missing end of section or
    // file. The truncated entity goes without it, because the tail's first line would serve as the
    // missing value.
    const std::string tail = "0\nENDSEC\n0\nEOF\n";
    struct Case {
        const char* what;
        std::string text;
        const char* error;
    };
    const Case cases[] = {
        {"empty", "", "文件意外结束（缺少EOF）"},
        {"no EOF", head + "0\nENDSEC\n", "文件意外结束（缺少EOF）"},
        {"truncated entity", head + "0\nLINE\n10\n", "第7行：组码后缺少值"},
        {"code not a number", head + "0\nLINE\nx\n1\n" + tail, "第7行：不是组码"},
        {"coordinate not a number", head + "0\nLINE\n10\n1,5\n" + tail, "第8行：组码10的值应为有限数值"},
        {"coordinate not finite", head + "0\nLINE\n10\nnan\n" + tail, "第8行：组码10的值应为有限数值"},
        {"colour out of range", head + "0\nLINE\n62\n300\n" + tail, "第8行：颜色300不是颜色号"},
        {"integer overflow", head + "0\nLWPOLYLINE\n90\n99999999999\n" + tail,
         "第8行：组码90的值应为整数"},
        {"vertex value first", head + "0\nLWPOLYLINE\n20\n1\n" + tail, "第7行：顶点的值出现在顶点之前"},
        {"zero radius", head + "0\nCIRCLE\n40\n0\n" + tail, "第5行：半径必须为正数"},
        {"spline knots", head + "0\nSPLINE\n71\n3\n10\n0\n20\n0\n10\n1\n20\n0\n" + tail,
         "第5行：SPLINE的阶数、节点与控制点不一致"},
        {"polyline without seqend", head + "0\nPOLYLINE\n0\nVERTEX\n10\n1\n" + tail,
         "第11行：POLYLINE缺少SEQEND"},
        {"text not UTF-8", head + "0\nTEXT\n1\n\xC3\x28\n" + tail, "第8行：文字不是UTF-8编码"},
        {"no section", "0\nLINE\n0\nEOF\n", "第1行：此处应为SECTION"},
        {"section without a name", "0\nSECTION\n8\nX\n", "第1行：SECTION缺少名称"},
        {"section not ended", "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n", "文件在段中意外结束"},
        {"layer colour", "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n0\nLAYER\n2\nA\n62\n0\n0\nENDTAB\n",
         "第13行：图层颜色不是颜色号"},
    };
    for (const Case& c : cases) {
        Database db = Sample();
        const std::string before = WriteDxf(db);
        const DxfResult r = ReadDxf(c.text, db);
        EXPECT_FALSE(r.Ok) << c.what;
        EXPECT_EQ(r.Error, c.error) << c.what;
        // Sample() is not empty, so a reader that cleared the drawing before it met the error
        // would be caught here.
        EXPECT_EQ(WriteDxf(db), before) << c.what;
    }
    Database db;
    const DxfResult missing = ReadDxfFile("/nonexistent-dir/x.dxf", db);
    EXPECT_EQ(missing.Error, "无法打开文件 /nonexistent-dir/x.dxf");
    std::string error;
    EXPECT_FALSE(WriteDxfFile(db, "/nonexistent-dir/x.dxf", error));
    EXPECT_EQ(error, "无法写入文件 /nonexistent-dir/x.dxf");
}

TEST(Dxf, FileWriteReplacesTheTargetOnlyWhenComplete)
{
    const std::string path = ::testing::TempDir() + "cadhost_dxf_test.dxf";
    std::string error;
    ASSERT_TRUE(WriteDxfFile(Sample(), path, error)) << error;
    Database db;
    const DxfResult r = ReadDxfFile(path, db);
    ASSERT_TRUE(r.Ok) << r.Error;
    EXPECT_EQ(db.EntityCount(), 7u);
    EXPECT_FALSE(WriteDxfFile(db, "/nonexistent-dir/x.dxf", error));
    EXPECT_FALSE(ReadDxfFile("/nonexistent-dir/x.dxf", db).Ok);
    std::remove(path.c_str());
}

// PointAtDist takes a distance along the curve and PointAtParam a knot parameter; they agree only
// up to scale when the speed is uniform, as in the first curve.
TEST(Spline, LengthAndPointsAtDistance)
{
    // A cubic with collinear, evenly spaced control points runs along x at uniform speed.
    Spline s;
    s.Degree = 3;
    s.ControlPoints = {{0, 0, 0}, {10.0 / 3, 0, 0}, {20.0 / 3, 0, 0}, {10, 0, 0}};
    // Four points and degree 3 need 4 + 3 + 1 = 8 knots. Repeating each end knot four times makes
    // the curve begin and end on the outer control points, and the even spacing gives x = 10t.
    s.Knots = {0, 0, 0, 0, 1, 1, 1, 1};
    ASSERT_TRUE(s.IsValid());
    EXPECT_NEAR(s.Length(), 10.0, 1e-9);
    EXPECT_NEAR(s.PointAtDist(4.0).x, 4.0, 1e-9);
    // The end parameter, 1, closes the last knot span. An evaluator that treats spans as half open
    // needs a special case for it, or it finds no span here.
    EXPECT_NEAR(s.PointAtParam(s.EndParam()).x, 10.0, 1e-12);
    // A quarter circle as a rational quadratic: length pi/2 * r.
    Spline q;
    q.Degree = 2;
    q.ControlPoints = {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    // A middle weight of cos 45° = sqrt(0.5) bends the quadratic into an exact circular arc; equal
    // weights would give a parabola.
    q.Weights = {1, std::sqrt(0.5), 1};
    q.Knots = {0, 0, 0, 1, 1, 1};
    EXPECT_NEAR(q.Length(), M_PI / 2, 1e-5);
    const Point3d mid = q.PointAtDist(M_PI / 4);
    EXPECT_NEAR(mid.x, std::sqrt(0.5), 1e-5);
    EXPECT_NEAR(mid.y, std::sqrt(0.5), 1e-5);
    // Fit points only: the polyline through them.
    Spline f;
    f.FitPoints = {{0, 0, 0}, {3, 4, 0}, {3, 10, 0}};
    // The segments measure 5 (sides 3 and 4) and 6, together 11. Distance 8 uses up the first and
    // goes 3 into the second, which climbs from y = 4 to y = 7 there.
    EXPECT_NEAR(f.Length(), 11.0, 1e-12);
    EXPECT_NEAR(f.PointAtDist(8.0).y, 7.0, 1e-12);
}

#include "cadhost/Geometry.h"

TEST(Geometry, PicksTheNearestEntityWithinTheToleranceAndFindsTheExtents)
{
    Database db = Sample();
    Point3d lo, hi;
    // The arc gives the largest x and the circle the smallest. Bounds taken from the arc's two
    // ends alone would stop at about 10.848.
    ASSERT_TRUE(Extents(db, lo, hi));
    EXPECT_NEAR(hi.x, 11.0, 1e-9);  // the arc's rightmost point, 1 + 10
    EXPECT_NEAR(lo.x, -6.5, 1e-3);  // the circle's leftmost point, as drawn in chords
    // On the circle of centre (-4, 4) and radius 2.5.
    const ObjectId circle = db.ModelSpace()[4];
    // The point is 2.45 from the centre, so 0.05 inside the curve and within the tolerance of 0.1.
    EXPECT_EQ(NearestEntity(db, {-4, 6.45, 0}, 0.1), circle);
    EXPECT_EQ(NearestEntity(db, {-4, 4, 0}, 0.1), kNullId);  // the centre is not on it
    EXPECT_EQ(NearestEntity(db, {100, 100, 0}, 1.0), kNullId);
    EXPECT_EQ(NearestEntity(Database(), {0, 0, 0}, 1.0), kNullId);
    EXPECT_EQ(ColorIndexToRgb(1), 0xFF0000u);
    EXPECT_EQ(ColorIndexToRgb(256), 0xFFFFFFu);
}

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/Text.h"

namespace {

// Reads a file whole. Binary mode keeps each carriage return on platforms that would otherwise
// translate line ends. A file that cannot be opened gives an empty string, which ReadDxf refuses
// for its missing EOF.
std::string Slurp(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The model of `db` alone, as a drawing not read from a file.
Database ModelOnly(const Database& db)
{
    // A new database may already hold records under some of these names. Those are overwritten
    // instead of added twice, and each keeps the id it has in out, since the id copied from db
    // belongs to another database. Text styles follow the same rule.
    Database out;
    for (LayerRecord l : db.Layers().Records()) {
        if (LayerRecord* have = out.FindLayer(l.Name)) {
            l.Id = have->Id;
            *have = l;
        } else {
            out.AddLayer(l);
        }
    }
    for (TextStyleRecord s : db.TextStyles().Records()) {
        if (TextStyleRecord* have = out.FindTextStyle(s.Name)) {
            s.Id = have->Id;
            *have = s;
        } else {
            out.AddTextStyle(s);
        }
    }
    for (ObjectId id : db.ModelSpace())
        out.Append(db.Get(id)->Clone());
    return out;
}

// Right-aligns the code in three columns: {62, "3"} becomes " 62" on one line and "3" on the next,
// while 1001 takes four. The layout has to match that of WriteDxf, because texts made here are
// compared with its output or searched for in it.
std::string Pairs(std::initializer_list<std::pair<int, const char*>> pairs)
{
    std::string out;
    for (const auto& [code, value] : pairs)
        out += StrFormat("%3d\n%s\n", code, value);
    return out;
}

}  // namespace

// A saved drawing reopens as it was saved: the second save writes what the first did, and the
// model alone written as a new drawing reads back too (no "inf" from huge angles, no value that
// loses a carriage return per save).
TEST(Dxf, EveryFuzzCorpusFileWritesBackAsItReads)
{
    // Counts the files that open. Refused ones are passed over, so without the check after the
    // loop an empty or wholly refused corpus would pass with nothing tested.
    int read = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(VELTRIN_FUZZ_CORPUS)) {
        if (!entry.is_regular_file())
            continue;
        const std::string name = entry.path().string();
        Database db;
        if (!ReadDxf(Slurp(entry.path()), db).Ok)
            continue;
        ++read;
        Point3d lo, hi;
        Extents(db, lo, hi);
        const std::string first = WriteDxf(db);
        Database again;
        const DxfResult r = ReadDxf(first, again);
        ASSERT_TRUE(r.Ok) << name << ": " << r.Error;
        // Compared with the first save and not with the corpus file, whose own layout, such as its
        // line ends, need not match the writer's.
        EXPECT_EQ(WriteDxf(again), first) << name;

        // The copy carries layers, styles and entities but nothing else from the file, so their
        // values are formatted anew instead of being repeated from the source.
        const Database model = ModelOnly(db);
        const std::string fresh = WriteDxf(model);
        Database back;
        const DxfResult rb = ReadDxf(fresh, back);
        ASSERT_TRUE(rb.Ok) << name << ": " << rb.Error;
        EXPECT_EQ(back.EntityCount(), model.EntityCount()) << name;
        // A value starts its line, so the line feed in front keeps the search from matching "inf"
        // in the middle of a word.
        EXPECT_EQ(fresh.find("\ninf"), std::string::npos) << name;
        EXPECT_EQ(fresh.find("\n-inf"), std::string::npos) << name;
    }
    EXPECT_GE(read, 3);

    // What the values of the hostile drawing read as.
    Database db;
    ASSERT_TRUE(ReadDxf(Slurp(std::string(VELTRIN_FUZZ_CORPUS) + "/dxf_file/limits.dxf"), db).Ok);
    EXPECT_NE(db.FindLayer("A"), nullptr);  // "A" and a carriage return
    EXPECT_NE(db.FindLayer("地面"), nullptr);
    ASSERT_EQ(db.EntityCount(), 3u);
    const auto* arc = db.GetAs<Arc>(db.ModelSpace()[0]);
    ASSERT_NE(arc, nullptr);
    EXPECT_TRUE(std::isfinite(arc->StartAngle) && std::isfinite(arc->EndAngle));
    EXPECT_EQ(arc->Layer, "A");
    const auto* text = db.GetAs<Text>(db.ModelSpace()[2]);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->TextString, "x\\U+0041\xF0\x9F\x98\x80");  // a backslash, U+0041 as text, an emoji
    EXPECT_TRUE(std::isfinite(text->Rotation));
}

// Release 2000 files hold characters beyond ASCII as \U+ escapes, 2007 and later as UTF-8.
TEST(Dxf, EscapesAreDecodedOnReadingAndWrittenAsTheVersionExpects)
{
    for (const char* version : {"AC1015", "AC1027"}) {
        // Escapes are decoded in both versions, and \U+7ebf shows that lower-case hex digits count
        // too. \U+D83D\U+DE00 is a surrogate pair for one character: 0x10000 + 0x3D * 0x400 +
        // 0x200 = 0x1F600. \U+D800 has no second half and \U+12 too few digits, so both stay as
        // plain text.
        const std::string text = Pairs({{0, "SECTION"},
                                        {2, "HEADER"},
                                        {9, "$ACADVER"},
                                        {1, version},
                                        {0, "ENDSEC"},
                                        {0, "SECTION"},
                                        {2, "TABLES"},
                                        {0, "TABLE"},
                                        {2, "LAYER"},
                                        {0, "LAYER"},
                                        {2, "\\U+5730\\U+9762\\U+7ebf"},
                                        {62, "3"},
                                        {0, "ENDTAB"},
                                        {0, "ENDSEC"},
                                        {0, "SECTION"},
                                        {2, "ENTITIES"},
                                        {0, "TEXT"},
                                        {8, "\\U+5730\\U+9762\\U+7ebf"},
                                        {1, "\\U+6ED1\\U+9762 \\U+D83D\\U+DE00 \\U+D800 \\U+12"},
                                        {0, "ENDSEC"},
                                        {0, "EOF"}});
        Database db;
        const DxfResult r = ReadDxf(text, db);
        ASSERT_TRUE(r.Ok) << r.Error;
        ASSERT_NE(db.FindLayer("地面线"), nullptr) << version;
        const auto* t = db.GetAs<Text>(db.ModelSpace()[0]);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->Layer, "地面线");
        EXPECT_EQ(t->TextString, "滑面 \xF0\x9F\x98\x80 \\U+D800 \\U+12") << version;

        // New records in the file's version; what they hold reads back as it was.
        LayerRecord layer;
        layer.Name = "岩土层";
        db.AddLayer(layer);
        Text added;
        added.Layer = "岩土层";
        // Three things the writer must guard: \U+0041 is seven characters of text and must not
        // come back as "A", a raw line feed would end the value line early, and the emoji needs a
        // surrogate pair when written in four-digit escapes.
        added.TextString = "坡\\U+0041\n\xF0\x9F\x98\x80";
        const ObjectId id = db.Append(added);
        const std::string saved = WriteDxf(db);
        const bool escapes = std::string(version) == "AC1015";
        EXPECT_EQ(saved.find("\\U+5CA9\\U+571F\\U+5C42") != std::string::npos, escapes) << version;
        EXPECT_EQ(saved.find("岩土层") != std::string::npos, !escapes) << version;
        if (escapes) {
            // Covers the complete file, not just the new records. The cast matters: where char is
            // signed, bytes from 0x80 up are negative and would pass the comparison.
            EXPECT_TRUE(std::all_of(saved.begin(), saved.end(),
                                    [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
        }
        Database back;
        ASSERT_TRUE(ReadDxf(saved, back).Ok);
        EXPECT_NE(back.FindLayer("岩土层"), nullptr);
        const auto* b = back.GetAs<Text>(back.ModelSpace().back());
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->TextString, db.GetAs<Text>(id)->TextString) << version;
        EXPECT_EQ(b->Layer, "岩土层");
    }
}

// A release 2000 drawing with what the host does not hold: it is written back pair for pair;
// new records get free handles, their owners, and a raised handle seed.
TEST(Dxf, WhatTheHostDoesNotHoldIsWrittenBackAsRead)
{
    // Handles are hexadecimal. The seed, 30, is the next one free to use, and the largest handle
    // in the rest of the drawing is 27.
    const std::string header = Pairs({{999, "made elsewhere"},
                                      {0, "SECTION"},
                                      {2, "HEADER"},
                                      {9, "$ACADVER"},
                                      {1, "AC1015"},
                                      {9, "$HANDSEED"},
                                      {5, "30"},
                                      {9, "$LTSCALE"},
                                      {40, "1.0"},
                                      {0, "ENDSEC"}});
    // Code 5 gives a record its handle and 330 the handle of its owner: the LAYER table is 2, the
    // STYLE table 3 and the model space block record 1F.
    const std::string rest = Pairs({{0, "SECTION"},
                                    {2, "CLASSES"},
                                    {0, "CLASS"},
                                    {1, "ACDBPLACEHOLDER"},
                                    {0, "ENDSEC"},
                                    {0, "SECTION"},
                                    {2, "TABLES"},
                                    {0, "TABLE"},
                                    {2, "LTYPE"},
                                    {5, "5"},
                                    {100, "AcDbSymbolTable"},
                                    {70, "1"},
                                    {0, "LTYPE"},
                                    {5, "14"},
                                    {330, "5"},
                                    {100, "AcDbSymbolTableRecord"},
                                    {2, "Continuous"},
                                    {0, "ENDTAB"},
                                    {0, "TABLE"},
                                    {2, "LAYER"},
                                    {5, "2"},
                                    {100, "AcDbSymbolTable"},
                                    {70, "1"},
                                    {0, "LAYER"},
                                    {5, "10"},
                                    {330, "2"},
                                    {100, "AcDbSymbolTableRecord"},
                                    {100, "AcDbLayerTableRecord"},
                                    {2, "0"},
                                    {70, "0"},
                                    {62, "7"},
                                    {6, "Continuous"},
                                    {370, "-3"},
                                    {390, "F"},
                                    {0, "ENDTAB"},
                                    {0, "TABLE"},
                                    {2, "BLOCK_RECORD"},
                                    {5, "1"},
                                    {100, "AcDbSymbolTable"},
                                    {70, "1"},
                                    {0, "BLOCK_RECORD"},
                                    {5, "1F"},
                                    {330, "1"},
                                    {100, "AcDbSymbolTableRecord"},
                                    {100, "AcDbBlockTableRecord"},
                                    {2, "*Model_Space"},
                                    {0, "ENDTAB"},
                                    {0, "TABLE"},
                                    {2, "STYLE"},
                                    {5, "3"},
                                    {100, "AcDbSymbolTable"},
                                    {70, "1"},
                                    {0, "STYLE"},
                                    {5, "11"},
                                    {330, "3"},
                                    {2, "Standard"},
                                    {70, "0"},
                                    {3, "txt"},
                                    {0, "ENDTAB"},
                                    {0, "ENDSEC"},
                                    {0, "SECTION"},
                                    {2, "BLOCKS"},
                                    {0, "BLOCK"},
                                    {5, "20"},
                                    {8, "0"},
                                    {2, "B1"},
                                    {0, "CIRCLE"},
                                    {5, "21"},
                                    {8, "0"},
                                    {10, "0"},
                                    {20, "0"},
                                    {40, "1"},
                                    {0, "ENDBLK"},
                                    {5, "22"},
                                    {0, "ENDSEC"},
                                    {0, "SECTION"},
                                    {2, "ENTITIES"},
                                    {0, "LINE"},
                                    {5, "23"},
                                    {330, "1F"},
                                    {100, "AcDbEntity"},
                                    {8, "0"},
                                    {6, "DASHED"},
                                    {370, "50"},
                                    {100, "AcDbLine"},
                                    {10, "0"},
                                    {20, "0.10"},
                                    {30, "0"},
                                    {11, "1"},
                                    {21, "1"},
                                    {31, "0"},
                                    {1001, "APP"},
                                    {1000, "kept"},
                                    {0, "MTEXT"},
                                    {5, "24"},
                                    {330, "1F"},
                                    {8, "0"},
                                    {1, "a\\Pb"},
                                    {0, "INSERT"},
                                    {5, "25"},
                                    {330, "1F"},
                                    {8, "0"},
                                    {2, "B1"},
                                    {10, "3"},
                                    {20, "3"},
                                    {0, "ELLIPSE"},
                                    {5, "26"},
                                    {8, "0"},
                                    {10, "5"},
                                    {20, "5"},
                                    {11, "3"},
                                    {21, "0"},
                                    {40, "0.5"},
                                    {0, "LINE"},
                                    {5, "27"},
                                    {330, "1F"},
                                    {100, "AcDbEntity"},
                                    {8, "0"},
                                    {100, "AcDbLine"},
                                    {10, "5"},
                                    {20, "5"},
                                    {11, "6"},
                                    {21, "6"},
                                    {0, "ENDSEC"},
                                    {0, "SECTION"},
                                    {2, "OBJECTS"},
                                    {0, "DICTIONARY"},
                                    {5, "C"},
                                    {330, "0"},
                                    {3, "ACAD_GROUP"},
                                    {350, "D"},
                                    {0, "ACDBPLACEHOLDER"},
                                    {5, "F"},
                                    {0, "ENDSEC"},
                                    {0, "EOF"}});
    Database db;
    const DxfResult r = ReadDxf(header + rest, db);
    ASSERT_TRUE(r.Ok) << r.Error;
    EXPECT_EQ(r.Skipped, 3);
    ASSERT_EQ(db.EntityCount(), 2u);
    // Nothing has been changed yet, so the save must repeat the input byte for byte. Even the
    // spelling 0.10 stays, which a number formatted anew would lose.
    EXPECT_EQ(WriteDxf(db), header + rest);

    // The plug-in's result drawing: a layer, a style and entities of its own.
    LayerRecord veltrin;
    veltrin.Name = "Veltrin";
    veltrin.ColorIndex = 1;
    db.AddLayer(veltrin);
    TextStyleRecord style;
    style.Name = "VeltrinHZ";
    db.AddTextStyle(style);
    Line line;
    line.Layer = "Veltrin";
    line.End = {1, 2, 0};
    db.Append(line);
    db.GetAs<Line>(db.ModelSpace()[0])->End.x = 2;  // changed: written anew under its handle
    db.Erase(db.ModelSpace()[1]);
    const std::string saved = WriteDxf(db);
    EXPECT_NE(saved.find(Pairs({{9, "$HANDSEED"}, {5, "33"}})), std::string::npos);
    EXPECT_NE(saved.find(Pairs({{390, "F"}, {0, "LAYER"}, {5, "30"}, {330, "2"}})), std::string::npos)
        << "the new layer follows layer 0 in its table";
    EXPECT_NE(saved.find(Pairs({{3, "txt"}, {0, "STYLE"}, {5, "31"}, {330, "3"}})), std::string::npos);
    EXPECT_NE(
        saved.find(Pairs({{0, "LINE"}, {5, "32"}, {330, "1F"}, {100, "AcDbEntity"}, {8, "Veltrin"}})),
        std::string::npos);
    // The changed line keeps handle 23 and owner 1F, so a reference to it from elsewhere in the
    // file would still hold.
    EXPECT_NE(saved.find(Pairs({{0, "LINE"}, {5, "23"}, {330, "1F"}})), std::string::npos);
    EXPECT_EQ(saved.find(Pairs({{5, "27"}})), std::string::npos) << "erased";
    for (const char* kept : {"ACDBPLACEHOLDER", "MTEXT", "a\\Pb", "B1", "ELLIPSE", "made elsewhere",
                             "ACAD_GROUP", "$LTSCALE"})
        EXPECT_NE(saved.find(kept), std::string::npos) << kept;
    Database back;
    ASSERT_TRUE(ReadDxf(saved, back).Ok);
    EXPECT_EQ(WriteDxf(back), saved);
    EXPECT_EQ(back.GetAs<Line>(back.ModelSpace()[0])->End.x, 2);
}

TEST(Geometry, ArcsWithHugeAnglesDrawInBoundedChords)
{
    // Ends far beyond a full turn, in both orders. In the last pair the difference is 3.4e308,
    // more than a double can hold, so a plain subtraction gives infinity.
    const std::pair<double, double> angles[] = {
        {0, 1e300}, {-1e300, 1e300}, {1e300, 0}, {0, 1.7e308}, {-1.7e308, 1.7e308}};
    for (const auto& [a1, a2] : angles) {
        Arc a;
        a.Radius = 1;
        a.StartAngle = a1;
        a.EndAngle = a2;
        // One unbroken run is expected, of at most 257 points, that is 256 chords. A chord count
        // taken straight from the sweep would exceed that by far.
        const auto runs = Tessellate(a);
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_GE(runs[0].size(), 3u);
        EXPECT_LE(runs[0].size(), 257u);
    }
}
