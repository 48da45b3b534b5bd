/*
 * Keeps the soil layers in a map by key, each with a raw line, PntList1, and a working line,
 * PntList, derived from it. ClipWork rebuilds the working lines from the raw ones, so the results
 * of TrimWork and OffsetWork are lost on each call and have to be applied again after it.
 * GetLayersAtX reads the working lines and therefore answers in their current, possibly shifted,
 * coordinates. SaveToDb and LoadFromDb carry both lines of each layer through two tables, tied
 * together by the map key.
 */
#include "model/SoilData.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "geometry/Polyline.h"
#include "model/GroundData.h"
#include "model/TableIo.h"
#include "platform/Rand15.h"

CSoilInfo::CSoilInfo()
    : soil_id(0), name("岩土层"), r(18.0), c(10.0), fi(15.0), rsat(19.0), csat(10.0), fisat(15.0),
      frbk(50.0), color(0)
{
    // A draw of up to 32767 gives at most 32767 / 129 = 254, so each part fits its byte. Separate
    // statements also fix the order of the draws, which operands of a single expression would not.
    const COLORREF blue = static_cast<COLORREF>(Rand15() / 129);
    const COLORREF green = static_cast<COLORREF>(Rand15() / 129);
    const COLORREF red = static_cast<COLORREF>(Rand15() / 129);
    color = (blue << 16) | (green << 8) | red;
}

CSoilInfo::~CSoilInfo() = default;

CSoilData::CSoilData() = default;
CSoilData::~CSoilData() = default;

void CSoilData::DrawSketch(CDrawContext& dc, CConvert convert) const
{
    for (const auto& [key, soil] : SoilMap) {
        // A line needs two points; a layer whose working line was clipped away can still show its
        // raw line here.
        if (soil.PntList1.size() >= 2)
            linedata::DrawLine(dc, convert, soil.PntList1, PS_SOLID, 1, soil.color);
    }
}

void CSoilData::DrawWork(CDrawContext& dc, CConvert convert) const
{
    for (const auto& [key, soil] : SoilMap) {
        if (soil.PntList.size() >= 2)
            linedata::DrawLine(dc, convert, soil.PntList, PS_SOLID, 2, RGB(120, 120, 120));
    }
}

void CSoilData::ClipWork(double x1, double x2)
{
    for (auto& [key, soil] : SoilMap) {
        // Cleared before the attempt, so a layer for which the clip reports nothing ends with an
        // empty working line and not with the previous one.
        soil.PntList.clear();
        std::vector<CPntStr> out;
        if (ClipPolylineByXRange(soil.PntList1, x1, x2, false, out))
            soil.PntList = std::move(out);
    }
}

namespace {

// The part of a sorted ground line that trimming a finite sorted line against it looks at:
// its vertices within 0.001 of the line's x-range, one more at each end, and at least two.
// Heights and crossings on it are those on the whole ground line.
void GroundNear(const std::vector<CPntStr>& ground, const std::vector<CPntStr>& line,
                std::vector<CPntStr>& out)
{
    // front() and back() require a non-empty line, and the searches below require ground sorted by
    // x; TrimWork checks both before calling.
    const double lo = line.front().x - 0.001, hi = line.back().x + 0.001;
    const auto xLess = [](const CPntStr& p, double x) { return p.x < x; };
    const auto first = std::lower_bound(ground.begin(), ground.end(), lo, xLess);
    const auto last = std::upper_bound(ground.begin(), ground.end(), hi,
                                       [](double x, const CPntStr& p) { return x < p.x; });
    const size_t n = ground.size();
    size_t i0 = static_cast<size_t>(first - ground.begin());
    // `last` is the first vertex beyond `hi` and is itself kept as the extra one at the right.
    // With ground at x = 0, 10, 20, 30 and a line from 12 to 18, `first` and `last` both give
    // index 2; i0 steps back to 1, so the vertices at 10 and 20 remain.
    size_t i1 = std::min(n - 1, static_cast<size_t>(last - ground.begin()));
    if (i0 > 0)
        --i0;
    // Happens when the ground lies wholly to one side of the line. With ground at 0 and 10 and a
    // line from 20 to 30, both indices are 1 and i0 drops to 0; with ground wholly to the right
    // both are 0 and i1 rises to 1. This relies on n >= 2.
    if (i1 == i0) {
        if (i1 + 1 < n)
            ++i1;
        else
            --i0;
    }
    out.assign(ground.begin() + static_cast<long>(i0), ground.begin() + static_cast<long>(i1) + 1);
}

}  // namespace

void CSoilData::TrimWork(std::vector<CPntStr> ground)
{
    std::vector<std::vector<CPntStr>*> lines;
    lines.reserve(SoilMap.size());
    const bool sorted = ground.size() >= 2 && IsFiniteSortedByX(ground);
    std::vector<CPntStr> near;
    for (auto& [key, soil] : SoilMap) {
        // The shortcut needs order in both lines; otherwise the whole ground line is used.
        const bool part = sorted && !soil.PntList.empty() && IsFiniteSortedByX(soil.PntList);
        if (part)
            GroundNear(ground, soil.PntList, near);
        KeepLongestRunBelow(soil.PntList, part ? near : ground);
        InsertPolylineCross(soil.PntList, part ? near : ground);
        // The pointers stay valid because map nodes do not move and nothing is inserted into
        // SoilMap meanwhile. The crossing step waits until every line has been trimmed.
        lines.push_back(&soil.PntList);
    }
    // Every line crossed with every other, in key order.
    InsertCrossesOfLines(lines);
}

void CSoilData::OffsetWork(double dx, double dy)
{
    for (auto& [key, soil] : SoilMap)
        linedata::Shift(soil.PntList, dx, dy);
}

void CSoilData::GetLayersAtX(double x, std::vector<CSoilLevelInfo>& list) const
{
    for (const auto& [key, soil] : SoilMap) {
        double y = 0.0;
        if (GetPolylineY(soil.PntList, x, y))
            list.push_back({y, key});
    }
    // `list` is appended to, not cleared, so entries the caller already had are sorted in with the
    // new ones.
    SortLayerLevels(list);
}

void SortLayerLevels(std::vector<CSoilLevelInfo>& list)
{
    std::sort(list.begin(), list.end(), [](const CSoilLevelInfo& a, const CSoilLevelInfo& b) {
        const bool na = std::isnan(a.y);
        const bool nb = std::isnan(b.y);
        // NaN goes last. Left to plain `<` it would look equivalent to every number, which breaks
        // the consistent ordering std::sort requires.
        if (na != nb)
            return nb;
        if (!na && a.y != b.y)
            return a.y < b.y;
        // The id settles equal heights, since std::sort keeps no order among equals: (5, id 2),
        // (3, id 4), (5, id 1) becomes ids 4, 1, 2.
        return a.soil_id < b.soil_id;
    });
}

bool CSoilData::SaveToDb(CSqliteDb& db) const
{
    CSqliteTransaction tx(db);
    if (!tx.Begun())
        return false;
    if (!db.Exec("create table if not exists SoilList(id integer primary key,soil_id integer,"
                 "name varchar(100),r real,c real,fi real,rsat real,csat real,fisat real,"
                 "frbk real,color integer);"))
        return false;
    if (!db.Exec("delete from SoilList;"))
        return false;
    {
        CSqliteStmt st;
        if (!st.Prepare(db, "insert into SoilList(id,soil_id,name,r,c,fi,rsat,csat,fisat,frbk,color) "
                            "values(@id,@soil_id,@name,@r,@c,@fi,@rsat,@csat,@fisat,@frbk,@color)"))
            return false;
        int id = 1;
        for (const auto& [key, soil] : SoilMap) {
            tableio::NextRow(st);
            st.BindInt("@id", id++);
            // The map key is stored, not soil.soil_id; loading sets soil_id from it, so the two
            // agree afterwards.
            st.BindInt("@soil_id", key);
            tableio::BindText(st, "@name", soil.name);
            st.BindDouble("@r", soil.r);
            st.BindDouble("@c", soil.c);
            st.BindDouble("@fi", soil.fi);
            st.BindDouble("@rsat", soil.rsat);
            st.BindDouble("@csat", soil.csat);
            st.BindDouble("@fisat", soil.fisat);
            st.BindDouble("@frbk", soil.frbk);
            // 64 bits hold the unsigned colour without a change of sign.
            st.BindInt64("@color", soil.color);
            if (!tableio::WriteRow(st))
                return false;
        }
        if (!st.Finalize())
            return false;
    }
    if (!db.Exec("create table if not exists SoilPntList(id integer primary key,soil_id integer,"
                 "data_type integer,x real, y real);"))
        return false;
    if (!db.Exec("delete from SoilPntList;"))
        return false;
    CSqliteStmt st;
    if (!st.Prepare(db, "insert into SoilPntList(id,soil_id,data_type,x,y) "
                        "values(@id,@soil_id,@data_type,@x,@y)"))
        return false;
    // One counter runs through both kinds, and loading sorts by it, which preserves point order.
    // With raw lines of 3 and 2 points, ids 1 to 5 are raw and the working points start at 6.
    int id = 1;
    // Every point is written: the reader takes every row.
    for (int kind : {DATA_KIND_RAW, DATA_KIND_WORK}) {
        for (const auto& [key, soil] : SoilMap) {
            for (const CPntStr& p : kind == DATA_KIND_RAW ? soil.PntList1 : soil.PntList) {
                tableio::NextRow(st);
                st.BindInt("@id", id++);
                st.BindInt("@soil_id", key);
                st.BindInt("@data_type", kind);
                st.BindDouble("@x", p.x);
                st.BindDouble("@y", p.y);
                if (!tableio::WriteRow(st))
                    return false;
            }
        }
    }
    if (!st.Finalize())
        return false;
    return tx.Commit();
}

bool CSoilData::LoadFromDb(CSqliteDb& db)
{
    tableio::CLoadTransaction tx(db);
    if (!tableio::KeysAreIntegers(db, "SoilList", "soil_id") ||
        !tableio::KindsKnown(db, "SoilPntList") ||
        !tableio::KeysAreIntegers(db, "SoilPntList", "soil_id"))
        return false;
    // Filled aside and moved into SoilMap only after both reads succeed, so a failed load keeps
    // the present layers.
    std::map<int, CSoilInfo> soils;
    bool ok = tableio::ReadRows(
        db, "select id,soil_id,name,r,c,fi,rsat,csat,fisat,frbk,color from SoilList;",
        [&](CSqliteStmt& st) {
            const int key = st.ColumnInt(1);
            // A new key default-constructs the layer, which draws a random colour before the
            // stored one replaces it. Rows sharing a soil_id fill the same entry, the later one
            // read winning.
            CSoilInfo& soil = soils[key];
            soil.soil_id = key;
            soil.name = st.ColumnIsNull(2) ? std::string() : Utf8ToCString(st.ColumnText(2).c_str());
            soil.r = st.ColumnDouble(3);
            soil.c = st.ColumnDouble(4);
            soil.fi = st.ColumnDouble(5);
            soil.rsat = st.ColumnDouble(6);
            soil.csat = st.ColumnDouble(7);
            soil.fisat = st.ColumnDouble(8);
            soil.frbk = st.ColumnDouble(9);
            soil.color = static_cast<COLORREF>(st.ColumnInt64(10));
        });
    // One pass over every point, in writing order; rows of layers that SoilList lacks are
    // passed over.
    ok = ok &&
         tableio::ReadRows(
             db, "select id,soil_id,data_type,x,y from SoilPntList order by id;", [&](CSqliteStmt& st) {
                 const std::int64_t key = st.ColumnInt64(1);
                 const std::int64_t kind = st.ColumnInt64(2);
                 if (st.ColumnType(1) != SQLITE_INTEGER || st.ColumnType(2) != SQLITE_INTEGER ||
                     (kind != DATA_KIND_RAW && kind != DATA_KIND_WORK) || key < INT_MIN || key > INT_MAX)
                     return;
                 // The range test above keeps this cast from wrapping, as 4294967297 would to
                 // layer 1. find() is used because operator[] would create a layer for a stray
                 // point.
                 auto it = soils.find(static_cast<int>(key));
                 if (it == soils.end())
                     return;
                 (kind == DATA_KIND_RAW ? it->second.PntList1 : it->second.PntList)
                     .emplace_back(st.ColumnDouble(3), st.ColumnDouble(4));
             });
    if (!ok)
        return false;
    SoilMap = std::move(soils);
    return true;
}
