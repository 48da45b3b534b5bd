#pragma once

#include <array>
#include <vector>

#include "geometry/Records.h"
#include "model/Convert.h"

class CSqliteDb;
class CDrawContext;

// Slip-surface definition and search settings. Fields ending in 1 hold raw
// values; the same name without the 1 holds the working value.
class CSurfaceData
{
public:
    CSurfaceData();
    virtual ~CSurfaceData();

    virtual void DrawWork(CDrawContext& dc, CConvert convert, int SurfaceType, int GetSurface) const;
    virtual void DrawSketch(CDrawContext& dc, CConvert convert, int SurfaceType, int GetSurface) const;
    virtual bool ReadClipData(class CClipReader& ar);

    void Rebuild(std::vector<CPntStr> ground, int kind);
    void OffsetWork(double dx, double dy);
    void GetExtents(int SurfaceType, int GetSurface, CPntStr& lowerLeft, CPntStr& upperRight) const;
    bool GetRangePoints(std::vector<CPntStr>& left, std::vector<CPntStr>& right) const;
    bool GetAutoPoints(std::vector<CPntStr>& points) const;

    // Writes the three tables in one transaction; false (rolled back) on any failure.
    bool SaveToDb(CSqliteDb& db) const;
    // Reads the three tables; a missing table leaves its fields as they were.
    bool LoadFromDb(CSqliteDb& db);

    std::vector<CPntStr> PntList1;  // given broken-line surface, raw
    std::vector<CPntStr> PntList;   // its working form
    int Circledata = 0;             // 0 none, 1 circle, 2 arc
    CPntStr CircleCentre1;
    CPntStr CircleCentre;
    double CircleRadius = 10.0;
    bool CalArc = false;
    CPntStr ArcStart1;
    CPntStr ArcStart;
    CPntStr ArcEnd1;
    CPntStr ArcEnd;
    bool ScanData = false;
    std::array<CPntStr, 2> ScanCentreRange1{};
    std::array<CPntStr, 2> ScanCentreRange{};
    int XNum = 10;
    int YNum = 10;
    double RadiusStep = 0.5;
    int CircleOutRight = 0;
    std::array<CPntStr, 2> CircleOutRightPnt{};
    double CircleOutRightStep = 0.5;
    int CircleOutLeft = 0;
    std::array<CPntStr, 2> CircleOutLeftPnt{};
    double CircleOutLeftStep = 0.5;
    double CircleOutRadiusStep = 0.5;
    std::vector<CPntStr> CircleOutRightSet1;
    std::vector<CPntStr> CircleOutRightSet;
    std::vector<CPntStr> CircleOutLeftSet1;
    std::vector<CPntStr> CircleOutLeftSet;
    double AutoCircleStep = 0.5;
    double AutoCircleRadiusStep = 0.5;
};
