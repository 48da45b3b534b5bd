/*
 * Draws the outcome of a slope stability calculation and keeps it in five SQLite tables. Draw
 * picks the picture from CalculateStatus: a running calculation shows its text and current
 * critical candidate, a finished one in query state shows the full result. nMinFs is the position
 * of the critical record in ScanResultList, and a negative value means there is none.
 * UpdateFsRange derives FsMin and FsMax from that list, and the legend turns them into the colour
 * classes used for crosses and arcs, so the range must be current before drawing. LoadFromDb ends
 * by repairing status and index and then recomputing the range.
 */
#include "model/ResultData.h"

#include <cmath>
#include <ctime>
#include <limits>
#include <set>

#include "model/DrawHelpers.h"
#include "model/TableIo.h"
#include "platform/DrawContext.h"
#include "platform/Sqlite.h"
#include "platform/Text.h"

namespace {

constexpr COLORREF Rgb(int r, int g, int b) { return RGB(r, g, b); }
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// Both limits count as valid. NaN fails both comparisons, so a result read back from NULL is
// treated as invalid.
bool IsValidFs(double fs) { return fs >= 0.0 && fs <= 999.0; }

using modeldraw::LineTo;
using modeldraw::MoveTo;
using modeldraw::ToPixel;
using Scoped = modeldraw::ScopedObject;

// Arc of the circle's box, counter-clockwise from the radial through start to
// the radial through end.
void DrawCircleArc(CDrawContext& dc, const CConvert& cv, const CPntStr& lt, const CPntStr& rb,
                   const CPntStr& start, const CPntStr& end)
{
    const PixelPnt a = ToPixel(cv, lt);
    const PixelPnt b = ToPixel(cv, rb);
    const PixelPnt s = ToPixel(cv, start);
    const PixelPnt e = ToPixel(cv, end);
    // The start and end points give directions from the centre, so they need not lie exactly on
    // the circle after rounding to pixels.
    dc.Arc(a.x, a.y, b.x, b.y, s.x, s.y, e.x, e.y);
}

// World y grows upwards, so the top left corner has the larger y. Centre (10, 20) with radius 5
// gives the box from (5, 25) to (15, 15).
void DrawCandidateArc(CDrawContext& dc, const CConvert& cv, const CScanResultInfo& r)
{
    const CPntStr& c = r.CircleCentre;
    DrawCircleArc(dc, cv, CPntStr(c.x - r.Radius, c.y + r.Radius),
                  CPntStr(c.x + r.Radius, c.y - r.Radius), r.ArcStartPnt, r.ArcEndPnt);
}

void DrawRadii(CDrawContext& dc, const CConvert& cv, const CPntStr& start, const CPntStr& c,
               const CPntStr& end)
{
    MoveTo(dc, cv, start);
    LineTo(dc, cv, c);
    LineTo(dc, cv, end);
}

}  // namespace

// Colors and Bounds share one index: class 0 is red for the lowest factors, class 11 blue for the
// highest. These bounds hold until Update replaces them.
CLegend::CLegend()
    : Colors{Rgb(255, 0, 0),   Rgb(255, 74, 0),  Rgb(255, 210, 0), Rgb(249, 255, 0),
             Rgb(145, 255, 0), Rgb(20, 255, 0),  Rgb(0, 255, 20),  Rgb(0, 255, 145),
             Rgb(0, 255, 249), Rgb(0, 210, 255), Rgb(0, 74, 255),  Rgb(0, 0, 255)},
      Bounds{0.0, 0.5, 1.0, 1.2, 1.4, 1.6, 1.8, 2.0, 2.5, 3.0, 4.0, 5.0}
{
}

CLegend::~CLegend() = default;

// Spreads the classes unevenly, finer at the low end. For factors from 1.1 to 3.4, lo is 1.0 and
// hi 3.4; the first eight steps are 0.1 wide and reach 1.8, the next three are about 0.267 wide
// and reach 2.6, and the last class takes the rest.
void CLegend::Update(double fsMin, double fsMax)
{
    // Starts 0.1 below the smallest factor, so that factor lies inside class 0 and not on its
    // edge, but does not go below zero.
    const double lo = 0.1 > fsMin ? 0.0 : fsMin - 0.1;
    // The cap keeps one very large factor from stretching the classes. With factors from 7 to 9,
    // lo is 6.9 and the capped hi of 6 would lie below it, so hi goes back to 9.
    double hi = fsMax > 6.0 ? 6.0 : fsMax;
    // Every factor above the cap: keep the classes rising.
    if (lo > hi)
        hi = fsMax;
    LegendMin = lo;
    LegendMax = hi;
    Bounds[0] = lo;
    for (int k = 1; k <= 8; ++k)
        Bounds[k] = Bounds[0] + (hi - Bounds[0]) * k / 24;
    // Builds on Bounds[8], so it has to follow the loop above. The three steps cover half of what
    // is left up to hi.
    for (int j = 1; j <= 3; ++j)
        Bounds[8 + j] = Bounds[8] + (hi - Bounds[8]) * j / 6;
}

// Searches from the top for the highest bound strictly below Fs, so a factor equal to a bound
// belongs to the class under it: with the initial bounds 1.0 is class 1 and 1.01 is class 2.
// Values at or below Bounds[0], and NaN, end up in class 0.
int CLegend::GetClass(double Fs) const
{
    for (int k = kClasses - 1; k >= 0; --k)
        if (Fs > Bounds[k])
            return k;
    return 0;
}

// Uses fixed pixel positions, so the legend does not move or scale with the view. The twelve boxes
// are 25 pixels high and fill y from 35 to 335, just above the line for the maximum.
void CLegend::Draw(CDrawContext& dc) const
{
    Scoped pen(dc, dc.CreatePen(PS_SOLID, 1, kBlack));
    // Its texts on white, whatever lies under them.
    const int oldMode = dc.SetBkMode(OPAQUE);
    const COLORREF oldBk = dc.SetBkColor(RGB(255, 255, 255));
    dc.TextOut(10, 28, "边坡稳定系数");
    for (int k = 0; k < kClasses; ++k) {
        {
            Scoped brush(dc, dc.CreateSolidBrush(Colors[k]));
            dc.Rectangle(15, 35 + 25 * k, 30, 60 + 25 * k);
        }
        // The label is the lower bound of the class beside it.
        dc.TextOut(30, 43 + 25 * k, FormatFixed(Bounds[k], 3));
    }
    // The plus sign is needed because LegendMax may be the cap of 6, while larger factors still
    // fall into the last class.
    dc.TextOut(30, 342, FormatFixed(LegendMax, 3) + "+");
    // Background colour and mode belong to the context, so later texts would otherwise keep the
    // legend's opaque white.
    dc.SetBkColor(oldBk);
    dc.SetBkMode(oldMode);
}

CResultData::CResultData() = default;
CResultData::~CResultData() = default;

void CResultData::UpdateFsRange()
{
    // Without a critical record FsMin and FsMax stay as they were. The same happens when the list
    // holds no valid factor.
    if (nMinFs < 0)
        return;
    bool first = true;
    for (const CScanResultInfo& r : ScanResultList) {
        if (!IsValidFs(r.Fs))
            continue;
        // The first valid factor sets both ends, so values left from an earlier run cannot widen
        // the range.
        if (first) {
            FsMin = FsMax = r.Fs;
            first = false;
            continue;
        }
        if (FsMin > r.Fs)
            FsMin = r.Fs;
        if (r.Fs > FsMax)
            FsMax = r.Fs;
    }
}

// Any other state paints nothing, including a finished result outside the query state. Not const,
// because DrawResult refreshes the legend bounds and HitPntList.
void CResultData::Draw(CDrawContext& dc, CConvert convert)
{
    if (CalculateStatus == CALC_RUNNING)
        DrawRunning(dc, convert);
    else if (CalculateStatus == CALC_FINISHED && convert.status == STATE_QUERY)
        DrawResult(dc, convert);
}

void CResultData::DrawRunning(CDrawContext& dc, CConvert convert) const
{
    dc.TextOut(0, 3, Result);
    // The index is checked against the list before use, so with no candidate yet, or an index
    // beyond the list, just the text appears.
    if (nMinFs < 0 || nMinFs >= static_cast<int>(ScanResultList.size()))
        return;
    const CScanResultInfo& r = ScanResultList[nMinFs];
    {
        // The inner block ends the dashed pen before the solid one for the radii is selected.
        Scoped pen(dc, dc.CreatePen(PS_DASH, 1, kRed));
        DrawCandidateArc(dc, convert, r);
    }
    Scoped pen(dc, dc.CreatePen(PS_SOLID, 1, kRed));
    DrawRadii(dc, convert, r.ArcStartPnt, r.CircleCentre, r.ArcEndPnt);
}

// The order of the steps decides what lies on top: candidates, point results, legend, critical
// surface and finally the highlights. It also refills HitPntList in pixels, so those positions fit
// the conversion of the latest drawing.
void CResultData::DrawResult(CDrawContext& dc, CConvert convert)
{
    const int n = static_cast<int>(ScanResultList.size());
    const bool critical = nMinFs >= 0 && nMinFs < n;
    // Texts from here on stand on their point (the legend's and the pinned ones too).
    if (critical)
        dc.SetTextAlign(TA_BOTTOM);

    // The classes first, for the crosses' colours; the legend itself goes over the candidates.
    if (n > 1)
        Legend.Update(FsMin, FsMax);

    // One pen per colour class, made when first needed.
    DrawHandle pens[CLegend::kClasses] = {};
    // Pens are made on demand and shared by crosses and arcs, so at most twelve exist however long
    // the candidate list is. They must live until the critical cross is drawn near the end.
    auto classPen = [&](int k) {
        if (!pens[k])
            pens[k] = dc.CreatePen(PS_SOLID, 1, Legend.Colors[k]);
        return pens[k];
    };
    // Remembered before a class pen is selected, so the context can be given its own pen back
    // before the class pens are deleted.
    const DrawHandle oldPen = dc.SelectedPen();
    auto cross = [&](const PixelPnt& c, double fs) {
        dc.SelectObject(classPen(Legend.GetClass(fs)));
        dc.MoveTo(c.x - 3, c.y);
        dc.LineTo(c.x + 3, c.y);
        dc.MoveTo(c.x, c.y + 3);
        dc.LineTo(c.x, c.y - 3);
    };

    // A record without a circle (a broken-line result) has no centre to mark. The critical
    // centre is marked with the critical circle, after every other candidate.
    HitPntList.clear();
    for (int i = 0; i < n; ++i) {
        const CScanResultInfo& r = ScanResultList[i];
        // Written as a negated comparison so that a NaN radius is rejected too; a test for Radius
        // <= 0 would let it through.
        if (!IsValidFs(r.Fs) || !(r.Radius > 0.0))
            continue;
        const PixelPnt c = ToPixel(convert, r.CircleCentre);
        CHitPntInfo hit;
        // Skipped records leave gaps, so the position in HitPntList differs from the one in
        // ScanResultList and the latter has to be stored. With record 0 skipped, the first hit has
        // index 1.
        hit.index = i;
        hit.Pnt = CPntStr(c.x, c.y);
        HitPntList.push_back(hit);
        // The critical record is still entered as a hit; just its cross waits until later.
        if (i != nMinFs)
            cross(c, r.Fs);
    }

    if (QuerySurface) {
        for (const CScanResultInfo& r : ScanResultList) {
            // DispRange 0 admits every valid factor, other values the closed interval from
            // DispMinNum to DispMaxNum. With 1.0 to 1.5 a factor of 1.5 is drawn and 1.51 is not.
            const bool pass =
                DispRange == 0 ? IsValidFs(r.Fs) : (r.Fs >= DispMinNum && r.Fs <= DispMaxNum);
            if (!pass || !(r.Radius > 0.0))
                continue;
            dc.SelectObject(classPen(Legend.GetClass(r.Fs)));
            DrawCandidateArc(dc, convert, r);
        }
    }
    // Takes the last class pen out of the context before the scoped pens below are selected.
    dc.SelectObject(oldPen);

    if (QueryPoint) {
        Scoped pen(dc, dc.CreatePen(PS_SOLID, 1, kBlack));
        for (const COnePointResulte& p : PointResultList) {
            const PixelPnt c = ToPixel(convert, p.CircleCentre);
            dc.TextOut(c.x, c.y, p.FsText);
            DrawRadii(dc, convert, p.ArcStartPnt, p.CircleCentre, p.ArcEndPnt);
            // CircleBox holds left, top, right and bottom in that order, matching the two corners
            // DrawCircleArc takes.
            DrawCircleArc(dc, convert, CPntStr(p.CircleBox[0], p.CircleBox[1]),
                          CPntStr(p.CircleBox[2], p.CircleBox[3]), p.ArcStartPnt, p.ArcEndPnt);
        }
    }

    if (n > 1)
        Legend.Draw(dc);

    // The critical surface over everything else: slice lines, slip line, radii, its centre
    // and its factor.
    {
        Scoped pen(dc, dc.CreatePen(PS_SOLID, 1, kRed));
        // Compares with the previous record, so a run of equal slice numbers gives one line, at
        // its first record: 0, 0, 1, 2, 2 draws three lines. Equal numbers must be adjacent for
        // this to work.
        int last = -1;
        for (const CThreePntInfo& t : ThreePntList) {
            if (t.SliceNum == last)
                continue;
            MoveTo(dc, convert, t.GroundPnt);
            LineTo(dc, convert, t.SurfacePnt);
            last = t.SliceNum;
        }
    }
    if (!ThreePntList.empty()) {
        Scoped pen(dc, dc.CreatePen(PS_SOLID, 1, kRed));
        // Unlike the slice lines, the slip line passes through every record in list order,
        // repeated slice numbers included.
        MoveTo(dc, convert, ThreePntList.front().SurfacePnt);
        for (std::size_t i = 1; i < ThreePntList.size(); ++i)
            LineTo(dc, convert, ThreePntList[i].SurfacePnt);
    }
    if (critical) {
        const CScanResultInfo& r = ScanResultList[nMinFs];
        {
            Scoped pen(dc, dc.CreatePen(PS_SOLID, 1, kRed));
            DrawRadii(dc, convert, r.ArcStartPnt, r.CircleCentre, r.ArcEndPnt);
        }
        const PixelPnt c = ToPixel(convert, r.CircleCentre);
        // The cross needs a valid factor and a circle, while the radii and the factor text are
        // drawn for a critical record without them too.
        if (IsValidFs(r.Fs) && r.Radius > 0.0) {
            cross(c, r.Fs);
            // cross leaves its class pen selected, and that pen is deleted just below.
            dc.SelectObject(oldPen);
        }
        dc.TextOut(c.x, c.y, FormatFixed(r.Fs, 3));
    }
    // Has to follow the last use of cross. Classes that were not needed hold a null handle and are
    // skipped.
    for (DrawHandle h : pens)
        if (h)
            dc.DeleteObject(h);

    // The highlights create their own brushes and pens, so they can run after the class pens are
    // gone.
    if (HiSlice >= 0 && HiSlice < static_cast<int>(ThreePntList.size()))
        DrawSliceHighlight(dc, convert, HiSlice);
    if (HiAnchor > -1)
        DrawAnchorHighlight(dc, convert, HiAnchor);
}

// Fills the strip between each record of the slice and the one after it, in two parts split at the
// water points.
void CResultData::DrawSliceHighlight(CDrawContext& dc, CConvert convert, int slice) const
{
    const DrawHandle wet = dc.CreateHatchBrush(HS_DIAGCROSS, kBlue);
    const DrawHandle dry = dc.CreateHatchBrush(HS_BDIAGONAL, kBlack);
    // The last record has no right-hand neighbour, so the loop stops before it. Writing i + 1 <
    // size() also holds for an empty list, where size() - 1 would wrap round to a huge number.
    for (std::size_t i = 0; i + 1 < ThreePntList.size(); ++i) {
        const CThreePntInfo& r = ThreePntList[i];
        if (r.SliceNum != slice)
            continue;
        const CThreePntInfo& s = ThreePntList[i + 1];
        // The corners go up the left side and down the right one, so the outline does not cross
        // itself. The blue part lies between slip surface and water, the black one between water
        // and ground.
        dc.FillPolygon({ToPixel(convert, r.SurfacePnt), ToPixel(convert, r.WaterPnt),
                        ToPixel(convert, s.WaterPnt), ToPixel(convert, s.SurfacePnt)},
                       wet);
        dc.FillPolygon({ToPixel(convert, r.WaterPnt), ToPixel(convert, r.GroundPnt),
                        ToPixel(convert, s.GroundPnt), ToPixel(convert, s.WaterPnt)},
                       dry);
    }
    dc.DeleteObject(wet);
    dc.DeleteObject(dry);
}

// Draws every record with this id: a thin line over the full length, then a thick one over the
// part from PntEnd to PntMid.
void CResultData::DrawAnchorHighlight(CDrawContext& dc, CConvert convert, int anchor) const
{
    for (const CAnchorResultInfo& a : AnchorResultList) {
        if (a.anchor_id != anchor)
            continue;
        {
            Scoped pen(dc, dc.CreatePen(PS_SOLID, 1, kRed));
            MoveTo(dc, convert, a.PntStart);
            LineTo(dc, convert, a.PntEnd);
        }
        Scoped pen(dc, dc.CreatePen(PS_SOLID, 4, kRed));
        MoveTo(dc, convert, a.PntEnd);
        LineTo(dc, convert, a.PntMid);
    }
}

namespace {

// Gives an empty string when the time cannot be converted. The slash after the day is part of the
// stored format. LoadFromDb ignores this text and takes the time from the integer column.
std::string LocalTimeText(std::int64_t t)
{
    const std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    if (localtime_r(&tt, &tm) == nullptr)
        return std::string();
    char buf[64];
    const std::size_t n = std::strftime(buf, sizeof buf, "%Y/%m/%d/ %H:%M:%S", &tm);
    return std::string(buf, n);
}

// Steps one insert. Rows that would repeat a primary key are skipped by the
// callers, so any failure here fails the save.
bool StepInsert(CSqliteStmt& st) { return st.Step() == SQLITE_DONE; }

// A result stored as NULL is one that was not a number, and reads back as one.
double Number(const CSqliteStmt& st, int col)
{
    // SQLite reads NULL as 0.0 in a double column, which would pass IsValidFs as a real factor of
    // zero.
    return st.ColumnIsNull(col) ? std::numeric_limits<double>::quiet_NaN() : st.ColumnDouble(col);
}

template <typename Fn>
bool ReadRows(CSqliteDb& db, const char* sql, Fn&& row, bool& found)
{
    found = false;
    CSqliteStmt st;
    // A statement that cannot be prepared, as when the table is missing, counts as nothing to
    // read: the call succeeds with found false. Once prepared, found is true even for an empty
    // table, and a failure while stepping fails the load.
    if (!st.Prepare(db, sql))
        return true;
    found = true;
    // A result that is not a number is stored as NULL.
    return tableio::StepRows(st, sql, row, true);
}

}  // namespace

// Rewrites the five tables in one transaction, and an early return leaves without committing.
// Every table is emptied first, but the lists are written only for a finished calculation, so an
// unfinished one does not leave rows of an older result beside the new status.
bool CResultData::SaveToDb(CSqliteDb& db) const
{
    CSqliteTransaction tx(db);
    if (!tx.Begun())
        return false;

    if (!db.Exec("create table if not exists ResultInfo(id integer primary key,Result varchar(255),"
                 "CalculateTime integer,CalculateTime2 varchar(255),CalculateStatus integer,"
                 "nMinFs integer,CheckResult varchar(255));") ||
        !db.Exec("delete from ResultInfo;"))
        return false;
    {
        CSqliteStmt st;
        if (!st.Prepare(db, "insert into ResultInfo(id,Result,CalculateTime,CalculateTime2,"
                            "CalculateStatus,nMinFs,CheckResult)values(@id,@Result,@CalculateTime,"
                            "@CalculateTime2,@CalculateStatus,@nMinFs,@CheckResult);"))
            return false;
        // The table holds a single row, so the id is fixed.
        st.BindInt("@id", 1);
        st.BindText("@Result", Result);
        st.BindInt64("@CalculateTime", CalculateTime);  // full 64 bits
        st.BindText("@CalculateTime2", LocalTimeText(CalculateTime));
        st.BindInt("@CalculateStatus", CalculateStatus);
        // A critical index is saved only with the list it points into, as the reader keeps it.
        st.BindInt("@nMinFs", CalculateStatus == CALC_FINISHED || nMinFs < 0 ? nMinFs : -2);
        st.BindText("@CheckResult", CheckResult);
        if (st.Step() != SQLITE_DONE || !st.Finalize())
            return false;
    }

    const bool finished = CalculateStatus == CALC_FINISHED;

    if (!db.Exec("create table if not exists ScanResultList(id integer primary key,CircleCentreX real,"
                 "CircleCentreY real,Radius real,Fs real,ArcStartPntX real,ArcStartPntY real,"
                 "ArcEndPntX real,ArcEndPntY real);") ||
        !db.Exec("delete from ScanResultList;"))
        return false;
    if (finished) {
        CSqliteStmt st;
        if (!st.Prepare(
                db, "insert into ScanResultList(id,CircleCentreX,CircleCentreY,Radius,Fs,"
                    "ArcStartPntX,ArcStartPntY,ArcEndPntX,ArcEndPntY)values(@id,@CircleCentreX,"
                    "@CircleCentreY,@Radius,@Fs,@ArcStartPntX,@ArcStartPntY,@ArcEndPntX,@ArcEndPntY)"))
            return false;
        std::set<int> ids;  // the primary key keeps the first of equal ids
        for (const CScanResultInfo& r : ScanResultList) {
            // Skipping repeats here keeps StepInsert simple, since a repeated key would otherwise
            // make the insert fail and the save with it. Ids 3, 3, 5 give two rows.
            if (!ids.insert(r.index).second)
                continue;
            // SQLite refuses new bindings on a statement that has been stepped until it is reset.
            // Bindings also survive the reset, so each row has to bind every parameter again.
            st.Reset();
            st.BindInt("@id", r.index);
            st.BindDouble("@CircleCentreX", r.CircleCentre.x);
            st.BindDouble("@CircleCentreY", r.CircleCentre.y);
            st.BindDouble("@Radius", r.Radius);
            st.BindDouble("@Fs", r.Fs);
            st.BindDouble("@ArcStartPntX", r.ArcStartPnt.x);
            st.BindDouble("@ArcStartPntY", r.ArcStartPnt.y);
            st.BindDouble("@ArcEndPntX", r.ArcEndPnt.x);
            st.BindDouble("@ArcEndPntY", r.ArcEndPnt.y);
            if (!StepInsert(st))
                return false;
        }
        if (!st.Finalize())
            return false;
    }

    if (!db.Exec("create table if not exists ResultList(id integer primary key,SliceNum integer,W real,"
                 "B real,dL real,U real,Qv real,Qh real,MQh real,Pv real,Ph real,MPh real,AnchorFr real,"
                 "AnchorFt real,c real,fi real,dT real,dR real,psi real,Msita real,alf real,dAlf real,"
                 "T real,R real,dFs real,dF real);") ||
        !db.Exec("delete from ResultList;"))
        return false;
    if (finished) {
        CSqliteStmt st;
        if (!st.Prepare(db,
                        "insert into ResultList(id,SliceNum,W,B,dL,U,Qv,Qh,MQh,Pv,Ph,MPh,AnchorFr,"
                        "AnchorFt,c,fi,dT,dR,psi,Msita,alf,dAlf,T,R,dFs,dF)values(@id,@SliceNum,@W,@B,"
                        "@dL,@U,@Qv,@Qh,@MQh,@Pv,@Ph,@MPh,@AnchorFr,@AnchorFt,@c,@fi,@dT,@dR,@psi,"
                        "@Msita,@alf,@dAlf,@T,@R,@dFs,@dF)"))
            return false;
        // Slice numbers are not used as the key here; the row position is, counted from 0, and the
        // reader sorts by it to restore the order.
        int id = 0;
        for (const CResultListInfo& r : ResultList) {
            st.Reset();
            st.BindInt("@id", id++);
            st.BindInt("@SliceNum", r.SliceNum);
            // Parameters are bound by name, so a new field needs its column in the create and
            // insert texts as well as in the reader's select. kQ and kP of the record are not
            // stored.
            st.BindDouble("@W", r.W);
            st.BindDouble("@B", r.B);
            st.BindDouble("@dL", r.dL);
            st.BindDouble("@U", r.U);
            st.BindDouble("@Qv", r.Qv);
            st.BindDouble("@Qh", r.Qh);
            st.BindDouble("@MQh", r.MQh);
            st.BindDouble("@Pv", r.Pv);
            st.BindDouble("@Ph", r.Ph);
            st.BindDouble("@MPh", r.MPh);
            st.BindDouble("@AnchorFr", r.AnchorFr);
            st.BindDouble("@AnchorFt", r.AnchorFt);
            st.BindDouble("@c", r.c);
            st.BindDouble("@fi", r.fi);
            st.BindDouble("@dT", r.dT);
            st.BindDouble("@dR", r.dR);
            st.BindDouble("@psi", r.psi);
            st.BindDouble("@Msita", r.Msita);
            st.BindDouble("@alf", r.alf);
            st.BindDouble("@dAlf", r.dAlf);
            st.BindDouble("@T", r.T);
            st.BindDouble("@R", r.R);
            st.BindDouble("@dFs", r.dFs);
            st.BindDouble("@dF", r.dF);
            if (!StepInsert(st))
                return false;
        }
        if (!st.Finalize())
            return false;
    }

    if (!db.Exec("create table if not exists ThreePntList(SliceNum integer primary key,GroundPntX real,"
                 "GroundPntY real,WaterPntX real,WaterPntY real,SurfacePntX real,SurfacePntY real);") ||
        !db.Exec("delete from ThreePntList;"))
        return false;
    if (finished) {
        CSqliteStmt st;
        if (!st.Prepare(db,
                        "insert into ThreePntList(SliceNum,GroundPntX,GroundPntY,WaterPntX,WaterPntY,"
                        "SurfacePntX,SurfacePntY)values(@SliceNum,@GroundPntX,@GroundPntY,@WaterPntX,"
                        "@WaterPntY,@SurfacePntX,@SurfacePntY)"))
            return false;
        std::set<int> seen;  // one row per slice number: its first record
        for (const CThreePntInfo& t : ThreePntList) {
            // The slice number is the primary key here, so after a reload the list has one record
            // per slice, in ascending order. Records 0, 0, 1, 2 are stored as three rows.
            if (!seen.insert(t.SliceNum).second)
                continue;
            st.Reset();
            st.BindInt("@SliceNum", t.SliceNum);
            st.BindDouble("@GroundPntX", t.GroundPnt.x);
            st.BindDouble("@GroundPntY", t.GroundPnt.y);
            st.BindDouble("@WaterPntX", t.WaterPnt.x);
            st.BindDouble("@WaterPntY", t.WaterPnt.y);
            st.BindDouble("@SurfacePntX", t.SurfacePnt.x);
            st.BindDouble("@SurfacePntY", t.SurfacePnt.y);
            if (!StepInsert(st))
                return false;
        }
        if (!st.Finalize())
            return false;
    }

    if (!db.Exec(
            "create table if not exists AnchorResultList(id integer primary key,EffectiveBondLength "
            "real,"
            "BondCapacity real,TensileCapacity real,AnchorF real,BetweenAngle real,TangentForce real,"
            "NormalForce real,PlaneSpace real,AnchorFr real,AnchorFt real,PntStartX real,PntStartY real,"
            "PntMidX real,PntMidY real,PntEndX real,PntEndY real);") ||
        !db.Exec("delete from AnchorResultList;"))
        return false;
    if (finished) {
        CSqliteStmt st;
        if (!st.Prepare(
                db, "insert into AnchorResultList(id,EffectiveBondLength,BondCapacity,TensileCapacity,"
                    "AnchorF,BetweenAngle,TangentForce,NormalForce,PlaneSpace,AnchorFr,AnchorFt,"
                    "PntStartX,PntStartY,PntMidX,PntMidY,PntEndX,PntEndY)values(@id,"
                    "@EffectiveBondLength,@BondCapacity,@TensileCapacity,@AnchorF,@BetweenAngle,"
                    "@TangentForce,@NormalForce,@PlaneSpace,@AnchorFr,@AnchorFt,@PntStartX,"
                    "@PntStartY,@PntMidX,@PntMidY,@PntEndX,@PntEndY)"))
            return false;
        std::set<int> ids;
        for (const CAnchorResultInfo& a : AnchorResultList) {
            // The first record of an anchor is stored and later ones with the same anchor_id are
            // left out, as the id is the primary key.
            if (!ids.insert(a.anchor_id).second)
                continue;
            st.Reset();
            st.BindInt("@id", a.anchor_id);
            st.BindDouble("@EffectiveBondLength", a.EffectiveBondLength);
            st.BindDouble("@BondCapacity", a.BondCapacity);
            st.BindDouble("@TensileCapacity", a.TensileCapacity);
            st.BindDouble("@AnchorF", a.AnchorF);
            st.BindDouble("@BetweenAngle", a.BetweenAngle);
            st.BindDouble("@TangentForce", a.TangentForce);
            st.BindDouble("@NormalForce", a.NormalForce);
            st.BindDouble("@PlaneSpace", a.PlaneSpace);
            st.BindDouble("@AnchorFr", a.AnchorFr);
            st.BindDouble("@AnchorFt", a.AnchorFt);
            st.BindDouble("@PntStartX", a.PntStart.x);
            st.BindDouble("@PntStartY", a.PntStart.y);
            st.BindDouble("@PntMidX", a.PntMid.x);
            st.BindDouble("@PntMidY", a.PntMid.y);
            st.BindDouble("@PntEndX", a.PntEnd.x);
            st.BindDouble("@PntEndY", a.PntEnd.y);
            if (!StepInsert(st))
                return false;
        }
        if (!st.Finalize())
            return false;
    }
    return tx.Commit();
}

// Reads the tables inside one transaction, so they all come from the same state of the database.
// The members change only after the last read and the commit have succeeded.
bool CResultData::LoadFromDb(CSqliteDb& db)
{
    CSqliteTransaction tx(db);
    if (!tx.Begun())
        return false;

    // The lists' keys become record numbers: integers that fit them.
    if (!tableio::KeysAreIntegers(db, "ScanResultList", "id") ||
        !tableio::KeysAreIntegers(db, "AnchorResultList", "id"))
        return false;

    // Read into copies so that a failing file changes nothing.
    std::string result = Result, checkResult = CheckResult;
    // The locals start from the current values, so a file without the ResultInfo table or without
    // its row leaves them unchanged.
    std::int64_t time = CalculateTime;
    int status = CalculateStatus, minFs = nMinFs;
    bool found = false;
    const bool infoOk = ReadRows(
        db,
        "select id,Result,CalculateTime,CalculateTime2,CalculateStatus,nMinFs,CheckResult from "
        "ResultInfo limit 1;",
        [&](CSqliteStmt& st) {
            // Column 3, the time as text, is skipped because the integer in column 2 carries the
            // full value.
            result = st.ColumnText(1);
            time = st.ColumnInt64(2);
            status = st.ColumnInt(4);
            minFs = st.ColumnInt(5);
            checkResult = st.ColumnText(6);
        },
        found);
    if (!infoOk)
        return false;

    std::vector<CScanResultInfo> scan;
    if (!ReadRows(
            db,
            "select "
            "id,CircleCentreX,CircleCentreY,Radius,Fs,ArcStartPntX,ArcStartPntY,ArcEndPntX,ArcEndPntY "
            "from ScanResultList order by id;",
            [&](CSqliteStmt& st) {
                CScanResultInfo r;
                r.index = st.ColumnInt(0);
                r.CircleCentre = CPntStr(Number(st, 1), Number(st, 2));
                r.Radius = Number(st, 3);
                r.Fs = Number(st, 4);
                r.ArcStartPnt = CPntStr(Number(st, 5), Number(st, 6));
                r.ArcEndPnt = CPntStr(Number(st, 7), Number(st, 8));
                scan.push_back(r);
            },
            found))
        return false;
    // found is overwritten by the next ReadRows, so its value is saved under a name of its own.
    const bool scanFound = found;

    std::vector<CResultListInfo> rows;
    if (!ReadRows(
            db,
            "select id,SliceNum,W,B,dL,U,Qv,Qh,MQh,Pv,Ph,MPh,AnchorFr,AnchorFt,c,fi,dT,dR,psi,Msita,alf,"
            "dAlf,T,R,dFs,dF from ResultList order by id;",
            [&](CSqliteStmt& st) {
                CResultListInfo r;
                // c counts columns and is not the field r.c. It starts at 1 to pass over the id,
                // and the assignments must follow the select list exactly: SliceNum is column 1
                // and dF column 25. A field moved or inserted in one place alone shifts all that
                // follow.
                int c = 1;
                r.SliceNum = st.ColumnInt(c++);
                r.W = Number(st, c++);
                r.B = Number(st, c++);
                r.dL = Number(st, c++);
                r.U = Number(st, c++);
                r.Qv = Number(st, c++);
                r.Qh = Number(st, c++);
                r.MQh = Number(st, c++);
                r.Pv = Number(st, c++);
                r.Ph = Number(st, c++);
                r.MPh = Number(st, c++);
                r.AnchorFr = Number(st, c++);
                r.AnchorFt = Number(st, c++);
                r.c = Number(st, c++);
                r.fi = Number(st, c++);
                r.dT = Number(st, c++);
                r.dR = Number(st, c++);
                r.psi = Number(st, c++);
                r.Msita = Number(st, c++);
                r.alf = Number(st, c++);
                r.dAlf = Number(st, c++);
                r.T = Number(st, c++);
                r.R = Number(st, c++);
                r.dFs = Number(st, c++);
                r.dF = Number(st, c++);
                // These two have no column in the table, so they get a defined value here.
                r.kQ = 0.0;
                r.kP = 0.0;
                rows.push_back(r);
            },
            found))
        return false;
    const bool rowsFound = found;

    std::vector<CThreePntInfo> three;
    if (!ReadRows(
            db,
            "select SliceNum,GroundPntX,GroundPntY,WaterPntX,WaterPntY,SurfacePntX,SurfacePntY "
            "from ThreePntList order by SliceNum;",
            [&](CSqliteStmt& st) {
                CThreePntInfo t;
                // The slice number doubles as the key, so column 0 is data here and not just a row
                // id.
                t.SliceNum = st.ColumnInt(0);
                t.GroundPnt = CPntStr(Number(st, 1), Number(st, 2));
                t.WaterPnt = CPntStr(Number(st, 3), Number(st, 4));
                t.SurfacePnt = CPntStr(Number(st, 5), Number(st, 6));
                three.push_back(t);
            },
            found))
        return false;
    const bool threeFound = found;

    std::vector<CAnchorResultInfo> anchors;
    if (!ReadRows(
            db,
            "select "
            "id,EffectiveBondLength,BondCapacity,TensileCapacity,AnchorF,BetweenAngle,TangentForce,"
            "NormalForce,PlaneSpace,AnchorFr,AnchorFt,PntStartX,PntStartY,PntMidX,PntMidY,PntEndX,"
            "PntEndY "
            "from AnchorResultList order by id;",
            [&](CSqliteStmt& st) {
                CAnchorResultInfo a;
                a.anchor_id = st.ColumnInt(0);
                a.EffectiveBondLength = Number(st, 1);
                a.BondCapacity = Number(st, 2);
                a.TensileCapacity = Number(st, 3);
                a.AnchorF = Number(st, 4);
                a.BetweenAngle = Number(st, 5);
                a.TangentForce = Number(st, 6);
                a.NormalForce = Number(st, 7);
                a.PlaneSpace = Number(st, 8);
                a.AnchorFr = Number(st, 9);
                a.AnchorFt = Number(st, 10);
                a.PntStart = CPntStr(Number(st, 11), Number(st, 12));
                a.PntMid = CPntStr(Number(st, 13), Number(st, 14));
                a.PntEnd = CPntStr(Number(st, 15), Number(st, 16));
                anchors.push_back(a);
            },
            found))
        return false;
    const bool anchorsFound = found;

    // Committed before the members are touched, so a failure here also leaves the object as it
    // was.
    if (!tx.Commit())
        return false;

    Result = std::move(result);
    CheckResult = std::move(checkResult);
    CalculateTime = time;
    CalculateStatus = status;
    nMinFs = minFs;
    // A missing table keeps the list already in memory, while a table that exists but is empty
    // replaces it with an empty list.
    if (scanFound)
        ScanResultList = std::move(scan);
    if (rowsFound)
        ResultList = std::move(rows);
    if (threeFound)
        ThreePntList = std::move(three);
    if (anchorsFound)
        AnchorResultList = std::move(anchors);

    // No worker comes with a file: a run saved midway, or an unknown status, is not run.
    if (CalculateStatus != CALC_NOT_RUN && CalculateStatus != CALC_FINISHED)
        CalculateStatus = CALC_NOT_RUN;
    // Runs after the list has been replaced, because the index is checked against the new size. -1
    // and -2 are allowed as markers without a record; with five records 0 to 4 are kept and 5
    // becomes -2.
    if (nMinFs != -2 && nMinFs != -1 &&
        (nMinFs < 0 || nMinFs >= static_cast<int>(ScanResultList.size())))
        nMinFs = -2;
    // The range is not stored in the file. It comes last because it depends on both the repaired
    // index and the new list.
    UpdateFsRange();
    return true;
}
