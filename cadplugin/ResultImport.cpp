#include "cadplugin/ResultImport.h"

#include <cmath>

#include "cadhost/Host.h"
#include "platform/Archive.h"
#include "platform/Clipboard.h"
#include "platform/Prompts.h"
#include "platform/Text.h"

namespace quillet {

namespace {

// A count larger than this is no payload of the program.
constexpr std::int64_t kMaxCount = 10'000'000;

bool ReadPoint(CArchiveReader& ar, CPntStr& p)
{
    return ar.ReadDouble(p.x) && ar.ReadDouble(p.y) && std::isfinite(p.x) && std::isfinite(p.y);
}

bool ReadCount(CArchiveReader& ar, std::size_t bytesEach, std::int32_t& n, const char* what,
               std::string& error)
{
    if (!ar.ReadInt32(n)) {
        error = StrFormat("缺少%s数量", what);
        return false;
    }
    if (!ar.CountFits(n, bytesEach, kMaxCount)) {
        error = StrFormat("%s数量%d与数据不符", what, n);
        return false;
    }
    return true;
}

void OnResultLayer(cadhost::Database& db, cadhost::ObjectId id, std::string_view layer)
{
    EnsureResultLayer(db, layer);
    if (cadhost::Entity* e = db.Get(id)) {
        e->Layer = std::string(layer);
        e->ColorIndex = cadhost::kColorByLayer;
    }
}

}  // namespace

bool ParseDrawPayload(CArchiveReader& ar, CDrawPayload& out, CDrawCounts& counts, std::string& error)
{
    CDrawPayload p;
    std::int32_t n = 0;
    if (!ReadCount(ar, 16, n, "滑面点", error))
        return false;
    counts.SlipPoints = n;
    p.SlipLine.resize(static_cast<std::size_t>(n));
    for (CPntStr& q : p.SlipLine)
        if (!ReadPoint(ar, q)) {
            error = "滑面点不完整或不是有效数值";
            return false;
        }
    if (!ReadCount(ar, 32, n, "条分线", error))
        return false;
    counts.Strips = n;
    p.Strips.resize(static_cast<std::size_t>(n));
    for (auto& [a, b] : p.Strips)
        if (!ReadPoint(ar, a) || !ReadPoint(ar, b)) {
            error = "条分线不完整或不是有效数值";
            return false;
        }
    if (!ReadCount(ar, 16, n, "编号点", error))
        return false;
    counts.NumberPoints = n;
    p.NumberPoints.resize(static_cast<std::size_t>(n));
    for (CPntStr& q : p.NumberPoints)
        if (!ReadPoint(ar, q)) {
            error = "编号点不完整或不是有效数值";
            return false;
        }
    out = std::move(p);
    return true;
}

bool ReadDrawData(CDrawCounts& counts, CArchiveReader& ar, cadhost::Host& host, std::string& error)
{
    CDrawPayload payload;
    if (!ParseDrawPayload(ar, payload, counts, error))
        return false;
    cadhost::DocManager& docs = host.Docs();
    cadhost::Document* doc = docs.Active();
    if (!doc) {
        error = "没有打开的图形";
        return false;
    }
    cadhost::DocLock lock(docs, doc, cadhost::LockMode::Write);
    cadhost::Database& db = doc->Db();
    AddResultPolyline(db, static_cast<int>(payload.SlipLine.size()), payload.SlipLine, 0.0,
                      kResultLayer);
    for (const auto& [a, b] : payload.Strips)
        AddResultLine(db, a, b, kResultLayer);
    for (std::size_t i = 0; i < payload.NumberPoints.size(); ++i)
        AddResultText(db, payload.NumberPoints[i], StrFormat("%d", static_cast<int>(i + 1)), 0.5,
                      kResultLayer);
    host.Ed().UpdateDisplay();
    return true;
}

void ImportDrawing(cadhost::Host& host, CClipboard& clipboard, CPrompts& prompts)
{
    const ClipFormat format = clipboard.RegisterFormat(kDrawClipFormat);
    if (!clipboard.Has(format)) {
        prompts.AppMessageBox("错误！请核对软件版本", MB_OK | MB_ICONERROR);
        return;
    }
    std::vector<std::uint8_t> bytes;
    if (!clipboard.Get(format, bytes))
        return;
    CArchiveReader ar(bytes);
    CDrawCounts counts;
    std::string error;
    if (!ReadDrawData(counts, ar, host, error)) {
        // Nothing was drawn and the clipboard keeps the payload.
        host.Ed().Print("\n命令:图形数据有误，未导入任何图形：" + error + "\n");
        return;
    }
    clipboard.Clear();
}

cadhost::ObjectId AddResultPolyline(cadhost::Database& db, int n, std::vector<CPntStr> points,
                                    double width, std::string_view layer)
{
    if (n <= 0)
        return cadhost::kNullId;
    if (static_cast<std::size_t>(n) > points.size())
        n = static_cast<int>(points.size());
    auto pl = std::make_unique<cadhost::LwPolyline>();
    for (int i = 0; i < n; ++i)
        pl->Vertices.push_back({points[i].x, points[i].y, 0.0, width, width});
    const cadhost::ObjectId id = db.Append(std::move(pl));
    OnResultLayer(db, id, layer);
    return id;
}

cadhost::ObjectId AddResultLine(cadhost::Database& db, CPntStr from, CPntStr to, std::string_view layer)
{
    auto l = std::make_unique<cadhost::Line>();
    l->Start = {from.x, from.y, 0.0};
    l->End = {to.x, to.y, 0.0};
    const cadhost::ObjectId id = db.Append(std::move(l));
    OnResultLayer(db, id, layer);
    return id;
}

cadhost::ObjectId AddResultText(cadhost::Database& db, const CPntStr& at, std::string_view text,
                                double height, std::string_view layer)
{
    EnsureResultTextStyle(db, kResultTextStyle);
    auto t = std::make_unique<cadhost::Text>();
    t->StyleName = std::string(kResultTextStyle);
    t->TextString = std::string(text);
    t->Height = height;
    t->Rotation = 0.0;
    t->HorizontalMode = cadhost::Text::kCenter;
    t->VerticalMode = cadhost::Text::kBottom;
    t->Position = t->AlignmentPoint = {at.x, at.y, 0.0};
    const cadhost::ObjectId id = db.Append(std::move(t));
    OnResultLayer(db, id, layer);
    return id;
}

void EnsureResultLayer(cadhost::Database& db, std::string_view name)
{
    if (db.Layers().Has(name))
        return;
    cadhost::LayerRecord rec;
    rec.Name = std::string(name);
    rec.ColorIndex = 1;
    rec.Off = false;
    rec.Frozen = false;
    rec.FrozenInNewViewports = false;
    rec.Locked = false;
    db.AddLayer(rec);
}

cadhost::ObjectId EnsureResultTextStyle(cadhost::Database& db, std::string_view name)
{
    if (const cadhost::TextStyleRecord* s = db.TextStyles().Find(name))
        return s->Id;
    cadhost::TextStyleRecord rec;
    rec.Name = std::string(name);
    rec.FontFile = "SIMFANG.TTF";
    rec.WidthFactor = 0.8;
    return db.AddTextStyle(rec);
}

}  // namespace quillet
