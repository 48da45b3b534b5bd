/*
 * Turns each drawing or state call into a DrawCall and appends it to one list, so tests can
 * compare what was drawn and in which order. The Do functions start from Paint, which copies the
 * pen, brush and text state of that moment, and then add their own points or text. OnStateCall
 * does the same for object and state changes, storing its numbers in args. CallsOf filters the
 * list by operation, and Dump prints it as text.
 */
#include "platform/RecordingDC.h"

#include "platform/Text.h"

const char* DrawOpName(DrawOp op)
{
    switch (op) {
    case DrawOp::CreatePen: return "CreatePen";
    case DrawOp::CreateSolidBrush: return "CreateSolidBrush";
    case DrawOp::CreateHatchBrush: return "CreateHatchBrush";
    case DrawOp::Select: return "Select";
    case DrawOp::Delete: return "Delete";
    case DrawOp::MoveTo: return "MoveTo";
    case DrawOp::LineTo: return "LineTo";
    case DrawOp::Polyline: return "Polyline";
    case DrawOp::Rectangle: return "Rectangle";
    case DrawOp::Ellipse: return "Ellipse";
    case DrawOp::Arc: return "Arc";
    case DrawOp::Polygon: return "Polygon";
    case DrawOp::FillPolygon: return "FillPolygon";
    case DrawOp::TextOut: return "TextOut";
    case DrawOp::TextAlign: return "TextAlign";
    case DrawOp::TextColor: return "TextColor";
    case DrawOp::BkColor: return "BkColor";
    case DrawOp::BkMode: return "BkMode";
    }
    // Reached only by a value outside the enumeration, since each listed operation returns above.
    return "?";
}

DrawCall CRecordingDC::Paint(DrawOp op)
{
    // The state is copied into the record, so a later pen or colour change does not alter calls
    // already recorded.
    DrawCall c{op, {}, {}, {}, {}, CurrentPen(), CurrentBrush(), TextAlign(), TextColor(), BkMode()};
    return c;
}

void CRecordingDC::DoLine(PixelPnt, PixelPnt to)
{
    DrawCall c = Paint(DrawOp::LineTo);
    // Only the end point is stored; the start is not part of the record, so two lines to the same
    // point look alike here.
    c.pts = {to};
    m_Calls.push_back(std::move(c));
}

void CRecordingDC::DoPolyline(const std::vector<PixelPnt>& pts)
{
    DrawCall c = Paint(DrawOp::Polyline);
    c.pts = pts;
    m_Calls.push_back(std::move(c));
}

void CRecordingDC::DoRectangle(int left, int top, int right, int bottom)
{
    DrawCall c = Paint(DrawOp::Rectangle);
    c.pts = {{left, top}, {right, bottom}};
    m_Calls.push_back(std::move(c));
}

void CRecordingDC::DoEllipse(int left, int top, int right, int bottom)
{
    DrawCall c = Paint(DrawOp::Ellipse);
    c.pts = {{left, top}, {right, bottom}};
    m_Calls.push_back(std::move(c));
}

void CRecordingDC::DoArc(int left, int top, int right, int bottom, int xs, int ys, int xe, int ye)
{
    DrawCall c = Paint(DrawOp::Arc);
    // The order is fixed: both corners of the box, then the start point, then the end point.
    c.pts = {{left, top}, {right, bottom}, {xs, ys}, {xe, ye}};
    m_Calls.push_back(std::move(c));
}

void CRecordingDC::DoPolygon(const std::vector<PixelPnt>& pts)
{
    DrawCall c = Paint(DrawOp::Polygon);
    c.pts = pts;
    m_Calls.push_back(std::move(c));
}

void CRecordingDC::DoFillPolygon(const std::vector<PixelPnt>& pts, const BrushInfo& brush)
{
    DrawCall c = Paint(DrawOp::FillPolygon);
    c.pts = pts;
    // Replaces the selected brush copied by Paint, because this call is given its own brush.
    c.brush = brush;
    m_Calls.push_back(std::move(c));
}

void CRecordingDC::DoTextOut(int x, int y, std::string_view text)
{
    DrawCall c = Paint(DrawOp::TextOut);
    c.pts = {{x, y}};
    c.text = std::string(text);
    m_Calls.push_back(std::move(c));
}

// What a, b and c hold depends on `op`: a pen passes style, width and colour, a hatch brush passes
// hatch and colour, and MoveTo passes x and y. Select and Delete need only the handle.
void CRecordingDC::OnStateCall(StateOp op, DrawHandle obj, int a, int b, int c)
{
    // Select is a starting value; each case below sets the real operation.
    DrawCall call = Paint(DrawOp::Select);
    call.obj = obj;
    switch (op) {
    case StateOp::CreatePen:
        call.op = DrawOp::CreatePen;
        // The colour arrives as an int. Going through unsigned keeps its bits as a positive
        // number: 0xFF000000 is stored as 4278190080, not -16777216.
        call.args = {a, b, static_cast<long long>(static_cast<unsigned>(c))};
        break;
    case StateOp::CreateSolidBrush:
        call.op = DrawOp::CreateSolidBrush;
        call.args = {static_cast<long long>(static_cast<unsigned>(a))};
        break;
    case StateOp::CreateHatchBrush:
        call.op = DrawOp::CreateHatchBrush;
        call.args = {a, static_cast<long long>(static_cast<unsigned>(b))};
        break;
    case StateOp::Select: call.op = DrawOp::Select; break;
    case StateOp::Delete: call.op = DrawOp::Delete; break;
    case StateOp::MoveTo:
        call.op = DrawOp::MoveTo;
        call.pts = {{a, b}};
        break;
    case StateOp::TextAlign:
        call.op = DrawOp::TextAlign;
        call.args = {static_cast<long long>(static_cast<unsigned>(a))};
        break;
    case StateOp::TextColor:
        call.op = DrawOp::TextColor;
        call.args = {static_cast<long long>(static_cast<unsigned>(a))};
        break;
    case StateOp::BkColor:
        call.op = DrawOp::BkColor;
        call.args = {static_cast<long long>(static_cast<unsigned>(a))};
        break;
    case StateOp::BkMode:
        call.op = DrawOp::BkMode;
        // The mode is kept as a plain signed number, without the unsigned step that colours take.
        call.args = {a};
        break;
    }
    m_Calls.push_back(std::move(call));
}

std::vector<DrawCall> CRecordingDC::CallsOf(DrawOp op) const
{
    std::vector<DrawCall> out;
    for (const DrawCall& c : m_Calls)
        if (c.op == op)
            out.push_back(c);
    return out;
}

std::string CRecordingDC::Dump() const
{
    std::string s;
    for (const DrawCall& c : m_Calls) {
        s += DrawOpName(c.op);
        if (c.obj)
            s += StrFormat(" #%u", c.obj.id);
        // Empty parts add nothing, so each kind of call prints just the fields it filled.
        for (const PixelPnt& p : c.pts)
            s += StrFormat(" %d,%d", p.x, p.y);
        for (long long a : c.args)
            s += StrFormat(" %lld", a);
        if (!c.text.empty())
            s += " \"" + c.text + "\"";
        // The pen is printed for outline operations only. A LineTo to 10,20 with style 0, width 2
        // and colour 0x0000FF gives "LineTo 10,20 pen=0/2/0000FF".
        switch (c.op) {
        case DrawOp::LineTo:
        case DrawOp::Polyline:
        case DrawOp::Rectangle:
        case DrawOp::Ellipse:
        case DrawOp::Arc:
        case DrawOp::Polygon:
            s += StrFormat(" pen=%d/%d/%06X", c.pen.style, c.pen.width, c.pen.color);
            break;
        default: break;
        }
        s += '\n';
    }
    return s;
}
