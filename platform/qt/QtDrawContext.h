#pragma once
// Drawing context that paints with a QPainter. The painter must stay active while in use.

#include <QFont>

#include "platform/DrawContext.h"

class QPainter;

class CQtDrawContext : public CDrawContext
{
public:
    // With `scaledPens` pen widths are in the painter's own units, so that a scaled painter
    // (a printed page) draws lines as wide against the drawing as the window does.
    explicit CQtDrawContext(QPainter& painter, bool scaledPens = false);
    QPainter& Painter() { return m_Painter; }

protected:
    void DoLine(PixelPnt from, PixelPnt to) override;
    void DoPolyline(const std::vector<PixelPnt>& pts) override;
    void DoRectangle(int left, int top, int right, int bottom) override;
    void DoEllipse(int left, int top, int right, int bottom) override;
    void DoArc(int left, int top, int right, int bottom, int xs, int ys, int xe, int ye) override;
    void DoPolygon(const std::vector<PixelPnt>& pts) override;
    void DoFillPolygon(const std::vector<PixelPnt>& pts, const BrushInfo& brush) override;
    void DoTextOut(int x, int y, std::string_view text) override;

private:
    void ApplyPen();
    void ApplyBrush(const BrushInfo& brush);
    QPainter& m_Painter;
    bool m_bScaledPens;
};
