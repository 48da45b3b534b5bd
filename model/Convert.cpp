/*
 * Maps model coordinates to screen pixels, stores the view as a single database row and fits the
 * view to the extents of the data. The scale blc is metres per pixel, and StartX and StartY are
 * the world position of the lower left corner. FitExtents derives all three from LBData, RTData
 * and the screen size, so those must be set first, and WorldToScreen then uses the result.
 */
#include "model/Convert.h"

#include <algorithm>
#include <cmath>

#include "model/TableIo.h"
#include "platform/Pixel.h"

namespace {
// The scale is a divisor, so zero, negative, NaN and infinite values are ruled out.
bool UsableScale(double blc) { return std::isfinite(blc) && blc > 0.0; }
}  // namespace

CConvert::CConvert()
    : blc(1.0), StartX(0.0), StartY(0.0), status(STATE_SKETCH), LBData(0.0, 0.0), RTData(5.0, 5.0),
      ScreenW(300), ScreenH(500), Origin(0.0, 0.0)
{
}

CConvert::~CConvert() = default;

void CConvert::WorldToScreen(double x, double y, int& col, int& row) const
{
    // A scale the program would never write is drawn at 1 m per pixel.
    const double scale = UsableScale(blc) ? blc : 1.0;
    double wx = x;
    double wy = y;
    // In these two states coordinates are relative to Origin, so it is added back; in other states
    // they are taken as they are.
    if (status == STATE_CHECKED || status == STATE_QUERY) {
        wx = Origin.x + x;
        wy = Origin.y + y;
    }
    col = PixelTrunc((wx - StartX) / scale);
    // Pixel rows count downwards while y points up, hence the subtraction from ScreenH. With scale
    // 0.5, start (0, 0) and ScreenH 500, the point (10, 20) lands on column 20 and row 460.
    row = PixelTrunc(static_cast<double>(ScreenH) - PixelTrunc((wy - StartY) / scale));
}

bool CConvert::SaveToDb(CSqliteDb& db) const
{
    CSqliteTransaction tx(db);
    if (!tx.Begun())
        return false;
    if (!db.Exec("create table if not exists Convert(id integer primary key,status integer,blc real,"
                 "LBDataX real,LBDataY real,RTDataX real,RTDataY real,OriginX real,OriginY real,"
                 "StartX real,StartY real,ScreenW integer,ScreenH integer);"))
        return false;
    // The table holds one row, so the old one is removed first. Delete and insert share the
    // transaction, so the delete is not committed without the new row.
    if (!db.Exec("delete from Convert;"))
        return false;
    CSqliteStmt st;
    if (!st.Prepare(db, "insert into Convert(id,status,blc,LBDataX,LBDataY,RTDataX,RTDataY,OriginX,"
                        "OriginY,StartX,StartY,ScreenW,ScreenH) values(@id,@status,@blc,@LBDataX,"
                        "@LBDataY,@RTDataX,@RTDataY,@OriginX,@OriginY,@StartX,@StartY,@ScreenW,"
                        "@ScreenH)"))
        return false;
    st.BindInt("@id", 1);
    // The sketch state is written whatever the current one is, and LoadFromDb does not read the
    // column back.
    st.BindInt("@status", STATE_SKETCH);
    st.BindDouble("@blc", blc);
    st.BindDouble("@LBDataX", LBData.x);
    st.BindDouble("@LBDataY", LBData.y);
    st.BindDouble("@RTDataX", RTData.x);
    st.BindDouble("@RTDataY", RTData.y);
    st.BindDouble("@OriginX", Origin.x);
    st.BindDouble("@OriginY", Origin.y);
    st.BindDouble("@StartX", StartX);
    st.BindDouble("@StartY", StartY);
    st.BindInt("@ScreenW", ScreenW);
    st.BindInt("@ScreenH", ScreenH);
    if (!tableio::WriteRow(st) || !st.Finalize())
        return false;
    return tx.Commit();
}

bool CConvert::LoadFromDb(CSqliteDb& db)
{
    tableio::CLoadTransaction tx(db);
    // Works on a copy, so a failed read leaves the object unchanged. The copy also carries over
    // the present status.
    CConvert c = *this;
    const bool ok = tableio::ReadRows(
        db,
        "select id,status,blc,LBDataX,LBDataY,RTDataX,RTDataY,OriginX,OriginY,StartX,StartY,"
        "ScreenW,ScreenH from Convert limit 1;",
        [&](CSqliteStmt& st) {
            const double scale = st.ColumnDouble(2);
            // An unusable stored scale is ignored and the present one stays.
            if (UsableScale(scale))
                c.blc = scale;
            c.LBData = CPntStr(st.ColumnDouble(3), st.ColumnDouble(4));
            c.RTData = CPntStr(st.ColumnDouble(5), st.ColumnDouble(6));
            c.Origin = CPntStr(st.ColumnDouble(7), st.ColumnDouble(8));
            c.StartX = st.ColumnDouble(9);
            c.StartY = st.ColumnDouble(10);
            c.ScreenW = st.ColumnInt(11);
            c.ScreenH = st.ColumnInt(12);
        },
        true);
    if (!ok)
        return false;
    *this = c;
    return true;
}

void FitExtents(CConvert& c)
{
    // A client area of 40 pixels or less counts as one pixel to fill; an empty or undefined
    // extent keeps the scale it had (or 1 when that one is unusable too).
    const double w = std::max(c.ScreenW - 40, 1);
    const double h = std::max(c.ScreenH - 40, 1);
    // The larger ratio makes both directions fit. For a 5 by 5 extent on 300 by 500 pixels the
    // ratios are 5/260 and 5/460, so the width decides and blc is about 0.0192.
    double blc = std::max((c.RTData.x - c.LBData.x) / w, (c.RTData.y - c.LBData.y) / h);
    if (!std::isfinite(blc) || blc <= 0.0)
        blc = std::isfinite(c.blc) && c.blc > 0.0 ? c.blc : 1.0;
    c.blc = blc;
    // Shifts the corner out by 20 pixels, half of the 40 taken off above, which leaves an equal
    // margin on the far side in the direction that decided the scale.
    c.StartX = c.LBData.x - 20.0 * blc;
    c.StartY = c.LBData.y - 20.0 * blc;
}
