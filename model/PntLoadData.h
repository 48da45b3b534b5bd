#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "geometry/Records.h"
#include "methods/Solution.h"
#include "model/Convert.h"
#include "platform/Color.h"
#include "platform/DrawContext.h"

class CSqliteDb;


class CPntLoadInfo
{
public:
    CPntLoadInfo();
    virtual ~CPntLoadInfo();

    int id;
    double PosX;
    double Load;
    double Angle;
    COLORREF color;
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
    bool ReadClipData(class CClipReader& ar);
    // Adds the working loads to the slices of one trial surface (engine); groundPnts are
    // the slip points with the ground's y.
    void ApplyToSlices(const std::vector<CSurfPntInfo>& groundPnts, std::vector<CSliceInfo>& slices,
                       double yc, double R) const;

    bool SaveToDb(CSqliteDb& db) const;
    bool LoadFromDb(CSqliteDb& db);

    std::map<int, CPntLoadInfo> LoadList1;
    std::map<int, CPntLoadInfo> LoadList;
    std::vector<CLoadArrow> ArrowList1;
    std::vector<CLoadArrow> ArrowList;
};

// Arrow drawing and arrow tables shared by the point and distributed loads.
namespace loaddata {
// Each arrow in its own colour; a plain line from tail to tip when head is false.
void DrawArrowList(CDrawContext& dc, const CConvert& convert, const std::vector<CLoadArrow>& arrows,
                   int penWidth, bool head = true);
// Creates, empties and fills one arrow table inside the caller's transaction; data_type is
// bound as text when textKind, else as the integer the kind names.
bool SaveArrowTable(CSqliteDb& db, const char* create, const char* table,
                    const std::vector<std::pair<const std::vector<CLoadArrow>*, const char*>>& lists,
                    bool textKind);
bool ReadArrowRows(CSqliteDb& db, const std::string& sql, std::vector<CLoadArrow>& out);
}  // namespace loaddata
