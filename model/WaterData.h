#pragma once

#include <map>
#include <vector>

#include "engine/geometry/Records.h"
#include "model/Convert.h"
#include "model/SoilData.h"

struct sqlite3;
class CDrawContext;

// Water line: raw line (1001) and working line (1002).
class CWaterData
{
public:
    CWaterData();
    virtual ~CWaterData();

    virtual void DrawWork(CDrawContext& dc, CConvert convert) const;
    virtual void DrawSketch(CDrawContext& dc, CConvert convert) const;

    void OffsetWork(double dx, double dy);
    // Inserts the crossings with the given line into the working line.
    void TrimWork(std::vector<CPntStr> ground);
    // Inserts the crossings with every working layer line, in key order.
    void InsertLayerCross(std::map<int, CSoilInfo> soils);

    bool SaveToDb(sqlite3* db) const;
    bool LoadFromDb(sqlite3* db);

    std::vector<CPntStr> PntList1;
    std::vector<CPntStr> PntList;
};
