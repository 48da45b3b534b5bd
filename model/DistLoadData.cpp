/*
 * Turns the entered distributed loads into the effective loads on the ground line and into the
 * arrows and outlines that show them. Rebuild normalises LoadList1 in place, copies the loads that
 * overlap the ground to LoadList and fills the arrow lists of the requested kind, with
 * GetArrowTail giving the tails. The draw methods show those stored lists, so a changed load
 * appears after the next Rebuild. OffsetWork moves the working data, while SaveToDb and LoadFromDb
 * carry both maps and all four lists.
 */
#include "model/DistLoadData.h"

#include <algorithm>
#include <cmath>

#include "geometry/Polyline.h"
#include "model/GroundData.h"
#include "model/PntLoadData.h"
#include "model/TableIo.h"

namespace {

// The arrows and outline segments of all loads of one kind together: a drawing needs no
// more than it has pixels. Within it every load has an arrow each metre and an outline
// point at every ground point; beyond it all loads space their arrows and outline points
// by the same whole factor. Loads and their forces on slices do not depend on it.
constexpr double kMaxDrawnElements = 50000.0;

// The ground points strictly inside (x1, x2) by more than 0.0001, in line order: a range of
// indices when the line's x never falls, else every point is tested.
struct CInsideRange {
    std::size_t begin = 0;
    std::size_t end = 0;
    // When set, the range is the whole line and the caller must still pass each point through
    // Inside.
    bool tested = false;
};

// Both searches need ascending x, hence the fallback for a line that turns back. The second search
// starts at lo, so end is never before begin. With ground x of 0, 5, 10, 15 and a load from 0 to
// 10, lo stops at 5 and hi at 10, which gives the range 1 to 2 and the single point 5.
CInsideRange InsideRange(const std::vector<CPntStr>& ground, bool sorted, double x1, double x2)
{
    CInsideRange r;
    if (!sorted) {
        r.end = ground.size();
        r.tested = true;
        return r;
    }
    auto lo = std::upper_bound(ground.begin(), ground.end(), x1,
                               [](double x, const CPntStr& g) { return g.x - x > 0.0001; });
    auto hi = std::lower_bound(lo, ground.end(), x2,
                               [](const CPntStr& g, double x) { return x - g.x > 0.0001; });
    r.begin = static_cast<std::size_t>(lo - ground.begin());
    r.end = static_cast<std::size_t>(hi - ground.begin());
    return r;
}

bool Inside(const CPntStr& g, double x1, double x2) { return g.x - x1 > 0.0001 && x2 - g.x > 0.0001; }

}  // namespace

CDistLoadInfo::CDistLoadInfo()
    : id(0), X1(0.0), Load1(20.0), X2(0.0), Load2(20.0), Angle(270.0), color(255)
{
}
CDistLoadInfo::~CDistLoadInfo() = default;

CDistLoadData::CDistLoadData() = default;
CDistLoadData::~CDistLoadData() = default;

// A raw rebuild clears the working arrows too, while a working rebuild keeps the raw ones. With
// another kind the loads are still normalised and LoadList refilled, but no arrows are made. A
// ground of fewer than two points ends the call after the clearing, with both load maps as they
// were.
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
    const bool sorted = std::is_sorted(ground.begin(), ground.end(),
                                       [](const CPntStr& a, const CPntStr& b) { return a.x < b.x; });

    // Normalise the ends and pick the effective loads; count what their drawing would hold.
    double demand = 0.0;
    for (auto& [key, load] : LoadList1) {
        // The load values travel with their ends: X1 8, Load1 10, X2 3, Load2 30 becomes X1 3,
        // Load1 30, X2 8, Load2 10. The change is made in LoadList1 itself, so the entered load
        // stays normalised.
        if (load.X1 - load.X2 > 0) {
            std::swap(load.X1, load.X2);
            std::swap(load.Load1, load.Load2);
        }
        // A point-like load is widened because GetArrowTail divides by the width.
        if (std::fabs(load.X1 - load.X2) < 0.001)
            load.X2 = load.X1 + 0.001;
        // Ends that are not finite overlap no ground line.
        if (!std::isfinite(load.X1) || !std::isfinite(load.X2))
            continue;
        // Touching an end of the ground is no overlap: on a ground from 0 to 50, a load from 50 to
        // 60 is left out. The first and last points of the line decide this, not its smallest and
        // largest x.
        if (load.X2 - g0.x < 0.0001 || gN.x - load.X1 < 0.0001)
            continue;
        // Copied after the normalising, so both maps hold the same ends and values under the same
        // key.
        LoadList[key] = load;
        if (mid == nullptr)
            continue;
        double xs = load.X1;
        double ys = 0.0;
        // The same start is chosen again in the drawing loop below; the two must agree, or the
        // count no longer matches what is drawn.
        if (!GetPolylineY(ground, xs, ys))
            xs = g0.x;
        const double span = std::fmin(load.X2, groundMaxX + 0.001) - xs;
        // The 3 stands for the first arrow, the last arrow and the closing outline segment. The
        // span adds about one arrow a metre, and the ground points inside the load add one segment
        // each below.
        demand += 3.0 + (span > 0 ? span : 0.0);
        const CInsideRange r = InsideRange(ground, sorted, load.X1, load.X2);
        if (!r.tested) {
            demand += static_cast<double>(r.end - r.begin);
        } else {
            for (const CPntStr& g : ground)
                demand += Inside(g, load.X1, load.X2) ? 1.0 : 0.0;
        }
    }
    if (mid == nullptr)
        return;
    // 1 while the whole drawing stays within its bound, as for every model of sound size.
    double factor = 1.0;
    // A demand of 120000 gives ceil(2.4) = 3, so arrows stand every 3 metres and every third
    // inside ground point joins the outline.
    if (demand > kMaxDrawnElements)
        factor = std::ceil(demand / kMaxDrawnElements);
    // Comparing before the cast keeps a factor too large for size_t from being converted. A stride
    // of ground.size() still takes the first inside point of each load.
    const std::size_t stride =
        factor < static_cast<double>(ground.size()) ? static_cast<std::size_t>(factor) : ground.size();

    for (const auto& [key, load] : LoadList) {
        const int32_t color = static_cast<int32_t>(load.color);

        double xs = load.X1;
        double ys = 0.0;
        // A load that starts off the ground gets its first arrow at the line's first point.
        if (!GetPolylineY(ground, xs, ys)) {
            xs = g0.x;
            ys = g0.y;
        }
        CPntStr t0;
        GetArrowTail(key, xs, ys, t0.x, t0.y);
        mid->emplace_back(t0, CPntStr(xs, ys), color);

        // Arrows every metre (every factor metres in a drawing beyond its bound); none can
        // stand beyond the end of the ground line.
        const double stop = std::fmin(load.X2, groundMaxX + 0.001);
        double x = xs + factor;
        while (x < stop) {
            double y = 0.0;
            if (GetPolylineY(ground, x, y)) {
                CPntStr t;
                GetArrowTail(key, x, y, t.x, t.y);
                mid->emplace_back(t, CPntStr(x, y), color);
            }
            const double next = x + factor;
            // At a very large x, adding the factor may not change the value, and the loop would
            // never end.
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

        // The outline runs from tail to tail: from the first arrow, over the chosen ground points,
        // to the last arrow. With no ground point inside, it is the single segment from t0 to te.
        CPntStr prev = t0;
        const CInsideRange r = InsideRange(ground, sorted, load.X1, load.X2);
        std::size_t inside = 0;
        for (std::size_t i = r.begin; i < r.end; ++i) {
            const CPntStr& g = ground[i];
            if (r.tested && !Inside(g, load.X1, load.X2))
                continue;
            // Skipped points are counted too, so a stride of 3 takes inside points 0, 3, 6 and so
            // on.
            if (inside++ % stride != 0)
                continue;
            CPntStr tv;
            GetArrowTail(key, g.x, g.y, tv.x, tv.y);
            side->emplace_back(prev, tv, color);
            prev = tv;
        }
        side->emplace_back(prev, te, color);
    }
}

// Interpolates the load linearly at x and passes a tenth of it on as the arrow's length. With
// Load1 10 at X1 0 and Load2 30 at X2 10, x 5 gives q 20 and a length of 2. The ends come from
// LoadList1, which OffsetWork does not move, so x must be in unshifted coordinates. An unknown key
// falls back to the default uniform load of 20.
void CDistLoadData::GetArrowTail(int key, double x, double y, double& tx, double& ty) const
{
    auto it = LoadList1.find(key);
    const CDistLoadInfo load = it != LoadList1.end() ? it->second : CDistLoadInfo();
    double q = load.Load1;
    // A load of zero width (never left so by Rebuild) is taken as uniform.
    if (std::fabs(load.Load1 - load.Load2) >= 0.0001 && load.X2 != load.X1) {
        q = load.Load1 + (load.Load2 - load.Load1) * (x - load.X1) / (load.X2 - load.X1);
        // Values of opposite sign near the limit: their difference is not finite.
        if (!std::isfinite(q)) {
            // Weighting each value by itself avoids the difference: for x between the ends,
            // neither product exceeds its own load in size.
            const double t = (x - load.X1) / (load.X2 - load.X1);
            q = load.Load1 * (1.0 - t) + load.Load2 * t;
        }
    }
    LoadArrowTail(load.Angle, q / 10.0, x, y, tx, ty);
}

// Subtracts the offset, so X1 105 with dx 100 becomes 5. The raw map and raw arrows stay in place,
// and repeated calls add up. The loads ignore dy because they store no y.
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

// Loads and arrows go under one transaction, and Commit is reached once both tables are written,
// so the stored arrows match the stored loads.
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
    if (!tableio::KindsKnown(db, "DistLoadList") ||
        !tableio::KeysAreIntegers(db, "DistLoadList", "load_id") ||
        !tableio::KindsKnown(db, "DistLoadArrowList",
                             {"MidArrowList1", "SideArrowList1", "MidArrowList", "SideArrowList"}))
        return false;
    // Everything is read into a temporary object first, so a failure in any of the six reads
    // leaves the current loads and arrows unchanged.
    CDistLoadData d;
    auto readLoads = [&](std::map<int, CDistLoadInfo>& out, const char* sql) {
        return tableio::ReadRows(db, sql, [&](CSqliteStmt& st) {
            const int key = st.ColumnInt(1);
            // Rows come in id order, so if a load_id occurs twice within a kind, the later row
            // overwrites the earlier.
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
    // Here data_type holds the list's name as text; the names must match those SaveToDb pairs with
    // the lists.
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
