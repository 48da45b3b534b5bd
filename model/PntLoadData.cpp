/*
 * Turns point loads placed along a ground line into arrows, draws them and stores them in SQLite.
 * LoadList1 is the source: Rebuild filters it against a ground polyline into LoadList and appends
 * an arrow to ArrowList1 (raw) or ArrowList (working), depending on the kind passed in. OffsetWork
 * then shifts the working side, and a later Rebuild starts again from LoadList1. SaveToDb and
 * LoadFromDb carry the four containers, with data_type 1001 marking raw rows and 1002 working
 * ones.
 */
#include "model/PntLoadData.h"

#include <cmath>
#include <cstdlib>

#include "geometry/Polyline.h"
#include "model/GroundData.h"
#include "model/TableIo.h"
#include "platform/Pixel.h"

namespace {
constexpr double kPi = 3.1415926535;
}

// A default load acts straight down: 270 degrees puts the tail above the tip, and Load 20 gives an
// arrow 2 units long after the division in GetArrowTail. Color 255 is pure red as a COLORREF.
CPntLoadInfo::CPntLoadInfo() : id(0), PosX(0.0), Load(20.0), Angle(270.0), color(255) {}
CPntLoadInfo::~CPntLoadInfo() = default;

// Steps back from the tip against the acting direction. The four right angles are matched exactly,
// so an upright or level arrow gets exactly the tip's x or y instead of a value with a rounding
// error from cos and sin.
void LoadArrowTail(double angle, double len, double x, double y, double& tx, double& ty)
{
    if (angle == 0.0) {
        tx = x - len;
        ty = y;
    } else if (angle == 90.0) {
        tx = x;
        ty = y - len;
    } else if (angle == 180.0) {
        tx = x + len;
        ty = y;
    } else if (angle == 270.0) {
        tx = x;
        ty = y + len;
    } else {
        // Adding pi turns the acting direction round to face the tail. With angle 300 and len 2, a
        // is 480 degrees, so the tail is at (x - 1, y + 1.73).
        const double a = angle * kPi / 180.0 + kPi;
        tx = x + len * std::cos(a);
        ty = y + len * std::sin(a);
    }
}

CPntLoadData::CPntLoadData() = default;
CPntLoadData::~CPntLoadData() = default;

void CPntLoadData::Rebuild(std::vector<CPntStr> ground, int kind)
{
    // A raw rebuild drops the working arrows as well, so they stay empty until a working rebuild
    // follows. A working rebuild leaves the raw arrows alone.
    if (kind == DATA_KIND_RAW) {
        ArrowList1.clear();
        ArrowList.clear();
    } else if (kind == DATA_KIND_WORK) {
        ArrowList.clear();
    }
    // One point gives no segment to stand on. The arrows are already cleared here, but LoadList
    // keeps its former content.
    if (ground.size() < 2)
        return;
    LoadList.clear();
    const CPntStr& g0 = ground.front();
    const CPntStr& gN = ground.back();
    for (const auto& [key, load] : LoadList1) {
        // A position that is not finite stands on no ground line.
        if (!std::isfinite(load.PosX))
            continue;
        // The ground must run from left to right, since front and back serve as its lowest and
        // highest x. A load may overshoot an end by 0.0001: on ground from 0 to 50, x = 50.00005
        // is kept and 50.001 is dropped.
        if (g0.x - load.PosX > 0.0001 || load.PosX - gN.x > 0.0001)
            continue;
        // Stored before the height lookup, so a load whose y cannot be found is still in LoadList,
        // just without an arrow.
        LoadList[key] = load;
        double y = 0.0;
        if (!GetPolylineY(ground, load.PosX, y))
            continue;
        CLoadArrow arrow;
        GetArrowTail(key, load.PosX, y, arrow.FormPnt.x, arrow.FormPnt.y);
        arrow.ToPnt = CPntStr(load.PosX, y);
        arrow.color = static_cast<int32_t>(load.color);
        if (kind == DATA_KIND_RAW)
            ArrowList1.push_back(arrow);
        else if (kind == DATA_KIND_WORK)
            ArrowList.push_back(arrow);
    }
}

// Looks the load up in LoadList1, not LoadList, so the key has to come from the source records. An
// unknown key gets the default load's angle and length. The length is a tenth of the load: 50
// draws 5 units.
void CPntLoadData::GetArrowTail(int key, double x, double y, double& tx, double& ty) const
{
    auto it = LoadList1.find(key);
    const CPntLoadInfo load = it != LoadList1.end() ? it->second : CPntLoadInfo();
    LoadArrowTail(load.Angle, load.Load / 10.0, x, y, tx, ty);
}

void CPntLoadData::OffsetWork(double dx, double dy)
{
    // A record holds no y, so dy affects the arrows alone. Calls add up until Rebuild copies PosX
    // from LoadList1 again.
    for (auto& [key, load] : LoadList)
        load.PosX -= dx;
    for (auto& a : ArrowList) {
        linedata::Shift(a.FormPnt, dx, dy);
        linedata::Shift(a.ToPnt, dx, dy);
    }
}

void DrawArrow(CDrawContext& dc, int x1, int y1, int x2, int y2)
{
    // Differences in double: pixel values near the int limits must not overflow.
    const double theta = std::atan2(static_cast<double>(y1) - y2, static_cast<double>(x1) - x2);
    // theta points from the tip back to the tail, so both barbs end 10 pixels back and 10/3 pixels
    // to either side. For a line from (0, 0) to (100, 0) they end at (90, -3) and (90, 3). With
    // both ends on one pixel theta is 0 and the head opens to the right.
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    const double w = 10.0 / 3.0;
    // The offset is truncated before the tip is added, so the head keeps its shape wherever it
    // stands.
    const int ax = PixelTrunc(x2 + std::trunc(10.0 * c - w * s));
    const int ay = PixelTrunc(y2 + std::trunc(10.0 * s + w * c));
    const int bx = PixelTrunc(x2 + std::trunc(10.0 * c + w * s));
    const int by = PixelTrunc(y2 + std::trunc(10.0 * s - w * c));
    dc.MoveTo(x1, y1);
    dc.LineTo(x2, y2);
    dc.LineTo(ax, ay);
    dc.MoveTo(x2, y2);
    dc.LineTo(bx, by);
}

namespace loaddata {
void DrawArrowList(CDrawContext& dc, const CConvert& convert, const std::vector<CLoadArrow>& arrows,
                   int penWidth, bool head)
{
    for (const CLoadArrow& a : arrows) {
        const DrawHandle pen = dc.CreatePen(PS_SOLID, penWidth, static_cast<COLORREF>(a.color));
        const DrawHandle old = dc.SelectObject(pen);
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        convert.WorldToScreen(a.FormPnt, x1, y1);
        convert.WorldToScreen(a.ToPnt, x2, y2);
        if (head) {
            DrawArrow(dc, x1, y1, x2, y2);
        } else {
            dc.MoveTo(x1, y1);
            dc.LineTo(x2, y2);
        }
        // The old pen goes back first, because GDI does not allow deleting a pen that is still
        // selected.
        dc.SelectObject(old);
        dc.DeleteObject(pen);
    }
}

bool SaveArrowTable(CSqliteDb& db, const char* create, const char* table,
                    const std::vector<std::pair<const std::vector<CLoadArrow>*, const char*>>& lists,
                    bool textKind)
{
    // The table name is pasted into the SQL text because SQLite cannot bind one. On failure the
    // old rows may already be deleted, so the caller must not commit.
    if (!db.Exec(create))
        return false;
    if (!db.Exec(std::string("delete from ") + table + ";"))
        return false;
    CSqliteStmt st;
    if (!st.Prepare(db, std::string("insert into ") + table +
                            "(id,data_type,FormPntX,FormPntY,ToPntX,ToPntY,color) values(@id,"
                            "@data_type,@FormPntX,@FormPntY,@ToPntX,@ToPntY,@color)"))
        return false;
    // The ids run on across the lists, as they are the primary key: three raw and two working
    // arrows get 1 to 3 and 4 to 5. Reading by id therefore restores the order within a list.
    int id = 1;
    for (const auto& [list, kind] : lists) {
        for (const CLoadArrow& a : *list) {
            tableio::NextRow(st);
            st.BindInt("@id", id++);
            if (textKind)
                st.BindText("@data_type", kind);
            else
                st.BindInt("@data_type", std::atoi(kind));
            st.BindDouble("@FormPntX", a.FormPnt.x);
            st.BindDouble("@FormPntY", a.FormPnt.y);
            st.BindDouble("@ToPntX", a.ToPnt.x);
            st.BindDouble("@ToPntY", a.ToPnt.y);
            st.BindInt("@color", a.color);
            if (!tableio::WriteRow(st))
                return false;
        }
    }
    return st.Finalize();
}

bool ReadArrowRows(CSqliteDb& db, const std::string& sql, std::vector<CLoadArrow>& out)
{
    // Columns are taken by position, so the query must select id, data_type, the four coordinates
    // and color in that order. Rows are appended to out.
    return tableio::ReadRows(
        db, sql,
        [&](CSqliteStmt& st) {
            out.emplace_back(CPntStr(st.ColumnDouble(2), st.ColumnDouble(3)),
                             CPntStr(st.ColumnDouble(4), st.ColumnDouble(5)),
                             static_cast<int32_t>(st.ColumnInt64(6)));
        },
        true);
}
}  // namespace loaddata

void CPntLoadData::DrawSketch(CDrawContext& dc, CConvert convert) const
{
    loaddata::DrawArrowList(dc, convert, ArrowList1, 2);
}

void CPntLoadData::DrawWork(CDrawContext& dc, CConvert convert) const
{
    loaddata::DrawArrowList(dc, convert, ArrowList, 2);
}

bool CPntLoadData::SaveToDb(CSqliteDb& db) const
{
    CSqliteTransaction tx(db);
    if (!tx.Begun())
        return false;
    if (!tableio::SaveRecords(
            db,
            "create table if not exists PntLoadList(id integer primary key,load_id integer,"
            "data_type integer,PosX real,Load real,Angle real,color integer);",
            "PntLoadList",
            "insert into PntLoadList(id,load_id,data_type,PosX,Load,Angle,color) "
            "values(@id,@load_id,@data_type,@PosX,@Load,@Angle,@color)",
            "@load_id", LoadList1, LoadList, [](CSqliteStmt& st, const CPntLoadInfo& load) {
                st.BindDouble("@PosX", load.PosX);
                st.BindDouble("@Load", load.Load);
                st.BindDouble("@Angle", load.Angle);
                // Bound as 64 bits because COLORREF is unsigned and its upper half would turn
                // negative in an int.
                st.BindInt64("@color", load.color);
            }))
        return false;
    if (!loaddata::SaveArrowTable(
            db,
            "create table if not exists PntLoadArrowList(id integer primary key,"
            "data_type integer,FormPntX real,FormPntY real,ToPntX real,ToPntY real,"
            "color integer );",
            "PntLoadArrowList", {{&ArrowList1, "1001"}, {&ArrowList, "1002"}}, false))
        return false;
    return tx.Commit();
}

bool CPntLoadData::LoadFromDb(CSqliteDb& db)
{
    tableio::CLoadTransaction tx(db);
    if (!tableio::KindsKnown(db, "PntLoadList") ||
        !tableio::KeysAreIntegers(db, "PntLoadList", "load_id") ||
        !tableio::KindsKnown(db, "PntLoadArrowList"))
        return false;
    // The rows go into locals first, so a failed read leaves the members as they were.
    std::map<int, CPntLoadInfo> raw;
    std::map<int, CPntLoadInfo> work;
    std::vector<CLoadArrow> arrows1;
    std::vector<CLoadArrow> arrows;
    auto readLoads = [&](std::map<int, CPntLoadInfo>& out, const char* sql) {
        return tableio::ReadRows(db, sql, [&](CSqliteStmt& st) {
            const int key = st.ColumnInt(1);
            // Rows with the same load_id share one entry, and the one with the highest id wins.
            CPntLoadInfo& load = out[key];
            load.id = key;
            load.PosX = st.ColumnDouble(3);
            load.Load = st.ColumnDouble(4);
            load.Angle = st.ColumnDouble(5);
            load.color = static_cast<COLORREF>(st.ColumnInt64(6));
        });
    };
    const bool ok =
        readLoads(raw, "select id,load_id,data_type,PosX,Load,Angle,color from PntLoadList where "
                       "data_type=1001 order by id;") &&
        readLoads(work, "select id,load_id,data_type,PosX,Load,Angle,color from PntLoadList where "
                        "data_type=1002 order by id;") &&
        loaddata::ReadArrowRows(db,
                                "select id,data_type,FormPntX,FormPntY,ToPntX,ToPntY,color from "
                                "PntLoadArrowList where data_type=1001 order by id;",
                                arrows1) &&
        loaddata::ReadArrowRows(db,
                                "select id,data_type,FormPntX,FormPntY,ToPntX,ToPntY,color from "
                                "PntLoadArrowList where data_type=1002 order by id;",
                                arrows);
    if (!ok)
        return false;
    LoadList1 = std::move(raw);
    LoadList = std::move(work);
    ArrowList1 = std::move(arrows1);
    ArrowList = std::move(arrows);
    return true;
}
