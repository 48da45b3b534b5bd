/*
 * Draws lines, shapes, arcs and text with a QPainter, using the pen, brush, background and text
 * settings that the base class holds. Each drawing method pushes the settings it needs to the
 * painter just before it paints, so a change of selection takes effect at the next call. The
 * painter's previous pen, brush and background are not put back afterwards. Rectangles, ellipses
 * and arcs share one box rule that leaves out the right and bottom edges.
 */
#include "platform/qt/QtDrawContext.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <cmath>

#include "platform/qt/QtColor.h"

namespace {

QPolygon ToPolygon(const std::vector<PixelPnt>& pts)
{
    QPolygon poly;
    poly.reserve(static_cast<int>(pts.size()));
    for (const PixelPnt& p : pts)
        poly << QPoint(p.x, p.y);
    return poly;
}

// A value without its own case, horizontal included, gives horizontal lines.
Qt::BrushStyle HatchStyle(int hatch)
{
    switch (hatch) {
    case HS_VERTICAL: return Qt::VerPattern;
    case HS_FDIAGONAL: return Qt::FDiagPattern;  // "\\\\"
    case HS_BDIAGONAL: return Qt::BDiagPattern;  // "////"
    case HS_CROSS: return Qt::CrossPattern;
    case HS_DIAGCROSS: return Qt::DiagCrossPattern;
    default: return Qt::HorPattern;
    }
}

// The box from (left, top) to (right, bottom), right and bottom edges excluded.
QRectF BoxRect(int left, int top, int right, int bottom)
{
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    // One is taken off because the outline is painted on the far edge itself: a box from 10 to 50
    // becomes 39 wide, so a thin pen marks columns 10 to 49. The lower bound of 0 keeps an empty
    // box from getting a negative size.
    return QRectF(left, top, std::max(right - left - 1, 0), std::max(bottom - top - 1, 0));
}

constexpr double kPi = 3.1415926535;

}  // namespace

CQtDrawContext::CQtDrawContext(QPainter& painter, bool scaledPens)
    : m_Painter(painter), m_bScaledPens(scaledPens)
{
}

void CQtDrawContext::ApplyPen()
{
    const PenInfo& p = CurrentPen();
    if (p.style == PS_NULL) {
        m_Painter.setPen(Qt::NoPen);
        return;
    }
    QPen pen(ColorRefToQColor(p.color));
    // Qt treats width 0 as a hairline that ignores scaling, so a scaled pen is at least 1 wide.
    pen.setWidth(m_bScaledPens ? std::max(p.width, 1) : p.width);
    // A cosmetic pen keeps its width in device pixels whatever the painter's transform.
    pen.setCosmetic(!m_bScaledPens);
    // Styled pens are dashed only when 1 pixel wide; wider ones draw solid.
    Qt::PenStyle style = Qt::SolidLine;
    if (p.width <= 1) {
        switch (p.style) {
        case PS_DASH: style = Qt::DashLine; break;
        case PS_DOT: style = Qt::DotLine; break;
        case PS_DASHDOT: style = Qt::DashDotLine; break;
        case PS_DASHDOTDOT: style = Qt::DashDotDotLine; break;
        default: break;
        }
    }
    pen.setStyle(style);
    pen.setCapStyle(p.width > 1 ? Qt::RoundCap : Qt::FlatCap);
    pen.setJoinStyle(p.width > 1 ? Qt::RoundJoin : Qt::MiterJoin);
    m_Painter.setPen(pen);
}

// The brush is a parameter because DoFillPolygon paints with one that need not be the selected
// brush.
void CQtDrawContext::ApplyBrush(const BrushInfo& b)
{
    switch (b.kind) {
    case BrushKind::Null: m_Painter.setBrush(Qt::NoBrush); break;
    case BrushKind::Solid: m_Painter.setBrush(QBrush(ColorRefToQColor(b.color))); break;
    case BrushKind::Hatch:
        m_Painter.setBrush(QBrush(ColorRefToQColor(b.color), HatchStyle(b.hatch)));
        break;
    }
    // The gaps of a hatch take the background colour only in opaque mode.
    m_Painter.setBackgroundMode(BkMode() == OPAQUE ? Qt::OpaqueMode : Qt::TransparentMode);
    m_Painter.setBackground(QBrush(ColorRefToQColor(BkColor())));
}

void CQtDrawContext::DoLine(PixelPnt from, PixelPnt to)
{
    ApplyPen();
    m_Painter.drawLine(QPoint(from.x, from.y), QPoint(to.x, to.y));
}

void CQtDrawContext::DoPolyline(const std::vector<PixelPnt>& pts)
{
    ApplyPen();
    m_Painter.drawPolyline(ToPolygon(pts));
}

void CQtDrawContext::DoRectangle(int left, int top, int right, int bottom)
{
    ApplyPen();
    ApplyBrush(CurrentBrush());
    m_Painter.drawRect(BoxRect(left, top, right, bottom));
}

void CQtDrawContext::DoEllipse(int left, int top, int right, int bottom)
{
    ApplyPen();
    ApplyBrush(CurrentBrush());
    m_Painter.drawEllipse(BoxRect(left, top, right, bottom));
}

// The two points only give directions from the centre and need not lie on the curve. For the box
// 20, 20, 101, 101 the centre is (60, 60); from (110, 60) to (60, 0) start is 0 and span 90, while
// swapping the points gives start 90 and span 270.
void CQtDrawContext::DoArc(int left, int top, int right, int bottom, int xs, int ys, int xe, int ye)
{
    ApplyPen();
    const QRectF r = BoxRect(left, top, right, bottom);
    const double cx = r.center().x(), cy = r.center().y();
    // The minimum of 0.5 avoids dividing by zero below when the box is empty.
    const double a = std::max(r.width() / 2.0, 0.5), b = std::max(r.height() / 2.0, 0.5);
    // Angle of a radial, counter-clockwise as seen on screen, turned into the ellipse's own
    // parameter (which is what the painter takes).
    auto param = [&](int x, int y) {
        // Screen y grows downward, so dy is reversed to make angles run counter-clockwise.
        const double dx = x - cx, dy = cy - y;
        if (dx == 0 && dy == 0)
            return 0.0;
        // Dividing by the half-axes gives the ellipse's parameter: with 40 and 20, an offset of
        // (40, 40) gives atan2(2, 1), about 63.4 degrees, not 45.
        return std::atan2(dy / b, dx / a) * 180.0 / kPi;
    };
    const double start = param(xs, ys);
    // fmod keeps the sign of the difference, so a negative span is moved into the range from 0 to
    // 360.
    double span = std::fmod(param(xe, ye) - start, 360.0);
    if (span < 0)
        span += 360.0;
    // Equal radials (up to rounding) give the whole ellipse.
    if (span < 1e-9 || span > 360.0 - 1e-9)
        span = 360.0;
    // drawArc takes sixteenths of a degree, so 90 degrees is passed as 1440.
    m_Painter.drawArc(r, static_cast<int>(std::lround(start * 16)),
                      static_cast<int>(std::lround(span * 16)));
}

void CQtDrawContext::DoPolygon(const std::vector<PixelPnt>& pts)
{
    ApplyPen();
    ApplyBrush(CurrentBrush());
    m_Painter.drawPolygon(ToPolygon(pts), Qt::OddEvenFill);
}

void CQtDrawContext::DoFillPolygon(const std::vector<PixelPnt>& pts, const BrushInfo& brush)
{
    // No outline is wanted here, and a pen left by an earlier call would draw one.
    m_Painter.setPen(Qt::NoPen);
    ApplyBrush(brush);
    m_Painter.drawPolygon(ToPolygon(pts), Qt::OddEvenFill);
}

void CQtDrawContext::DoTextOut(int x, int y, std::string_view text)
{
    const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    const QFontMetrics fm(m_Painter.font());
    const int w = fm.horizontalAdvance(s);
    // TA_CENTER contains the TA_RIGHT bit and TA_BASELINE the TA_BOTTOM bit, so the wider values
    // are compared in full and tested first; otherwise centred text would be placed as
    // right-aligned.
    const unsigned align = TextAlign();
    int left = x;
    if ((align & TA_CENTER) == TA_CENTER)
        left = x - w / 2;
    else if (align & TA_RIGHT)
        left = x - w;
    // drawText places text by its baseline, so a y that means the top of the text is moved down by
    // the ascent.
    int baseline = y + fm.ascent();
    if ((align & TA_BASELINE) == TA_BASELINE)
        baseline = y;
    else if (align & TA_BOTTOM)
        baseline = y - fm.descent();
    if (BkMode() == OPAQUE)
        m_Painter.fillRect(QRect(left, baseline - fm.ascent(), w, fm.ascent() + fm.descent()),
                           ColorRefToQColor(BkColor()));
    m_Painter.setPen(ColorRefToQColor(TextColor()));
    m_Painter.drawText(QPoint(left, baseline), s);
}
