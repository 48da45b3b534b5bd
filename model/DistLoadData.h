#pragma once

#include <map>
#include <vector>

#include "geometry/Records.h"
#include "methods/Solution.h"
#include "model/Convert.h"
#include "platform/Color.h"
#include "platform/DrawContext.h"

class CSqliteDb;


class CDistLoadInfo
{
public:
    CDistLoadInfo();
    virtual ~CDistLoadInfo();

    int id;
    double X1;
    double Load1;
    double X2;
    double Load2;
    double Angle;
    COLORREF color;
};

class CDistLoadData
{
public:
    CDistLoadData();
    virtual ~CDistLoadData();

    virtual void DrawSketch(CDrawContext& dc, CConvert convert) const;
    virtual void DrawWork(CDrawContext& dc, CConvert convert) const;

    // Normalises the ends of every load, then rebuilds the effective map and the lists of the kind.
    void Rebuild(std::vector<CPntStr> ground, int kind);
    void GetArrowTail(int key, double x, double y, double& tx, double& ty) const;
    void OffsetWork(double dx, double dy);
    bool ReadClipData(class CClipReader& ar);
    // Adds the working loads to the slices of one trial surface (engine); groundPnts are
    // the slip points with the ground's y.
    void ApplyToSlices(const std::vector<CSurfPntInfo>& groundPnts, std::vector<CSliceInfo>& slices,
                       double yc, double R) const;

    bool SaveToDb(CSqliteDb& db) const;
    bool LoadFromDb(CSqliteDb& db);

    std::map<int, CDistLoadInfo> LoadList1;
    std::map<int, CDistLoadInfo> LoadList;
    std::vector<CLoadArrow> MidArrowList1;
    std::vector<CLoadArrow> SideArrowList1;
    std::vector<CLoadArrow> MidArrowList;
    std::vector<CLoadArrow> SideArrowList;
};
