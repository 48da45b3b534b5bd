#include "cadplugin/Picking.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include "cadhost/Host.h"
#include "platform/Prompts.h"
#include "platform/Text.h"

namespace quillet {

namespace {

constexpr double kPi = 3.1415926535;
constexpr double kTwoPi = 2.0 * 3.14159265358979323846;
constexpr int kMinSegments = 5;
constexpr int kMaxSegments = 200;
constexpr int kTempColor = 100;

int g_SplineSegments = kMinSegments;
int g_ArcSegments = kMinSegments;

// The items are plane data: z is dropped on the way in, and Xyz puts 0 back for prompts and
// temporary lines.
CPntStr Xy(const cadhost::Point3d& p) { return CPntStr(p.x, p.y); }
cadhost::Point3d Xyz(const CPntStr& p) { return {p.x, p.y, 0.0}; }

// Asks for a segment count; false when the user cancels. Enter keeps the current count.
bool AskSegments(cadhost::Editor& ed, const char* pattern, int& current)
{
    // A status other than Normal or Cancel falls back to the current count, whatever GetInt left
    // in value. The clamp then accepts any number: 2 becomes 5 and 500 becomes 200. On cancel the
    // stored count stays as it was.
    int value = current;
    ed.InitGet(0);
    const cadhost::InputStatus s = ed.GetInt(StrFormat(pattern, current), value);
    if (s == cadhost::InputStatus::Cancel)
        return false;
    if (s != cadhost::InputStatus::Normal)
        value = current;
    current = std::clamp(value, kMinSegments, kMaxSegments);
    return true;
}

// Start point, points every `step` while the distance is below length - 0.1, end point.
template <class At>
std::vector<CPntStr> Divide(double length, int count, At at, const CPntStr& start, const CPntStr& end)
{
    // Length 10 with count 5 gives step 2 and inner points at 2, 4, 6 and 8. Distance 10 is not
    // below 9.9, so the end is added once, from its exact coordinates, making 6 points. The 0.1
    // margin keeps rounding from placing an extra point almost on top of the end.
    std::vector<CPntStr> out{start};
    const double step = length / count;
    // A zero, negative or non-finite step adds no inner points and never calls at(). For an arc
    // this also keeps a zero radius out of the division d / a.Radius.
    if (step > 0.0 && std::isfinite(step))
        for (int i = 1; i * step < length - 0.1; ++i)
            out.push_back(at(i * step));
    out.push_back(end);
    return out;
}

// These items exist several times and are addressed by baseCode plus index; for the other items
// StoreItemPoints ignores the index.
bool IsListItem(int base)
{
    return base == ITEM_SOIL || base == ITEM_POINT_LOAD || base == ITEM_LINE_LOAD || base == ITEM_ANCHOR;
}

// Item numbers of a list run from 1 to its cap.
bool IndexFits(int base, int index)
{
    return index >= 1 && index <= (base == ITEM_SOIL ? kMaxSoilItems : kMaxListItems);
}

// Direction from a to b in radians. atan2 answers between -pi and pi, so negative results are
// moved up by a full turn: straight down is -pi/2 and becomes 3*pi/2.
double AngleOf(const CPntStr& a, const CPntStr& b)
{
    double t = std::atan2(b.y - a.y, b.x - a.x);
    if (t < 0.0)
        t += kTwoPi;
    return t;
}

// Compares only the two ends and reverses the whole list, so neighbours stay neighbours. It is not
// a sort: a line that doubles back in x keeps its shape, and ends with equal x are left alone.
void OrderByX(std::vector<CPntStr>& pts)
{
    if (pts.size() > 1 && pts.front().x > pts.back().x)
        std::reverse(pts.begin(), pts.end());
}

}  // namespace

int SplineSegments() { return g_SplineSegments; }
int ArcSegments() { return g_ArcSegments; }
void ResetSegmentCounts()
{
    g_SplineSegments = kMinSegments;
    g_ArcSegments = kMinSegments;
}

bool CheckWorldUcs(cadhost::Host& host, CPrompts& prompts)
{
    // A failed read or a value that is not an int counts as not being in world coordinates, so the
    // user gets the message in those cases too.
    cadhost::SysVar v;
    if (host.Ed().GetVar("WORLDUCS", v) && std::holds_alternative<int>(v) && std::get<int>(v) == 1)
        return true;
    prompts.AppMessageBox("图件不是世界坐标系(WCS)，请转换后继续\n方法：输入命令'UCS'回车，选择'W'回车",
                          MB_OK);
    return false;
}

void RemoveNearDuplicates(std::vector<CPntStr>& points)
{
    // The comparison is with the last point kept, not the last point seen, so small steps cannot
    // add up unnoticed. With x at 0, 0.0006 and 0.0012 on one level, the second is dropped and the
    // third is kept, being 0.0012 from the first.
    std::vector<CPntStr> kept;
    kept.reserve(points.size());
    for (const CPntStr& p : points) {
        if (!kept.empty() && std::fabs(p.x - kept.back().x) < 0.001 &&
            std::fabs(p.y - kept.back().y) < 0.001)
            continue;
        kept.push_back(p);
    }
    points = std::move(kept);
}

void PickEntity(CDocData& data, cadhost::Host& host, int baseCode, int index)
{
    if (baseCode != ITEM_GROUND && baseCode != ITEM_WATER && baseCode != ITEM_CIRCLE &&
        baseCode != ITEM_BROKEN_LINE && baseCode != ITEM_CENTRE_RANGE && baseCode != ITEM_SOIL)
        return;
    cadhost::Editor& ed = host.Ed();
    cadhost::DocManager& docs = host.Docs();
    ed.FocusDrawingView();
    // The entity is read from the drawing that asked, whichever is active when it is picked.
    cadhost::Document* doc = docs.Active();
    cadhost::DocLock lock(docs, doc, cadhost::LockMode::Write);
    ed.InitGet(0);
    cadhost::ObjectId id = cadhost::kNullId;
    cadhost::Point3d pick;
    const cadhost::InputStatus s = ed.EntSel(
        baseCode == ITEM_CIRCLE ? "\n命令:请选择圆或圆弧\n" : "\n命令:请选择直线、多段线或样条曲线\n",
        id, pick);
    if (s == cadhost::InputStatus::Cancel)
        ed.Print("\n命令:用户取消\n ");
    else if (s != cadhost::InputStatus::Normal)
        ed.Print("\n命令:没选任何线段!!\n");
    else
        ProcessPickedEntity(data, host, id, baseCode, index, doc);
    data.m_bExtentsValid = false;
    lock.Release();
    ed.PostCommandPrompt();
    data.FitPreview();
}

void ProcessPickedEntity(CDocData& data, cadhost::Host& host, cadhost::ObjectId entity, int baseCode,
                         int index, cadhost::Document* doc)
{
    cadhost::Editor& ed = host.Ed();
    if (!doc)
        doc = host.Docs().Active();
    cadhost::Database* db = host.Docs().IsOpen(doc) ? &doc->Db() : nullptr;
    const cadhost::Entity* e = db ? db->Get(entity) : nullptr;
    if (!e) {
        ed.Print("\n命令:某处有错误出现\n");
        return;
    }
    std::vector<CPntStr> pts;
    int count = -1;  // -1: the list size
    switch (e->Type()) {
    case cadhost::EntityType::LwPolyline: {
        const auto& pl = static_cast<const cadhost::LwPolyline&>(*e);
        if (pl.Vertices.empty()) {
            ed.Print("\n命令:未拾取到数据\n");
            return;
        }
        for (const cadhost::LwVertex& v : pl.Vertices)
            pts.emplace_back(v.x, v.y);
        break;
    }
    case cadhost::EntityType::Polyline2d:
        ed.Print("\n命令:不是合适的多段线\n");
        count = 0;
        break;
    case cadhost::EntityType::Line: {
        const auto& l = static_cast<const cadhost::Line&>(*e);
        pts = {Xy(l.Start), Xy(l.End)};
        break;
    }
    case cadhost::EntityType::Spline: {
        const auto& sp = static_cast<const cadhost::Spline&>(*e);
        if (!sp.IsValid()) {
            ed.Print("\n命令:某处有错误出现\n");
            return;
        }
        if (!AskSegments(ed, "\n命令:请输入样条曲线分段段数(5-200)[%d]:", g_SplineSegments))
            return;
        const cadhost::Spline::LengthTable table = sp.MakeLengthTable();
        const double length = table.Dists.empty() ? 0.0 : table.Dists.back();
        pts = Divide(
            length, g_SplineSegments, [&](double d) { return Xy(sp.PointAtDist(d, table)); },
            Xy(sp.PointAtParam(sp.StartParam())), Xy(sp.PointAtParam(sp.EndParam())));
        break;
    }
    case cadhost::EntityType::Circle: {
        const auto& c = static_cast<const cadhost::Circle&>(*e);
        CSurfaceData& s = data.m_SurfaceData;
        s.CircleCentre = Xy(c.Center);
        s.CircleRadius = c.Radius;
        s.Circledata = 1;
        s.IsCheckedCircle = true;
        count = 1;
        break;
    }
    case cadhost::EntityType::Arc: {
        const auto& a = static_cast<const cadhost::Arc&>(*e);
        if (baseCode == ITEM_CIRCLE) {
            CSurfaceData& s = data.m_SurfaceData;
            s.CircleCentre = Xy(a.Center);
            s.CircleRadius = a.Radius;
            s.ArcStart = Xy(a.StartPoint());
            s.ArcEnd = Xy(a.EndPoint());
            s.Circledata = 2;
            s.IsCheckedCircle = true;
            count = 1;
        } else if (baseCode == ITEM_BROKEN_LINE) {
            if (!AskSegments(ed, "\n命令:请输入圆弧分段段数(5-200)[%d]:", g_ArcSegments))
                return;
            const double a1 = a.StartAngle;
            double a2 = a.EndAngle;
            if (a1 > a2)
                a2 += kTwoPi;
            const double length = a.Radius * (a2 - a1);
            pts = Divide(
                length, g_ArcSegments,
                [&](double d) {
                    const double t = a1 + d / a.Radius;
                    return CPntStr(a.Center.x + a.Radius * std::cos(t),
                                   a.Center.y + a.Radius * std::sin(t));
                },
                Xy(a.StartPoint()), Xy(a.EndPoint()));
        } else {
            count = 0;
        }
        break;
    }
    default:
        ed.Print("\n命令:请选择有效目标\n");
        count = 0;
        break;
    }
    if (count == 0 || (count < 0 && pts.empty())) {
        ed.Print("\n命令:未拾取到数据\n");
        return;
    }
    RemoveNearDuplicates(pts);
    if (baseCode != ITEM_CENTRE_RANGE)
        OrderByX(pts);
    ed.Print(StrFormat("\n命令:共拾取到%d个数据点\n", count < 0 ? static_cast<int>(pts.size()) : count));
    if (baseCode == ITEM_GROUND || baseCode == ITEM_WATER || baseCode == ITEM_BROKEN_LINE ||
        baseCode == ITEM_CENTRE_RANGE || baseCode == ITEM_SOIL)
        StoreItemPoints(data, std::move(pts), baseCode, index);
}

void PickPoints(CDocData& data, cadhost::Host& host, int baseCode, int index)
{
    switch (baseCode) {
    case ITEM_GROUND:
    case ITEM_WATER:
    case ITEM_BROKEN_LINE:
    case ITEM_CENTRE_RANGE:
    case ITEM_LEFT_SEGMENT:
    case ITEM_RIGHT_SEGMENT:
    case ITEM_SOIL:
    case ITEM_POINT_LOAD:
    case ITEM_LINE_LOAD:
    case ITEM_ANCHOR: break;
    default: return;  // nothing selected, or the circle (entity only)
    }
    cadhost::Editor& ed = host.Ed();
    cadhost::DocManager& docs = host.Docs();
    ed.FocusDrawingView();
    cadhost::DocLock lock(docs, docs.Active(), cadhost::LockMode::Write);
    ed.InitGet(0);
    cadhost::Point3d p;
    if (ed.GetPoint(nullptr, "命令:请输入或选择点位置:\n", p) != cadhost::InputStatus::Normal) {
        ed.Print("\n命令:用户取消\n ");
        lock.Release();
        ed.PostCommandPrompt();
        return;
    }
    std::vector<CPntStr> pts{Xy(p)};
    if (baseCode != ITEM_POINT_LOAD) {
        // These items are defined by exactly two points, so the loop stops after the second one.
        // The open-ended items go on until GetPoint answers something other than Normal.
        const bool twoPoints = baseCode == ITEM_CENTRE_RANGE || baseCode == ITEM_LEFT_SEGMENT ||
                               baseCode == ITEM_RIGHT_SEGMENT || baseCode == ITEM_LINE_LOAD ||
                               baseCode == ITEM_ANCHOR;
        for (;;) {
            // The last accepted point is passed as the base of the next prompt and is also the
            // start of the temporary line.
            const cadhost::Point3d prev = Xyz(pts.back());
            cadhost::Point3d next;
            ed.InitGet(0);
            if (ed.GetPoint(&prev, " 命令:请输入或选择下个点位置，按右键结束:\n", next) !=
                cadhost::InputStatus::Normal)
                break;
            pts.push_back(Xy(next));
            ed.GrDraw(prev, next, kTempColor, false);
            if (twoPoints)
                break;
        }
    }
    RemoveNearDuplicates(pts);
    // An anchor keeps the order in which it was picked, because its angle is measured from the
    // first point to the second.
    if (baseCode != ITEM_ANCHOR)
        OrderByX(pts);
    // Taken before the corners are added, so the message reports the points the user gave. Two
    // picks at the same place leave n at 1; no corners follow, and StoreItemPoints refuses the
    // range.
    const int n = static_cast<int>(pts.size());
    // The two picks are opposite corners and the other two are derived. Picks (0,0) and (4,3) give
    // c = (0,3) and d = (4,0), and the outline runs a, d, b, c and back to a. StoreItemPoints
    // needs all four points.
    if (baseCode == ITEM_CENTRE_RANGE && n > 1) {
        const CPntStr a = pts[0], b = pts[1];
        const CPntStr c(a.x, b.y), d(b.x, a.y);
        pts.push_back(c);
        pts.push_back(d);
        ed.GrDraw(Xyz(a), Xyz(d), kTempColor, false);
        ed.GrDraw(Xyz(d), Xyz(b), kTempColor, false);
        ed.GrDraw(Xyz(b), Xyz(c), kTempColor, false);
        ed.GrDraw(Xyz(c), Xyz(a), kTempColor, false);
    }
    ed.Print(StrFormat("\n命令:共拾取到%d个数据点\n", n));
    lock.Release();
    ed.PostCommandPrompt();
    StoreItemPoints(data, std::move(pts), baseCode, index);
    data.m_bExtentsValid = false;
    data.FitPreview();
}

void StoreItemPoints(CDocData& data, std::vector<CPntStr> points, int baseCode, int index)
{
    const std::size_t n = points.size();
    // Checked before any list is indexed, so an index outside the range cannot create or change an
    // entry.
    if (IsListItem(baseCode) && !IndexFits(baseCode, index))
        return;
    CSurfaceData& s = data.m_SurfaceData;
    switch (baseCode) {
    case ITEM_GROUND:
        if (n < 2)
            return;
        data.m_GroundData.PntList = std::move(points);
        data.m_GroundData.IsChecked = true;
        break;
    case ITEM_WATER:
        if (n < 2)
            return;
        data.m_WaterData.PntList = std::move(points);
        data.m_WaterData.IsChecked = true;
        break;
    case ITEM_BROKEN_LINE:
        if (n < 2)
            return;
        s.PntList = std::move(points);
        s.IsCheckedLine = true;
        break;
    case ITEM_CENTRE_RANGE: {
        if (n < 4)
            return;
        // Reduces the first four points to the lower left and upper right corners, in that order,
        // which the preview relies on. Points (0,0), (4,3), (0,3) and (4,0) give lo = (0,0) and hi
        // = (4,3). Further points are ignored.
        CPntStr lo = points[0], hi = points[0];
        for (std::size_t i = 1; i < 4; ++i) {
            lo.x = std::min(lo.x, points[i].x);
            lo.y = std::min(lo.y, points[i].y);
            hi.x = std::max(hi.x, points[i].x);
            hi.y = std::max(hi.y, points[i].y);
        }
        s.ScanCentreRange = {lo, hi};
        s.ScanData = 1;
        s.IsCheckedRange = true;
        break;
    }
    case ITEM_LEFT_SEGMENT:
    case ITEM_RIGHT_SEGMENT: {
        if (n < 2)
            return;
        const bool left = baseCode == ITEM_LEFT_SEGMENT;
        (left ? s.CircleOutLeftPnt : s.CircleOutRightPnt) = {points[0], points[1]};
        (left ? s.CircleOutLeft : s.CircleOutRight) = 1;
        (left ? s.IsCheckedLeft : s.IsCheckedRight) = true;
        break;
    }
    case ITEM_SOIL: {
        if (n < 2)
            return;
        CSoilInfo& info = data.m_SoilData.SoilMap[index];
        info.PntList = std::move(points);
        info.IsChecked = true;
        break;
    }
    case ITEM_POINT_LOAD: {
        if (n < 1)
            return;
        CPntLoadInfo& info = data.m_PntLoadData.LoadList[index];
        info.x = points[0].x;
        info.y = points[0].y;
        info.HasData = 1;
        info.IsChecked = true;
        break;
    }
    case ITEM_LINE_LOAD: {
        if (n < 2)
            return;
        CDistLoadInfo& info = data.m_DistLoadData.LoadList[index];
        info.x1 = points[0].x;
        info.y1 = points[0].y;
        info.x2 = points[1].x;
        info.y2 = points[1].y;
        info.HasData = 1;
        info.IsChecked = true;
        break;
    }
    case ITEM_ANCHOR: {
        if (n < 2)
            return;
        CAnchorInfo& info = data.m_AnchorData.AnchorMap[index];
        info.x1 = points[0].x;
        info.y1 = points[0].y;
        info.x2 = points[1].x;
        info.y2 = points[1].y;
        // Length and angle are derived from the same two points, so they must be set together with
        // them. From (0,0) to (3,-4) the length is 5 and the angle about 306.87 degrees, counted
        // from the positive x direction.
        info.Length = std::hypot(points[1].x - points[0].x, points[1].y - points[0].y);
        info.Angle = AngleOf(points[0], points[1]) * 180.0 / kPi;
        info.HasData = 1;
        info.IsChecked = true;
        break;
    }
    default: break;
    }
}

}  // namespace quillet
