/*
 * Shifts, draws, saves and loads a polyline through free helpers, which CGroundData applies to its
 * two point lists. PntList1 is the raw line shown by DrawSketch; PntList is the working line shown
 * by DrawWork and moved by OffsetWork. Both lines share one table, told apart by data_type.
 */
#include "model/GroundData.h"

#include <string>

#include "model/DrawHelpers.h"
#include "model/TableIo.h"

namespace linedata {

// Moves a point into a frame whose origin is (dx, dy), so adding the same values undoes it.
void Shift(CPntStr& p, double dx, double dy)
{
    p.x -= dx;
    p.y -= dy;
}

void Shift(std::vector<CPntStr>& line, double dx, double dy)
{
    for (CPntStr& p : line)
        Shift(p, dx, dy);
}

void DrawLine(CDrawContext& dc, const CConvert& convert, const std::vector<CPntStr>& line, int penStyle,
              int penWidth, COLORREF color)
{
    // Needed before front(), which is undefined on an empty vector. A single point moves the pen
    // but draws no segment.
    if (line.empty())
        return;
    modeldraw::ScopedPen pen(dc, penStyle, penWidth, color);
    modeldraw::MoveTo(dc, convert, line.front());
    for (std::size_t i = 1; i < line.size(); ++i)
        modeldraw::LineTo(dc, convert, line[i]);
}

bool Save(CSqliteDb& db, const char* createSql, const char* table, const std::vector<CPntStr>& raw,
          const std::vector<CPntStr>& work)
{
    CSqliteTransaction tx(db);
    if (!tx.Begun() || !db.Exec(createSql))
        return false;
    // The old rows go in the same transaction as the new ones, so the table is replaced as a
    // whole.
    if (!db.Exec(std::string("delete from ") + table + ";"))
        return false;
    CSqliteStmt st;
    if (!st.Prepare(db, std::string("insert into ") + table +
                            "(id,data_type,x,y) values(@id,@data_type,@x,@y)"))
        return false;
    // The id runs on across both kinds: three raw and two working points get 1 to 3 and 4 to 5.
    // Load sorts by id to restore the order of each line.
    int id = 1;
    // Every point is written: the readers take every row.
    for (int kind : {DATA_KIND_RAW, DATA_KIND_WORK}) {
        for (const CPntStr& p : kind == DATA_KIND_RAW ? raw : work) {
            tableio::NextRow(st);
            st.BindInt("@id", id++);
            st.BindInt("@data_type", kind);
            st.BindDouble("@x", p.x);
            st.BindDouble("@y", p.y);
            if (!tableio::WriteRow(st))
                return false;
        }
    }
    // The statement is closed before the commit, and an error on closing it counts as a failed
    // save.
    if (!st.Finalize())
        return false;
    return tx.Commit();
}

bool Load(CSqliteDb& db, const char* table, std::vector<CPntStr>& raw, std::vector<CPntStr>& work)
{
    tableio::CLoadTransaction tx(db);
    if (!tableio::KindsKnown(db, table))
        return false;
    // Both lines are read into locals, so the caller's vectors change together or not at all.
    std::vector<CPntStr> r;
    std::vector<CPntStr> w;
    const std::string select = std::string("select id,data_type,x,y from ") + table;
    // The literals 1001 and 1002 must agree with the kinds that Save binds, raw first.
    if (!tableio::ReadPoints(db, select + " where data_type=1001 order by id;", 2, 3, r) ||
        !tableio::ReadPoints(db, select + " where data_type=1002 order by id;", 2, 3, w))
        return false;
    raw = std::move(r);
    work = std::move(w);
    return true;
}

}  // namespace linedata

CGroundData::CGroundData() = default;
CGroundData::~CGroundData() = default;

void CGroundData::DrawWork(CDrawContext& dc, CConvert convert) const
{
    linedata::DrawLine(dc, convert, PntList, PS_SOLID, 2, RGB(0, 0, 0));
}

void CGroundData::DrawSketch(CDrawContext& dc, CConvert convert) const
{
    linedata::DrawLine(dc, convert, PntList1, PS_SOLID, 2, RGB(0, 0, 0));
}

void CGroundData::OffsetWork(double dx, double dy) { linedata::Shift(PntList, dx, dy); }

bool CGroundData::SaveToDb(CSqliteDb& db) const
{
    return linedata::Save(db,
                          "create table if not exists GroundPntList(id integer primary key,"
                          "data_type integer,x real, y real);",
                          "GroundPntList", PntList1, PntList);
}

bool CGroundData::LoadFromDb(CSqliteDb& db)
{
    return linedata::Load(db, "GroundPntList", PntList1, PntList);
}
