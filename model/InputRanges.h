#pragma once
// The ranges the dialogs allow for the settings, the search steps and the display bounds.
// The registry loader uses the same table, so a stored default is never one that the
// dialogs would refuse. The record grids and the model check share the ranges of the
// layer, load and anchor values.

#include <cfloat>
#include <string>

#include "platform/Text.h"

struct CRangeD {
    double lo, hi;
    bool openLo = false, openHi = false;     // the bound itself lies outside
    constexpr bool Contains(double v) const  // false for NaN
    {
        return (openLo ? v > lo : v >= lo) && (openHi ? v < hi : v <= hi);
    }
    constexpr double Clamp(double v) const { return v < lo ? lo : (v > hi ? hi : v); }
};
struct CRangeI {
    int lo, hi;
    constexpr bool Contains(int v) const { return v >= lo && v <= hi; }
    constexpr int Clamp(int v) const { return v < lo ? lo : (v > hi ? hi : v); }
};

namespace InputRange {
// Project settings.
inline constexpr CRangeD ForceFs{0.01, 10.0};
inline constexpr CRangeI SliceNum{5, 500};
inline constexpr CRangeD UnliftFactor{0.01, 10.0};
// Search parameters of the circular slip surface.
inline constexpr double MinCircleRadius = 0.01;
inline constexpr CRangeI GridNum{1, 300};  // XNum, YNum
inline constexpr CRangeD RadiusStep{0.01, 5.0};
inline constexpr CRangeD CircleOutStep{0.01, 10.0};  // left and right entry/exit steps
inline constexpr CRangeD CircleOutRadiusStep{0.01, 5.0};
inline constexpr CRangeD AutoCircleStep{0.1, 10.0};
inline constexpr CRangeD AutoCircleRadiusStep{0.01, 10.0};
// Fs bounds of the slip-surface display filter.
inline constexpr CRangeD DispMin{0.0, 9.9};
inline constexpr CRangeD DispMax{0.1, 10.0};
// Soil and rock layers.
inline constexpr CRangeD UnitWeight{0.0, DBL_MAX};               // r, rsat
inline constexpr CRangeD Cohesion{0.0, DBL_MAX};                 // c, csat
inline constexpr CRangeD FrictionAngle{0.0, 90.0, false, true};  // fi, fisat: tan(fi) is finite
inline constexpr CRangeD BondStrength{0.0, DBL_MAX};             // frbk
// Directions of loads and anchors, degrees; the dialogs show them within 0 to 360.
inline constexpr CRangeD Direction{-360.0, 360.0};
// Anchors. The bond length also stays within the anchor's length.
inline constexpr CRangeD AnchorLength{0.0, DBL_MAX};         // Length, BondLength
inline constexpr CRangeD AnchorSpacing{0.0, DBL_MAX, true};  // the forces are divided by it
inline constexpr CRangeD AnchorCapacity{0.0, DBL_MAX};
inline constexpr CRangeD AnchorDiameter{0.0, DBL_MAX};
inline constexpr CRangeD AnchorKn{0.0, 1.0};  // the share of the normal force that acts
// Any other number of the model: coordinates, load values, factors.
inline constexpr CRangeD Finite{-DBL_MAX, DBL_MAX};

// What a value outside the range should have been, as the messages say it: "应不小于0且小于90".
inline std::string RangeText(const CRangeD& r)
{
    if (r.lo == -DBL_MAX && r.hi == DBL_MAX)
        return "应为有限数值";
    std::string text = "应";
    if (r.lo != -DBL_MAX)
        text += StrFormat(r.openLo ? "大于%g" : "不小于%g", r.lo);
    if (r.lo != -DBL_MAX && r.hi != DBL_MAX)
        text += "且";
    if (r.hi != DBL_MAX)
        text += StrFormat(r.openHi ? "小于%g" : "不大于%g", r.hi);
    return text;
}
}  // namespace InputRange
