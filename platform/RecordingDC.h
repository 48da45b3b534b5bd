#pragma once
// Drawing context that records every call in order, for tests.

#include <string>
#include <vector>

#include "platform/DrawContext.h"

enum class DrawOp {
    CreatePen,
    CreateSolidBrush,
    CreateHatchBrush,
    Select,
    Delete,
    MoveTo,
    LineTo,
    Polyline,
    Rectangle,
    Ellipse,
    Arc,
    Polygon,
    FillPolygon,
    TextOut,
    TextAlign,
    TextColor,
    BkColor,
    BkMode,
};

struct DrawCall {
    DrawOp op;
    // Create*/Select/Delete: the handle concerned (for Create*, the new handle).
    DrawHandle obj;
    // MoveTo/LineTo: 1 point; Rectangle/Ellipse: 2 corners; Arc: 2 corners, start, end;
    // Polyline/Polygon/FillPolygon: the points; TextOut: the position.
    std::vector<PixelPnt> pts;
    // Create*: style/width/colour or hatch/colour; TextAlign/TextColor/BkColor/BkMode: the new value.
    std::vector<long long> args;
    std::string text;  // TextOut
    // State in force for a painting call (pen, brush for shapes, text colour/alignment/mode for text).
    PenInfo pen;
    BrushInfo brush;
    unsigned textAlign = 0;
    COLORREF textColor = 0;
    int bkMode = 0;
};

const char* DrawOpName(DrawOp op);

class CRecordingDC : public CDrawContext
{
public:
    const std::vector<DrawCall>& Calls() const { return m_Calls; }
    void Clear() { m_Calls.clear(); }
    // Calls of one kind, in order.
    std::vector<DrawCall> CallsOf(DrawOp op) const;
    // One line per call, e.g. "LineTo 10,20 pen=0/2/#000000"; for failure messages.
    std::string Dump() const;

protected:
    void DoLine(PixelPnt from, PixelPnt to) override;
    void DoPolyline(const std::vector<PixelPnt>& pts) override;
    void DoRectangle(int left, int top, int right, int bottom) override;
    void DoEllipse(int left, int top, int right, int bottom) override;
    void DoArc(int left, int top, int right, int bottom, int xs, int ys, int xe, int ye) override;
    void DoPolygon(const std::vector<PixelPnt>& pts) override;
    void DoFillPolygon(const std::vector<PixelPnt>& pts, const BrushInfo& brush) override;
    void DoTextOut(int x, int y, std::string_view text) override;
    void OnStateCall(StateOp op, DrawHandle obj, int a, int b, int c) override;

private:
    DrawCall Paint(DrawOp op);
    std::vector<DrawCall> m_Calls;
};
