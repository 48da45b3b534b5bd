// Preview transform.

#include "cadplugin/Convert.h"

#include <algorithm>
#include <cmath>

#include "platform/Pixel.h"

namespace quillet {

void CConvert::SetScreenSize(int width, int height)
{
    // Kept within the pixel range so that pixel sums never overflow.
    ScreenW = std::clamp(width, 0, kPixelLimit);
    ScreenH = std::clamp(height, 0, kPixelLimit);
}

void CConvert::SetExtents(CPntStr lowerLeft, CPntStr upperRight)
{
    LBData = lowerLeft;
    RTData = upperRight;
}

void CConvert::SetScale(double s)
{
    if (s == 0.0) {
        // A margin of 10 pixels on every side; a preview of 20 pixels or less still gets
        // one pixel to fit into rather than a zero or negative width.
        const double w = std::max(ScreenW - 20, 1);
        const double h = std::max(ScreenH - 20, 1);
        s = std::max((RTData.x - LBData.x) / w, (RTData.y - LBData.y) / h);
    }
    if (std::isfinite(s) && s > 0.0)
        blc = s;
}

void CConvert::SetStartFromExtents()
{
    StartX = LBData.x - 10.0 * blc;
    StartY = LBData.y - 10.0 * blc;
}

void CConvert::WorldToScreen(double x, double y, int& sx, int& sy) const
{
    sx = PixelTrunc((x - StartX) / blc);
    sy = ScreenH - PixelTrunc((y - StartY) / blc);
}

}  // namespace quillet
