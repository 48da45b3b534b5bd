#pragma once
// World-to-pixel conversion: the one place where a double becomes a pixel coordinate.

#include <cmath>

// Largest pixel magnitude handed out; leaves room for sums with screen sizes in int.
constexpr int kPixelLimit = 1 << 28;

// Truncates towards zero like a C cast, but NaN gives 0 and values beyond
// +-kPixelLimit (infinities included) are clamped, so no conversion is undefined.
constexpr int PixelTrunc(double v)
{
    if (!(v == v))
        return 0;
    if (v >= static_cast<double>(kPixelLimit))
        return kPixelLimit;
    if (v <= -static_cast<double>(kPixelLimit))
        return -kPixelLimit;
    return static_cast<int>(v);
}
