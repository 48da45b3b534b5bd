#include "model/SurfaceData.h"

#include <cmath>
#include <utility>

#include "geometry/Circle.h"
#include "geometry/Polyline.h"
#include "model/DrawHelpers.h"
#include "model/GroundData.h"
#include "model/TableIo.h"
#include "platform/DrawContext.h"
#include "platform/Sqlite.h"

namespace {

// Upper bound on the points of one candidate list; a longer list (huge lines
// against a tiny step) is refused as a whole.
constexpr std::size_t kMaxStepPoints = 1000000;

// The finite test comes in addition to v > 0 because infinity passes the latter; NaN fails both.
bool PositiveFinite(double v) { return std::isfinite(v) && v > 0.0; }

// Points at spacing s along every segment, restarting at each vertex; the
// line's last point is not taken. False when the step is unusable or the list
// would grow beyond kMaxStepPoints.
bool StepAlong(const std::vector<CPntStr>& line, double s, std::vector<CPntStr>& out)
{
    // Clearing first means that a false return leaves an empty list, which the callers in this
    // class use as the result without looking at the return value. It also means that line and out
    // must be different vectors.
    out.clear();
    if (!PositiveFinite(s))
        return false;
    // Written as i + 1 < size because size - 1 would wrap around for an empty line.
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        const CPntStr& a = line[i];
        const CPntStr& b = line[i + 1];
        const double L = std::hypot(b.x - a.x, b.y - a.y);
        // Skips repeated vertices, which would lead to a division by zero below. The negated form
        // also catches a NaN length.
        if (!(L > 0.0) || !std::isfinite(L))
            continue;
        // Tested before the segment is filled, against the room that is left. A segment 2000 long
        // with step 0.001 would need 2000000 points, so the whole list is dropped.
        if (L / s > static_cast<double>(kMaxStepPoints - out.size())) {
            out.clear();
            return false;
        }
        // t = k * s rather than a running sum, which drifts below L and would
        // take the segment's end point.
        for (std::size_t k = 0;; ++k) {
            // For a length of 10 and a step of 4, t takes 0, 4 and 8. For a length of 8 it takes 0
            // and 4, and the vertex at 8 comes from the next segment with k = 0.
            const double t = static_cast<double>(k) * s;
            if (!(t < L))
                break;
            out.emplace_back(a.x + (b.x - a.x) * t / L, a.y + (b.y - a.y) * t / L);
        }
    }
    UniquePnts(out);
    return true;
}

// Grows the box to hold p; the caller must have set both corners. The tests are independent, not
// else-if, so the first point can set both sides of a box that starts inverted. A NaN coordinate
// fails the comparisons and changes nothing.
void Widen(const CPntStr& p, CPntStr& lo, CPntStr& hi)
{
    if (p.x < lo.x)
        lo.x = p.x;
    if (p.x > hi.x)
        hi.x = p.x;
    if (p.y < lo.y)
        lo.y = p.y;
    if (p.y > hi.y)
        hi.y = p.y;
}

using linedata::Shift;

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kCyan = RGB(0, 255, 255);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGrid = RGB(200, 236, 247);
constexpr COLORREF kCross = RGB(247, 200, 243);

// Grid counts beyond this draw no grid lines (values from files are not range-checked).
constexpr int kMaxGridLines = 10000;

using modeldraw::LineTo;
using modeldraw::MoveTo;
using modeldraw::ScopedPen;
using modeldraw::ToPixel;

using linedata::DrawLine;

// Dashed arc from the radial through start to the radial through end, then the
// solid radii to the centre.
void DrawArcFigure(CDrawContext& dc, const CConvert& cv, const CPntStr& c, double R,
                   const CPntStr& start, const CPntStr& end)
{
    {
        // The inner block ends this pen's life before the solid pen is created.
        ScopedPen pen(dc, PS_DASH, 1, kRed);
        // The corners of the circle's bounding box, with y upwards in model coordinates: centre
        // (10, 20) and R 5 give (5, 25) and (15, 15).
        const PixelPnt lt = ToPixel(cv, CPntStr(c.x - R, c.y + R));
        const PixelPnt rb = ToPixel(cv, CPntStr(c.x + R, c.y - R));
        const PixelPnt s = ToPixel(cv, start);
        const PixelPnt e = ToPixel(cv, end);
        // The order of the last two points matters: exchanged, they would select the other part of
        // the circle.
        dc.Arc(lt.x, lt.y, rb.x, rb.y, s.x, s.y, e.x, e.y);
    }
    ScopedPen pen(dc, PS_SOLID, 1, kRed);
    MoveTo(dc, cv, start);
    LineTo(dc, cv, c);
    LineTo(dc, cv, end);
}

void DrawRange(CDrawContext& dc, const CConvert& cv, const std::array<CPntStr, 2>& r)
{
    // The four corners are combined from two opposite points, so the outline is the same in
    // whatever order those were given. DrawSketch can therefore pass the raw, unsorted range.
    ScopedPen pen(dc, PS_SOLID, 1, kRed);
    MoveTo(dc, cv, CPntStr(r[0].x, r[0].y));
    LineTo(dc, cv, CPntStr(r[1].x, r[0].y));
    LineTo(dc, cv, CPntStr(r[1].x, r[1].y));
    LineTo(dc, cv, CPntStr(r[0].x, r[1].y));
    LineTo(dc, cv, CPntStr(r[0].x, r[0].y));
}

// The two range states hold the kind for which Rebuild last cut the line, so other values count as
// not cut yet.
bool IsDefined(int state) { return state == DATA_KIND_RAW || state == DATA_KIND_WORK; }

}  // namespace

CSurfaceData::CSurfaceData() = default;
CSurfaceData::~CSurfaceData() = default;

namespace {

bool HasNaN(const CPntStr& p) { return std::isnan(p.x) || std::isnan(p.y); }

bool HasNaN(const std::vector<CPntStr>& line)
{
    for (const CPntStr& p : line)
        if (HasNaN(p))
            return true;
    return false;
}

}  // namespace

void CSurfaceData::Rebuild(std::vector<CPntStr> ground, int kind)
{
    if (Circledata != 0) {
        CPntStr pair[2];
        bool found = false;
        if (Circledata == 2)
            found = CalCircleEntryExit(true, ground, CircleCentre1.x, CircleCentre1.y, CircleRadius,
                                       (ArcStart1.x + ArcEnd1.x) / 2.0, pair);
        else if (Circledata == 1)
            found = CalCircleEntryExit(false, ground, CircleCentre1.x, CircleCentre1.y, CircleRadius,
                                       0.0, pair);
        // A ground line or circle with values that are not finite gives no arc.
        found = found && !HasNaN(pair[0]) && !HasNaN(pair[1]);
        if (found) {
            if (pair[0].x > pair[1].x)
                std::swap(pair[0], pair[1]);
            ArcStart = pair[0];
            ArcEnd = pair[1];
            CircleCentre = CircleCentre1;
        }
        CalArc = found;
    }

    if (ScanData) {
        ScanCentreRange = ScanCentreRange1;
        if (ScanCentreRange[0].x > ScanCentreRange[1].x)
            std::swap(ScanCentreRange[0].x, ScanCentreRange[1].x);
        if (ScanCentreRange[0].y > ScanCentreRange[1].y)
            std::swap(ScanCentreRange[0].y, ScanCentreRange[1].y);
    }

    if (CircleOutRight != 0 && CircleOutLeft != 0) {
        if (CircleOutLeftPnt[0].x > CircleOutRightPnt[0].x) {
            std::swap(CircleOutLeftPnt[0], CircleOutRightPnt[0]);
            std::swap(CircleOutLeftPnt[1], CircleOutRightPnt[1]);
        }
        if (CircleOutLeftPnt[1].x > CircleOutRightPnt[0].x)
            CircleOutLeftPnt[1].x = CircleOutRightPnt[0].x;

        if (kind == DATA_KIND_RAW || kind == DATA_KIND_WORK) {
            const bool raw = kind == DATA_KIND_RAW;
            std::vector<CPntStr>& left = raw ? CircleOutLeftSet1 : CircleOutLeftSet;
            std::vector<CPntStr>& right = raw ? CircleOutRightSet1 : CircleOutRightSet;
            // A line cut from a ground line with values that are not finite is no line.
            auto cut = [&ground](double x1, double x2, std::vector<CPntStr>& line) {
                line.clear();
                if (GetPolylinePart(ground, x1, x2, line) && !HasNaN(line))
                    return true;
                line.clear();
                return false;
            };
            if (cut(CircleOutLeftPnt[0].x, CircleOutLeftPnt[1].x, left))
                CircleOutLeft = kind;
            if (cut(CircleOutRightPnt[0].x, CircleOutRightPnt[1].x, right))
                CircleOutRight = kind;
        }
    }
}

void CSurfaceData::OffsetWork(double dx, double dy)
{
    // Rebuild does not refill PntList, so shifts of this line add up over repeated calls. The raw
    // members and the points that bound the entry and exit ranges are left alone, because Rebuild
    // reads them in unshifted coordinates.
    Shift(PntList, dx, dy);
    // The radius needs no change, since a shift does not alter it.
    if (CalArc) {
        Shift(ArcStart, dx, dy);
        Shift(ArcEnd, dx, dy);
        Shift(CircleCentre, dx, dy);
    }
    if (ScanData) {
        Shift(ScanCentreRange[0], dx, dy);
        Shift(ScanCentreRange[1], dx, dy);
    }
    Shift(CircleOutLeftSet, dx, dy);
    Shift(CircleOutRightSet, dx, dy);
}

void CSurfaceData::GetExtents(int SurfaceType, int GetSurface, CPntStr& lowerLeft,
                              CPntStr& upperRight) const
{
    // Extends the caller's box by the raw data of the selected surface type alone. Entry and exit
    // ranges and the automatic search add nothing.
    if (SurfaceType == 1) {
        for (const CPntStr& p : PntList1)
            Widen(p, lowerLeft, upperRight);
    } else if (SurfaceType == 0 && GetSurface == 0) {
        // Takes in the centre and not the circle around it.
        if (Circledata != 0)
            Widen(CircleCentre1, lowerLeft, upperRight);
    } else if (SurfaceType == 0 && GetSurface == 1) {
        if (ScanData) {
            if (ScanCentreRange1[0].x < lowerLeft.x)
                lowerLeft.x = ScanCentreRange1[0].x;
            if (ScanCentreRange1[0].y < lowerLeft.y)
                lowerLeft.y = ScanCentreRange1[0].y;
            if (ScanCentreRange1[1].x > upperRight.x)
                upperRight.x = ScanCentreRange1[1].x;
            if (ScanCentreRange1[1].y > upperRight.y)
                upperRight.y = ScanCentreRange1[1].y;
        }
    }
}

bool CSurfaceData::GetRangePoints(std::vector<CPntStr>& left, std::vector<CPntStr>& right) const
{
    // On false the caller's lists are untouched. Once both sets have points the result is true
    // even if a step is unusable; the list concerned is then empty.
    if (CircleOutLeftSet.empty() || CircleOutRightSet.empty())
        return false;
    left.clear();
    right.clear();
    StepAlong(CircleOutLeftSet, CircleOutLeftStep, left);
    StepAlong(CircleOutRightSet, CircleOutRightStep, right);
    return true;
}

bool CSurfaceData::GetAutoPoints(std::vector<CPntStr>& points) const
{
    // The line is both input and output, so the points are gathered in a second vector: StepAlong
    // clears its target before reading the line. An unusable step leaves points empty, and the
    // result is still true.
    std::vector<CPntStr> out;
    StepAlong(points, AutoCircleStep, out);
    points = std::move(out);
    return true;
}

void CSurfaceData::DrawSketch(CDrawContext& dc, CConvert convert, int SurfaceType, int GetSurface) const
{
    // Reads the raw members throughout, so the sketch does not depend on the success or the shift
    // of the working arc.
    if (SurfaceType != 0) {
        DrawLine(dc, convert, PntList1, PS_DASH, 1, kRed);
        return;
    }
    if (GetSurface == 0) {
        const CPntStr& c = CircleCentre1;
        const double R = CircleRadius;
        if (Circledata == 1) {
            // The hollow brush keeps the ellipse from being filled over what is already drawn. The
            // previous brush is put back after the pen's block has ended.
            const DrawHandle oldBrush = dc.SelectObject(dc.GetStockObject(HOLLOW_BRUSH));
            {
                ScopedPen pen(dc, PS_DASH, 1, kRed);
                const PixelPnt lt = ToPixel(convert, CPntStr(c.x - R, c.y + R));
                const PixelPnt rb = ToPixel(convert, CPntStr(c.x + R, c.y - R));
                dc.Ellipse(lt.x, lt.y, rb.x, rb.y);
            }
            dc.SelectObject(oldBrush);
        } else if (Circledata == 2) {
            // Here the arc ends are known, so the arc and its two radii are drawn instead of the
            // full circle.
            DrawArcFigure(dc, convert, c, R, ArcStart1, ArcEnd1);
        }
    } else if (GetSurface == 1) {
        if (ScanData)
            DrawRange(dc, convert, ScanCentreRange1);
    } else if (GetSurface == 2) {
        // Both tests are needed, since the state can stay set after a failed cut has emptied the
        // set.
        if (IsDefined(CircleOutLeft) && !CircleOutLeftSet1.empty())
            DrawLine(dc, convert, CircleOutLeftSet1, PS_SOLID, 4, kCyan);
        if (IsDefined(CircleOutRight) && !CircleOutRightSet1.empty())
            DrawLine(dc, convert, CircleOutRightSet1, PS_SOLID, 4, kBlue);
    }
}

void CSurfaceData::DrawWork(CDrawContext& dc, CConvert convert, int SurfaceType, int GetSurface) const
{
    if (SurfaceType != 0) {
        DrawLine(dc, convert, PntList, PS_DASH, 1, kRed);
        return;
    }
    if (GetSurface == 0) {
        // CircleRadius serves the raw and the working arc alike; just the centre and the ends have
        // working copies.
        if (CalArc)
            DrawArcFigure(dc, convert, CircleCentre, CircleRadius, ArcStart, ArcEnd);
    } else if (GetSurface == 1) {
        if (!ScanData)
            return;
        if (convert.status == STATE_CHECKED) {
            const CPntStr& a = ScanCentreRange[0];
            const CPntStr& b = ScanCentreRange[1];
            ScopedPen pen(dc, PS_SOLID, 1, kGrid);
            // The lower limit prevents a division by zero, the upper one an endless-looking loop
            // on a huge count.
            if (XNum >= 1 && XNum <= kMaxGridLines) {
                // XNum counts cells, so XNum - 1 inner lines are drawn. For x from 0 to 10 and
                // XNum 5 the step is 2 and the lines lie at 2, 4, 6 and 8; XNum 1 gives none.
                const double dx = std::fabs(b.x - a.x) / XNum;
                for (int i = 1; i <= XNum - 1; ++i) {
                    MoveTo(dc, convert, CPntStr(a.x + i * dx, a.y));
                    LineTo(dc, convert, CPntStr(a.x + i * dx, b.y));
                }
            }
            if (YNum >= 1 && YNum <= kMaxGridLines) {
                const double dy = std::fabs(b.y - a.y) / YNum;
                for (int j = 1; j <= YNum - 1; ++j) {
                    MoveTo(dc, convert, CPntStr(a.x, a.y + j * dy));
                    LineTo(dc, convert, CPntStr(b.x, a.y + j * dy));
                }
            }
        }
        // Drawn after the grid so that the frame lies over the ends of the grid lines.
        DrawRange(dc, convert, ScanCentreRange);
    } else if (GetSurface == 2) {
        if (CircleOutLeft == DATA_KIND_WORK) {
            if (CircleOutLeftSet.empty())
                return;
            DrawLine(dc, convert, CircleOutLeftSet, PS_SOLID, 3, kCyan);
        }
        if (CircleOutRight == DATA_KIND_WORK) {
            if (CircleOutRightSet.empty())
                return;
            DrawLine(dc, convert, CircleOutRightSet, PS_SOLID, 3, kBlue);
        }
        // The crosses come from the working sets, so both must have been cut for the working kind.
        if (CircleOutLeft != DATA_KIND_WORK || CircleOutRight != DATA_KIND_WORK)
            return;
        std::vector<CPntStr> left, right;
        if (!GetRangePoints(left, right))
            return;
        ScopedPen pen(dc, PS_SOLID, 1, kCross);
        for (const std::vector<CPntStr>* list : {&left, &right}) {
            for (const CPntStr& p : *list) {
                const PixelPnt px = ToPixel(convert, p);
                // The arms are measured in pixels after the conversion, so the crosses keep their
                // size at different zoom levels.
                dc.MoveTo(px.x - 4, px.y);
                dc.LineTo(px.x + 4, px.y);
                dc.MoveTo(px.x, px.y + 4);
                dc.LineTo(px.x, px.y - 4);
            }
        }
    }
}

namespace {

const char* const kCreateSetting =
    "create table if not exists SurfSetting(id integer primary key,Circledata integer,"
    "CircleRadius real,CalArc integer,ScanData integer,XNum integer,YNum integer,RadiusStep real,"
    "CircleOutLeft integer,CircleOutLeftStep real,CircleOutRight integer,CircleOutRightStep real,"
    "CircleOutRadiusStep real,AutoCircleStep real,AutoCircleRadiusStep real);";
// The points of several members share this table, told apart by a text key. Saving and loading
// must spell those keys alike.
const char* const kCreateSetPnt = "create table if not exists SurfSetPnt(id integer primary key, "
                                  "data_type varchar(100), x real, y real);";
const char* const kCreatePntList =
    "create table if not exists SurfPntList(id integer primary key,data_type integer,x real,y real);";

// One SurfSetPnt row per point, in writing order.
bool InsertPoints(CSqliteStmt& st, int& id, const char* key, const CPntStr* pts, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        // SQLite refuses new bindings on a statement that has been stepped and not reset.
        st.Reset();
        // The counter belongs to the caller and runs on from key to key, which avoids repeated
        // primary keys and lets the loader restore the order by id.
        st.BindInt("@id", id++);
        st.BindText("@data_type", key);
        st.BindDouble("@x", pts[i].x);
        st.BindDouble("@y", pts[i].y);
        if (st.Step() != SQLITE_DONE)
            return false;
    }
    return !st.Failed();
}

bool InsertPoints(CSqliteStmt& st, int& id, const char* key, const std::vector<CPntStr>& pts)
{
    // An empty vector writes no row, and data() is then not dereferenced. With the table present,
    // loading such a key gives an empty line again.
    return InsertPoints(st, id, key, pts.data(), pts.size());
}

bool InsertPoints(CSqliteStmt& st, int& id, const char* key, const std::array<CPntStr, 2>& pts)
{
    return InsertPoints(st, id, key, pts.data(), pts.size());
}

// Points (x and y in columns 2 and 3) of a select, in its order. False when the statement
// fails while stepping; a statement that cannot be prepared (no table) leaves `out` as it
// was and yields `found` false.
bool ReadSelectedPoints(CSqliteDb& db, const std::string& sql, std::vector<CPntStr>& out, bool& found)
{
    found = false;
    CSqliteStmt st;
    if (!st.Prepare(db, sql))
        return true;
    found = true;
    // Cleared after the statement has been prepared, so a missing table does not wipe the caller's
    // points.
    out.clear();
    return tableio::StepRows(
        st, sql, [&](CSqliteStmt& row) { out.emplace_back(row.ColumnDouble(2), row.ColumnDouble(3)); });
}

// Rows of one SurfSetPnt key in id order.
bool ReadKey(CSqliteDb& db, const char* key, std::vector<CPntStr>& out, bool& found)
{
    // The key is pasted into the SQL between quotes, so it must not contain a quote itself. The
    // callers here pass fixed literals.
    return ReadSelectedPoints(db,
                              std::string("select id,data_type,x,y from SurfSetPnt where data_type='") +
                                  key + "' order by id;",
                              out, found);
}

bool ReadPolyline(CSqliteDb& db, int kind, std::vector<CPntStr>& out)
{
    // The flag can be dropped here: without a table the target line keeps its points, and with one
    // it has already been replaced.
    bool found = false;
    return ReadSelectedPoints(db,
                              "select id,data_type,x,y from SurfPntList where data_type=" +
                                  std::to_string(kind) + " order by id;",
                              out, found);
}

}  // namespace

bool CSurfaceData::SaveToDb(CSqliteDb& db) const
{
    // Spans all three tables. A return before the final Commit leaves the transaction uncommitted,
    // so the settings cannot be stored without their points.
    CSqliteTransaction tx(db);
    if (!tx.Begun())
        return false;

    // Emptying the table first lets the fixed id 1 be inserted again on the next save.
    if (!db.Exec(kCreateSetting) || !db.Exec("delete from SurfSetting;"))
        return false;
    {
        CSqliteStmt st;
        if (!st.Prepare(db,
                        "insert into SurfSetting(id,Circledata,CircleRadius,CalArc,ScanData,XNum,YNum,"
                        "RadiusStep,CircleOutLeft,CircleOutLeftStep,CircleOutRight,CircleOutRightStep,"
                        "CircleOutRadiusStep,AutoCircleStep,AutoCircleRadiusStep)values(@id,@Circledata,"
                        "@CircleRadius,@CalArc,@ScanData,@XNum,@YNum,@RadiusStep,@CircleOutLeft,"
                        "@CircleOutLeftStep,@CircleOutRight,@CircleOutRightStep,@CircleOutRadiusStep,"
                        "@AutoCircleStep,@AutoCircleRadiusStep);"))
            return false;
        st.BindInt("@id", 1);
        st.BindInt("@Circledata", Circledata);
        st.BindDouble("@CircleRadius", CircleRadius);
        // Flags are stored as 1 or 0; the loader takes a value other than 0 as true.
        st.BindInt("@CalArc", CalArc ? 1 : 0);
        st.BindInt("@ScanData", ScanData ? 1 : 0);
        st.BindInt("@XNum", XNum);
        st.BindInt("@YNum", YNum);
        st.BindDouble("@RadiusStep", RadiusStep);
        st.BindInt("@CircleOutLeft", CircleOutLeft);
        st.BindDouble("@CircleOutLeftStep", CircleOutLeftStep);
        st.BindInt("@CircleOutRight", CircleOutRight);
        st.BindDouble("@CircleOutRightStep", CircleOutRightStep);
        st.BindDouble("@CircleOutRadiusStep", CircleOutRadiusStep);
        st.BindDouble("@AutoCircleStep", AutoCircleStep);
        st.BindDouble("@AutoCircleRadiusStep", AutoCircleRadiusStep);
        if (st.Step() != SQLITE_DONE || !st.Finalize())
            return false;
    }

    if (!db.Exec(kCreateSetPnt) || !db.Exec("delete from SurfSetPnt;"))
        return false;
    {
        CSqliteStmt st;
        if (!st.Prepare(db, "insert into SurfSetPnt(id,data_type,x,y)values(@id,@data_type,@x,@y);"))
            return false;
        int id = 1;
        // The chain stops at the first failed insert. The keys CircleOutLeft and CircleOutRight
        // hold the bounding points of the ranges, whereas the settings columns of the same names
        // hold their states.
        const bool ok = InsertPoints(st, id, "CircleCentre1", &CircleCentre1, 1) &&
                        InsertPoints(st, id, "CircleCentre", &CircleCentre, 1) &&
                        InsertPoints(st, id, "ArcStart1", &ArcStart1, 1) &&
                        InsertPoints(st, id, "ArcStart", &ArcStart, 1) &&
                        InsertPoints(st, id, "ArcEnd1", &ArcEnd1, 1) &&
                        InsertPoints(st, id, "ArcEnd", &ArcEnd, 1) &&
                        InsertPoints(st, id, "ScanCentreRange1", ScanCentreRange1) &&
                        InsertPoints(st, id, "ScanCentreRange", ScanCentreRange) &&
                        InsertPoints(st, id, "CircleOutLeft", CircleOutLeftPnt) &&
                        InsertPoints(st, id, "CircleOutLeftSet1", CircleOutLeftSet1) &&
                        InsertPoints(st, id, "CircleOutLeftSet", CircleOutLeftSet) &&
                        InsertPoints(st, id, "CircleOutRight", CircleOutRightPnt) &&
                        InsertPoints(st, id, "CircleOutRightSet1", CircleOutRightSet1) &&
                        InsertPoints(st, id, "CircleOutRightSet", CircleOutRightSet);
        if (!ok || !st.Finalize())
            return false;
    }

    // Every point is written; the loader reads them all.
    if (!db.Exec(kCreatePntList) || !db.Exec("delete from SurfPntList;"))
        return false;
    {
        CSqliteStmt st;
        if (!st.Prepare(db, "insert into SurfPntList(id,data_type,x,y)values(@id,@data_type,@x,@y);"))
            return false;
        // A counter of its own for this table, shared by the raw and the working line so that the
        // ids do not collide.
        int id = 1;
        for (const auto& [kind, line] :
             {std::pair<int, const std::vector<CPntStr>*>{DATA_KIND_RAW, &PntList1},
              {DATA_KIND_WORK, &PntList}}) {
            for (const CPntStr& p : *line) {
                st.Reset();
                st.BindInt("@id", id++);
                st.BindInt("@data_type", kind);
                st.BindDouble("@x", p.x);
                st.BindDouble("@y", p.y);
                if (st.Step() != SQLITE_DONE)
                    return false;
            }
        }
        if (!st.Finalize())
            return false;
    }
    return tx.Commit();
}

bool CSurfaceData::LoadFromDb(CSqliteDb& db)
{
    // Read into a copy so that a failing file changes nothing.
    CSurfaceData s = *this;
    CSqliteTransaction tx(db);
    if (!tx.Begun())
        return false;
    if (!tableio::KindsKnown(db, "SurfSetPnt",
                             {"CircleCentre1", "CircleCentre", "ArcStart1", "ArcStart", "ArcEnd1",
                              "ArcEnd", "ScanCentreRange1", "ScanCentreRange", "CircleOutLeft",
                              "CircleOutLeftSet1", "CircleOutLeftSet", "CircleOutRight",
                              "CircleOutRightSet1", "CircleOutRightSet"}) ||
        !tableio::KindsKnown(db, "SurfPntList"))
        return false;
    {
        CSqliteStmt st;
        const char* sql =
            "select id,Circledata,CircleRadius,CalArc,ScanData,XNum,YNum,RadiusStep,"
            "CircleOutLeft,CircleOutLeftStep,CircleOutRight,CircleOutRightStep,"
            "CircleOutRadiusStep,AutoCircleStep,AutoCircleRadiusStep from SurfSetting limit 1;";
        if (st.Prepare(db, sql)) {
            const int rc = st.Step();
            if (rc == SQLITE_ROW && !tableio::RowHoldsNumbers(st, sql, false, 1))
                return false;
            if (rc == SQLITE_ROW) {
                s.Circledata = st.ColumnInt(1);
                s.CircleRadius = st.ColumnDouble(2);
                s.CalArc = st.ColumnInt(3) != 0;
                s.ScanData = st.ColumnInt(4) != 0;
                s.XNum = st.ColumnInt(5);
                s.YNum = st.ColumnInt(6);
                s.RadiusStep = st.ColumnDouble(7);
                s.CircleOutLeft = st.ColumnInt(8);
                s.CircleOutLeftStep = st.ColumnDouble(9);
                s.CircleOutRight = st.ColumnInt(10);
                s.CircleOutRightStep = st.ColumnDouble(11);
                s.CircleOutRadiusStep = st.ColumnDouble(12);
                s.AutoCircleStep = st.ColumnDouble(13);
                s.AutoCircleRadiusStep = st.ColumnDouble(14);
            } else if (rc != SQLITE_DONE) {
                return false;
            }
        }
    }

    std::vector<CPntStr> rows;
    bool found = false;
    struct Point {
        const char* key;
        CPntStr* first;
        std::size_t count;
    };
    const Point points[] = {
        {"CircleCentre1", &s.CircleCentre1, 1},
        {"CircleCentre", &s.CircleCentre, 1},
        {"ArcStart1", &s.ArcStart1, 1},
        {"ArcStart", &s.ArcStart, 1},
        {"ArcEnd1", &s.ArcEnd1, 1},
        {"ArcEnd", &s.ArcEnd, 1},
        {"ScanCentreRange1", s.ScanCentreRange1.data(), 2},
        {"ScanCentreRange", s.ScanCentreRange.data(), 2},
        {"CircleOutLeft", s.CircleOutLeftPnt.data(), 2},
        {"CircleOutRight", s.CircleOutRightPnt.data(), 2},
    };
    for (const Point& p : points) {
        if (!ReadKey(db, p.key, rows, found))
            return false;
        for (std::size_t i = 0; i < p.count && i < rows.size(); ++i)
            p.first[i] = rows[i];
    }
    const std::pair<const char*, std::vector<CPntStr>*> lines[] = {
        {"CircleOutLeftSet1", &s.CircleOutLeftSet1},
        {"CircleOutLeftSet", &s.CircleOutLeftSet},
        {"CircleOutRightSet1", &s.CircleOutRightSet1},
        {"CircleOutRightSet", &s.CircleOutRightSet},
    };
    for (const auto& [key, line] : lines) {
        if (!ReadKey(db, key, rows, found))
            return false;
        if (found)
            *line = rows;
    }

    if (!ReadPolyline(db, DATA_KIND_RAW, s.PntList1) || !ReadPolyline(db, DATA_KIND_WORK, s.PntList))
        return false;
    if (!tx.Commit())
        return false;
    *this = std::move(s);
    return true;
}
