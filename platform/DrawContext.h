#pragma once
// Drawing context: the interface every model drawing routine paints through.
// Pens and brushes are created, selected (the previous one is returned), selected back
// and deleted, as on a device context. Coordinates are pixels, y downwards.
//
// The base class keeps the object table and the state (selected pen and brush, current
// position, text alignment, colours, background mode); implementations paint the primitives.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Color.h"

// Pen styles.
enum : int { PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4, PS_NULL = 5 };
// Hatch styles.
enum : int {
    HS_HORIZONTAL = 0,
    HS_VERTICAL = 1,
    HS_FDIAGONAL = 2,
    HS_BDIAGONAL = 3,
    HS_CROSS = 4,
    HS_DIAGCROSS = 5
};
// Background modes.
enum : int { TRANSPARENT = 1, OPAQUE = 2 };
// Text alignment flags (horizontal | vertical).
enum : unsigned {
    TA_LEFT = 0,
    TA_RIGHT = 2,
    TA_CENTER = 6,
    TA_TOP = 0,
    TA_BOTTOM = 8,
    TA_BASELINE = 24,
};
// Stock objects.
enum : int {
    WHITE_BRUSH = 0,
    BLACK_BRUSH = 4,
    NULL_BRUSH = 5,
    HOLLOW_BRUSH = NULL_BRUSH,
    WHITE_PEN = 6,
    BLACK_PEN = 7,
    NULL_PEN = 8
};

struct PixelPnt {
    int x = 0;
    int y = 0;
    friend bool operator==(const PixelPnt&, const PixelPnt&) = default;
};

enum class DrawObjKind : std::uint8_t { None, Pen, Brush };

// Handle of a pen or brush; 0 is no object.
struct DrawHandle {
    std::uint32_t id = 0;
    explicit operator bool() const { return id != 0; }
    friend bool operator==(const DrawHandle&, const DrawHandle&) = default;
};

struct PenInfo {
    int style = PS_SOLID;
    int width = 1;
    COLORREF color = RGB(0, 0, 0);
    friend bool operator==(const PenInfo&, const PenInfo&) = default;
};

enum class BrushKind : std::uint8_t { Null, Solid, Hatch };

struct BrushInfo {
    BrushKind kind = BrushKind::Solid;
    int hatch = HS_HORIZONTAL;  // for Hatch
    COLORREF color = RGB(255, 255, 255);
    friend bool operator==(const BrushInfo&, const BrushInfo&) = default;
};

class CDrawContext
{
public:
    CDrawContext();
    virtual ~CDrawContext() = default;
    CDrawContext(const CDrawContext&) = delete;
    CDrawContext& operator=(const CDrawContext&) = delete;

    // Objects. A width below 1 draws as 1 pixel.
    DrawHandle CreatePen(int style, int width, COLORREF color);
    DrawHandle CreateSolidBrush(COLORREF color);
    DrawHandle CreateHatchBrush(int hatch, COLORREF color);
    // Stock objects are never deleted; an unknown index gives no object.
    DrawHandle GetStockObject(int index);
    // Selects a pen or brush; returns the one of the same kind selected before,
    // or no object when `obj` is unknown (then nothing changes).
    DrawHandle SelectObject(DrawHandle obj);
    // Deletes a created object. A selected or stock object is not deleted (false).
    bool DeleteObject(DrawHandle obj);
    bool IsValidObject(DrawHandle obj) const;

    // Lines: the current position moves to the end point.
    PixelPnt MoveTo(int x, int y);  // returns the previous position
    void LineTo(int x, int y);
    void Polyline(const std::vector<PixelPnt>& pts);  // does not use or move the current position

    // Shapes in the box from (left, top) to (right, bottom), outlined with the pen and filled with the brush.
    void Rectangle(int left, int top, int right, int bottom);
    void Ellipse(int left, int top, int right, int bottom);
    // Arc of the ellipse in the box, counter-clockwise as seen on screen from the radial through
    // (xs, ys) to the radial through (xe, ye); equal radials draw the whole ellipse. Not filled.
    void Arc(int left, int top, int right, int bottom, int xs, int ys, int xe, int ye);
    // Closed polygon, outlined with the pen and filled with the brush by the odd-even rule.
    void Polygon(const std::vector<PixelPnt>& pts);
    // Fills a polygon region with `brush` (odd-even rule), no outline; the selection is unchanged.
    void FillPolygon(const std::vector<PixelPnt>& pts, DrawHandle brush);

    // Text (UTF-8) at (x, y) placed by the text alignment, in the text colour; the background
    // behind it is filled with the background colour in OPAQUE mode.
    void TextOut(int x, int y, std::string_view text);

    unsigned SetTextAlign(unsigned align);  // returns the previous alignment
    COLORREF SetTextColor(COLORREF color);  // returns the previous colour
    COLORREF SetBkColor(COLORREF color);    // returns the previous colour
    int SetBkMode(int mode);                // returns the previous mode; unknown modes are ignored (0)

    // State.
    const PenInfo& CurrentPen() const;
    const BrushInfo& CurrentBrush() const;
    DrawHandle SelectedPen() const { return m_Pen; }
    DrawHandle SelectedBrush() const { return m_Brush; }
    PixelPnt CurrentPosition() const { return m_Pos; }
    unsigned TextAlign() const { return m_TextAlign; }
    COLORREF TextColor() const { return m_TextColor; }
    COLORREF BkColor() const { return m_BkColor; }
    int BkMode() const { return m_BkMode; }
    // Number of created objects not yet deleted (stock objects excluded): a leak check for tests.
    int LiveObjectCount() const;

protected:
    // Painting primitives, called with the state already current.
    virtual void DoLine(PixelPnt from, PixelPnt to) = 0;
    virtual void DoPolyline(const std::vector<PixelPnt>& pts) = 0;
    virtual void DoRectangle(int left, int top, int right, int bottom) = 0;
    virtual void DoEllipse(int left, int top, int right, int bottom) = 0;
    virtual void DoArc(int left, int top, int right, int bottom, int xs, int ys, int xe, int ye) = 0;
    virtual void DoPolygon(const std::vector<PixelPnt>& pts) = 0;
    virtual void DoFillPolygon(const std::vector<PixelPnt>& pts, const BrushInfo& brush) = 0;
    virtual void DoTextOut(int x, int y, std::string_view text) = 0;

    // Called for every public call that changes objects or state, once it has taken effect
    // (for Create*, `obj` is the new handle; for Select, the handle selected).
    enum class StateOp {
        CreatePen,
        CreateSolidBrush,
        CreateHatchBrush,
        Select,
        Delete,
        MoveTo,
        TextAlign,
        TextColor,
        BkColor,
        BkMode
    };
    virtual void OnStateCall(StateOp op, DrawHandle obj, int a, int b, int c) {}

private:
    struct Obj {
        DrawObjKind kind = DrawObjKind::None;
        bool stock = false;
        PenInfo pen;
        BrushInfo brush;
    };
    const Obj* Find(DrawHandle h) const;
    DrawHandle Add(const Obj& o);

    std::map<std::uint32_t, Obj> m_Objects;
    std::uint32_t m_NextId = 1;
    DrawHandle m_StockPens[3];
    DrawHandle m_StockBrushes[3];
    DrawHandle m_Pen;
    DrawHandle m_Brush;
    PixelPnt m_Pos;
    unsigned m_TextAlign = TA_LEFT | TA_TOP;
    COLORREF m_TextColor = RGB(0, 0, 0);
    COLORREF m_BkColor = RGB(255, 255, 255);
    int m_BkMode = OPAQUE;
};
