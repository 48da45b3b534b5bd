#pragma once

#include <map>
#include <string>
#include <vector>

#include "geometry/Records.h"
#include "methods/Solution.h"
#include "model/Convert.h"
#include "model/ResultData.h"
#include "model/SoilData.h"
#include "platform/Color.h"
#include "platform/DrawContext.h"

class CSqliteDb;


class CAnchorInfo
{
public:
    CAnchorInfo();
    virtual ~CAnchorInfo();

    int anchor_id;
    double X;
    double Y;
    int IsActive;
    double PlaneSpace;
    double Length;
    double Angle;
    double TensileCapacity;
    double BondLength;
    double Diameter;
    double Kn;
    COLORREF color;
    int Data;
    CPntStr PntStart;
    CPntStr PntMid;
    CPntStr PntEnd;
};

// Sliding direction of the project (the settings' Direction: 0 left, any other value right).
enum class SlideDirection : int { Left = 0, Right = 1 };

void DrawAnchor(CDrawContext& dc, CAnchorInfo anchor, CConvert convert);

class CAnchorData
{
public:
    CAnchorData();
    virtual ~CAnchorData();

    virtual void DrawWork(CDrawContext& dc, CConvert convert) const;
    virtual void DrawSketch(CDrawContext& dc, CConvert convert) const;

    void CalAnchorPoints();
    // Rebuilds AnchorMap from the anchors of AnchorMap1 inside (x1, x2).
    void ClipWork(SlideDirection direction, double x1, double x2);
    void GetExtents(CPntStr& LB, CPntStr& RT) const;
    void OffsetWork(double dx, double dy);
    bool ReadClipData(class CClipReader& ar);
    // Forces of the working anchors on the slices of one trial surface (engine).
    void CalAnchorResult(const std::vector<CSurfPntInfo>& points, int direction,
                         std::vector<CSliceInfo>& slices, std::vector<CAnchorResultInfo>& results,
                         const std::map<int, CSoilInfo>& layers, double unliftFactor) const;

    bool SaveToDb(CSqliteDb& db) const;
    bool LoadFromDb(CSqliteDb& db);

    std::map<int, CAnchorInfo> AnchorMap1;
    std::map<int, CAnchorInfo> AnchorMap;
};
