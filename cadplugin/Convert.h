#pragma once
// Drawing coordinates to preview pixels, one transform per drawing.

#include "geometry/Records.h"

namespace quillet {

class CConvert
{
public:
    CConvert() = default;
    CConvert(const CConvert&) = default;
    CConvert& operator=(const CConvert&) = default;
    virtual ~CConvert() = default;

    void SetScreenSize(int width, int height);
    void SetExtents(CPntStr lowerLeft, CPntStr upperRight);
    // s other than 0 becomes the scale; 0 fits the extents into the preview. A scale that
    // would not be finite and positive is refused and the old one kept.
    void SetScale(double s);
    // Lower-left pixel 10 pixels left of and below the extents.
    void SetStartFromExtents();
    void WorldToScreen(double x, double y, int& sx, int& sy) const;

    double blc = 1.0;     // drawing units per pixel
    double StartX = 0.0;  // drawing point at the lower-left pixel
    double StartY = 0.0;
    CPntStr LBData{0.0, 0.0};  // data extents
    CPntStr RTData{10.0, 10.0};
    int ScreenW = 80;  // preview size in pixels
    int ScreenH = 64;
};

}  // namespace quillet
