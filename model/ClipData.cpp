// Model-data payload from the plug-in and result-drawing payload to it.

#include "model/ClipData.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "model/ClipSummary.h"
#include "model/MySlide.h"
#include "platform/Archive.h"
#include "platform/Clipboard.h"
#include "platform/Prompts.h"
#include "platform/Text.h"

namespace {

constexpr const char* kVersionMessage = "错误！请核对软件版本";
constexpr const char* kDefaultSoilName = "岩土层";
// A point is two 8-byte doubles.
constexpr std::size_t kPointBytes = 16;

CMemoryClipboard& MemoryClipboard()
{
    // Created on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static CMemoryClipboard clipboard;
    return clipboard;
}

// Not owned: nothing here deletes it, so a clipboard that has been set must outlive its use or be
// replaced first.
CClipboard* g_Clipboard = nullptr;

// n points; nothing is allocated before n is known to fit in what is left.
bool ReadPoints(CClipReader& ar, std::int32_t n, std::vector<CPntStr>& pts)
{
    pts.clear();
    // n must already have passed ReadCount or Need. A negative value would become an enormous size
    // in this cast.
    pts.reserve(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) {
        CPntStr p;
        if (!ar.ReadPoint(p))
            return false;
        pts.push_back(p);
    }
    return true;
}

// A line section: a count of points, then the points.
bool ReadLine(CClipReader& ar, std::vector<CPntStr>& pts)
{
    std::int32_t n = 0;
    return ar.ReadCount(n, kClipMaxPoints, kPointBytes) && ReadPoints(ar, n, pts);
}

}  // namespace

CClipboard& AppClipboard() { return g_Clipboard ? *g_Clipboard : MemoryClipboard(); }

void SetAppClipboard(CClipboard* clipboard) { g_Clipboard = clipboard; }

bool CClipReader::ReadInt(std::int32_t& v)
{
    v = 0;
    // Once m_Bad is set the archive is not touched again, so a caller may chain reads and test the
    // outcome late. A failed read hands back 0.
    if (m_Bad || !m_Ar.ReadInt32(v)) {
        m_Bad = true;
        v = 0;
        return false;
    }
    return true;
}

bool CClipReader::ReadDouble(double& v)
{
    v = 0.0;
    // NaN and infinity spoil the payload just as missing bytes do, so no such value gets into the
    // model through this reader.
    if (m_Bad || !m_Ar.ReadDouble(v) || !std::isfinite(v)) {
        m_Bad = true;
        v = 0.0;
        return false;
    }
    return true;
}

bool CClipReader::ReadPoint(CPntStr& p) { return ReadDouble(p.x) && ReadDouble(p.y); }

bool CClipReader::ReadCount(std::int32_t& n, std::int32_t cap, std::size_t bytesEach)
{
    if (!ReadInt(n))
        return false;
    // Three points of 16 bytes need 48 bytes still unread. A refused count is set to 0 as well as
    // marking the reader bad, so it cannot be used as a loop limit by mistake.
    if (!m_Ar.CountFits(n, bytesEach, cap)) {
        m_Bad = true;
        n = 0;
        return false;
    }
    return true;
}

bool CClipReader::Need(std::int32_t n, std::size_t bytesEach)
{
    // Consumes nothing. The cap is left wide open because callers have already held n to their own
    // limit through ReadCount; what matters here is the bytes left.
    if (m_Bad || !m_Ar.CountFits(n, bytesEach, INT32_MAX)) {
        m_Bad = true;
        return false;
    }
    return true;
}

// Leftover bytes count as failure too, so a payload with a longer layout is refused even if its
// beginning could be read.
bool CClipReader::Complete() const { return !m_Bad && !m_Ar.Failed() && m_Ar.AtEnd(); }

// ---------------------------------------------------------------------------------------
// Section readers. Each reads its whole section before it changes anything.

bool CGroundData::ReadClipData(CClipReader& ar)
{
    std::vector<CPntStr> pts;
    // An empty line returns false without marking the reader bad. CMySlide::ReadClipData relies on
    // that difference to keep the present ground and read on.
    if (!ReadLine(ar, pts) || pts.empty())
        return false;
    PntList1 = std::move(pts);
    // The working list was derived from the previous line and no longer matches it.
    PntList.clear();
    return true;
}

bool CWaterData::ReadClipData(CClipReader& ar)
{
    std::vector<CPntStr> pts;
    if (!ReadLine(ar, pts))
        return false;
    // Unlike the ground, an empty water line is a success and leaves the present water line in
    // place.
    if (!pts.empty()) {
        PntList1 = std::move(pts);
        PntList.clear();
    }
    return true;
}

bool CSurfaceData::ReadClipData(CClipReader& ar)
{
    // A broken line of one point carries no point.
    std::int32_t n = 0;
    std::vector<CPntStr> line;
    // The count is read with 0 bytes per item because a count of 1 is followed directly by the
    // circle kind. From 2 points up, Need checks the real size, 48 bytes for 3 points.
    if (!ar.ReadCount(n, kClipMaxPoints, 0))
        return false;
    if (n >= 2 && !(ar.Need(n, kPointBytes) && ReadPoints(ar, n, line)))
        return false;

    std::int32_t kind = 0;
    // In order: centre x and y, radius, arc start x and y, arc end x and y. They follow only when
    // kind is not 0.
    double circle[7] = {};
    if (!ar.ReadInt(kind))
        return false;
    if (kind != 0)
        for (double& v : circle)
            if (!ar.ReadDouble(v))
                return false;

    std::int32_t rangeFlag = 0;
    CPntStr range[2];
    if (!ar.ReadInt(rangeFlag))
        return false;
    if (rangeFlag != 0 && !(ar.ReadPoint(range[0]) && ar.ReadPoint(range[1])))
        return false;

    std::int32_t leftFlag = 0, rightFlag = 0;
    CPntStr left[2], right[2];
    if (!ar.ReadInt(leftFlag))
        return false;
    if (leftFlag != 0 && !(ar.ReadPoint(left[0]) && ar.ReadPoint(left[1])))
        return false;
    if (!ar.ReadInt(rightFlag))
        return false;
    if (rightFlag != 0 && !(ar.ReadPoint(right[0]) && ar.ReadPoint(right[1])))
        return false;

    // All parts have been read by now, so the members can change without leaving a half-applied
    // section. A missing line, circle or scan range keeps its present value.
    if (n >= 2) {
        PntList1 = std::move(line);
        PntList.clear();
    }
    if (kind != 0) {
        // The kind itself is stored, not just the fact that a circle was sent.
        Circledata = kind;
        CircleCentre1 = CPntStr(circle[0], circle[1]);
        CircleRadius = circle[2];
        ArcStart1 = CPntStr(circle[3], circle[4]);
        ArcEnd1 = CPntStr(circle[5], circle[6]);
        CalArc = false;
    }
    if (rangeFlag != 0) {
        ScanData = true;
        ScanCentreRange1[0] = range[0];
        ScanCentreRange1[1] = range[1];
    }
    // The entry and exit flags are always taken: 0 removes that side's range.
    CircleOutLeft = leftFlag;
    if (leftFlag != 0) {
        CircleOutLeftPnt[0] = left[0];
        CircleOutLeftPnt[1] = left[1];
    }
    CircleOutRight = rightFlag;
    if (rightFlag != 0) {
        CircleOutRightPnt[0] = right[0];
        CircleOutRightPnt[1] = right[1];
    }
    return true;
}

bool CSoilData::ReadClipData(CClipReader& ar)
{
    std::int32_t count = 0;
    // Each layer takes at least 4 bytes, its own point count.
    if (!ar.ReadCount(count, kClipMaxLayers, 4))
        return false;
    std::vector<std::pair<int, std::vector<CPntStr>>> sent;
    for (std::int32_t i = 0; i < count; ++i) {
        // A layer of fewer than two points is not sent and carries no point.
        std::int32_t np = 0;
        if (!ar.ReadCount(np, kClipMaxPoints, 0))
            return false;
        if (np < 2)
            continue;
        std::vector<CPntStr> pts;
        if (!ar.Need(np, kPointBytes) || !ReadPoints(ar, np, pts))
            return false;
        // The key is the layer's place in the payload, so skipped layers still use up a number.
        // Point counts 4, 1, 3 give keys 0 and 2.
        sent.emplace_back(i, std::move(pts));
    }
    for (auto& [key, pts] : sent) {
        // Creates the layer if the key is new; otherwise its other properties stay. Layers that
        // were not sent are not removed.
        CSoilInfo& layer = SoilMap[key];
        layer.PntList1 = std::move(pts);
        layer.PntList.clear();
        // Only a layer that still has the default name is numbered, so a name given by the user
        // survives. Key 0 becomes 岩土层1.
        if (layer.name == kDefaultSoilName)
            layer.name = StrFormat("岩土层%d", key + 1);
    }
    return true;
}

bool CPntLoadData::ReadClipData(CClipReader& ar)
{
    std::int32_t count = 0;
    // The smallest entry is the 4-byte presence flag alone.
    if (!ar.ReadCount(count, kClipMaxItems, 4))
        return false;
    std::vector<std::pair<int, double>> sent;
    for (std::int32_t i = 0; i < count; ++i) {
        std::int32_t present = 0;
        double x = 0.0;
        // The position is in the stream only when the flag is not 0. Reading it regardless would
        // shift every later value.
        if (!ar.ReadInt(present) || (present != 0 && !ar.ReadDouble(x)))
            return false;
        if (present != 0)
            sent.emplace_back(i, x);
    }
    for (const auto& [key, x] : sent) {
        // Sets the position and id and leaves the rest of the load record alone. An entry with
        // flag 0 keeps its number but changes nothing.
        CPntLoadInfo& load = LoadList1[key];
        load.PosX = x;
        load.id = key;
    }
    return true;
}

bool CDistLoadData::ReadClipData(CClipReader& ar)
{
    std::int32_t count = 0;
    if (!ar.ReadCount(count, kClipMaxItems, 4))
        return false;
    struct Sent {
        int key;
        double x1, x2;
    };
    std::vector<Sent> sent;
    for (std::int32_t i = 0; i < count; ++i) {
        std::int32_t present = 0;
        Sent s{i, 0.0, 0.0};
        // Both ends must be readable, otherwise the whole section is refused before LoadList1 is
        // touched.
        if (!ar.ReadInt(present) || (present != 0 && !(ar.ReadDouble(s.x1) && ar.ReadDouble(s.x2))))
            return false;
        if (present != 0)
            sent.push_back(s);
    }
    for (const Sent& s : sent) {
        // Keyed by place in the payload; an existing load gets new ends and keeps its other
        // values.
        CDistLoadInfo& load = LoadList1[s.key];
        load.X1 = s.x1;
        load.X2 = s.x2;
    }
    return true;
}

bool CAnchorData::ReadClipData(CClipReader& ar)
{
    std::int32_t count = 0;
    if (!ar.ReadCount(count, kClipMaxItems, 4))
        return false;
    struct Sent {
        int key;
        double x, y, length, angle;
    };
    std::vector<Sent> sent;
    for (std::int32_t i = 0; i < count; ++i) {
        std::int32_t present = 0;
        Sent s{i, 0.0, 0.0, 0.0, 0.0};
        if (!ar.ReadInt(present))
            return false;
        if (present != 0) {
            if (!(ar.ReadDouble(s.x) && ar.ReadDouble(s.y) && ar.ReadDouble(s.length) &&
                  ar.ReadDouble(s.angle)))
                return false;
            sent.push_back(s);
        }
    }
    for (const Sent& s : sent) {
        // An existing anchor keeps its BondLength, capacity and colour; a new one gets the
        // constructor's defaults, such as a BondLength of 6.
        CAnchorInfo& anchor = AnchorMap1[s.key];
        anchor.anchor_id = s.key;
        anchor.X = s.x;
        anchor.Y = s.y;
        anchor.Length = s.length;
        anchor.Angle = s.angle;
        // Without this reset CalAnchorPoints would skip an anchor computed earlier and its points
        // would stay at the old place.
        anchor.Data = 0;
    }
    return true;
}

// ---------------------------------------------------------------------------------------

bool CMySlide::ReadClipData(CArchiveReader& archive)
{
    // Everything is merged into copies first; the model takes them only when the whole
    // payload was read without fault.
    CClipReader ar(archive);
    // The readers below must be called in the order of the payload: ground, water, surface, soil,
    // point loads, distributed loads, anchors.
    CGroundData ground = m_GroundData;
    CWaterData water = m_WaterData;
    CSurfaceData surface = m_SurfaceData;
    CSoilData soil = m_SoilData;
    CPntLoadData pntLoads = m_PntLoadData;
    CDistLoadData distLoads = m_DistLoadData;
    CAnchorData anchors = m_AnchorData;

    // With a new ground line the loads and surface already in the model are rebuilt on it at once.
    // After an empty line this is skipped, and the later steps use the present ground.
    if (ground.ReadClipData(ar)) {
        pntLoads.Rebuild(ground.PntList1, DATA_KIND_RAW);
        distLoads.Rebuild(ground.PntList1, DATA_KIND_RAW);
        anchors.CalAnchorPoints();
        surface.Rebuild(ground.PntList1, DATA_KIND_RAW);
    }
    // Bad() separates a broken payload from a ground line that was merely empty.
    if (ar.Bad() || !water.ReadClipData(ar) || !surface.ReadClipData(ar))
        return false;
    surface.Rebuild(ground.PntList1, DATA_KIND_RAW);
    if (!soil.ReadClipData(ar) || !pntLoads.ReadClipData(ar))
        return false;
    // Needed again after the read, since the section may have added loads or moved them since the
    // rebuild above.
    pntLoads.Rebuild(ground.PntList1, DATA_KIND_RAW);
    if (!distLoads.ReadClipData(ar))
        return false;
    distLoads.Rebuild(ground.PntList1, DATA_KIND_RAW);
    if (!anchors.ReadClipData(ar))
        return false;
    anchors.CalAnchorPoints();
    // The last point at which the payload can be refused. Up to here only the copies have changed.
    if (!ar.Complete())
        return false;

    m_GroundData = std::move(ground);
    m_WaterData = std::move(water);
    m_SurfaceData = std::move(surface);
    m_SoilData = std::move(soil);
    m_PntLoadData = std::move(pntLoads);
    m_DistLoadData = std::move(distLoads);
    m_AnchorData = std::move(anchors);
    return true;
}

bool CMySlide::PasteFromClipboard()
{
    CClipboard& clipboard = AppClipboard();
    const ClipFormat format = clipboard.RegisterFormat(kDataClipFormat);
    if (!clipboard.Has(format)) {
        Prompts().AppMessageBox(kVersionMessage, MB_OK | MB_ICONERROR);
        return false;
    }
    std::vector<std::uint8_t> data;
    if (!clipboard.Get(format, data))
        return false;
    CArchiveReader archive(data);
    if (!ReadClipData(archive)) {
        Prompts().AppMessageBox(kVersionMessage, MB_OK | MB_ICONERROR);
        return false;
    }
    clipboard.Clear();
    CClipSummary passed;
    if (SummariseClipData(data, passed))
        AppendMessage(">>已导入CAD数据：" + DescribeClipData(passed));
    return true;
}

// ---------------------------------------------------------------------------------------

void CResultData::WriteDrawData(CArchiveWriter& ar, CPntStr origin, int direction, bool slipLine,
                                bool sliceStrips, bool sliceNumbers) const
{
    // One record per slice number: a record repeating the number before it is skipped.
    std::vector<const CThreePntInfo*> used;
    int last = -1;
    for (const CThreePntInfo& rec : ThreePntList) {
        // Only neighbours are compared: slice numbers 1, 1, 2, 3, 3 leave the first record of each
        // of 1, 2 and 3. The empty() test lets a first record numbered -1 through.
        if (!used.empty() && rec.SliceNum == last)
            continue;
        used.push_back(&rec);
        last = rec.SliceNum;
    }
    // Results are held relative to the origin, and adding it gives the coordinates that the
    // drawing needs. WorldToScreen adds the same origin in its checked and query states.
    auto shifted = [&](const CPntStr& p) { return CPntStr(p.x + origin.x, p.y + origin.y); };
    auto writePoint = [&](const CPntStr& p) {
        ar.WriteDouble(p.x);
        ar.WriteDouble(p.y);
    };

    // Counts are those of the entries that follow.
    if (slipLine) {
        ar.WriteInt32(static_cast<std::int32_t>(used.size()));
        for (const CThreePntInfo* rec : used)
            writePoint(shifted(rec->SurfacePnt));
    } else {
        // A section that is switched off still writes its count, so the payload has three counts
        // whatever was chosen.
        ar.WriteInt32(0);
    }

    if (sliceStrips) {
        // Counts strips, not points: each strip is a ground point followed by its surface point,
        // 32 bytes in all.
        ar.WriteInt32(static_cast<std::int32_t>(used.size()));
        for (const CThreePntInfo* rec : used) {
            writePoint(shifted(rec->GroundPnt));
            writePoint(shifted(rec->SurfacePnt));
        }
    } else {
        ar.WriteInt32(0);
    }

    if (sliceNumbers) {
        // Slice 1 is the first slice in the sliding direction.
        std::vector<CPntStr> pts;
        for (const CThreePntInfo* rec : used)
            pts.push_back(shifted(rec->SurfacePnt));
        // Direction 0 is left, so the slices are numbered from the other end of the list.
        if (direction == 0)
            std::reverse(pts.begin(), pts.end());
        // n boundary points enclose n - 1 slices. The test for fewer than 2 keeps an empty list
        // from wrapping the unsigned size around.
        const std::size_t k = pts.size() < 2 ? 0 : pts.size() - 1;
        ar.WriteInt32(static_cast<std::int32_t>(k));
        // Each label sits midway between neighbouring points: (0, 0) and (2, 1) give (1, 0.5). No
        // number is written; the place in the list supplies it.
        for (std::size_t i = 1; i <= k; ++i)
            writePoint(CPntStr((pts[i - 1].x + pts[i].x) * 0.5, (pts[i - 1].y + pts[i].y) * 0.5));
    } else {
        ar.WriteInt32(0);
    }
}

bool CMySlide::CopyDrawToClipboard(bool slipLine, bool sliceStrips, bool sliceNumbers)
{
    CArchiveWriter ar;
    {
        // The lock covers the reading of the results and ends with this block, so it is not held
        // during the clipboard calls.
        std::lock_guard<std::mutex> lock(m_ResultLock);
        m_ResultData.WriteDrawData(ar, m_Convert.Origin, m_Setting.Direction, slipLine, sliceStrips,
                                   sliceNumbers);
    }
    CClipboard& clipboard = AppClipboard();
    const ClipFormat format = clipboard.RegisterFormat(kDrawClipFormat);
    return clipboard.Set(format, ar.Data().data(), ar.Size());
}
