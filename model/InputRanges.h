#pragma once
// The ranges the dialogs allow for the settings, the search steps and the display bounds.
// The registry loader uses the same table, so a stored default is never one that the
// dialogs would refuse.

struct CRangeD {
    double lo, hi;
    constexpr bool Contains(double v) const { return v >= lo && v <= hi; }  // false for NaN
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
}  // namespace InputRange
