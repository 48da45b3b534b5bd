/*
 * Turns one slide's settings, input tables and calculation results into an XML workbook in UTF-8
 * and saves it under a path that the user picks or the caller gives. The body is built first,
 * because the cell writer counts its rows and the header has to state that count; header, body and
 * footer are then joined. Results are copied under the slide's result lock at the start of the
 * body, and later steps work from that copy, while settings and input tables are read straight
 * from the slide without that lock. Cells name their look by style id, so the writers depend on
 * the style table that the header emits.
 */
#include "app/Report.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <functional>
#include <mutex>

#include "model/MySlide.h"
#include "platform/FilePath.h"
#include "platform/Prompts.h"
#include "platform/Text.h"

namespace {

// Stands in for a result that is absent or a number that is not finite.
constexpr const char* kError = "错误！";
// Stands in for a setting that matches none of the values tested; the report is still written.
constexpr const char* kUnset = "错误，未指定";
// Used as a format string: its single %s takes the target path, so a rewording must keep exactly
// that one placeholder.
constexpr const char* kMsgCannotWrite = "无法写入文件“%s”：文件名无效，或文件只读、正被使用。";

// Both row tags fix the height with automatic fitting off. Header labels can hold a line break, so
// their row is about twice as high: 32.0625 against 15.9375.
constexpr const char* kRowText = "   <Row ss:AutoFitHeight=\"0\" ss:Height=\"15.9375\">\n";
constexpr const char* kRowHeader = "   <Row ss:AutoFitHeight=\"0\" ss:Height=\"32.0625\">\n";

// ---------------------------------------------------------------------------------------
// Text helpers

// Model text as XML character data: the reserved characters escaped, line breaks and
// tabs kept as character references (so no raw carriage return reaches the file), and
// characters XML does not allow replaced by U+FFFD.
std::string XmlEscape(const std::string& text)
{
    // The scan runs on UTF-16 units. Neither half of a surrogate pair matches a tested value, so
    // characters beyond U+FFFF pass through unchanged. As an example, R&D becomes R&amp;D.
    const std::u16string in = Utf8ToUtf16(text);
    std::u16string out;
    out.reserve(in.size());
    for (char16_t ch : in) {
        switch (ch) {
        case u'&': out += u"&amp;"; break;
        case u'<': out += u"&lt;"; break;
        case u'>': out += u"&gt;"; break;
        case u'"': out += u"&quot;"; break;
        case u'\n': out += u"&#10;"; break;
        case u'\r': out += u"&#13;"; break;
        case u'\t': out += u"&#9;"; break;
        default:
            // Tab, line feed and carriage return are below 0x20 too, but their own cases above
            // have already taken them. What remains for this test are the control characters and
            // the two noncharacters that XML 1.0 forbids.
            if (ch < 0x20 || ch == 0xFFFE || ch == 0xFFFF)
                out += char16_t(0xFFFD);
            else
                out += ch;
        }
    }
    return Utf16ToUtf8(out);
}

// Local time of `t`; a time the C library cannot break down shows as UTC, or as zeros.
std::tm LocalTime(std::int64_t t)
{
    std::tm tm{};
    const std::time_t tt = static_cast<std::time_t>(t);
    // gmtime_r runs only when localtime_r has returned null. Both are the reentrant forms, which
    // fill the caller's tm instead of a shared static one.
    if (!localtime_r(&tt, &tm) && !gmtime_r(&tt, &tm))
        tm = std::tm{};
    return tm;
}

// tm_year counts from 1900 and tm_mon from 0, so the values 124 and 0 come out as 2024-01. The
// text is local time and carries no zone mark.
std::string IsoTime(std::int64_t t)
{
    const std::tm tm = LocalTime(t);
    return StrFormat("%04d-%02d-%02dT%02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                     tm.tm_hour, tm.tm_min, tm.tm_sec);
}

// Fellenius and Bishop are named just for a surface that is not a broken line; with polyline set,
// those two values fall through to kUnset. The two transfer coefficient methods are named in both
// cases. The same mapping serves the main method and the check method.
std::string MethodText(int method, bool polyline)
{
    if (!polyline) {
        if (method == CSetting::METHOD_FELLENIUS)
            return "瑞典条分法";
        if (method == CSetting::METHOD_BISHOP)
            return "简化BISHOP";
    }
    if (method == CSetting::METHOD_KT)
        return "传递系数法(KT显式)";
    if (method == CSetting::METHOD_RK)
        return "传递系数法(R/K隐式)";
    return kUnset;
}

// A broken line is settled first, and GetSurface is then not looked at. It matters for the other
// surface types, where it tells how the circle is specified or searched for.
std::string SurfaceText(const CSetting& s)
{
    if (s.SurfaceType == CSetting::SURFACE_POLYLINE)
        return "指定折线滑面";
    switch (s.GetSurface) {
    case CSetting::GET_CENTRE_RADIUS: return "指定圆心与半径";
    case CSetting::GET_CENTRE_RANGE: return "指定圆心搜索范围";
    case CSetting::GET_ENTRY_EXIT: return "指定圆弧入口与出口";
    case CSetting::GET_AUTO: return "全自动搜索";
    default: return kUnset;
    }
}

std::string SeismicText(const CSetting& s)
{
    if (s.Seismic == CSetting::SEISMIC_NONE)
        return "不考虑";
    // An unlisted level keeps kUnset, yet the two coefficients are still printed after it, with
    // four decimals: 0.1 shows as 0.1000.
    const char* level = kUnset;
    switch (s.Seismic) {
    case CSetting::SEISMIC_7_010: level = "7度0.1g"; break;
    case CSetting::SEISMIC_7_015: level = "7度0.15g"; break;
    case CSetting::SEISMIC_8_020: level = "8度0.2g"; break;
    case CSetting::SEISMIC_8_030: level = "8度0.3g"; break;
    case CSetting::SEISMIC_9_040: level = "9度0.4g"; break;
    default: break;
    }
    return std::string(level) +
           StrFormat("；水平加荷系数%.4f，垂直加荷系数%.4f", s.SeismicFh, s.SeismicFv);
}

// ---------------------------------------------------------------------------------------
// Rows and cells

class CSheetWriter
{
public:
    // Keeps a reference and appends to the caller's string, so that string must outlive the
    // writer.
    explicit CSheetWriter(std::string& out) : m_Out(out) {}

    // The row is counted here. WriteReportBody returns the count for the header, so a row appended
    // without this method would leave the declared row count short. Pair it with EndRow, which
    // writes the closing tag.
    void BeginRow(bool header = false)
    {
        m_Out += header ? kRowHeader : kRowText;
        ++m_nRows;
    }
    void EndRow() { m_Out += "   </Row>\n"; }

    // One cell; `content` is XML already. merge: further columns spanned.
    void Cell(const std::string& content, const char* style, bool number, bool first = false,
              int merge = 0)
    {
        Open(style, first, merge);
        m_Out += number ? "><Data ss:Type=\"Number\">" : "><Data ss:Type=\"String\">";
        m_Out += content;
        m_Out += "</Data></Cell>\n";
    }
    void Empty(const char* style, bool first = false, int merge = 0)
    {
        Open(style, first, merge);
        m_Out += "/>\n";
    }
    // Header cell: a constant text, written as it stands.
    void Head(const char* text, const char* style, bool first = false, int merge = 0)
    {
        // Labels skip XmlEscape because they already hold the reference &#10; for a line break.
        // Escaping would turn its ampersand into &amp; and the reference would show as text in the
        // cell.
        Cell(text, style, false, first, merge);
    }
    // Fixed-point number; a value that is no finite number becomes a text cell, since the
    // spreadsheet takes no "nan" or "inf" as a number. A negated zero shows as 0.
    void Num(double value, int decimals, const char* style, bool first = false, int merge = 0)
    {
        // Negative zero compares equal to 0.0, so the assignment drops its sign. Such a value
        // arises where a zero anchor force is multiplied by -1.0.
        if (value == 0.0)
            value = 0.0;
        if (std::isfinite(value))
            Cell(FormatFixed(value, decimals), style, true, first, merge);
        else
            Cell(kError, style, false, first, merge);
    }
    void Int(long long value, const char* style, bool first = false)
    {
        Cell(StrFormat("%lld", value), style, true, first);
    }
    // A row of one text cell from column 2 (model text is escaped here).
    void TextRow(const std::string& text, const char* style = "s53", int merge = 8)
    {
        // With merge 8 the text covers columns 2 to 10. Callers pass plain text; text escaped
        // beforehand would come out escaped twice.
        BeginRow();
        Cell(XmlEscape(text), style, false, true, merge);
        EndRow();
    }
    void EmptyTextRow()
    {
        BeginRow();
        Empty("s53", true, 8);
        EndRow();
    }
    void SpacerRow(bool afterAnchors)
    {
        // The first six cells cover columns 2 to 7, the width of the two load tables. After the
        // anchor table four more reach column 11, where that table ends.
        BeginRow();
        Empty("s29", true);
        for (int i = 0; i < 5; ++i)
            Empty("s29");
        if (afterAnchors) {
            Empty("s36");
            Empty("s43");
            Empty("s36");
            Empty("s36");
        }
        EndRow();
    }

    int Rows() const { return m_nRows; }

private:
    // Starts a cell tag and leaves it unclosed: Cell goes on with the data element, while Empty
    // ends the tag with a slash. With first set, the cell is placed in column 2, which leaves
    // column 1 as a margin; the cells after it need no index because they follow on.
    void Open(const char* style, bool first, int merge)
    {
        m_Out += "    <Cell";
        if (first)
            m_Out += " ss:Index=\"2\"";
        // MergeAcross counts the extra columns, so merge 1 makes a cell two columns wide and merge
        // 0 writes no attribute.
        if (merge > 0)
            m_Out += StrFormat(" ss:MergeAcross=\"%d\"", merge);
        m_Out += " ss:StyleID=\"";
        m_Out += style;
        m_Out += "\"";
    }

    std::string& m_Out;
    int m_nRows = 0;
};

// Record number shown for a map key or an id: key + 1, without overflow.
long long Number(int key) { return static_cast<long long>(key) + 1; }

// ---------------------------------------------------------------------------------------
// Header styles

enum Align { ALIGN_NONE, ALIGN_CENTER, ALIGN_CENTER_WRAP, ALIGN_LEFT };
// EMPTY, here and in the next enum, writes an explicit empty element, while NONE writes no element
// at all.
enum BorderKind { BORDERS_NONE, BORDERS_EMPTY, BORDERS_LIST };
enum Interior { INTERIOR_NONE, INTERIOR_EMPTY, INTERIOR_BLUE };

// One record of the style table, which WriteStyle turns into XML. The id is the name by which
// cells refer to the style.
struct StyleDef {
    const char* id;
    Align align;
    BorderKind borders;
    int weight[4];  // Bottom, Left, Right, Top; 0: no border on that side
    // Tells how a border's colour is laid out: A puts ss:Color on a line of its own, B leaves it
    // out, and C keeps it on the same line.
    char form;      // 'A', 'B' or 'C'
    Interior interior;
};

// A style id passed to the cell writer has to be declared here, since the workbook must define the
// StyleID that a cell names. Weight 2 draws the table outline: s46 with {1, 2, 1, 2} is thick at
// the left and top and serves as the top left header cell, while s25 is thick at the right and
// ends a slice row.
constexpr StyleDef kStyles[] = {
    {"s23", ALIGN_CENTER, BORDERS_LIST, {1, 1, 1, 1}, 'A', INTERIOR_NONE},
    {"s24", ALIGN_CENTER, BORDERS_LIST, {1, 2, 1, 1}, 'A', INTERIOR_NONE},
    {"s25", ALIGN_CENTER, BORDERS_LIST, {1, 1, 2, 1}, 'A', INTERIOR_NONE},
    {"s26", ALIGN_CENTER, BORDERS_LIST, {2, 2, 1, 1}, 'A', INTERIOR_NONE},
    {"s27", ALIGN_CENTER, BORDERS_LIST, {2, 1, 1, 1}, 'A', INTERIOR_NONE},
    {"s28", ALIGN_CENTER, BORDERS_LIST, {2, 1, 2, 1}, 'A', INTERIOR_NONE},
    {"s29", ALIGN_CENTER, BORDERS_EMPTY, {0, 0, 0, 0}, 'B', INTERIOR_NONE},
    {"s30", ALIGN_CENTER, BORDERS_LIST, {1, 1, 1, 1}, 'B', INTERIOR_NONE},
    {"s31", ALIGN_CENTER, BORDERS_LIST, {1, 2, 1, 1}, 'B', INTERIOR_NONE},
    {"s32", ALIGN_CENTER, BORDERS_LIST, {1, 1, 2, 1}, 'B', INTERIOR_NONE},
    {"s33", ALIGN_CENTER, BORDERS_LIST, {2, 2, 1, 1}, 'B', INTERIOR_NONE},
    {"s34", ALIGN_CENTER, BORDERS_LIST, {2, 1, 1, 1}, 'B', INTERIOR_NONE},
    {"s35", ALIGN_CENTER, BORDERS_LIST, {2, 1, 2, 1}, 'B', INTERIOR_NONE},
    {"s36", ALIGN_CENTER, BORDERS_EMPTY, {0, 0, 0, 0}, 'B', INTERIOR_EMPTY},
    {"s37", ALIGN_CENTER, BORDERS_LIST, {1, 1, 1, 1}, 'B', INTERIOR_EMPTY},
    {"s38", ALIGN_NONE, BORDERS_LIST, {1, 1, 1, 1}, 'B', INTERIOR_NONE},
    {"s39", ALIGN_CENTER, BORDERS_LIST, {1, 1, 2, 1}, 'B', INTERIOR_EMPTY},
    {"s40", ALIGN_CENTER, BORDERS_LIST, {2, 1, 1, 1}, 'B', INTERIOR_EMPTY},
    {"s41", ALIGN_NONE, BORDERS_LIST, {2, 1, 1, 1}, 'B', INTERIOR_NONE},
    {"s42", ALIGN_CENTER, BORDERS_LIST, {2, 1, 2, 1}, 'B', INTERIOR_EMPTY},
    {"s43", ALIGN_NONE, BORDERS_EMPTY, {0, 0, 0, 0}, 'B', INTERIOR_NONE},
    {"s46", ALIGN_CENTER, BORDERS_LIST, {1, 2, 1, 2}, 'B', INTERIOR_BLUE},
    {"s47", ALIGN_CENTER_WRAP, BORDERS_LIST, {1, 1, 1, 2}, 'B', INTERIOR_BLUE},
    {"s48", ALIGN_CENTER_WRAP, BORDERS_LIST, {1, 1, 2, 2}, 'B', INTERIOR_BLUE},
    {"s49", ALIGN_CENTER, BORDERS_LIST, {1, 1, 1, 2}, 'B', INTERIOR_BLUE},
    {"s50", ALIGN_CENTER_WRAP, BORDERS_LIST, {1, 2, 1, 2}, 'C', INTERIOR_BLUE},
    {"s51", ALIGN_CENTER_WRAP, BORDERS_LIST, {1, 1, 1, 2}, 'C', INTERIOR_BLUE},
    {"s52", ALIGN_CENTER_WRAP, BORDERS_LIST, {1, 1, 2, 2}, 'C', INTERIOR_BLUE},
    {"s53", ALIGN_LEFT, BORDERS_NONE, {0, 0, 0, 0}, 'B', INTERIOR_NONE},
    {"s55", ALIGN_LEFT, BORDERS_LIST, {2, 0, 0, 0}, 'C', INTERIOR_NONE},
};

void WriteStyle(std::string& out, const StyleDef& st)
{
    // Must stay in the order of StyleDef::weight, because one index runs through both arrays.
    static const char* const kSides[4] = {"Bottom", "Left", "Right", "Top"};
    out += StrFormat("  <Style ss:ID=\"%s\">\n", st.id);
    switch (st.align) {
    case ALIGN_CENTER: out += "   <Alignment ss:Horizontal=\"Center\" ss:Vertical=\"Center\"/>\n"; break;
    case ALIGN_CENTER_WRAP:
        out += "   <Alignment ss:Horizontal=\"Center\" ss:Vertical=\"Center\" ss:WrapText=\"1\"/>\n";
        break;
    case ALIGN_LEFT: out += "   <Alignment ss:Horizontal=\"Left\" ss:Vertical=\"Center\"/>\n"; break;
    case ALIGN_NONE: break;
    }
    if (st.borders == BORDERS_EMPTY) {
        out += "   <Borders/>\n";
    } else if (st.borders == BORDERS_LIST) {
        out += "   <Borders>\n";
        const std::string id = st.id;
        // In these three styles the left border (index 1) gets two spaces before ss:Color. White
        // space between attributes has no meaning in XML, so this alters the bytes and not the
        // look.
        const bool wideLeft = id == "s50" || id == "s51" || id == "s52";
        for (int side = 0; side < 4; ++side) {
            // A side of weight 0 gets no Border element; s55 with {2, 0, 0, 0} thus has a bottom
            // line alone.
            if (st.weight[side] == 0)
                continue;
            const std::string border =
                StrFormat("    <Border ss:Position=\"%s\" ss:LineStyle=\"Continuous\" ss:Weight=\"%d\"",
                          kSides[side], st.weight[side]);
            if (st.form == 'A')
                out += border + "\n     ss:Color=\"#000000\"/>\n";
            else if (st.form == 'B')
                out += border + "/>\n";
            else
                out += border + (wideLeft && side == 1 ? "  " : " ") + "ss:Color=\"#000000\"/>\n";
        }
        out += "   </Borders>\n";
    }
    if (st.interior == INTERIOR_EMPTY)
        out += "   <Interior/>\n";
    else if (st.interior == INTERIOR_BLUE)
        out += "   <Interior ss:Color=\"#C5D9F1\" ss:Pattern=\"Solid\"/>\n";
    out += "  </Style>\n";
}

// ---------------------------------------------------------------------------------------
// Body blocks

void WriteInfoRows(CSheetWriter& w, const CMySlide& slide, std::int64_t calcTime)
{
    const CSetting& s = slide.m_Setting;
    const bool polyline = s.SurfaceType == CSetting::SURFACE_POLYLINE;
    // The block has eleven rows whatever the settings hold, since an unknown value shows as kUnset
    // instead of dropping its row.
    w.TextRow(StrFormat("计算软件：Veltrin V%d.%d", 2, 0));
    w.TextRow("项目名称：" + s.PrjName);
    const std::tm tm = LocalTime(calcTime);
    w.TextRow(StrFormat("计算时间:%04d年%02d月%02d日%02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                        tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec));
    w.EmptyTextRow();

    // The target safety factor belongs to the residual force goal and is printed just there; a
    // ForceFs of 1.15 shows as Fst=1.150.
    std::string purpose = kUnset;
    if (s.CalPurpose == CSetting::PURPOSE_FS)
        purpose = "计算稳定系数";
    else if (s.CalPurpose == CSetting::PURPOSE_RESIDUAL_FORCE)
        purpose = StrFormat("计算剩余下滑力，安全系数Fst=%.3f", s.ForceFs);
    w.TextRow("计算目标：" + purpose);

    // Circle and broken line keep their methods in separate settings, CCalMethod and NCalMethod,
    // with a check method beside each. A surface type that is neither leaves both texts at kUnset.
    std::string method = kUnset;
    std::string check = kUnset;
    if (s.SurfaceType == CSetting::SURFACE_CIRCLE) {
        method = MethodText(s.CCalMethod, false);
        check = MethodText(s.CCalMethodCheck, false);
    } else if (polyline) {
        method = MethodText(s.NCalMethod, true);
        check = MethodText(s.NCalMethodCheck, true);
    }
    w.TextRow("计算方法：" + method);
    w.TextRow("校核方法：" + check);
    w.TextRow("滑面类型：" + SurfaceText(s));

    std::string analysis = kUnset;
    if (s.AnalysisMethod == CSetting::ANALYSIS_TOTAL_STRESS)
        analysis = "总应力法";
    else if (s.AnalysisMethod == CSetting::ANALYSIS_EFFECTIVE_STRESS)
        analysis = "有效应力法（近似方法）";
    w.TextRow("分析方法：" + analysis);
    w.TextRow("地震影响：" + SeismicText(s));
    w.EmptyTextRow();
}

void WriteSoilTable(CSheetWriter& w, const CMySlide& slide)
{
    // Both flags steer the header and the data rows. The two places must test them alike and in
    // the same order, or values end up under the wrong heading. Underwater values depend on a
    // non-empty water point list, bond strength on a non-empty anchor map.
    const bool water = !slide.m_WaterData.PntList1.empty();
    const bool bond = !slide.m_AnchorData.AnchorMap1.empty();
    w.TextRow("岩土层数据：");
    w.BeginRow(true);
    w.Head("编号", "s46", true);
    // The name is two columns wide here and in the rows below, so it takes columns 3 and 4 and the
    // unit weight starts in column 5.
    w.Head("岩土体名称", "s47", false, 1);
    w.Head("容重&#10;(KN/m3)", "s47");
    w.Head("C值&#10;(kPa)", "s47");
    w.Head("φ值&#10;(度)", "s48");
    if (water) {
        w.Head("饱和容重&#10;(KN/m3)", "s47");
        w.Head("水下C值&#10;(kPa)", "s47");
        w.Head("水下φ值&#10;(度)", "s48");
    }
    if (bond)
        w.Head("粘结强度&#10;(kPa)", "s48");
    w.EndRow();
    // The printed number comes from the key and not from the position, so keys 0 and 2 show as 1
    // and 3.
    for (const auto& [key, soil] : slide.m_SoilData.SoilMap) {
        w.BeginRow();
        w.Int(Number(key), "s31", true);
        w.Cell(XmlEscape(soil.name), "s30", false, false, 1);
        w.Num(soil.r, 1, "s30");
        w.Num(soil.c, 1, "s30");
        w.Num(soil.fi, 1, "s32");
        if (water) {
            w.Num(soil.rsat, 1, "s30");
            w.Num(soil.csat, 1, "s30");
            w.Num(soil.fisat, 1, "s32");
        }
        if (bond)
            w.Num(soil.frbk, 1, "s32");
        w.EndRow();
    }
    w.SpacerRow(false);
}

void WritePntLoadTable(CSheetWriter& w, const CMySlide& slide)
{
    w.TextRow("点荷载数据：");
    w.BeginRow(true);
    w.Head("编号", "s46", true);
    w.Head("X位置", "s49");
    w.Head("荷载q&#10;(KPa)", "s47");
    w.Head("角度&#10;（°）", "s48");
    // Two cells without borders carry the row on to column 7, where SpacerRow ends as well.
    w.Empty("s29");
    w.Empty("s29");
    w.EndRow();
    for (const auto& [key, load] : slide.m_PntLoadData.LoadList1) {
        w.BeginRow();
        w.Int(Number(key), "s31", true);
        w.Num(load.PosX, 3, "s30");
        w.Num(load.Load, 3, "s30");
        w.Num(load.Angle, 3, "s32");
        w.Empty("s29");
        w.Empty("s29");
        w.EndRow();
    }
    w.SpacerRow(false);
}

void WriteDistLoadTable(CSheetWriter& w, const CMySlide& slide)
{
    // Six filled columns already reach column 7, so this table needs no filler cells, unlike the
    // point loads.
    w.TextRow("线荷载数据：");
    w.BeginRow(true);
    w.Head("编号", "s46", true);
    w.Head("X1位置", "s49");
    w.Head("荷载q1&#10;(KPa)", "s47");
    w.Head("X2位置", "s49");
    w.Head("荷载q2&#10;(KPa)", "s47");
    w.Head("角度&#10;（°）", "s48");
    w.EndRow();
    for (const auto& [key, load] : slide.m_DistLoadData.LoadList1) {
        w.BeginRow();
        w.Int(Number(key), "s31", true);
        w.Num(load.X1, 3, "s30");
        w.Num(load.Load1, 3, "s30");
        w.Num(load.X2, 3, "s30");
        w.Num(load.Load2, 3, "s30");
        w.Num(load.Angle, 3, "s32");
        w.EndRow();
    }
    w.SpacerRow(false);
}

void WriteAnchorTable(CSheetWriter& w, const CMySlide& slide)
{
    w.TextRow("锚杆（索）数据：");
    w.BeginRow(true);
    w.Head("编号", "s46", true);
    // These eight labels and the closing one below must keep the order of the nine Num calls in
    // the loop. Together with the number they fill columns 2 to 11.
    for (const char* head :
         {"锚杆&#10;位置X", "锚杆&#10;位置Y", "总长&#10;（m）", "角度&#10;（°）", "水平&#10;间距(m)",
          "锚杆抗拉&#10;力(KN)", "锚固段长度(m)", "锚固段直径(m)"})
        w.Head(head, "s47");
    w.Head("法向力&#10;发挥系数", "s48");
    w.EndRow();
    for (const auto& [key, a] : slide.m_AnchorData.AnchorMap1) {
        w.BeginRow();
        w.Int(Number(key), "s31", true);
        w.Num(a.X, 3, "s30");
        w.Num(a.Y, 3, "s30");
        w.Num(a.Length, 1, "s30");
        w.Num(a.Angle, 1, "s30");
        w.Num(a.PlaneSpace, 1, "s30");
        w.Num(a.TensileCapacity, 1, "s37");
        w.Num(a.BondLength, 1, "s37");
        w.Num(a.Diameter, 3, "s37");
        w.Num(a.Kn, 1, "s39");
        w.EndRow();
    }
    w.SpacerRow(true);
}

// The result fields the report reads, copied under the result lock.
struct ResultCopy {
    std::string CheckResult;
    // Index into ScanResultList as Critical uses it. The default is negative, so a fresh copy has
    // no critical candidate.
    int nMinFs = -2;
    std::int64_t CalculateTime = 0;
    std::vector<CScanResultInfo> ScanResultList;
    std::vector<CResultListInfo> ResultList;
    std::vector<CAnchorResultInfo> AnchorResultList;

    // The critical candidate, or null when there is none.
    const CScanResultInfo* Critical() const
    {
        // The sign is tested before the cast to an unsigned type. An index equal to the list size
        // is refused too: with 5 candidates, 0 to 4 are valid. The pointer returned leads into
        // this object's own list, so it lasts as long as that list is not changed or destroyed.
        if (nMinFs < 0 || static_cast<std::size_t>(nMinFs) >= ScanResultList.size())
            return nullptr;
        return &ScanResultList[static_cast<std::size_t>(nMinFs)];
    }
};

// Picks the result sentence by calculation goal and surface type. A branch that finds its list
// empty or its candidate missing does not return; control drops to the last line and the row shows
// kError.
std::string ResultText(const CMySlide& slide, const ResultCopy& r)
{
    const CSetting& s = slide.m_Setting;
    if (!CResultData::HasResult(r.nMinFs)) {
        // A failed run (a broken line's too, which keeps its default record) has no result.
    } else if (s.CalPurpose == CSetting::PURPOSE_FS && s.SurfaceType == CSetting::SURFACE_CIRCLE) {
        if (const CScanResultInfo* c = r.Critical()) {
            const CPntStr& origin = slide.m_Convert.Origin;
            // The origin is added to the stored centre before printing: centre (12.5, 30) with
            // origin (100, 200) shows as C(112.500, 230.000). The radius is a length and takes no
            // offset.
            return StrFormat("计算结果:稳定系数Fs=%.3f, 圆心C(%.3f, %.3f), 半径R=%.3f。", c->Fs,
                             c->CircleCentre.x + origin.x, c->CircleCentre.y + origin.y, c->Radius);
        }
    } else if (s.CalPurpose == CSetting::PURPOSE_FS && s.SurfaceType == CSetting::SURFACE_POLYLINE) {
        // For a broken line the factor comes from the first scan record and not through nMinFs.
        if (!r.ScanResultList.empty())
            return StrFormat("计算结果:稳定系数Fs=%.3f。", r.ScanResultList.front().Fs);
    } else if (s.CalPurpose == CSetting::PURPOSE_RESIDUAL_FORCE) {
        // The force and its angle are both taken from the last slice in the list.
        if (!r.ResultList.empty())
            return StrFormat("计算结果:剩余下滑力F=%.3fKN,α=%.1f°。", r.ResultList.back().dF,
                             r.ResultList.back().dAlf);
    }
    return std::string("计算结果:") + kError;
}

// One column of the slice table.
struct SliceColumn {
    // The three text pointers are stored without copying the characters, so they must point to
    // lasting strings; SliceColumns passes literals.
    const char* head;
    const char* headStyle;
    const char* style;
    // Writes this column's cell for one slice; WriteResults hands it the style of the same record.
    std::function<void(CSheetWriter&, const CResultListInfo&, const char* style)> cell;
};

// Makes a cell writer for one numeric member of the slice record. The member access binds tighter
// than the product, so factor scales the value read: with -1.0 a stored -12.5 shows as 12.500 at
// three decimals.
std::function<void(CSheetWriter&, const CResultListInfo&, const char*)>
Value(double CResultListInfo::*field, int decimals, double factor = 1.0)
{
    return [field, decimals, factor](CSheetWriter& w, const CResultListInfo& row, const char* style) {
        w.Num(row.*field * factor, decimals, style);
    };
}

// Lever arm R * moment / force; the literal 0 when the force is exactly 0.
std::function<void(CSheetWriter&, const CResultListInfo&, const char*)>
LeverArm(const CScanResultInfo* critical, double CResultListInfo::*moment,
         double CResultListInfo::*force)
{
    // The closure keeps the pointer to the critical candidate, so the ResultCopy it leads into
    // must outlive the columns. Radius 20, moment 3 and force 2 give 30.000. Testing the force
    // first avoids a division by zero and also means a slice without that force shows 0 even when
    // there is no candidate.
    return [critical, moment, force](CSheetWriter& w, const CResultListInfo& row, const char* style) {
        if (row.*force == 0.0)
            w.Cell("0", style, true);
        else if (!critical)
            w.Cell(kError, style, false);
        else
            w.Num(critical->Radius * (row.*moment) / (row.*force), 3, style);
    };
}

// Chooses the slice table's columns from settings and loads; heading and cell writer share a
// record, which keeps header and rows in step. The fullest case is a circle with pore pressure,
// earthquake, loads, anchors, a method column and the residual force goal: 21 columns. With the
// slice number in front they run from column 2 to 23, the column count that WriteReportHeader
// declares, so one more column means raising that figure.
std::vector<SliceColumn> SliceColumns(const CMySlide& slide, const ResultCopy& r)
{
    const CSetting& s = slide.m_Setting;
    const bool circle = s.SurfaceType == CSetting::SURFACE_CIRCLE;
    const int method = circle ? s.CCalMethod : s.NCalMethod;
    const bool seismic = s.Seismic != CSetting::SEISMIC_NONE;
    // The result columns depend on LoadList and AnchorMap, whereas the input tables depend on
    // LoadList1 and AnchorMap1, so a change to one test does not carry over to the other.
    const bool loads = !slide.m_PntLoadData.LoadList.empty() || !slide.m_DistLoadData.LoadList.empty();
    const bool anchors = !slide.m_AnchorData.AnchorMap.empty();
    const bool bishop = circle && method == CSetting::METHOD_BISHOP;
    const CScanResultInfo* critical = r.Critical();
    using R = CResultListInfo;

    std::vector<SliceColumn> cols;
    // The first column (row number) is written by the caller.
    cols.push_back({"重量&#10;W(KN)", "s51", "s23", Value(&R::W, 3)});
    cols.push_back({"滑面倾角&#10;α(°)", "s51", "s23", Value(&R::dAlf, 1)});
    cols.push_back({"滑面长&#10;L(m)", "s51", "s23", Value(&R::dL, 3)});
    cols.push_back({"滑面C值&#10;(KPa)", "s51", "s23", Value(&R::c, 1)});
    cols.push_back({"滑面φ值&#10;(°)", "s51", "s23", Value(&R::fi, 1)});
    // Dividing U by the slice's length along the surface gives the pressure: 50 over 2 shows as
    // 25.000. A length of 0 yields no finite number, and Num then writes the error text.
    if (s.AnalysisMethod == CSetting::ANALYSIS_EFFECTIVE_STRESS)
        cols.push_back(
            {"孔隙水&#10;压力(KPa)", "s51", "s23",
             [](CSheetWriter& w, const R& row, const char* style) { w.Num(row.U / row.dL, 3, style); }});
    if (seismic) {
        cols.push_back({"地震力&#10;Qh(KN)", "s51", "s23", Value(&R::Qh, 3)});
        if (circle)
            cols.push_back({"力臂&#10;LQh(m)", "s51", "s23", LeverArm(critical, &R::MQh, &R::Qh)});
        cols.push_back({"地震力&#10;Qv(KN)", "s51", "s23", Value(&R::Qv, 3)});
    }
    if (loads) {
        cols.push_back({"外荷载&#10;Ph(KPa)", "s51", "s23", Value(&R::Ph, 3)});
        if (circle)
            cols.push_back({"力臂&#10;LPh(KPa)", "s51", "s23", LeverArm(critical, &R::MPh, &R::Ph)});
        cols.push_back({"外荷载&#10;Pv(KPa)", "s51", "s23", Value(&R::Pv, 3)});
    }
    if (anchors) {
        cols.push_back({"锚杆&#10;抗滑力R(KN)", "s51", "s23", Value(&R::AnchorFr, 3)});
        cols.push_back({"锚杆&#10;下滑力T(KN)", "s51", "s23", Value(&R::AnchorFt, 3, -1.0)});
    }
    cols.push_back({"抗滑力&#10;R(KN)", "s51", "s23", Value(&R::dR, 3)});
    cols.push_back({"下滑力&#10;T(KN)", "s51", "s23", Value(&R::dT, 3)});
    if (method == CSetting::METHOD_KT || method == CSetting::METHOD_RK)
        cols.push_back({"传递&#10;系数ψ", "s51", "s23", Value(&R::psi, 3)});
    if (bishop)
        cols.push_back({"系数&#10;mθ", "s51", "s23", Value(&R::Msita, 3)});
    // The field is the same either way; for Bishop just the heading changes.
    cols.push_back(
        {bishop ? "总抗滑力&#10;R/m(KN)" : "总抗滑力&#10;R(KN)", "s51", "s23", Value(&R::R, 3)});
    cols.push_back({"总下滑力&#10;T(KN)", "s51", "s23", Value(&R::T, 3)});
    // The last column must be the one with s52 and s25, whose thick right border closes the table.
    // It is the sliding force F for the residual force goal and for METHOD_RK, and Fs otherwise.
    // Anything added after this block would stand outside the border.
    if (s.CalPurpose == CSetting::PURPOSE_RESIDUAL_FORCE) {
        cols.push_back({"本块稳定&#10;系数Fs", "s51", "s23", Value(&R::dFs, 3)});
        cols.push_back({"下滑力&#10;F(KN)", "s52", "s25", Value(&R::dF, 3)});
    } else if (method == CSetting::METHOD_RK) {
        cols.push_back({"稳定&#10;系数Fs", "s51", "s23", Value(&R::dFs, 3)});
        cols.push_back({"下滑力&#10;F(KN)", "s52", "s25", Value(&R::dF, 3)});
    } else {
        cols.push_back({"稳定&#10;系数Fs", "s52", "s25", Value(&R::dFs, 3)});
    }
    return cols;
}

void WriteResults(CSheetWriter& w, const CMySlide& slide, const ResultCopy& r)
{
    // Merge 10 lets the result sentence run over columns 2 to 12, two more than other text rows.
    w.TextRow(ResultText(slide, r), "s53", 10);
    w.TextRow("校核结果:" + r.CheckResult, "s55", 8);

    const std::vector<SliceColumn> cols = SliceColumns(slide, r);
    w.BeginRow(true);
    w.Head("滑块&#10;编号", "s50", true);
    for (const SliceColumn& col : cols)
        w.Head(col.head, col.headStyle);
    w.EndRow();
    // Slices are numbered by position from 1. With no slices the heading row stands alone.
    long long number = 0;
    for (const CResultListInfo& row : r.ResultList) {
        w.BeginRow();
        w.Int(++number, "s24", true);
        for (const SliceColumn& col : cols)
            col.cell(w, row, col.style);
        w.EndRow();
    }

    // The anchor results close the body, so without anchors nothing follows the slice table.
    if (slide.m_AnchorData.AnchorMap.empty())
        return;
    w.BeginRow();
    w.Empty("s29");
    w.EndRow();
    w.TextRow(StrFormat("锚杆（索）计算结果：抗拔安全系数K=%.2f", slide.m_Setting.UnliftFactor));
    w.BeginRow(true);
    w.Head("编号", "s46", true);
    // Nine labels and a closing tenth stand in the order of the ten Num calls below.
    for (const char* head : {"有效锚固&#10;长度(m)", "抗拔力&#10;(KN)", "抗拉力&#10;(KN)",
                             "采用值&#10;(KN)", "与滑面&#10;夹角(°)", "法向&#10;力(KN)",
                             "切向&#10;力(KN)", "水平&#10;间距(m)", "滑面处&#10;抗滑力(KN)"})
        w.Head(head, "s47");
    w.Head("滑面处&#10;下滑力(KN)", "s48");
    w.EndRow();
    for (const CAnchorResultInfo& a : r.AnchorResultList) {
        w.BeginRow();
        // The id is shown as a map key is, so anchor_id 0 appears as 1, like key 0 in the input
        // anchor table.
        w.Int(Number(a.anchor_id), "s31", true);
        w.Num(a.EffectiveBondLength, 3, "s30");
        w.Num(a.BondCapacity, 3, "s30");
        w.Num(a.TensileCapacity, 1, "s30");
        w.Num(a.AnchorF, 1, "s30");
        w.Num(a.BetweenAngle, 1, "s30");
        w.Num(a.NormalForce, 3, "s37");
        w.Num(a.TangentForce, 3, "s37");
        w.Num(a.PlaneSpace, 1, "s37");
        w.Num(a.AnchorFr, 3, "s37");
        // Reversed in sign like the anchor sliding force in the slice table, so the two tables
        // agree.
        w.Num(a.AnchorFt * -1.0, 3, "s39");
        w.EndRow();
    }
}

// ---------------------------------------------------------------------------------------
// Files

}  // namespace

// ---------------------------------------------------------------------------------------

void WriteReportHeader(std::string& out, std::int64_t now, int rowCount)
{
    // One time text serves as both creation and save time. The XML declaration has to open the
    // file, so out should be empty on entry. Workbook, Worksheet and Table are left open here: the
    // body's rows go inside the table, and WriteReportFooter closes all three.
    const std::string time = IsoTime(now);
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<?mso-application progid=\"Excel.Sheet\"?>\n"
           "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\"\n"
           " xmlns:o=\"urn:schemas-microsoft-com:office:office\"\n"
           " xmlns:x=\"urn:schemas-microsoft-com:office:excel\"\n"
           " xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\"\n"
           " xmlns:html=\"http://www.w3.org/TR/REC-html40\">\n"
           " <DocumentProperties xmlns=\"urn:schemas-microsoft-com:office:office\">\n"
           "  <LastAuthor>orlane</LastAuthor>\n";
    out += "  <Created>" + time + "</Created>\n";
    out += "  <LastSaved>" + time + "</LastSaved>\n";
    out += "  <Company>Orlane软件</Company>\n"
           "  <Version>11.9999</Version>\n"
           " </DocumentProperties>\n"
           " <ExcelWorkbook xmlns=\"urn:schemas-microsoft-com:office:excel\">\n"
           "  <WindowHeight>8955</WindowHeight>\n"
           "  <WindowWidth>19395</WindowWidth>\n"
           "  <WindowTopX>480</WindowTopX>\n"
           "  <WindowTopY>90</WindowTopY>\n"
           "  <ProtectStructure>False</ProtectStructure>\n"
           "  <ProtectWindows>False</ProtectWindows>\n"
           " </ExcelWorkbook>\n"
           " <Styles>\n"
           "  <Style ss:ID=\"Default\" ss:Name=\"Normal\">\n"
           "   <Alignment ss:Vertical=\"Center\"/>\n"
           "   <Borders/>\n"
           "   <Font ss:FontName=\"宋体\" x:CharSet=\"134\" ss:Size=\"12\"/>\n"
           "   <Interior/>\n"
           "   <NumberFormat/>\n"
           "   <Protection/>\n"
           "  </Style>\n";
    for (const StyleDef& st : kStyles)
        WriteStyle(out, st);
    out += " </Styles>\n"
           " <Worksheet ss:Name=\"Sheet1\">\n";
    // The declared counts must cover the cells that follow, or the spreadsheet program rejects the
    // file; a row count above the real number is accepted. The column count is fixed at 23, the
    // last column the slice table can reach.
    out += StrFormat(
        "  <Table ss:ExpandedColumnCount=\"23\" ss:ExpandedRowCount=\"%d\" x:FullColumns=\"1\"\n",
        rowCount);
    // Span 1 gives the next column the same width, so the third entry covers columns 3 and 4 and
    // the entry after it states index 5. The second span covers 7 and 8 in the same way, followed
    // by index 9.
    out += "   x:FullRows=\"1\" ss:DefaultColumnWidth=\"54\" ss:DefaultRowHeight=\"14.25\">\n"
           "   <Column ss:AutoFitWidth=\"0\" ss:Width=\"19.5\"/>\n"
           "   <Column ss:Width=\"33\"/>\n"
           "   <Column ss:Width=\"57\" ss:Span=\"1\"/>\n"
           "   <Column ss:Index=\"5\" ss:AutoFitWidth=\"0\" ss:Width=\"48.75\"/>\n"
           "   <Column ss:Width=\"51\"/>\n"
           "   <Column ss:Width=\"57\" ss:Span=\"1\"/>\n"
           "   <Column ss:Index=\"9\" ss:Width=\"51\"/>\n"
           "   <Column ss:AutoFitWidth=\"0\" ss:Width=\"78.75\"/>\n"
           "   <Column ss:Width=\"57\"/>\n"
           "   <Column ss:AutoFitWidth=\"0\" ss:Width=\"54.75\"/>\n";
}

// Appends the table rows and returns how many there are. It takes m_ResultLock itself, and
// std::mutex is not recursive, so the calling thread must not hold that lock.
int WriteReportBody(std::string& out, const CMySlide& slide)
{
    ResultCopy r;
    {
        // Index, lists and texts are copied under one lock, so they belong to the same state. The
        // lock is released before formatting starts, which keeps a thread waiting for it from
        // being held up by the text work.
        std::lock_guard<std::mutex> lock(slide.m_ResultLock);
        const CResultData& rd = slide.m_ResultData;
        r.CheckResult = rd.CheckResult;
        r.nMinFs = rd.nMinFs;
        r.CalculateTime = rd.CalculateTime;
        r.ScanResultList = rd.ScanResultList;
        r.ResultList = rd.ResultList;
        r.AnchorResultList = rd.AnchorResultList;
    }

    CSheetWriter w(out);
    WriteInfoRows(w, slide, r.CalculateTime);
    // An empty input table is skipped together with its title and spacer row. The result block
    // further down is written in every case.
    if (!slide.m_SoilData.SoilMap.empty())
        WriteSoilTable(w, slide);
    if (!slide.m_PntLoadData.LoadList1.empty())
        WritePntLoadTable(w, slide);
    if (!slide.m_DistLoadData.LoadList1.empty())
        WriteDistLoadTable(w, slide);
    if (!slide.m_AnchorData.AnchorMap1.empty())
        WriteAnchorTable(w, slide);
    WriteResults(w, slide, r);
    return w.Rows();
}

void WriteReportFooter(std::string& out)
{
    // Closes the elements that WriteReportHeader opened, innermost first, with the sheet options
    // between table and worksheet.
    out += "  </Table>\n"
           "  <WorksheetOptions xmlns=\"urn:schemas-microsoft-com:office:excel\">\n"
           "   <Selected/>\n"
           "   <ProtectObjects>False</ProtectObjects>\n"
           "   <ProtectScenarios>False</ProtectScenarios>\n"
           "  </WorksheetOptions>\n"
           " </Worksheet>\n"
           "</Workbook>\n";
}

std::string ReportText(const CMySlide& slide, std::int64_t now)
{
    std::string body;
    // The body goes into its own string first because its row count is part of the header. The
    // header gets the larger of that count and kReportMinRowCount, so short reports still declare
    // the minimum.
    const int rows = WriteReportBody(body, slide);
    std::string text;
    // Extra room for header and footer saves reallocation; it is no limit, since the string grows
    // if they need more.
    text.reserve(body.size() + 8192);
    WriteReportHeader(text, now, rows > kReportMinRowCount ? rows : kReportMinRowCount);
    text += body;
    WriteReportFooter(text);
    return text;
}

std::vector<std::uint8_t> ReportBytes(const CMySlide& slide, std::int64_t now)
{
    const std::string text = ReportText(slide, now);
    // Copies the UTF-8 text byte for byte and adds no byte order mark; the XML declaration names
    // the encoding.
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

bool ExportReport(const CMySlide& slide, const std::string& path, CPrompts& prompts, std::int64_t now)
{
    bool ok = false;
    // A standard exception while building or writing, such as running out of memory, counts as a
    // failed write and leads to the same message as a false return from ReplaceFileContents. The
    // message box is outside the try block, so an exception from it reaches the caller.
    try {
        {
            const std::vector<std::uint8_t> bytes = ReportBytes(slide, now);
            ok = ReplaceFileContents(path, bytes.data(), bytes.size());
        }
    } catch (const std::exception&) {
        ok = false;
    }
    if (!ok)
        prompts.AppMessageBox(StrFormat(kMsgCannotWrite, path.c_str()));
    return ok;
}

// Shorthand that uses the shared prompts and the current time; a failure still brings up the
// message box.
bool ExportReport(const CMySlide& slide, const std::string& path)
{
    return ExportReport(slide, path, Prompts(), static_cast<std::int64_t>(std::time(nullptr)));
}

bool OnQueryDataOut(const CMySlide& slide, CPrompts& prompts, const std::string& projectPath,
                    std::string* chosen)
{
    // Cleared before projectPath is read, so the two must not be the same string. A false return
    // with chosen empty means the results were not finished or no file was picked; a false return
    // with a path in it means the export failed.
    if (chosen)
        chosen->clear();
    {
        // The block ends the lock before the dialog opens. ExportReport reaches WriteReportBody,
        // which locks the same mutex, so holding it further would block this thread on itself.
        std::lock_guard<std::mutex> lock(slide.m_ResultLock);
        if (slide.m_ResultData.CalculateStatus != CALC_FINISHED)
            return false;
    }
    FileDialogOptions options;
    options.initialName = "*.xls";
    options.defaultExt = "xls";
    options.filter = "导出结果文件(*.xls)|*.xls||";
    if (!projectPath.empty())
        options.initialDir = DirName(projectPath);  // beside the project file
    std::string path;
    // Cancelling the dialog and accepting it with an empty path are treated alike, and no message
    // is shown.
    if (!prompts.SaveFileDialog(options, path) || path.empty())
        return false;
    // Set before the export, so the caller learns the path even when writing fails.
    if (chosen)
        *chosen = path;
    return ExportReport(slide, path, prompts, static_cast<std::int64_t>(std::time(nullptr)));
}
