#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "cadhost/Dxf.h"

using namespace cadhost;

namespace {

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
    EXPECT_EQ(l->Layer, "A");
    EXPECT_EQ(l->End, (Point3d{3, 4, 0}));
}

// The messages are the user's: Chinese, with the line and nothing but DXF names in Latin letters.
TEST(Dxf, MalformedFilesGiveAnErrorAndLeaveTheDrawingAsItWas)
{
    const std::string head = "0\nSECTION\n2\nENTITIES\n";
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
        {"coordinate not a number", head + "0\nLINE\n10\n1,5\n" + tail,
         "第8行：组码10的值应为有限数值"},
        {"coordinate not finite", head + "0\nLINE\n10\nnan\n" + tail,
         "第8行：组码10的值应为有限数值"},
        {"colour out of range", head + "0\nLINE\n62\n300\n" + tail, "第8行：颜色300不是颜色号"},
        {"integer overflow", head + "0\nLWPOLYLINE\n90\n99999999999\n" + tail,
         "第8行：组码90的值应为整数"},
        {"vertex value first", head + "0\nLWPOLYLINE\n20\n1\n" + tail,
         "第7行：顶点的值出现在顶点之前"},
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

TEST(Spline, LengthAndPointsAtDistance)
{
    // A cubic with collinear, evenly spaced control points runs along x at uniform speed.
    Spline s;
    s.Degree = 3;
    s.ControlPoints = {{0, 0, 0}, {10.0 / 3, 0, 0}, {20.0 / 3, 0, 0}, {10, 0, 0}};
    s.Knots = {0, 0, 0, 0, 1, 1, 1, 1};
    ASSERT_TRUE(s.IsValid());
    EXPECT_NEAR(s.Length(), 10.0, 1e-9);
    EXPECT_NEAR(s.PointAtDist(4.0).x, 4.0, 1e-9);
    EXPECT_NEAR(s.PointAtParam(s.EndParam()).x, 10.0, 1e-12);
    // A quarter circle as a rational quadratic: length pi/2 * r.
    Spline q;
    q.Degree = 2;
    q.ControlPoints = {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    q.Weights = {1, std::sqrt(0.5), 1};
    q.Knots = {0, 0, 0, 1, 1, 1};
    EXPECT_NEAR(q.Length(), M_PI / 2, 1e-5);
    const Point3d mid = q.PointAtDist(M_PI / 4);
    EXPECT_NEAR(mid.x, std::sqrt(0.5), 1e-5);
    EXPECT_NEAR(mid.y, std::sqrt(0.5), 1e-5);
    // Fit points only: the polyline through them.
    Spline f;
    f.FitPoints = {{0, 0, 0}, {3, 4, 0}, {3, 10, 0}};
    EXPECT_NEAR(f.Length(), 11.0, 1e-12);
    EXPECT_NEAR(f.PointAtDist(8.0).y, 7.0, 1e-12);
}

#include "cadhost/Geometry.h"

TEST(Geometry, PicksTheNearestEntityWithinTheToleranceAndFindsTheExtents)
{
    Database db = Sample();
    Point3d lo, hi;
    ASSERT_TRUE(Extents(db, lo, hi));
    EXPECT_NEAR(hi.x, 11.0, 1e-9);  // the arc's rightmost point, 1 + 10
    EXPECT_NEAR(lo.x, -6.5, 1e-3);  // the circle's leftmost point, as drawn in chords
    // On the circle of centre (-4, 4) and radius 2.5.
    const ObjectId circle = db.ModelSpace()[4];
    EXPECT_EQ(NearestEntity(db, {-4, 6.45, 0}, 0.1), circle);
    EXPECT_EQ(NearestEntity(db, {-4, 4, 0}, 0.1), kNullId);  // the centre is not on it
    EXPECT_EQ(NearestEntity(db, {100, 100, 0}, 1.0), kNullId);
    EXPECT_EQ(NearestEntity(Database(), {0, 0, 0}, 1.0), kNullId);
    EXPECT_EQ(ColorIndexToRgb(1), 0xFF0000u);
    EXPECT_EQ(ColorIndexToRgb(256), 0xFFFFFFu);
}
