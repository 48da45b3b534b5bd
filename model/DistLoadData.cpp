#include "model/DistLoadData.h"

#include <cmath>

#include "geometry/Polyline.h"
#include "model/GroundData.h"
#include "model/PntLoadData.h"
#include "model/TableIo.h"

namespace {
// Upper bound on the 1 m arrows of one load, so that absurd coordinates cannot exhaust memory.
constexpr int kMaxMidArrows = 100000;
}  // namespace

CDistLoadInfo::CDistLoadInfo()
    : id(0), X1(0.0), Load1(20.0), X2(0.0), Load2(20.0), Angle(270.0), color(255)
{
}
CDistLoadInfo::~CDistLoadInfo() = default;

CDistLoadData::CDistLoadData() = default;
CDistLoadData::~CDistLoadData() = default;

void CDistLoadData::Rebuild(std::vector<CPntStr> ground, int kind)
{
    if (kind == DATA_KIND_RAW) {
        MidArrowList1.clear();
        SideArrowList1.clear();
        MidArrowList.clear();
        SideArrowList.clear();
    } else if (kind == DATA_KIND_WORK) {
        MidArrowList.clear();
        SideArrowList.clear();
    }
    if (ground.size() < 2)
        return;
    LoadList.clear();

    std::vector<CLoadArrow>* mid = nullptr;
    std::vector<CLoadArrow>* side = nullptr;
    if (kind == DATA_KIND_RAW) {
        mid = &MidArrowList1;
        side = &SideArrowList1;
    } else if (kind == DATA_KIND_WORK) {
        mid = &MidArrowList;
        side = &SideArrowList;
    }

    const CPntStr g0 = ground.front();
    const CPntStr gN = ground.back();
    // No ground y lies beyond the largest x of the line (a line may turn back on itself).
    double groundMaxX = -HUGE_VAL;
    for (const CPntStr& g : ground) {
        if (g.x > groundMaxX)
            groundMaxX = g.x;
    }
    for (auto& [key, load] : LoadList1) {
        if (load.X1 - load.X2 > 0) {
            std::swap(load.X1, load.X2);
            std::swap(load.Load1, load.Load2);
        }
        if (std::fabs(load.X1 - load.X2) < 0.001)
            load.X2 = load.X1 + 0.001;
        // Ends that are not finite overlap no ground line.
        if (!std::isfinite(load.X1) || !std::isfinite(load.X2))
            continue;
        if (load.X2 - g0.x < 0.0001 || gN.x - load.X1 < 0.0001)
            continue;
        LoadList[key] = load;
        if (mid == nullptr)
            continue;
        const int32_t color = static_cast<int32_t>(load.color);

        double xs = load.X1;
        double ys = 0.0;
        if (!GetPolylineY(ground, xs, ys)) {
            xs = g0.x;
            ys = g0.y;
        }
        CPntStr t0;
        GetArrowTail(key, xs, ys, t0.x, t0.y);
        mid->emplace_back(t0, CPntStr(xs, ys), color);

        // Arrows every metre; none can stand beyond the end of the ground line.
        const double stop = std::fmin(load.X2, groundMaxX + 0.001);
        double x = xs + 1.0;
        for (int n = 0; x < stop && n < kMaxMidArrows; ++n) {
            double y = 0.0;
            if (GetPolylineY(ground, x, y)) {
                CPntStr t;
                GetArrowTail(key, x, y, t.x, t.y);
                mid->emplace_back(t, CPntStr(x, y), color);
            }
            const double next = x + 1.0;
            if (!(next > x))
                break;
            x = next;
        }

        double xe = load.X2;
        double ye = 0.0;
        if (!GetPolylineY(ground, xe, ye)) {
            xe = gN.x;
            ye = gN.y;
        }
        CPntStr te;
        GetArrowTail(key, xe, ye, te.x, te.y);
        mid->emplace_back(te, CPntStr(xe, ye), color);

        CPntStr prev = t0;
        for (const CPntStr& g : ground) {
            if (g.x - load.X1 > 0.0001 && load.X2 - g.x > 0.0001) {
                CPntStr tv;
                GetArrowTail(key, g.x, g.y, tv.x, tv.y);
                side->emplace_back(prev, tv, color);
                prev = tv;
            }
        }
        side->emplace_back(prev, te, color);
    }
}

void CDistLoadData::GetArrowTail(int key, double x, double y, double& tx, double& ty) const
{
    auto it = LoadList1.find(key);
    const CDistLoadInfo load = it != LoadList1.end() ? it->second : CDistLoadInfo();
    double q = load.Load1;
    // A load of zero width (never left so by Rebuild) is taken as uniform.
    if (std::fabs(load.Load1 - load.Load2) >= 0.0001 && load.X2 != load.X1)
        q = load.Load1 + (load.Load2 - load.Load1) * (x - load.X1) / (load.X2 - load.X1);
    LoadArrowTail(load.Angle, q / 10.0, x, y, tx, ty);
}

void CDistLoadData::OffsetWork(double dx, double dy)
{
    for (auto& [key, load] : LoadList) {
        load.X1 -= dx;
        load.X2 -= dx;
    }
    for (auto* list : {&MidArrowList, &SideArrowList}) {
        for (auto& a : *list) {
            linedata::Shift(a.FormPnt, dx, dy);
            linedata::Shift(a.ToPnt, dx, dy);
        }
    }
}

void CDistLoadData::DrawSketch(CDrawContext& dc, CConvert convert) const
{
    loaddata::DrawArrowList(dc, convert, MidArrowList1, 1);
    loaddata::DrawArrowList(dc, convert, SideArrowList1, 1, false);
}

void CDistLoadData::DrawWork(CDrawContext& dc, CConvert convert) const
{
    loaddata::DrawArrowList(dc, convert, MidArrowList, 1);
    loaddata::DrawArrowList(dc, convert, SideArrowList, 1, false);
}

bool CDistLoadData::SaveToDb(CSqliteDb& db) const
{
    CSqliteTransaction tx(db);
    if (!tx.Begun())
        return false;
    if (!tableio::SaveRecords(
            db,
            "create table if not exists DistLoadList(id integer primary key,load_id integer,"
            "data_type integetr,PosX1 real,PosX2 real,Load1 real,Load2 real,Angle real,"
            "color integer);",
            "DistLoadList",
            "insert into DistLoadList(id,load_id,data_type,PosX1,PosX2,Load1,Load2,"
            "Angle,color) values(@id,@load_id,@data_type,@PosX1,@PosX2,@Load1,@Load2,"
            "@Angle,@color)",
            "@load_id", LoadList1, LoadList, [](CSqliteStmt& st, const CDistLoadInfo& load) {
                st.BindDouble("@PosX1", load.X1);
                st.BindDouble("@PosX2", load.X2);
                st.BindDouble("@Load1", load.Load1);
                st.BindDouble("@Load2", load.Load2);
                st.BindDouble("@Angle", load.Angle);
                st.BindInt64("@color", load.color);
            }))
        return false;
    if (!loaddata::SaveArrowTable(db,
                                  "create table if not exists DistLoadArrowList(id integer primary key,"
                                  "data_type varchar(20),FormPntX real,FormPntY real,ToPntX real,"
                                  "ToPntY real,color integer );",
                                  "DistLoadArrowList",
                                  {{&MidArrowList1, "MidArrowList1"},
                                   {&SideArrowList1, "SideArrowList1"},
                                   {&MidArrowList, "MidArrowList"},
                                   {&SideArrowList, "SideArrowList"}},
                                  true))
        return false;
    return tx.Commit();
}

bool CDistLoadData::LoadFromDb(CSqliteDb& db)
{
    tableio::CLoadTransaction tx(db);
    CDistLoadData d;
    auto readLoads = [&](std::map<int, CDistLoadInfo>& out, const char* sql) {
        return tableio::ReadRows(db, sql, [&](CSqliteStmt& st) {
            const int key = st.ColumnInt(1);
            CDistLoadInfo& load = out[key];
            load.id = key;
            load.X1 = st.ColumnDouble(3);
            load.X2 = st.ColumnDouble(4);
            load.Load1 = st.ColumnDouble(5);
            load.Load2 = st.ColumnDouble(6);
            load.Angle = st.ColumnDouble(7);
            load.color = static_cast<COLORREF>(st.ColumnInt64(8));
        });
    };
    const char* arrows = "select id,data_type,FormPntX,FormPntY,ToPntX,ToPntY,color from "
                         "DistLoadArrowList where data_type=";
    const bool ok =
        readLoads(d.LoadList1, "select id,load_id,data_type,PosX1,PosX2,Load1,Load2,Angle,color from "
                               "DistLoadList  where data_type=1001 order by id;") &&
        readLoads(d.LoadList, "select id,load_id,data_type,PosX1,PosX2,Load1,Load2,Angle,color from "
                              "DistLoadList  where data_type=1002 order by id;") &&
        loaddata::ReadArrowRows(db, std::string(arrows) + "'MidArrowList1' order by id;",
                                d.MidArrowList1) &&
        loaddata::ReadArrowRows(db, std::string(arrows) + "'SideArrowList1' order by id;",
                                d.SideArrowList1) &&
        loaddata::ReadArrowRows(db, std::string(arrows) + "'MidArrowList' order by id;",
                                d.MidArrowList) &&
        loaddata::ReadArrowRows(db, std::string(arrows) + "'SideArrowList' order by id;",
                                d.SideArrowList);
    if (!ok)
        return false;
    LoadList1 = std::move(d.LoadList1);
    LoadList = std::move(d.LoadList);
    MidArrowList1 = std::move(d.MidArrowList1);
    SideArrowList1 = std::move(d.SideArrowList1);
    MidArrowList = std::move(d.MidArrowList);
    SideArrowList = std::move(d.SideArrowList);
    return true;
}
