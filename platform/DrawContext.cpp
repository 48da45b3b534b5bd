/*
 * Keeps pens and brushes in one table keyed by handle id, beside the current selection and drawing
 * state, and leaves the painting to the virtual Do methods. State setters store the new value
 * first and then report it through OnStateCall; painting calls, LineTo among them, go to a Do
 * method without such a report. Selection refers to table entries by handle, so an object has to
 * be in the table to be selected and has to be deselected before it can leave.
 */
#include "platform/DrawContext.h"

#include <algorithm>

namespace {
// Created ids run from 1 to just below this value, so they can't collide with stock ids;
// WHITE_PEN, for instance, gets 0x80000006.
constexpr std::uint32_t kStockBase = 0x80000000u;
}

CDrawContext::CDrawContext()
{
    // Stock objects live in the table with fixed ids; the default selection is the black pen
    // and the white brush.
    auto addStock = [this](std::uint32_t id, const Obj& o) {
        m_Objects[id] = o;
        return DrawHandle{id};
    };
    Obj pen{DrawObjKind::Pen, true, {}, {}};
    pen.pen = {PS_SOLID, 1, RGB(255, 255, 255)};
    m_StockPens[0] = addStock(kStockBase + WHITE_PEN, pen);
    pen.pen = {PS_SOLID, 1, RGB(0, 0, 0)};
    m_StockPens[1] = addStock(kStockBase + BLACK_PEN, pen);
    pen.pen = {PS_NULL, 1, RGB(0, 0, 0)};
    m_StockPens[2] = addStock(kStockBase + NULL_PEN, pen);
    Obj brush{DrawObjKind::Brush, true, {}, {}};
    brush.brush = {BrushKind::Solid, HS_HORIZONTAL, RGB(255, 255, 255)};
    m_StockBrushes[0] = addStock(kStockBase + WHITE_BRUSH, brush);
    brush.brush = {BrushKind::Solid, HS_HORIZONTAL, RGB(0, 0, 0)};
    m_StockBrushes[1] = addStock(kStockBase + BLACK_BRUSH, brush);
    brush.brush = {BrushKind::Null, HS_HORIZONTAL, RGB(0, 0, 0)};
    m_StockBrushes[2] = addStock(kStockBase + NULL_BRUSH, brush);
    // Assigned directly rather than through SelectObject, because a virtual OnStateCall made
    // during construction would not reach a derived class.
    m_Pen = m_StockPens[1];
    m_Brush = m_StockBrushes[0];
}

const CDrawContext::Obj* CDrawContext::Find(DrawHandle h) const
{
    const auto it = m_Objects.find(h.id);
    return it == m_Objects.end() ? nullptr : &it->second;
}

DrawHandle CDrawContext::Add(const Obj& o)
{
    // Ids only go up and are not reused after a delete, so an old handle can't come to mean a
    // newer object. Once the range is used up the result is the empty handle.
    if (m_NextId >= kStockBase)
        return {};
    const DrawHandle h{m_NextId++};
    m_Objects[h.id] = o;
    return h;
}

DrawHandle CDrawContext::CreatePen(int style, int width, COLORREF color)
{
    Obj o{DrawObjKind::Pen, false, {}, {}};
    if (style < PS_SOLID || style > PS_NULL)
        style = PS_SOLID;
    // A width of 0 or less is stored as 1, and the mask drops bits 24 to 31 of the colour:
    // 0xFF0000FF is stored as 0x000000FF.
    o.pen = {style, std::max(width, 1), color & 0xFFFFFFu};
    const DrawHandle h = Add(o);
    OnStateCall(StateOp::CreatePen, h, style, width, static_cast<int>(color));
    return h;
}

DrawHandle CDrawContext::CreateSolidBrush(COLORREF color)
{
    Obj o{DrawObjKind::Brush, false, {}, {}};
    o.brush = {BrushKind::Solid, HS_HORIZONTAL, color & 0xFFFFFFu};
    const DrawHandle h = Add(o);
    OnStateCall(StateOp::CreateSolidBrush, h, static_cast<int>(color), 0, 0);
    return h;
}

DrawHandle CDrawContext::CreateHatchBrush(int hatch, COLORREF color)
{
    Obj o{DrawObjKind::Brush, false, {}, {}};
    // An out-of-range hatch becomes horizontal, so DoFillPolygon is never handed an unknown style.
    if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS)
        hatch = HS_HORIZONTAL;
    o.brush = {BrushKind::Hatch, hatch, color & 0xFFFFFFu};
    const DrawHandle h = Add(o);
    OnStateCall(StateOp::CreateHatchBrush, h, hatch, static_cast<int>(color), 0);
    return h;
}

DrawHandle CDrawContext::GetStockObject(int index)
{
    switch (index) {
    case WHITE_PEN: return m_StockPens[0];
    case BLACK_PEN: return m_StockPens[1];
    case NULL_PEN: return m_StockPens[2];
    case WHITE_BRUSH: return m_StockBrushes[0];
    case BLACK_BRUSH: return m_StockBrushes[1];
    case NULL_BRUSH: return m_StockBrushes[2];
    default: return {};
    }
}

DrawHandle CDrawContext::SelectObject(DrawHandle obj)
{
    const Obj* o = Find(obj);
    if (!o)
        return {};
    // The object's own kind decides which slot changes. Table entries are either pens or brushes,
    // so the else branch means a brush.
    DrawHandle prev;
    if (o->kind == DrawObjKind::Pen) {
        prev = m_Pen;
        m_Pen = obj;
    } else {
        prev = m_Brush;
        m_Brush = obj;
    }
    OnStateCall(StateOp::Select, obj, 0, 0, 0);
    return prev;
}

bool CDrawContext::DeleteObject(DrawHandle obj)
{
    const Obj* o = Find(obj);
    // Refusing the selected pair keeps m_Pen and m_Brush tied to live entries; to delete a
    // selected pen, select another one first.
    if (!o || o->stock || obj == m_Pen || obj == m_Brush)
        return false;
    // The erase ends the life of what `o` points to, so the hook gets just the handle, which no
    // longer finds an object.
    m_Objects.erase(obj.id);
    OnStateCall(StateOp::Delete, obj, 0, 0, 0);
    return true;
}

bool CDrawContext::IsValidObject(DrawHandle obj) const { return Find(obj) != nullptr; }

int CDrawContext::LiveObjectCount() const
{
    return static_cast<int>(std::count_if(m_Objects.begin(), m_Objects.end(),
                                          [](const auto& kv) { return !kv.second.stock; }));
}

// Find needs no null check here, since a selected object can't be deleted. The reference lasts as
// long as its table entry.
const PenInfo& CDrawContext::CurrentPen() const { return Find(m_Pen)->pen; }
const BrushInfo& CDrawContext::CurrentBrush() const { return Find(m_Brush)->brush; }

PixelPnt CDrawContext::MoveTo(int x, int y)
{
    const PixelPnt prev = m_Pos;
    m_Pos = {x, y};
    OnStateCall(StateOp::MoveTo, {}, x, y, 0);
    return prev;
}

void CDrawContext::LineTo(int x, int y)
{
    const PixelPnt from = m_Pos;
    m_Pos = {x, y};
    DoLine(from, m_Pos);
}

void CDrawContext::Polyline(const std::vector<PixelPnt>& pts)
{
    if (pts.size() >= 2)
        DoPolyline(pts);
}

void CDrawContext::Rectangle(int left, int top, int right, int bottom)
{
    DoRectangle(left, top, right, bottom);
}
void CDrawContext::Ellipse(int left, int top, int right, int bottom)
{
    DoEllipse(left, top, right, bottom);
}

void CDrawContext::Arc(int left, int top, int right, int bottom, int xs, int ys, int xe, int ye)
{
    DoArc(left, top, right, bottom, xs, ys, xe, ye);
}

void CDrawContext::Polygon(const std::vector<PixelPnt>& pts)
{
    if (pts.size() >= 2)
        DoPolygon(pts);
}

void CDrawContext::FillPolygon(const std::vector<PixelPnt>& pts, DrawHandle brush)
{
    const Obj* o = Find(brush);
    // Two points enclose no area, so a fill needs three, while Polygon accepts two because it also
    // draws an outline.
    if (!o || o->kind != DrawObjKind::Brush || pts.size() < 3)
        return;
    DoFillPolygon(pts, o->brush);
}

void CDrawContext::TextOut(int x, int y, std::string_view text) { DoTextOut(x, y, text); }

unsigned CDrawContext::SetTextAlign(unsigned align)
{
    const unsigned prev = m_TextAlign;
    m_TextAlign = align;
    OnStateCall(StateOp::TextAlign, {}, static_cast<int>(align), 0, 0);
    return prev;
}

COLORREF CDrawContext::SetTextColor(COLORREF color)
{
    const COLORREF prev = m_TextColor;
    m_TextColor = color & 0xFFFFFFu;
    OnStateCall(StateOp::TextColor, {}, static_cast<int>(color), 0, 0);
    return prev;
}

COLORREF CDrawContext::SetBkColor(COLORREF color)
{
    const COLORREF prev = m_BkColor;
    m_BkColor = color & 0xFFFFFFu;
    OnStateCall(StateOp::BkColor, {}, static_cast<int>(color), 0, 0);
    return prev;
}

int CDrawContext::SetBkMode(int mode)
{
    // 0 is neither mode, so a caller can tell a refusal from a previous mode.
    if (mode != TRANSPARENT && mode != OPAQUE)
        return 0;
    const int prev = m_BkMode;
    m_BkMode = mode;
    OnStateCall(StateOp::BkMode, {}, mode, 0, 0);
    return prev;
}
