/*
 * Drives the recording drawing context and reads back its handles, its current state and its list
 * of calls. Selecting a pen or brush returns the one it displaces; the caller selects that back
 * before deleting its own, as an object in use cannot be deleted. Each recorded call can be
 * checked after the state has moved on, because it carries the pen, brush and text settings of its
 * own moment. The degenerate drawing calls tried here leave no record.
 */
#include <gtest/gtest.h>

#include "platform/RecordingDC.h"

namespace {

TEST(DrawContext, SelectReturnsPreviousAndDeleteRules)
{
    CRecordingDC dc;
    EXPECT_EQ(dc.CurrentPen(), (PenInfo{PS_SOLID, 1, RGB(0, 0, 0)}));
    const DrawHandle stockPen = dc.SelectedPen();
    const DrawHandle pen = dc.CreatePen(PS_DASHDOT, 1, RGB(0, 0, 255));
    const DrawHandle brush = dc.CreateHatchBrush(HS_DIAGCROSS, RGB(0, 0, 255));
    // One pen and one brush; the stock pen that is selected from the start is not counted.
    EXPECT_EQ(dc.LiveObjectCount(), 2);

    const DrawHandle oldPen = dc.SelectObject(pen);
    EXPECT_EQ(oldPen, stockPen);
    EXPECT_EQ(dc.CurrentPen(), (PenInfo{PS_DASHDOT, 1, RGB(0, 0, 255)}));
    const DrawHandle oldBrush = dc.SelectObject(brush);
    EXPECT_EQ(dc.CurrentBrush(), (BrushInfo{BrushKind::Hatch, HS_DIAGCROSS, RGB(0, 0, 255)}));
    // A selected object is not deleted.
    EXPECT_FALSE(dc.DeleteObject(pen));
    // This both checks the handle that comes back and takes the pen out of use, without which the
    // deletion below would be refused.
    EXPECT_EQ(dc.SelectObject(oldPen), pen);
    EXPECT_EQ(dc.SelectObject(oldBrush), brush);
    EXPECT_TRUE(dc.DeleteObject(pen));
    EXPECT_TRUE(dc.DeleteObject(brush));
    EXPECT_FALSE(dc.DeleteObject(brush));  // twice
    EXPECT_EQ(dc.LiveObjectCount(), 0);

    // Unknown or deleted handles change nothing; stock objects stay.
    EXPECT_FALSE(dc.SelectObject(pen));
    // An empty handle is refused like a deleted one.
    EXPECT_FALSE(dc.SelectObject(DrawHandle{}));
    EXPECT_EQ(dc.SelectedPen(), stockPen);
    const DrawHandle hollow = dc.GetStockObject(HOLLOW_BRUSH);
    EXPECT_FALSE(dc.DeleteObject(hollow));
    // An unknown stock number gives an empty handle.
    EXPECT_FALSE(dc.GetStockObject(999));
    dc.SelectObject(hollow);
    EXPECT_EQ(dc.CurrentBrush().kind, BrushKind::Null);
    // Asking twice gives the same handle, not a second object.
    EXPECT_EQ(dc.GetStockObject(NULL_PEN), dc.GetStockObject(NULL_PEN));

    // Bad styles and widths become the plain pen and brush.
    const DrawHandle odd = dc.CreatePen(77, 0, RGB(1, 2, 3));
    dc.SelectObject(odd);
    // Style 77 turned into PS_SOLID and width 0 into 1, while the colour was kept.
    EXPECT_EQ(dc.CurrentPen(), (PenInfo{PS_SOLID, 1, RGB(1, 2, 3)}));
}

TEST(DrawContext, RecordsEveryCallInOrderWithTheStateInForce)
{
    CRecordingDC dc;
    const DrawHandle pen = dc.CreatePen(PS_SOLID, 2, RGB(255, 0, 0));
    const DrawHandle old = dc.SelectObject(pen);
    dc.MoveTo(1, 2);
    dc.LineTo(3, 4);
    dc.LineTo(5, 6);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextAlign(TA_BOTTOM);
    dc.SetTextColor(RGB(0, 128, 0));
    dc.TextOut(7, 8, "1.300");
    const DrawHandle hatch = dc.CreateHatchBrush(HS_BDIAGONAL, RGB(0, 0, 0));
    dc.FillPolygon({{0, 0}, {4, 0}, {4, 4}}, hatch);
    dc.Arc(0, 0, 10, 10, 10, 5, 10, 5);
    dc.SelectObject(old);
    dc.DeleteObject(pen);
    dc.DeleteObject(hatch);

    // Comparing the operations alone first pins down the order that the indexes below rely on.
    std::vector<DrawOp> ops;
    for (const DrawCall& c : dc.Calls())
        ops.push_back(c.op);
    EXPECT_EQ(ops,
              (std::vector<DrawOp>{DrawOp::CreatePen, DrawOp::Select, DrawOp::MoveTo, DrawOp::LineTo,
                                   DrawOp::LineTo, DrawOp::BkMode, DrawOp::TextAlign, DrawOp::TextColor,
                                   DrawOp::TextOut, DrawOp::CreateHatchBrush, DrawOp::FillPolygon,
                                   DrawOp::Arc, DrawOp::Select, DrawOp::Delete, DrawOp::Delete}))
        << dc.Dump();
    // By the order above, 0 is CreatePen, 3 the first LineTo, 8 TextOut, 10 FillPolygon and 11
    // Arc.
    const auto& c = dc.Calls();
    // Style, width and colour. Red sits in the low byte of a colour, so RGB(255, 0, 0) is 255.
    EXPECT_EQ(c[0].args, (std::vector<long long>{PS_SOLID, 2, 255}));
    EXPECT_EQ(c[0].obj, pen);
    EXPECT_EQ(c[3].pts, (std::vector<PixelPnt>{{3, 4}}));
    EXPECT_EQ(c[3].pen, (PenInfo{PS_SOLID, 2, RGB(255, 0, 0)}));
    EXPECT_EQ(c[8].text, "1.300");
    EXPECT_EQ(c[8].textAlign, TA_BOTTOM);
    EXPECT_EQ(c[8].bkMode, TRANSPARENT);
    EXPECT_EQ(c[8].textColor, RGB(0, 128, 0));
    // The fill records its own brush, not the selected one.
    EXPECT_EQ(c[10].brush, (BrushInfo{BrushKind::Hatch, HS_BDIAGONAL, RGB(0, 0, 0)}));
    // The eight numbers given to Arc are kept as four points.
    EXPECT_EQ(c[11].pts.size(), 4u);
    // The lines moved the position from 1,2 over 3,4 to 5,6; the text, polygon and arc left it
    // there.
    EXPECT_EQ(dc.CurrentPosition(), (PixelPnt{5, 6}));
    EXPECT_EQ(dc.LiveObjectCount(), 0);
    EXPECT_EQ(dc.CallsOf(DrawOp::LineTo).size(), 2u);
    // The pen prints as style/width/colour, the colour in hex with red last.
    EXPECT_NE(dc.Dump().find("LineTo 3,4 pen=0/2/0000FF"), std::string::npos) << dc.Dump();
}

TEST(DrawContext, DegenerateCallsAreSafe)
{
    CRecordingDC dc;
    dc.Polyline({});
    dc.Polyline({{1, 1}});
    dc.Polygon({});
    dc.FillPolygon({{0, 0}, {1, 1}}, dc.GetStockObject(BLACK_BRUSH));        // too few points
    dc.FillPolygon({{0, 0}, {1, 1}, {2, 0}}, DrawHandle{12345});             // no such brush
    dc.FillPolygon({{0, 0}, {1, 1}, {2, 0}}, dc.GetStockObject(BLACK_PEN));  // not a brush
    EXPECT_TRUE(dc.Calls().empty()) << dc.Dump();
    // A bad mode returns 0 and leaves the mode at OPAQUE.
    EXPECT_EQ(dc.SetBkMode(42), 0);
    EXPECT_EQ(dc.BkMode(), OPAQUE);
    // The setters return the previous value, which here is the default of a fresh context.
    EXPECT_EQ(dc.SetTextAlign(TA_CENTER | TA_BASELINE), TA_LEFT | TA_TOP);
    EXPECT_EQ(dc.SetBkColor(RGB(1, 1, 1)), RGB(255, 255, 255));
}

}  // namespace
