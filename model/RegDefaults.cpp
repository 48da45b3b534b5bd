/*
 * Carries the user's last settings from one project to the next through the registry. The Write
 * functions store values from the dialogs' data, and LoadDefaultsFromRegistry copies them into a
 * model, checking each number against its range. Both sides must use the same value names and
 * formats: whole numbers as DWORDs, real numbers as text with three decimals. A value missing on
 * reading is written back from the field that would have received it.
 */
#include "model/RegDefaults.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "model/InputRanges.h"
#include "model/MySlide.h"
#include "platform/Text.h"

namespace {

// 49 characters and the terminating zero.
constexpr std::uint32_t kTextBuffer = 100;
// A longer stored text is read whole, up to this size.
constexpr std::uint32_t kTextLimit = 1u << 20;
// How long a new document waits for a settings store that another process holds locked.
constexpr int kReadWaitMs = 200;
constexpr const char* kMsgStoreUnread = ">>设置存储无法读取（可能被其他程序锁定），本工程采用内置默认值";

// The first try uses a 100-byte buffer. On MoreData the store has put the needed size into `size`,
// and a second query fetches the whole text. `out` changes only on success.
RegStatus QueryText(CRegKey& key, std::string_view name, std::string& out)
{
    std::vector<std::uint8_t> buf(kTextBuffer);
    std::uint32_t size = kTextBuffer;
    RegStatus st = key.QueryValue(name, nullptr, buf.data(), &size);
    if (st == RegStatus::MoreData) {
        // The size comes from the store, so it is bounded before memory is allocated for it.
        if (size > kTextLimit)
            return RegStatus::Failed;
        buf.resize(size);
        st = key.QueryValue(name, nullptr, buf.data(), &size);
        if (st == RegStatus::MoreData)
            return RegStatus::Failed;  // grew meanwhile; keep what we have
    }
    if (st == RegStatus::Success)
        out = Utf16LeBytesToUtf8(buf.data(), size);
    return st;
}

// The finite test matters for ranges with infinite bounds, where an infinite value would pass both
// comparisons.
bool InRange(double v, double lo, double hi) { return std::isfinite(v) && v >= lo && v <= hi; }

// Creates the key when it cannot be opened. Both attempts can fail, so callers test IsOpen before
// writing.
CRegKey OpenSettings(CRegistry* store)
{
    CRegKey key = store ? CRegKey(*store) : CRegKey();
    if (key.Open(HKEY_CURRENT_USER, kSettingsKey) != RegStatus::Success)
        key.Create(HKEY_CURRENT_USER, kSettingsKey);
    return key;
}

void WriteDword(CRegKey& key, std::string_view name, int value)
{
    // A negative number wraps to unsigned here and ReadRegDword turns it back: -1 is stored as
    // 0xFFFFFFFF.
    key.SetDword(name, static_cast<std::uint32_t>(value));
}

// The accepted codes have gaps, so a plain range cannot test them: 15 passes but 14 does not.
bool IsSeismicCode(int v) { return v == 0 || v == 1 || v == 15 || v == 2 || v == 25 || v == 3; }

}  // namespace

void WriteSettingDefaults(const CSetting& s, CRegistry* store)
{
    CRegKey key = OpenSettings(store);
    if (!key.IsOpen())
        return;
    key.SetString("PrjName", s.PrjName);
    WriteDword(key, "CalPurpose", s.CalPurpose);
    WriteDword(key, "AnalysisMethod", s.AnalysisMethod);
    WriteDword(key, "GetSurface", s.GetSurface);
    WriteDword(key, "SurfaceType", s.SurfaceType);
    WriteDword(key, "CCalMethod", s.CCalMethod);
    WriteDword(key, "CCalMethodCheck", s.CCalMethodCheck);
    WriteDword(key, "NCalMethod", s.NCalMethod);
    WriteDword(key, "NCalMethodCheck", s.NCalMethodCheck);
    WriteRegDouble(key, "ForceFs", s.ForceFs);
    WriteDword(key, "SliceNum", s.SliceNum);
    WriteDword(key, "Seismic", s.Seismic);
    WriteRegDouble(key, "SeismicFh", s.SeismicFh);
    WriteRegDouble(key, "SeismicFv", s.SeismicFv);
    key.Close();
}

void WriteSearchDefaults(int mode, const CSurfaceData& f, CRegistry* store)
{
    // An unknown mode returns before the key is opened, so it does not create one. A known mode
    // writes only its own values and leaves those of the other modes as stored.
    if (mode < 1 || mode > 3)
        return;
    CRegKey key = OpenSettings(store);
    if (!key.IsOpen())
        return;
    if (mode == 1) {
        WriteDword(key, "XNum", f.XNum);
        WriteDword(key, "YNum", f.YNum);
        WriteRegDouble(key, "RadiusStep", f.RadiusStep);
    } else if (mode == 2) {
        WriteRegDouble(key, "CircleOutLeftStep", f.CircleOutLeftStep);
        WriteRegDouble(key, "CircleOutRightStep", f.CircleOutRightStep);
        WriteRegDouble(key, "CircleOutRadiusStep", f.CircleOutRadiusStep);
    } else {
        WriteRegDouble(key, "AutoCircleStep", f.AutoCircleStep);
        WriteRegDouble(key, "AutoCircleRadiusStep", f.AutoCircleRadiusStep);
    }
    key.Close();
}

void WriteDispDefaults(double dispMin, double dispMax, CRegistry* store)
{
    CRegKey key = OpenSettings(store);
    if (!key.IsOpen())
        return;
    WriteRegDouble(key, "DispMinNum", dispMin);
    WriteRegDouble(key, "DispMaxNum", dispMax);
    key.Close();
}

// Text keeps three decimals, so 0.12345 comes back as 0.123.
void WriteRegDouble(CRegKey& key, std::string_view name, double value)
{
    key.SetString(name, FormatFixed(value, 3));
}

// True only when a stored text was read. A missing value is created from the current `value`,
// while any other failure changes neither the store nor `value`.
bool ReadRegDouble(CRegKey& key, std::string_view name, double& value)
{
    std::string text;
    switch (QueryText(key, name, text)) {
    case RegStatus::Success: value = TextToDouble(text); return true;
    case RegStatus::Missing: WriteRegDouble(key, name, value); return false;
    default: return false;
    }
}

bool ReadRegPrjName(CRegKey& key, std::string& name)
{
    std::string text;
    switch (QueryText(key, "PrjName", text)) {
    case RegStatus::Success: name = text; return true;
    case RegStatus::Missing: key.SetString("PrjName", name); return false;
    default: return false;
    }
}

bool ReadRegDword(CRegKey& key, std::string_view name, int& value)
{
    std::uint8_t buf[4] = {0, 0, 0, 0};
    std::uint32_t size = sizeof buf;
    const RegStatus st = key.QueryValue(name, nullptr, buf, &size);
    if (st == RegStatus::Success) {
        std::uint32_t v = 0;
        // The bytes are stored lowest first, so they are joined from the last one down: 2C 01 00
        // 00 gives 300. The zeroed buffer makes a shorter stored value read as if padded with
        // zeros.
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | buf[i];
        value = static_cast<std::int32_t>(v);
        return true;
    }
    // MoreData means that the stored value is longer than four bytes and thus no DWORD; it is
    // replaced by the current value just like a missing one.
    if (st == RegStatus::Missing || st == RegStatus::MoreData)
        key.SetDword(name, static_cast<std::uint32_t>(value));
    return false;
}

// The model's fields must already hold their built-in values, because a missing entry keeps the
// field and stores it as the new default.
void LoadDefaultsFromRegistry(CMySlide& slide, CRegistry* store)
{
    // All values at once, waiting only a moment for a store that another process holds
    // locked; the write-backs of missing values wait no longer.
    CRegKey key = store ? CRegKey(*store) : CRegKey();
    // A missing key opens empty: writing back the first value creates it.
    if (key.OpenSnapshot(HKEY_CURRENT_USER, kSettingsKey, kReadWaitMs) == RegStatus::Failed) {
        // The model keeps its built-in values, and the log tells the user why the stored ones were
        // not used.
        slide.AppendMessage(kMsgStoreUnread);
        return;
    }

    CSetting& set = slide.m_Setting;
    CSurfaceData& surf = slide.m_SurfaceData;
    CResultData& res = slide.m_ResultData;

    // A stored value outside its dialog's range gives the built-in default.
    auto whole = [&](const char* name, int& field, int def, auto ok) {
        // v starts from the field because ReadRegDword writes it back when the entry is missing. A
        // stored value outside the range is left in the store and only replaced in the model: 5
        // for CalPurpose gives 0.
        int v = field;
        if (ReadRegDword(key, name, v))
            field = ok(v) ? v : def;
    };
    auto real = [&](const char* name, double& field, double def, CRangeD r) {
        double v = field;
        if (ReadRegDouble(key, name, v))
            field = InRange(v, r.lo, r.hi) ? v : def;
    };
    auto range = [](int lo, int hi) { return [lo, hi](int v) { return lo <= v && v <= hi; }; };
    const double inf = HUGE_VAL;

    ReadRegPrjName(key, set.PrjName);
    whole("CalPurpose", set.CalPurpose, 0, range(0, 1));
    whole("SurfaceType", set.SurfaceType, 0, range(0, 1));
    whole("GetSurface", set.GetSurface, 0, range(0, 3));
    whole("AnalysisMethod", set.AnalysisMethod, 0, range(0, 1));
    whole("CCalMethod", set.CCalMethod, 1, range(0, 3));
    whole("CCalMethodCheck", set.CCalMethodCheck, 3, range(0, 3));
    // Here the range starts at 2, so a stored 0 or 1 also gives the default 3.
    whole("NCalMethod", set.NCalMethod, 3, range(2, 3));
    whole("NCalMethodCheck", set.NCalMethodCheck, 2, range(2, 3));
    real("ForceFs", set.ForceFs, 1.3, InputRange::ForceFs);
    whole("SliceNum", set.SliceNum, 10, range(InputRange::SliceNum.lo, InputRange::SliceNum.hi));
    whole("XNum", surf.XNum, 10, range(InputRange::GridNum.lo, InputRange::GridNum.hi));
    whole("YNum", surf.YNum, 10, range(InputRange::GridNum.lo, InputRange::GridNum.hi));
    real("RadiusStep", surf.RadiusStep, 0.5, InputRange::RadiusStep);
    real("CircleOutLeftStep", surf.CircleOutLeftStep, 0.5, InputRange::CircleOutStep);
    real("CircleOutRightStep", surf.CircleOutRightStep, 0.5, InputRange::CircleOutStep);
    real("CircleOutRadiusStep", surf.CircleOutRadiusStep, 0.5, InputRange::CircleOutRadiusStep);
    real("AutoCircleStep", surf.AutoCircleStep, 0.5, InputRange::AutoCircleStep);
    real("AutoCircleRadiusStep", surf.AutoCircleRadiusStep, 0.5, InputRange::AutoCircleRadiusStep);
    // The code list takes the place of a range, and any other number gives 0.
    whole("Seismic", set.Seismic, 0, IsSeismicCode);
    // The coefficients and the display bounds have no range of their own; they must be finite.
    real("SeismicFh", set.SeismicFh, 0.0, CRangeD{-inf, inf});
    real("SeismicFv", set.SeismicFv, 0.0, CRangeD{-inf, inf});
    real("DispMinNum", res.DispMinNum, 1.0, CRangeD{-inf, inf});
    real("DispMaxNum", res.DispMaxNum, 1.3, CRangeD{-inf, inf});
    key.Close();
}
