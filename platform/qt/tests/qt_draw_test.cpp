#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "platform/qt/QtColor.h"
#include "platform/Pixel.h"
#include "platform/qt/QtDrawContext.h"
#include "qt_app.h"

namespace {

constexpr QRgb kWhite = 0xFFFFFFFF;

class QtDrawTest : public ::testing::Test
{
protected:
    QtDrawTest() : image(120, 120, QImage::Format_RGB32)
    {
        TestApp();
        image.fill(Qt::white);
    }
    // Paints with a fresh context, then ends the painter so the pixels are final.
    template <class F>
    void Paint(F&& f)
    {
        QPainter painter(&image);
        CQtDrawContext dc(painter);
        f(dc);
        EXPECT_EQ(dc.LiveObjectCount(), 0);
    }
    QRgb At(int x, int y) const { return image.pixel(x, y) | 0xFF000000u; }
    int CountColour(QRect r, QRgb c) const
    {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += At(x, y) == (c | 0xFF000000u);
        return n;
    }
    QImage image;
};

TEST(QtColor, ColorRefHasRedInTheLowestByte)
{
    EXPECT_EQ(ColorRefToQColor(255), QColor(255, 0, 0));
    EXPECT_EQ(ColorRefToQColor(RGB(1, 2, 3)), QColor(1, 2, 3));
    EXPECT_EQ(QColorToColorRef(QColor(0, 0, 255)), 0xFF0000u);
    EXPECT_EQ(ColorRefToQColor(0xFF123456u), QColor(0x56, 0x34, 0x12));  // top byte ignored
}

TEST_F(QtDrawTest, LinesUseTheSelectedPen)
{
    Paint([](CDrawContext& dc) {
        const DrawHandle pen = dc.CreatePen(PS_SOLID, 2, RGB(255, 0, 0));
        DrawHandle old = dc.SelectObject(pen);
        dc.MoveTo(10, 10);
        dc.LineTo(100, 10);
        dc.SelectObject(old);
        dc.DeleteObject(pen);
        dc.MoveTo(10, 50);
        dc.LineTo(100, 50);  // stock black pen
        const DrawHandle dash = dc.CreatePen(PS_DASH, 1, RGB(0, 0, 255));
        old = dc.SelectObject(dash);
        dc.MoveTo(0, 90);
        dc.LineTo(119, 90);
        dc.SelectObject(old);
        dc.DeleteObject(dash);
    });
    EXPECT_EQ(At(50, 10), qRgb(255, 0, 0));
    EXPECT_EQ(At(50, 50), qRgb(0, 0, 0));
    EXPECT_EQ(At(50, 30), kWhite);
    // A dashed line has gaps.
    const int blue = CountColour(QRect(0, 90, 120, 1), qRgb(0, 0, 255));
    EXPECT_GT(blue, 30);
    EXPECT_LT(blue, 110);
}

TEST_F(QtDrawTest, ShapesAreOutlinedAndFilled)
{
    Paint([](CDrawContext& dc) {
        const DrawHandle brush = dc.CreateSolidBrush(RGB(0, 255, 0));
        const DrawHandle old = dc.SelectObject(brush);
        dc.Rectangle(10, 10, 50, 40);
        dc.Ellipse(60, 60, 110, 110);
        dc.SelectObject(dc.GetStockObject(HOLLOW_BRUSH));
        dc.Ellipse(60, 0, 110, 50);
        dc.SelectObject(old);
        dc.DeleteObject(brush);
    });
    EXPECT_EQ(At(10, 20), qRgb(0, 0, 0));    // outline
    EXPECT_EQ(At(30, 25), qRgb(0, 255, 0));  // inside
    EXPECT_EQ(At(50, 25), kWhite);           // right edge excluded
    EXPECT_EQ(At(85, 85), qRgb(0, 255, 0));
    EXPECT_EQ(At(61, 61), kWhite);  // corner of the box, outside the ellipse
    EXPECT_EQ(At(85, 25), kWhite);  // hollow
    EXPECT_GT(CountColour(QRect(60, 0, 50, 50), qRgb(0, 0, 0)), 100);
}

TEST_F(QtDrawTest, PolygonFillUsesTheOddEvenRule)
{
    // A square drawn twice round: the winding rule would fill it, odd-even leaves it empty;
    // a pentagram leaves its centre empty.
    const std::vector<PixelPnt> star = {{60, 5}, {95, 110}, {5, 45}, {115, 45}, {25, 110}};
    Paint([&](CDrawContext& dc) {
        const DrawHandle red = dc.CreateSolidBrush(RGB(255, 0, 0));
        dc.FillPolygon(star, red);
        dc.DeleteObject(red);
    });
    EXPECT_EQ(At(60, 60), kWhite);                           // centre: covered twice
    EXPECT_EQ(At(60, 25), qRgb(255, 0, 0));                  // a point of the star
    EXPECT_EQ(CountColour(image.rect(), qRgb(0, 0, 0)), 0);  // no outline
    image.fill(Qt::white);
    Paint([&](CDrawContext& dc) {
        const DrawHandle red = dc.CreateSolidBrush(RGB(255, 0, 0));
        const DrawHandle old = dc.SelectObject(red);
        dc.Polygon(star);
        dc.SelectObject(old);
        dc.DeleteObject(red);
    });
    EXPECT_EQ(At(60, 60), kWhite);
    EXPECT_EQ(At(60, 25), qRgb(255, 0, 0));
    EXPECT_GT(CountColour(image.rect(), qRgb(0, 0, 0)), 100);  // outlined
}

TEST_F(QtDrawTest, HatchesLeaveGapsThatFollowTheBackgroundMode)
{
    Paint([](CDrawContext& dc) {
        const DrawHandle hatch = dc.CreateHatchBrush(HS_DIAGCROSS, RGB(0, 0, 255));
        dc.SetBkMode(TRANSPARENT);
        dc.FillPolygon({{0, 0}, {60, 0}, {60, 60}, {0, 60}}, hatch);
        dc.SetBkMode(OPAQUE);
        dc.SetBkColor(RGB(255, 255, 0));
        dc.FillPolygon({{60, 60}, {120, 60}, {120, 120}, {60, 120}}, hatch);
        dc.DeleteObject(hatch);
    });
    const QRect a(5, 5, 50, 50), b(65, 65, 50, 50);
    const int blueA = CountColour(a, qRgb(0, 0, 255));
    EXPECT_GT(blueA, 100);
    EXPECT_GT(CountColour(a, qRgb(255, 255, 255)), 1000);
    EXPECT_EQ(CountColour(b, qRgb(255, 255, 0)) + CountColour(b, qRgb(0, 0, 255)), 2500);
    EXPECT_GT(CountColour(b, qRgb(255, 255, 0)), 1000);
}

TEST_F(QtDrawTest, ArcRunsCounterClockwiseOnScreen)
{
    // Circle centred at (60, 60), radius 40. Start on the right, end at the top: the upper-right quarter.
    Paint([](CDrawContext& dc) { dc.Arc(20, 20, 101, 101, 110, 60, 60, 0); });
    const QRect upperRight(62, 18, 45, 40), upperLeft(15, 18, 45, 40), lower(15, 64, 92, 45);
    EXPECT_GT(CountColour(upperRight, qRgb(0, 0, 0)), 30);
    EXPECT_EQ(CountColour(upperLeft, qRgb(0, 0, 0)), 0);
    EXPECT_EQ(CountColour(lower, qRgb(0, 0, 0)), 0);

    // Start at the top and end on the right: three quarters, the upper-right one left out.
    image.fill(Qt::white);
    Paint([](CDrawContext& dc) { dc.Arc(20, 20, 101, 101, 60, 0, 110, 60); });
    EXPECT_LE(CountColour(upperRight, qRgb(0, 0, 0)), 4);
    EXPECT_GT(CountColour(upperLeft, qRgb(0, 0, 0)), 30);
    EXPECT_GT(CountColour(lower, qRgb(0, 0, 0)), 60);

    // Equal radials draw the whole ellipse, also through different points of one radial.
    image.fill(Qt::white);
    Paint([](CDrawContext& dc) { dc.Arc(20, 20, 101, 101, 0, 0, 0, 0); });
    EXPECT_GT(CountColour(upperRight, qRgb(0, 0, 0)), 30);
    EXPECT_GT(CountColour(upperLeft, qRgb(0, 0, 0)), 30);
    EXPECT_GT(CountColour(lower, qRgb(0, 0, 0)), 60);
    image.fill(Qt::white);
    Paint([](CDrawContext& dc) { dc.Arc(20, 20, 101, 101, 90, 30, 120, 0); });
    EXPECT_GT(CountColour(upperRight, qRgb(0, 0, 0)), 30);
    EXPECT_GT(CountColour(upperLeft, qRgb(0, 0, 0)), 30);
    EXPECT_GT(CountColour(lower, qRgb(0, 0, 0)), 60);
}

TEST_F(QtDrawTest, ArcOfAnEllipseStartsWhereTheRadialMeetsIt)
{
    // Ellipse centred (60, 60), half-axes 40 and 20; from the 45-degree radial round to the left.
    Paint([](CDrawContext& dc) { dc.Arc(20, 40, 101, 81, 100, 20, 0, 60); });
    // The radial meets the ellipse near (78, 42); the part right of x = 84 lies below 45 degrees.
    EXPECT_GT(CountColour(QRect(74, 38, 8, 8), qRgb(0, 0, 0)), 0);
    EXPECT_EQ(CountColour(QRect(84, 30, 30, 29), qRgb(0, 0, 0)), 0);
    EXPECT_GT(CountColour(QRect(15, 30, 45, 30), qRgb(0, 0, 0)), 30);
    EXPECT_EQ(CountColour(QRect(15, 62, 100, 30), qRgb(0, 0, 0)), 0);
}

TEST_F(QtDrawTest, TextIsPlacedByTheAlignment)
{
    Paint([](CDrawContext& dc) {
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(RGB(255, 0, 0));
        dc.SetTextAlign(TA_BOTTOM | TA_LEFT);
        dc.TextOut(10, 40, "1.300");
        dc.SetTextAlign(TA_TOP | TA_RIGHT);
        dc.TextOut(110, 80, "Fs");
    });
    auto redIn = [&](QRect r) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QColor c(image.pixel(x, y));
                n += c.red() > 150 && c.green() < 120 && c.blue() < 120;
            }
        return n;
    };
    EXPECT_GT(redIn(QRect(10, 15, 60, 25)), 5);  // above y = 40, right of x = 10
    EXPECT_EQ(redIn(QRect(0, 41, 120, 38)), 0);  // nothing below the bottom-aligned text
    EXPECT_EQ(redIn(QRect(0, 0, 9, 40)), 0);
    EXPECT_GT(redIn(QRect(70, 80, 40, 30)), 5);  // below y = 80, left of x = 110
    EXPECT_EQ(redIn(QRect(111, 60, 9, 60)), 0);
    // Opaque mode paints the background colour behind the text.
    image.fill(Qt::white);
    Paint([](CDrawContext& dc) {
        dc.SetBkColor(RGB(0, 255, 0));
        dc.TextOut(10, 10, "工程 ABC");
    });
    EXPECT_GT(CountColour(QRect(10, 10, 40, 10), qRgb(0, 255, 0)), 50);
}

TEST_F(QtDrawTest, CoordinatesAtThePixelLimitStillPaint)
{
    const int n = kPixelLimit;
    Paint([n](CDrawContext& dc) {
        const DrawHandle red = dc.CreateSolidBrush(RGB(255, 0, 0));
        dc.FillPolygon({{-n, 0}, {n, 0}, {0, n}}, red);
        dc.DeleteObject(red);
        dc.SelectObject(dc.GetStockObject(NULL_BRUSH));
        dc.MoveTo(20 - n, 20 - n);
        dc.LineTo(100, 100);                         // through (50, 50)
        dc.Ellipse(60 - n, 60, 60 + n, 60 + 2 * n);  // top of the circle at (60, 60)
        dc.Arc(0, 0, 0, 0, 0, 0, 0, 0);
        dc.TextOut(n, n, "x");
    });
    auto darkNear = [&](int x, int y) {
        return CountColour(QRect(x - 1, y - 1, 3, 3), qRgb(0, 0, 0)) > 0;
    };
    EXPECT_TRUE(darkNear(50, 50));
    EXPECT_TRUE(darkNear(60, 60));
    EXPECT_EQ(At(60, 10), qRgb(255, 0, 0));
}

}  // namespace
