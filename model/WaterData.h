#pragma once

#include <map>
#include <vector>

#include "geometry/Records.h"
#include "model/Convert.h"
#include "platform/Color.h"
#include "platform/DrawContext.h"
#include "model/SoilData.h"

class CSqliteDb;


// Water line: raw line (1001) and working line (1002).
class CWaterData
{
public:
    CWaterData();
    virtual ~CWaterData();

    virtual void DrawWork(CDrawContext& dc, CConvert convert) const;
    virtual void DrawSketch(CDrawContext& dc, CConvert convert) const;
    virtual bool ReadClipData(class CClipReader& ar);

    void OffsetWork(double dx, double dy);
    // Inserts the crossings with the given line into the working line.
    void TrimWork(std::vector<CPntStr> ground);
    // Inserts the crossings with every working layer line, in key order.
    void InsertLayerCross(std::map<int, CSoilInfo> soils);

    bool SaveToDb(CSqliteDb& db) const;
    bool LoadFromDb(CSqliteDb& db);

    std::vector<CPntStr> PntList1;
    std::vector<CPntStr> PntList;
};
