// Per-drawing data: payload export, preview extents and fit, item limits in the registry.

#include "cadplugin/DocData.h"

#include <cstring>

#include "model/ClipSummary.h"
#include "platform/Archive.h"
#include "platform/Clipboard.h"
#include "platform/Registry.h"

namespace quillet {

// Turns one drawing's picked data into a byte payload, a fitted preview and a set of stored item
// limits. The clipboard export and the command-line summary both go through the same payload
// writer. For the preview, a first ticked point seeds a box, the other ticked items widen it, and
// the result is put into the transform that the drawing code reads. A validity flag skips that
// work until it is cleared, so a change of data or ticks shows in the fit only after the flag is
// reset. The four limits from the registry bound the numbered items in payload, extents and
// painting alike.
void CDocData::WritePayload(CArchiveWriter& ar) const
{
    m_GroundData.Serialize(ar);
    m_WaterData.Serialize(ar);
    m_SurfaceData.Serialize(ar);
    m_SoilData.Serialize(ar, SoilNum);
    m_PntLoadData.Serialize(ar, PntLoadNum);
    m_DistLoadData.Serialize(ar, DistLoadNum);
    m_AnchorData.Serialize(ar, AnthorNum);
}

namespace {

// Calls f(entry) for the ticked entries that hold data, item numbers 1..limit in order,
// until f returns true.
template <class Map, class F>
bool VisitTicked(const Map& map, int limit, F f)
{
    // Stopping at the first number above the limit relies on the map iterating in ascending order.
    // With a limit of 0 no entry is visited.
    for (const auto& [item, entry] : map) {
        if (item > limit)
            break;
        if (item >= 1 && entry.IsChecked && entry.HasData != 0 && f(entry))
            return true;
    }
    return false;
}

// A soil layer counts from two points on; a single point neither seeds nor widens the extents.
bool TickedLayer(const CSoilInfo& layer) { return layer.IsChecked && layer.PntList.size() >= 2; }

}  // namespace

// Tries the classes in a fixed order and stops at the first hit; `pnt` stays untouched when the
// result is false. Which point wins matters little, since CalcExtents only needs some real point
// to start its box from.
bool CDocData::GetFirstPoint(CPntStr& pnt) const
{
    if (m_GroundData.IsChecked && !m_GroundData.PntList.empty()) {
        pnt = m_GroundData.PntList.front();
        return true;
    }
    if (m_WaterData.IsChecked && !m_WaterData.PntList.empty()) {
        pnt = m_WaterData.PntList.front();
        return true;
    }
    for (const auto& [item, layer] : m_SoilData.SoilMap) {
        if (item > SoilNum)
            break;
        if (item >= 1 && TickedLayer(layer)) {
            pnt = layer.PntList.front();
            return true;
        }
    }
    const CSurfaceData& f = m_SurfaceData;
    if (f.IsCheckedLine && !f.PntList.empty()) {
        pnt = f.PntList.front();
        return true;
    }
    if (f.IsCheckedCircle && f.Circledata != 0) {
        // The lower left corner of the square around the circle: centre (10, 10) with radius 4
        // gives (6, 6).
        pnt = CPntStr(f.CircleCentre.x - f.CircleRadius, f.CircleCentre.y - f.CircleRadius);
        return true;
    }
    if (f.IsCheckedRange && f.ScanData != 0) {
        pnt = CPntStr(f.ScanCentreRange[0].x, f.ScanCentreRange[1].y);
        return true;
    }
    if (f.IsCheckedLeft && f.CircleOutLeft != 0) {
        pnt = f.CircleOutLeftPnt[0];
        return true;
    }
    if (f.IsCheckedRight && f.CircleOutRight != 0) {
        pnt = f.CircleOutRightPnt[0];
        return true;
    }
    // Returning true ends VisitTicked at the first matching entry, and the || chain below then
    // skips the remaining maps.
    auto take = [&](double x, double y) {
        pnt = CPntStr(x, y);
        return true;
    };
    return VisitTicked(m_PntLoadData.LoadList, PntLoadNum,
                       [&](const CPntLoadInfo& l) { return take(l.x, l.y); }) ||
           VisitTicked(m_DistLoadData.LoadList, DistLoadNum,
                       [&](const CDistLoadInfo& l) { return take(l.x1, l.y1); }) ||
           VisitTicked(m_AnchorData.AnchorMap, AnthorNum,
                       [&](const CAnchorInfo& a) { return take(a.x1, a.y1); });
}

// Only ever widens the box, so both corners must already hold a real point or a seeded value;
// starting from arbitrary corners would leave those in the result.
void CDocData::AddPointToExtents(const CPntStr& p, CPntStr& lowerLeft, CPntStr& upperRight)
{
    if (p.x < lowerLeft.x)
        lowerLeft.x = p.x;
    if (p.y < lowerLeft.y)
        lowerLeft.y = p.y;
    if (p.x > upperRight.x)
        upperRight.x = p.x;
    if (p.y > upperRight.y)
        upperRight.y = p.y;
}

void CDocData::AddListToExtents(const std::vector<CPntStr>& pts, CPntStr& lowerLeft, CPntStr& upperRight)
{
    for (const CPntStr& p : pts)
        AddPointToExtents(p, lowerLeft, upperRight);
}

// Works on local corners and assigns the outputs at the end, so a false result leaves them and the
// flag alone. It does not touch m_Convert; FitPreview passes the box on.
bool CDocData::CalcExtents(CPntStr& lowerLeft, CPntStr& upperRight)
{
    CPntStr seed;
    if (!GetFirstPoint(seed))
        return false;
    CPntStr lb = seed;
    // Starting 5 units beyond the seed keeps the box from having zero width or height: a lone
    // ground point (10, 20) gives (10, 20) to (15, 25).
    CPntStr rt(seed.x + 5.0, seed.y + 5.0);
    auto add = [&](double x, double y) {
        AddPointToExtents(CPntStr(x, y), lb, rt);
        return false;  // visit every entry
    };

    if (m_GroundData.IsChecked)
        AddListToExtents(m_GroundData.PntList, lb, rt);
    if (m_WaterData.IsChecked)
        AddListToExtents(m_WaterData.PntList, lb, rt);
    for (const auto& [item, layer] : m_SoilData.SoilMap) {
        if (item > SoilNum)
            break;
        if (item >= 1 && TickedLayer(layer))
            AddListToExtents(layer.PntList, lb, rt);
    }
    const CSurfaceData& f = m_SurfaceData;
    if (f.IsCheckedLine)
        AddListToExtents(f.PntList, lb, rt);
    // Two opposite corners of the surrounding square are enough to cover the whole circle.
    if (f.IsCheckedCircle && (f.Circledata == 1 || f.Circledata == 2)) {
        add(f.CircleCentre.x - f.CircleRadius, f.CircleCentre.y - f.CircleRadius);
        add(f.CircleCentre.x + f.CircleRadius, f.CircleCentre.y + f.CircleRadius);
    }
    if (f.IsCheckedRange && f.ScanData != 0)
        AddListToExtents({f.ScanCentreRange[0], f.ScanCentreRange[1]}, lb, rt);
    if (f.IsCheckedLeft && f.CircleOutLeft != 0)
        AddListToExtents({f.CircleOutLeftPnt[0], f.CircleOutLeftPnt[1]}, lb, rt);
    if (f.IsCheckedRight && f.CircleOutRight != 0)
        AddListToExtents({f.CircleOutRightPnt[0], f.CircleOutRightPnt[1]}, lb, rt);
    // The second point reserves room beside and above the load: one at (2, 3) widens the box to at
    // least (7, 13).
    VisitTicked(m_PntLoadData.LoadList, PntLoadNum, [&](const CPntLoadInfo& l) {
        add(l.x, l.y);
        return add(l.x + 5.0, l.y + 10.0);
    });
    VisitTicked(m_DistLoadData.LoadList, DistLoadNum, [&](const CDistLoadInfo& l) {
        add(l.x1, l.y1);
        return add(l.x2, l.y2 + 10.0);
    });
    VisitTicked(m_AnchorData.AnchorMap, AnthorNum, [&](const CAnchorInfo& a) {
        add(a.x1, a.y1);
        return add(a.x2, a.y2);
    });

    lowerLeft = lb;
    upperRight = rt;
    m_bExtentsValid = true;
    return true;
}

// When nothing ticked holds data, the former transform stays and the flag remains false, so the
// next call tries again.
void CDocData::FitPreview()
{
    if (m_bExtentsValid)
        return;
    CPntStr lb, rt;
    if (!CalcExtents(lb, rt))
        return;
    m_Convert.SetExtents(lb, rt);
    m_Convert.SetScale(0.0);
    m_Convert.SetStartFromExtents();
}

// Uses m_Convert as it stands and does no fitting, so FitPreview has to run first for new extents
// to show. This order is separate from the payload's, where the surface comes before the soil.
void CDocData::DrawPreview(CDrawContext& dc) const
{
    m_GroundData.Draw(dc, m_Convert);
    m_SoilData.Draw(dc, m_Convert, SoilNum);
    m_WaterData.Draw(dc, m_Convert);
    m_SurfaceData.Draw(dc, m_Convert);
    m_PntLoadData.Draw(dc, m_Convert, PntLoadNum);
    m_DistLoadData.Draw(dc, m_Convert, DistLoadNum);
    m_AnchorData.Draw(dc, m_Convert, AnthorNum);
}

bool ExportData(CClipboard& clipboard, const CDocData& data)
{
    const ClipFormat format = clipboard.RegisterFormat(kDataClipFormat);
    CArchiveWriter ar;
    data.WritePayload(ar);
    return clipboard.Set(format, ar.Data().data(), ar.Size());
}

// Summarises the serialized bytes rather than the fields, so the text follows what WritePayload
// emits, including its limits.
std::string ExportSummary(const CDocData& data)
{
    CArchiveWriter ar;
    data.WritePayload(ar);
    CClipSummary passed;
    SummariseClipData(ar.Data(), passed);
    return DescribeClipData(passed);
}

namespace {

// Pairs a registry value name with a member pointer, so reading and writing share one table and a
// new limit needs just one more row.
struct LimitValue {
    const char* name;
    std::int32_t CDocData::*field;
};

constexpr LimitValue kLimits[] = {
    {"SoilNum", &CDocData::SoilNum},
    {"PntLoadNum", &CDocData::PntLoadNum},
    {"DistLoadNum", &CDocData::DistLoadNum},
    {"AnthorNum", &CDocData::AnthorNum},
};

}  // namespace

// Each limit is handled on its own: one unreadable value does not stop the others from loading.
// Loaded values replace those in `data`, so a changed limit must be written before the next read
// to survive.
void ReadLimitsFromRegistry(CDocData& data, CRegistry& store)
{
    CRegKey key(store);
    if (key.Create(HKEY_CURRENT_USER, kLimitsKey) != RegStatus::Success)
        return;
    for (const LimitValue& v : kLimits) {
        std::uint8_t buf[4] = {};
        // Goes in as the buffer's capacity and comes back as the value's length, hence the fresh
        // start for each value.
        std::uint32_t size = sizeof(buf);
        std::uint32_t type = REG_NONE;
        // Any value of exactly four bytes is taken as the limit; a shorter one would leave
        // bytes of the buffer unread, so it counts as unreadable like a longer one.
        if (key.QueryValue(v.name, &type, buf, &size) == RegStatus::Success && size == sizeof(buf)) {
            std::uint32_t u = 0;
            // Joins the bytes from last to first, as the lowest byte is stored first: 05 00 00 00
            // gives 5 whatever the machine's byte order.
            for (int i = 3; i >= 0; --i)
                u = (u << 8) | buf[i];
            data.*v.field = static_cast<std::int32_t>(u);
        } else {
            key.SetDword(v.name, static_cast<std::uint32_t>(data.*v.field));
        }
    }
    key.Close();
}

void ReadLimitsFromRegistry(CDocData& data) { ReadLimitsFromRegistry(data, CRegistry::Shared()); }

void WriteLimitsToRegistry(const CDocData& data, CRegistry& store)
{
    CRegKey key(store);
    if (key.Create(HKEY_CURRENT_USER, kLimitsKey) != RegStatus::Success)
        return;
    for (const LimitValue& v : kLimits)
        key.SetDword(v.name, static_cast<std::uint32_t>(data.*v.field));
    key.Close();
}

void WriteLimitsToRegistry(const CDocData& data) { WriteLimitsToRegistry(data, CRegistry::Shared()); }

}  // namespace quillet
