#pragma once

#include <vector>

#include "geometry/Records.h"
#include "model/Convert.h"
#include "platform/Color.h"
#include "platform/DrawContext.h"

class CSqliteDb;


// Ground line: raw line as entered (1001) and working line built by the check (1002).
class CGroundData
{
public:
    CGroundData();
    virtual ~CGroundData();

    virtual void DrawWork(CDrawContext& dc, CConvert convert) const;
    virtual void DrawSketch(CDrawContext& dc, CConvert convert) const;

    void OffsetWork(double dx, double dy);
    bool ReadClipData(class CClipReader& ar);  // true when it replaced the raw line

    // Writes GroundPntList in one transaction; false (rolled back) on any failure.
    bool SaveToDb(CSqliteDb& db) const;
    // Replaces both lines from GroundPntList; a missing table gives empty lines.
    // False when the table cannot be read; the lines are then unchanged.
    bool LoadFromDb(CSqliteDb& db);

    std::vector<CPntStr> PntList1;
    std::vector<CPntStr> PntList;
};

// Shared by the lines of the model.
namespace linedata {
// Moves a working point, or every point of a line, by (-dx, -dy).
void Shift(CPntStr& p, double dx, double dy);
void Shift(std::vector<CPntStr>& line, double dx, double dy);
void DrawLine(CDrawContext& dc, const CConvert& convert, const std::vector<CPntStr>& line, int penStyle,
              int penWidth, COLORREF color);
bool Save(CSqliteDb& db, const char* createSql, const char* table, const std::vector<CPntStr>& raw,
          const std::vector<CPntStr>& work);
bool Load(CSqliteDb& db, const char* table, std::vector<CPntStr>& raw, std::vector<CPntStr>& work);
}  // namespace linedata
