#pragma once

#include <map>
#include <vector>

#include "engine/geometry/Records.h"
#include "methods/Solution.h"
#include "model/Convert.h"

struct sqlite3;
class CDrawContext;

class CPntLoadInfo
{
public:
    CPntLoadInfo();
    virtual ~CPntLoadInfo();

    int id;
    double PosX;
    double Load;
    double Angle;
    unsigned int color;
};

// Line from pixel (x1, y1) to (x2, y2) with an open arrow head at (x2, y2).
void DrawArrow(CDrawContext& dc, int x1, int y1, int x2, int y2);

// Tail of a load arrow of length len whose tip is (x, y) and which acts along angle degrees.
void LoadArrowTail(double angle, double len, double x, double y, double& tx, double& ty);

class CPntLoadData
{
public:
    CPntLoadData();
    virtual ~CPntLoadData();

    virtual void DrawSketch(CDrawContext& dc, CConvert convert) const;
    virtual void DrawWork(CDrawContext& dc, CConvert convert) const;

    // kind 1001: raw ground line, fills ArrowList1; kind 1002: working ground line, fills ArrowList.
    void Rebuild(std::vector<CPntStr> ground, int kind);
    void GetArrowTail(int key, double x, double y, double& tx, double& ty) const;
    void OffsetWork(double dx, double dy);
    // Adds the working loads to the slices of one trial surface (engine); groundPnts are
    // the slip points with the ground's y.
    void ApplyToSlices(const std::vector<CSurfPntInfo>& groundPnts, std::vector<CSliceInfo>& slices,
                       double yc, double R) const;

    bool SaveToDb(sqlite3* db) const;
    bool LoadFromDb(sqlite3* db);

    std::map<int, CPntLoadInfo> LoadList1;
    std::map<int, CPntLoadInfo> LoadList;
    std::vector<CLoadArrow> ArrowList1;
    std::vector<CLoadArrow> ArrowList;
};
