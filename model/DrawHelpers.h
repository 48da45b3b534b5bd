#pragma once
// Drawing helpers of the model's figures: world points through the mapping, and a drawing
// object selected for one figure.

#include "geometry/Records.h"
#include "model/Convert.h"
#include "platform/DrawContext.h"

namespace modeldraw {

// Selects an object for one figure; selects the previous one back and deletes it.
class ScopedObject
{
public:
    ScopedObject(CDrawContext& dc, DrawHandle obj) : m_Dc(dc), m_Obj(obj), m_Old(dc.SelectObject(obj)) {}
    ~ScopedObject()
    {
        m_Dc.SelectObject(m_Old);
        m_Dc.DeleteObject(m_Obj);
    }
    ScopedObject(const ScopedObject&) = delete;
    ScopedObject& operator=(const ScopedObject&) = delete;

private:
    CDrawContext& m_Dc;
    DrawHandle m_Obj;
    DrawHandle m_Old;
};

// A new pen for one figure.
class ScopedPen : public ScopedObject
{
public:
    ScopedPen(CDrawContext& dc, int style, int width, COLORREF color)
        : ScopedObject(dc, dc.CreatePen(style, width, color))
    {
    }
};

inline PixelPnt ToPixel(const CConvert& cv, const CPntStr& p)
{
    PixelPnt px;
    cv.WorldToScreen(p, px.x, px.y);
    return px;
}

inline void MoveTo(CDrawContext& dc, const CConvert& cv, const CPntStr& p)
{
    const PixelPnt px = ToPixel(cv, p);
    dc.MoveTo(px.x, px.y);
}

inline void LineTo(CDrawContext& dc, const CConvert& cv, const CPntStr& p)
{
    const PixelPnt px = ToPixel(cv, p);
    dc.LineTo(px.x, px.y);
}

}  // namespace modeldraw
