#pragma once

#include <map>
#include <string>
#include <vector>

#include "geometry/Records.h"
#include "model/Convert.h"
#include "platform/Color.h"
#include "platform/DrawContext.h"

class CSqliteDb;


// One soil or rock layer; its line is the layer's lower boundary.
class CSoilInfo
{
public:
    CSoilInfo();
    virtual ~CSoilInfo();

    int soil_id;
    std::string name;
    double r;
    double c;
    double fi;
    double rsat;
    double csat;
    double fisat;
    double frbk;
    COLORREF color;
    std::vector<CPntStr> PntList1;  // raw line
    std::vector<CPntStr> PntList;   // working line
};

// Where a working layer line crosses a vertical.
struct CSoilLevelInfo {
    double y = 0.0;
    int soil_id = 0;
};

// Sorts levels by y, equal levels by layer key; a level that is not a number sorts last.
void SortLayerLevels(std::vector<CSoilLevelInfo>& list);

class CSoilData
{
public:
    CSoilData();
    virtual ~CSoilData();

    virtual void DrawSketch(CDrawContext& dc, CConvert convert) const;
    virtual void DrawWork(CDrawContext& dc, CConvert convert) const;
    virtual bool ReadClipData(class CClipReader& ar);

    void ClipWork(double x1, double x2);
    void TrimWork(std::vector<CPntStr> ground);
    void OffsetWork(double dx, double dy);
    // Appends the levels of every working line at x; sorts by y, then by layer key.
    void GetLayersAtX(double x, std::vector<CSoilLevelInfo>& list) const;

    bool SaveToDb(CSqliteDb& db) const;
    // Replaces the map from SoilList and SoilPntList; a missing table gives no layers.
    // False when a table cannot be read; the map is then unchanged.
    bool LoadFromDb(CSqliteDb& db);

    std::map<int, CSoilInfo> SoilMap;
};
