/*
 * Draws, shifts, splits and stores a water line. Editing and work drawing touch just PntList,
 * sketch drawing uses PntList1, and saving and loading pass both lists in the same order, so
 * neither is taken for the other.
 */
#include "model/WaterData.h"

#include "geometry/Polyline.h"
#include "model/GroundData.h"

CWaterData::CWaterData() = default;
CWaterData::~CWaterData() = default;

void CWaterData::DrawWork(CDrawContext& dc, CConvert convert) const
{
    linedata::DrawLine(dc, convert, PntList, PS_DASHDOT, 1, RGB(0, 0, 255));
}

void CWaterData::DrawSketch(CDrawContext& dc, CConvert convert) const
{
    linedata::DrawLine(dc, convert, PntList1, PS_DASHDOT, 1, RGB(0, 0, 255));
}

void CWaterData::OffsetWork(double dx, double dy) { linedata::Shift(PntList, dx, dy); }

void CWaterData::TrimWork(std::vector<CPntStr> ground)
{
    // Fewer than two points form no segment to cross, so a lone point is dropped too.
    if (PntList.size() < 2) {
        PntList.clear();
        return;
    }
    InsertPolylineCross(PntList, ground);
}

void CWaterData::InsertLayerCross(std::map<int, CSoilInfo> soils)
{
    if (PntList.size() < 2) {
        PntList.clear();
        return;
    }
    std::vector<const std::vector<CPntStr>*> lines;
    lines.reserve(soils.size());
    // The pointers refer into the by-value parameter soils, which outlives the call below.
    for (const auto& [key, soil] : soils)
        lines.push_back(&soil.PntList);
    InsertPolylineCrossAll(PntList, lines);
}

bool CWaterData::SaveToDb(CSqliteDb& db) const
{
    return linedata::Save(db,
                          "create table if not exists WaterPntList(id integer primary key,"
                          "data_type integer,x real,y real);",
                          "WaterPntList", PntList1, PntList);
}

bool CWaterData::LoadFromDb(CSqliteDb& db)
{
    return linedata::Load(db, "WaterPntList", PntList1, PntList);
}
