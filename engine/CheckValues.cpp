// Model check, first pass: every raw value that the calculation reads is a finite number within
// its physical range. The first one that is not is named in the log, with its table and row as
// the dialogs show them.
#include <cmath>
#include <string>
#include <vector>

#include "model/InputRanges.h"
#include "model/MySlide.h"
#include "platform/Text.h"

namespace {

// Tests values for CheckInputValues and logs a refusal at the moment it is found. The methods
// return false on refusal, so callers chain them with || or && and stop after one message.
class CValueCheck
{
public:
    explicit CValueCheck(CMySlide& s) : m_Slide(s) {}

    // The value of `column` in row `row` (from 1; 0 for a table of one row) of `table`.
    bool Value(const std::string& table, int row, const char* column, double v,
               const CRangeD& range = InputRange::Finite)
    {
        if (range.Contains(v))
            return true;
        Refuse(table, row, column, v, InputRange::RangeText(range));
        return false;
    }

    // Tests x before y, point by point, and stops at the first refusal. An empty list passes, so
    // whether a line has enough points must be tested elsewhere, as CheckData does.
    bool Points(const std::string& table, const std::vector<CPntStr>& pts)
    {
        for (std::size_t i = 0; i < pts.size(); ++i)
            if (!Value(table, static_cast<int>(i) + 1, "坐标X", pts[i].x) ||
                !Value(table, static_cast<int>(i) + 1, "坐标Y", pts[i].y))
                return false;
        return true;
    }

    // Logs a refusal without testing anything itself, so it also serves rules that depend on two
    // fields, where `should` is built by the caller.
    void Refuse(const std::string& table, int row, const char* column, double v,
                const std::string& should)
    {
        // Row 3 gives the table name followed by 第3行的; row 0 leaves the row number out.
        const std::string where = row > 0 ? StrFormat("%s第%d行的", table.c_str(), row) : table + "的";
        m_Slide.AppendMessage(
            StrFormat(">>错误：%s%s（%g）%s", where.c_str(), column, v, should.c_str()));
    }

private:
    // Held by reference, so the checker must not outlive the slide whose log it writes to.
    CMySlide& m_Slide;
};

}  // namespace

// Returns 101 when every value that applies passes, else 121 after one logged message. Because
// each chain stops at its first failure, the order of the tests decides which field the user is
// told about.
unsigned int CMySlide::CheckInputValues()
{
    using namespace InputRange;
    CValueCheck check(*this);
    // GetErrorText has only a general text for this code; the field itself is named by the message
    // already logged.
    const unsigned int refused = 121;

    const CSetting& st = m_Setting;
    if (!check.Value("工程设置", 0, "安全系数", st.ForceFs) ||
        !check.Value("工程设置", 0, "水平加荷系数", st.SeismicFh) ||
        !check.Value("工程设置", 0, "垂直加荷系数", st.SeismicFv))
        return refused;
    // A model without anchors is not refused for its pull-out factor. With anchors, a finite
    // factor of zero or less still passes here, and CheckData then warns about each anchor through
    // AnchorIsUsable.
    const bool anchors = !m_AnchorData.AnchorMap1.empty();
    if (anchors && !check.Value("锚杆数据", 0, "锚杆锚固体抗拔安全系数K", st.UnliftFactor))
        return refused;

    if (!check.Points("坡面数据", m_GroundData.PntList1) ||
        !check.Points("水位线数据", m_WaterData.PntList1))
        return refused;

    // Values the layer grid does not offer (without a water line, without anchors) are not read.
    const bool water = !m_WaterData.PntList1.empty();
    for (const auto& [key, soil] : m_SoilData.SoilMap) {
        // Keys count from 0 and the dialog rows from 1, so key 2 is reported as row 3.
        const int row = key + 1;
        const char* t = "岩土层属性";
        if (!check.Value(t, row, "容重", soil.r, UnitWeight) ||
            !check.Value(t, row, "C值", soil.c, Cohesion) ||
            !check.Value(t, row, "φ值", soil.fi, FrictionAngle) ||
            (water && (!check.Value(t, row, "饱和容重", soil.rsat, UnitWeight) ||
                       !check.Value(t, row, "水下C值", soil.csat, Cohesion) ||
                       !check.Value(t, row, "水下φ值", soil.fisat, FrictionAngle))) ||
            (anchors && !check.Value(t, row, "粘结强度标准值", soil.frbk, BondStrength)) ||
            !check.Points(StrFormat("岩土层%d的层线数据", row), soil.PntList1))
            return refused;
    }

    const CSurfaceData& sd = m_SurfaceData;
    // Only the inputs of the chosen surface type and search mode are tested, so values left over
    // from another mode cannot block the check.
    if (st.SurfaceType != 0) {
        if (!check.Points("滑面数据", sd.PntList1))
            return refused;
    } else {
        const char* t = "搜索框选项";
        bool ok = true;
        switch (st.GetSurface) {
        case 0:
            // The arc end points matter only when Circledata is 2; for other values the last
            // condition is true without looking at them.
            ok = check.Value(t, 0, "圆心X坐标", sd.CircleCentre1.x) &&
                 check.Value(t, 0, "圆心Y坐标", sd.CircleCentre1.y) &&
                 check.Value(t, 0, "圆弧半径", sd.CircleRadius) &&
                 (sd.Circledata != 2 || (check.Value(t, 0, "圆弧起点X坐标", sd.ArcStart1.x) &&
                                         check.Value(t, 0, "圆弧起点Y坐标", sd.ArcStart1.y) &&
                                         check.Value(t, 0, "圆弧终点X坐标", sd.ArcEnd1.x) &&
                                         check.Value(t, 0, "圆弧终点Y坐标", sd.ArcEnd1.y)));
            break;
        case 1:
            ok = check.Value(t, 0, "左下角X坐标", sd.ScanCentreRange1[0].x) &&
                 check.Value(t, 0, "左下角Y坐标", sd.ScanCentreRange1[0].y) &&
                 check.Value(t, 0, "右上角X坐标", sd.ScanCentreRange1[1].x) &&
                 check.Value(t, 0, "右上角Y坐标", sd.ScanCentreRange1[1].y);
            break;
        case 2:
            // Only the x values of the ranges are used.
            ok = check.Value(t, 0, "左剪出入口X1坐标", sd.CircleOutLeftPnt[0].x) &&
                 check.Value(t, 0, "左剪出入口X2坐标", sd.CircleOutLeftPnt[1].x) &&
                 check.Value(t, 0, "右剪出入口X1坐标", sd.CircleOutRightPnt[0].x) &&
                 check.Value(t, 0, "右剪出入口X2坐标", sd.CircleOutRightPnt[1].x);
            break;
        default: break;
        }
        if (!ok)
            return refused;
    }

    // Position and load need only pass the default range, so a negative load is accepted; the
    // angle has a range of its own. An empty list skips the loop.
    for (const auto& [key, load] : m_PntLoadData.LoadList1) {
        const char* t = "点荷载数据";
        if (!check.Value(t, key + 1, "荷载X位置", load.PosX) ||
            !check.Value(t, key + 1, "荷载值", load.Load) ||
            !check.Value(t, key + 1, "荷载角度", load.Angle, Direction))
            return refused;
    }
    for (const auto& [key, load] : m_DistLoadData.LoadList1) {
        const char* t = "线荷载数据";
        if (!check.Value(t, key + 1, "荷载X1位置", load.X1) ||
            !check.Value(t, key + 1, "荷载值q1", load.Load1) ||
            !check.Value(t, key + 1, "荷载X2位置", load.X2) ||
            !check.Value(t, key + 1, "荷载值q2", load.Load2) ||
            !check.Value(t, key + 1, "荷载角度", load.Angle, Direction))
            return refused;
    }
    for (const auto& [key, a] : m_AnchorData.AnchorMap1) {
        const char* t = "锚杆数据";
        const int row = key + 1;
        if (!check.Value(t, row, "锚杆位置X", a.X) || !check.Value(t, row, "锚杆位置Y", a.Y) ||
            !check.Value(t, row, "锚杆长度", a.Length, AnchorLength) ||
            !check.Value(t, row, "锚杆角度", a.Angle, Direction) ||
            // A spacing that is not positive drops the anchor with a warning, as it always has.
            !check.Value(t, row, "锚杆水平间距", a.PlaneSpace) ||
            !check.Value(t, row, "锚杆抗拉力", a.TensileCapacity, AnchorCapacity) ||
            !check.Value(t, row, "锚固段长度", a.BondLength, AnchorLength) ||
            !check.Value(t, row, "锚固段直径", a.Diameter, AnchorDiameter) ||
            !check.Value(t, row, "法向力发挥系数", a.Kn, AnchorKn))
            return refused;
        // Compares two fields that have each passed their own range above. A bond length of 8 on
        // an anchor of 6 is refused, while 6 on 6 passes.
        if (a.BondLength > a.Length) {
            check.Refuse(t, row, "锚固段长度", a.BondLength,
                         StrFormat("应不大于锚杆长度（%g）", a.Length));
            return refused;
        }
    }
    return 101;
}
