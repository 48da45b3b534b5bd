#include "model/AnchorData.h"

#include <cmath>

#include "model/GroundData.h"
#include "model/TableIo.h"

namespace {
constexpr double kPi = 3.1415926535;

// Grows the box LB..RT to take in p and never shrinks it. A NaN coordinate fails both of its
// comparisons and leaves the box as it was.
void Widen(const CPntStr& p, CPntStr& LB, CPntStr& RT)
{
    if (LB.x - p.x > 0)
        LB.x = p.x;
    if (p.x - RT.x > 0)
        RT.x = p.x;
    if (LB.y - p.y > 0)
        LB.y = p.y;
    if (p.y - RT.y > 0)
        RT.y = p.y;
}

using linedata::Shift;
}  // namespace

// Data starts at 0, so the next CalAnchorPoints fills in the points. With these defaults the
// anchor head is at (0, 0), the end at about (9.40, -3.42), and the bond begins 4 from the head at
// about (3.76, -1.37).
CAnchorInfo::CAnchorInfo()
    : anchor_id(0), X(0.0), Y(0.0), IsActive(0), PlaneSpace(1.0), Length(10.0), Angle(340.0),
      TensileCapacity(100.0), BondLength(6.0), Diameter(0.13), Kn(0.5), color(8796), Data(0)
{
}
CAnchorInfo::~CAnchorInfo() = default;

CAnchorData::CAnchorData() = default;
CAnchorData::~CAnchorData() = default;

void CAnchorData::CalAnchorPoints()
{
    for (auto& [key, a] : AnchorMap1) {
        if (a.Data != 0)
            continue;
        a.PntStart = CPntStr(a.X, a.Y);
        if (a.Angle == 0.0) {
            a.PntEnd = CPntStr(a.X + a.Length, a.Y);
            a.PntMid = CPntStr(a.PntEnd.x - a.BondLength, a.Y);
        } else if (a.Angle == 90.0) {
            a.PntEnd = CPntStr(a.X, a.Y + a.Length);
            a.PntMid = CPntStr(a.X, a.PntEnd.y - a.BondLength);
        } else if (a.Angle == 180.0) {
            a.PntEnd = CPntStr(a.X - a.Length, a.Y);
            a.PntMid = CPntStr(a.PntEnd.x + a.BondLength, a.Y);
        } else if (a.Angle == 270.0) {
            a.PntEnd = CPntStr(a.X, a.Y - a.Length);
            a.PntMid = CPntStr(a.X, a.PntEnd.y + a.BondLength);
        } else {
            const double r = a.Angle * kPi / 180.0;
            a.PntEnd = CPntStr(a.X + a.Length * std::cos(r), a.Y + a.Length * std::sin(r));
            a.PntMid = CPntStr(a.PntEnd.x - a.BondLength * std::cos(r),
                               a.PntEnd.y - a.BondLength * std::sin(r));
        }
        // Values that are not finite give no direction: the anchor shrinks to its head.
        if (std::isnan(a.PntEnd.x) || std::isnan(a.PntEnd.y) || std::isnan(a.PntMid.x) ||
            std::isnan(a.PntMid.y))
            a.PntMid = a.PntEnd = a.PntStart;
        a.Data = 1;
    }
}

void CAnchorData::ClipWork(SlideDirection direction, double x1, double x2)
{
    // Working copies from an earlier clip, with the offsets applied to them, are dropped here.
    // OffsetWork must therefore be repeated after each clip.
    AnchorMap.clear();
    for (const auto& [key, a] : AnchorMap1) {
        // The test assumes an anchor that runs right when sliding left, and one that runs left
        // otherwise; then both ends must lie strictly between x1 and x2. For Left with x1 = 0 and
        // x2 = 20, an anchor from 3 to 12 is kept and one from 15 to 21 is dropped. An end exactly
        // on a limit also drops the anchor.
        const bool keep = direction != SlideDirection::Left ? a.PntStart.x < x2 && a.PntEnd.x > x1
                                                            : a.PntStart.x > x1 && a.PntEnd.x < x2;
        if (keep)
            AnchorMap[key] = a;
    }
}

// LB and RT are widened, not reset, so the caller must seed them with a valid box or with the
// extents of other data.
void CAnchorData::GetExtents(CPntStr& LB, CPntStr& RT) const
{
    for (const auto& [key, a] : AnchorMap1) {
        if (a.Data == 0)
            continue;
        Widen(a.PntStart, LB, RT);
        Widen(a.PntEnd, LB, RT);
    }
}

void CAnchorData::OffsetWork(double dx, double dy)
{
    // X and Y move along with the points so the record stays consistent. The change is cumulative:
    // a second call subtracts dx and dy again.
    for (auto& [key, a] : AnchorMap) {
        a.X -= dx;
        a.Y -= dy;
        Shift(a.PntStart, dx, dy);
        Shift(a.PntMid, dx, dy);
        Shift(a.PntEnd, dx, dy);
    }
}

void DrawAnchor(CDrawContext& dc, CAnchorInfo anchor, CConvert convert)
{
    const DrawHandle thin = dc.CreatePen(PS_SOLID, 1, anchor.color);
    const DrawHandle thick = dc.CreatePen(PS_SOLID, 4, anchor.color);
    int sx = 0, sy = 0, ex = 0, ey = 0, mx = 0, my = 0;
    convert.WorldToScreen(anchor.PntStart, sx, sy);
    convert.WorldToScreen(anchor.PntEnd, ex, ey);
    convert.WorldToScreen(anchor.PntMid, mx, my);
    DrawHandle old = dc.SelectObject(thin);
    dc.MoveTo(sx, sy);
    dc.LineTo(ex, ey);
    dc.SelectObject(old);
    old = dc.SelectObject(thick);
    // No MoveTo comes before this line, so the thick stroke starts where the thin one stopped, at
    // PntEnd, and runs back to PntMid. That marks the bond length on top of the full anchor line.
    dc.LineTo(mx, my);
    // The earlier pen goes back in before the two pens are deleted, because a pen should not be
    // deleted while it is selected into the context.
    dc.SelectObject(old);
    dc.DeleteObject(thin);
    dc.DeleteObject(thick);
}

void CAnchorData::DrawWork(CDrawContext& dc, CConvert convert) const
{
    for (const auto& [key, a] : AnchorMap) {
        if (a.Data != 0)
            DrawAnchor(dc, a, convert);
    }
}

void CAnchorData::DrawSketch(CDrawContext& dc, CConvert convert) const
{
    for (const auto& [key, a] : AnchorMap1) {
        if (a.Data != 0)
            DrawAnchor(dc, a, convert);
    }
}

bool CAnchorData::SaveToDb(CSqliteDb& db) const
{
    // One transaction covers the table and both maps, and Commit is reached only after SaveRecords
    // has succeeded.
    CSqliteTransaction tx(db);
    if (!tx.Begun())
        return false;
    // Every record is written, also one whose points are not computed yet.
    if (!tableio::SaveRecords(
            db,
            "create table if not exists AnchorList(id integer primary key,anchor_id integer,"
            "data_type integer,X real,Y real,PlaneSpace real,Length real,Angle real,"
            "TensileCapacity real,BondLength real,Diameter real,IsActive integer,Kn real,"
            "color integer,Data integer,PntStartX real,PntStartY real,PntMidX real,"
            "PntMidY real,PntEndX real,PntEndY real);",
            "AnchorList",
            "insert into AnchorList(id,anchor_id,data_type,X,Y,PlaneSpace,Length,Angle,"
            "TensileCapacity,BondLength,Diameter,IsActive,Kn,color,Data,PntStartX,"
            "PntStartY,PntMidX,PntMidY,PntEndX,PntEndY) values(@id,@anchor_id,"
            "@data_type,@X,@Y,@PlaneSpace,@Length,@Angle,@TensileCapacity,@BondLength,"
            "@Diameter,@IsActive,@Kn,@color,@Data,@PntStartX,@PntStartY,@PntMidX,"
            "@PntMidY,@PntEndX,@PntEndY)",
            "@anchor_id", AnchorMap1, AnchorMap, [](CSqliteStmt& st, const CAnchorInfo& a) {
                // The callback binds the anchor's own columns. The values for @id, @anchor_id and
                // @data_type are left to SaveRecords, and the names here must match the
                // placeholders of the insert text.
                st.BindDouble("@X", a.X);
                st.BindDouble("@Y", a.Y);
                st.BindDouble("@PlaneSpace", a.PlaneSpace);
                st.BindDouble("@Length", a.Length);
                st.BindDouble("@Angle", a.Angle);
                st.BindDouble("@TensileCapacity", a.TensileCapacity);
                st.BindDouble("@BondLength", a.BondLength);
                st.BindDouble("@Diameter", a.Diameter);
                st.BindInt("@IsActive", a.IsActive);
                st.BindDouble("@Kn", a.Kn);
                st.BindInt64("@color", a.color);
                // The flag is stored together with the points, so an anchor saved as computed is
                // not computed again after loading.
                st.BindInt("@Data", a.Data);
                st.BindDouble("@PntStartX", a.PntStart.x);
                st.BindDouble("@PntStartY", a.PntStart.y);
                st.BindDouble("@PntMidX", a.PntMid.x);
                st.BindDouble("@PntMidY", a.PntMid.y);
                st.BindDouble("@PntEndX", a.PntEnd.x);
                st.BindDouble("@PntEndY", a.PntEnd.y);
            }))
        return false;
    return tx.Commit();
}

bool CAnchorData::LoadFromDb(CSqliteDb& db)
{
    tableio::CLoadTransaction tx(db);
    if (!tableio::KindsKnown(db, "AnchorList") ||
        !tableio::KeysAreIntegers(db, "AnchorList", "anchor_id"))
        return false;
    std::map<int, CAnchorInfo> all = AnchorMap1;
    std::map<int, CAnchorInfo> work;
    auto read = [&](std::map<int, CAnchorInfo>& out, const char* sql) {
        return tableio::ReadRows(db, sql, [&](CSqliteStmt& st) {
            const int key = st.ColumnInt(1);
            CAnchorInfo& a = out[key];
            a.anchor_id = key;
            a.X = st.ColumnDouble(3);
            a.Y = st.ColumnDouble(4);
            a.PlaneSpace = st.ColumnDouble(5);
            a.Length = st.ColumnDouble(6);
            a.Angle = st.ColumnDouble(7);
            a.TensileCapacity = st.ColumnDouble(8);
            a.BondLength = st.ColumnDouble(9);
            a.Diameter = st.ColumnDouble(10);
            a.IsActive = st.ColumnInt(11);
            a.Kn = st.ColumnDouble(12);
            a.color = static_cast<COLORREF>(st.ColumnInt64(13));
            a.Data = st.ColumnInt(14);
            a.PntStart = CPntStr(st.ColumnDouble(15), st.ColumnDouble(16));
            a.PntMid = CPntStr(st.ColumnDouble(17), st.ColumnDouble(18));
            a.PntEnd = CPntStr(st.ColumnDouble(19), st.ColumnDouble(20));
        });
    };
    const char* cols = "select id,anchor_id,data_type,X,Y,PlaneSpace,Length,Angle,TensileCapacity,"
                       "BondLength,Diameter,IsActive,Kn,color,Data,PntStartX,PntStartY,PntMidX,"
                       "PntMidY,PntEndX,PntEndY from AnchorList where data_type=";
    if (!read(all, (std::string(cols) + "1001 order by id;").c_str()) ||
        !read(work, (std::string(cols) + "1002 order by id;").c_str()))
        return false;
    AnchorMap1 = std::move(all);
    AnchorMap = std::move(work);
    return true;
}
