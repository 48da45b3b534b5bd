#pragma once

#include <vector>

#include "engine/geometry/Records.h"
#include "model/Convert.h"

struct sqlite3;
class CDrawContext;

// One quadrilateral piece of a soil block, in working coordinates.
class CPolygonInfo
{
public:
    CPolygonInfo();
    virtual ~CPolygonInfo();

    CPntStr p1;
    CPntStr p2;
    CPntStr p3;
    CPntStr p4;
    unsigned int color;
};

class CPolygonData
{
public:
    CPolygonData();
    virtual ~CPolygonData();

    virtual void Draw(CDrawContext& dc, CConvert convert) const;

    bool SaveToDb(sqlite3* db) const;
    bool LoadFromDb(sqlite3* db);

    std::vector<CPolygonInfo> PolygonList;
};
