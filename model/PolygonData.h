/*
 * Holds the soil blocks' filled pieces as one ordered list that is drawn, saved and loaded as a
 * whole.
 */
#pragma once

#include <vector>

#include "geometry/Records.h"
#include "model/Convert.h"
#include "platform/Color.h"
#include "platform/DrawContext.h"

class CSqliteDb;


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
    COLORREF color;
};

class CPolygonData
{
public:
    CPolygonData();
    virtual ~CPolygonData();

    virtual void Draw(CDrawContext& dc, CConvert convert) const;

    bool SaveToDb(CSqliteDb& db) const;
    bool LoadFromDb(CSqliteDb& db);

    // Order matters: where pieces overlap, a later one is painted over an earlier one.
    std::vector<CPolygonInfo> PolygonList;
};
