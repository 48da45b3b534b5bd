/*
 * Checks the spreadsheet report built from a slope model and the command that exports it to a
 * file. Most tests fill a model by hand through FillCircleModel(), change a few settings, render
 * it with ReportText() for a fixed time, and read the XML back through ParseRows() into rows of
 * cells that are compared by position. Raw text is searched where parsing would lose the detail,
 * such as indentation, escapes and row heights. ReportFileTest adds a temporary folder and
 * scripted dialog answers for the export tests. Time zone, numeric locale and file-size limit
 * belong to the whole process, so code that changes them has to put them back before the next
 * test.
 */
#include "app/Report.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QDomDocument>
#include <QString>

#include <algorithm>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "model/MySlide.h"
#include "platform/Prompts.h"
#include "platform/Text.h"

namespace {

namespace fs = std::filesystem;

// 2017-03-04 05:06:07 UTC.
constexpr std::int64_t kNow = 1488603967;
// 2016-12-31 23:59:58 UTC.
constexpr std::int64_t kCalcTime = 1483228798;

// One cell as written in the XML, with its attributes kept apart from its text so that layout and
// content can be compared separately.
struct Cell {
    // The one-based column from ss:Index. 0 means the attribute is absent and the cell simply
    // follows the one before it.
    int index = 0;
    // Number of further columns the cell covers. With index 2 and merge 8 a cell spans columns 2
    // to 10.
    int merge = 0;
    std::string style;
    std::string type;  // "String", "Number", or empty for an empty cell
    std::string text;
};
using Row = std::vector<Cell>;

// QString::toStdString() gives UTF-8, so the results compare directly with the Chinese literals of
// the tests.
std::string S(const QString& q) { return q.toStdString(); }

// The rows of the report's only worksheet, as a spreadsheet reads them.
std::vector<Row> ParseRows(const std::string& text, std::string* sheetName = nullptr,
                           int* declaredRows = nullptr)
{
    QDomDocument doc;
    const auto parsed = doc.setContent(QString::fromStdString(text));
    // EXPECT is used here and not ASSERT, because gtest's fatal assertions return without a value
    // and do not compile in a function that returns one. After a failure the function goes on and
    // returns what it can.
    EXPECT_TRUE(static_cast<bool>(parsed)) << "report is no well-formed XML";
    std::vector<Row> rows;
    const QDomNodeList sheets = doc.elementsByTagName("Worksheet");
    EXPECT_EQ(sheets.size(), 1);
    // Without a worksheet the caller gets no rows, and the two output parameters stay untouched.
    if (sheets.isEmpty())
        return rows;
    if (sheetName)
        *sheetName = S(sheets.at(0).toElement().attribute("ss:Name"));
    const QDomElement table = sheets.at(0).firstChildElement("Table");
    if (declaredRows)
        *declaredRows = table.attribute("ss:ExpandedRowCount").toInt();
    // Rows are numbered by their order in the file, which is what the fixed indexes in the tests
    // count. Siblings are followed by tag name, so the Column elements in front of the rows are
    // passed over.
    for (QDomElement r = table.firstChildElement("Row"); !r.isNull(); r = r.nextSiblingElement("Row")) {
        Row row;
        for (QDomElement c = r.firstChildElement("Cell"); !c.isNull();
             c = c.nextSiblingElement("Cell")) {
            Cell cell;
            cell.index = c.attribute("ss:Index", "0").toInt();
            cell.merge = c.attribute("ss:MergeAcross", "0").toInt();
            cell.style = S(c.attribute("ss:StyleID"));
            const QDomElement data = c.firstChildElement("Data");
            // A cell without a Data element keeps an empty type and text. That is how the tests
            // tell a blank styled cell from one that holds an empty string, whose type would be
            // "String".
            if (!data.isNull()) {
                cell.type = S(data.attribute("ss:Type"));
                // text() returns the decoded content: "&amp;" comes back as "&" and "&#10;" as a
                // line feed. Tests of the escaping itself must look at the raw text.
                cell.text = S(data.text());
            }
            row.push_back(cell);
        }
        rows.push_back(row);
    }
    return rows;
}

// The cell texts from left to right. Blank cells give empty strings, so the length also checks the
// number of cells.
std::vector<std::string> Texts(const Row& row)
{
    std::vector<std::string> out;
    for (const Cell& c : row)
        out.push_back(c.text);
    return out;
}

// The style ids from left to right, the counterpart of Texts() for checking borders and alignment.
std::vector<std::string> Styles(const Row& row)
{
    std::vector<std::string> out;
    for (const Cell& c : row)
        out.push_back(c.style);
    return out;
}

// Index of the first row whose first cell holds `text`; -1 when none.
int FindRow(const std::vector<Row>& rows, const std::string& text)
{
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (!rows[i].empty() && rows[i][0].text == text)
            return static_cast<int>(i);
    return -1;
}

// Like FindRow(), but for rows whose text goes on with computed values. rfind(prefix, 0) can match
// at position 0 only, so a prefix further inside the text does not count.
int FindRowStarting(const std::vector<Row>& rows, const std::string& prefix)
{
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (!rows[i].empty() && rows[i][0].text.rfind(prefix, 0) == 0)
            return static_cast<int>(i);
    return -1;
}

// Header texts in the file hold "&#10;" for a line break; a parser turns it into "\n".
std::string Br(std::string s)
{
    // The search resumes at the replaced position, which now holds "\n" and cannot match again, so
    // the loop ends. Expected headers can thus be written as "滑块|编号" for two lines.
    for (std::size_t p = s.find('|'); p != std::string::npos; p = s.find('|', p))
        s.replace(p, 1, "\n");
    return s;
}

// Applies Br() to a whole expected header row. Empty strings pass unchanged and stand for blank
// cells.
std::vector<std::string> Brs(std::initializer_list<const char*> list)
{
    std::vector<std::string> out;
    for (const char* s : list)
        out.push_back(Br(s));
    return out;
}

// One slice result with easily recognised numbers. Only the number, W, dAlf, R and T depend on n,
// so those tell the rows apart: n = 1 gives W 101, dAlf 29.25, R 401 and T 301.
CResultListInfo SliceRow(int n)
{
    CResultListInfo r;
    r.SliceNum = n;
    r.W = 100.0 + n;
    // 30.25 and 29.25 are exact in binary, so printing one decimal is a true tie. The tests expect
    // 30.2 and 29.2, the even digit.
    r.dAlf = 30.25 - n;
    r.dL = 2.0;
    r.U = 5.0;
    r.c = 15.0;
    r.fi = 18.0;
    r.Qh = 10.0;
    r.MQh = 5.0;
    r.Qv = 1.5;
    r.Ph = 4.0;
    r.MPh = 8.0;
    r.Pv = 20.0;
    r.AnchorFr = 3.25;
    r.AnchorFt = 1.5;
    r.dR = 40.0;
    r.dT = 30.0;
    r.psi = 0.95;
    r.Msita = 1.125;
    r.R = 400.0 + n;
    r.T = 300.0 + n;
    r.dFs = 1.3336;
    r.dF = -12.5;
    return r;
}

// A finished circular calculation with settings and results set by hand.
void FillCircleModel(CMySlide& s)
{
    s.m_Setting.PrjName = "工程名称";
    s.m_Setting.SurfaceType = CSetting::SURFACE_CIRCLE;
    s.m_Setting.GetSurface = CSetting::GET_CENTRE_RADIUS;
    s.m_Setting.CCalMethod = CSetting::METHOD_BISHOP;
    s.m_Setting.CCalMethodCheck = CSetting::METHOD_RK;
    // The origin is added to coordinates when they are printed. The centre (25, 45) set below
    // therefore appears as C(125.000, 245.000) in the report.
    s.m_Convert.Origin = CPntStr(100.0, 200.0);
    CResultData& rd = s.m_ResultData;
    rd.CalculateStatus = CALC_FINISHED;
    rd.CalculateTime = kCalcTime;
    rd.CheckResult = "校核稳定系数Fs=1.234";
    CScanResultInfo c;
    c.index = 0;
    c.CircleCentre = CPntStr(25.0, 45.0);
    c.Radius = 36.0;
    c.Fs = 1.2344;
    rd.ScanResultList = {c};
    // For a circle this is the index of the critical entry in ScanResultList, which supplies Fs,
    // centre and radius. The result row tests also use -1 and -2 here.
    rd.nMinFs = 0;
    rd.ResultList = {SliceRow(0), SliceRow(1)};
}

// Gives each test a fresh circle model and a fixed time zone. Tests change the slide member and
// then call Rows() to render and parse it again.
class ReportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The value is copied into a std::string before setenv(), since the pointer from getenv()
        // may no longer be valid once the environment changes.
        const char* tz = std::getenv("TZ");
        m_hadTz = tz != nullptr;
        if (tz)
            m_oldTz = tz;
        // kCalcTime is expected as 23:59:58 on 31 December 2016, which is its UTC reading. In a
        // zone east of UTC the same instant would already fall in 2017.
        setenv("TZ", "UTC", 1);
        tzset();
        FillCircleModel(slide);
    }
    void TearDown() override
    {
        // A variable that was unset is removed again and not set to an empty string, because the C
        // library treats an empty TZ differently from a missing one.
        if (m_hadTz)
            setenv("TZ", m_oldTz.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

    // Renders slide as it is at the moment of the call. Rows obtained earlier do not follow later
    // changes to the model.
    std::vector<Row> Rows(int* declared = nullptr)
    {
        return ParseRows(ReportText(slide, kNow), nullptr, declared);
    }
    // The header row of the slice table.
    Row SliceHeader()
    {
        const std::vector<Row> rows = Rows();
        const int i = FindRow(rows, Br("滑块|编号"));
        EXPECT_GE(i, 0);
        return i >= 0 ? rows[static_cast<std::size_t>(i)] : Row{};
    }

    CMySlide slide;

private:
    // Keeps a TZ that was unset apart from one that was set but empty. The saved string alone
    // cannot show the difference.
    bool m_hadTz = false;
    std::string m_oldTz;
};

// ---------------------------------------------------------------------------------------

TEST_F(ReportTest, FileIsUtf8WithoutByteOrderMarkAndLineFeedsAlone)
{
    // One name covers three cases: a line break, a control character that XML 1.0 forbids, and a
    // byte that is never valid in UTF-8.
    slide.m_Setting.PrjName = "边坡\r\n一\x01\xff";
    const std::vector<std::uint8_t> bytes = ReportBytes(slide, kNow);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", 0), 0u);
    EXPECT_EQ(text, ReportText(slide, kNow));
    EXPECT_TRUE(IsValidUtf8(text));
    // No raw carriage return may occur although the name contains one. Parsing must still give
    // "\r\n" back below, which works only if it was written as a character reference, because XML
    // parsers turn a raw "\r\n" into "\n".
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_EQ(text.find('\0'), std::string::npos);
    // 12 is the length of "</Workbook>" plus its line feed, so this pins the very end of the file,
    // final newline included.
    EXPECT_EQ(text.substr(text.size() - 12), "</Workbook>\n");
    EXPECT_NE(text.find("<Company>Orlane软件</Company>"), std::string::npos);
    // The name's line break survives as a character reference; what XML cannot hold
    // becomes U+FFFD.
    const std::vector<Row> rows = Rows();
    EXPECT_EQ(rows[1][0].text, "项目名称：边坡\r\n一\uFFFD\uFFFD");
}

TEST_F(ReportTest, HeaderLinesAndOneWorksheet)
{
    const std::string text = ReportText(slide, kNow);
    // Each fragment may stand anywhere in the text and the order is not checked. The fragments
    // hold line breaks, indentation and attribute spacing that ParseRows() would drop, so even a
    // change of whitespace in the written XML fails here.
    for (const char* line :
         {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<?mso-application "
          "progid=\"Excel.Sheet\"?>\n<Workbook ",
          "\n xmlns:html=\"http://www.w3.org/TR/REC-html40\">\n",
          "\n  <Created>2017-03-04T05:06:07</Created>\n  <LastSaved>2017-03-04T05:06:07</LastSaved>\n",
          "\n  <Company>Orlane软件</Company>\n",
          "\n   <Font ss:FontName=\"宋体\" x:CharSet=\"134\" ss:Size=\"12\"/>\n",
          // form A: two lines
          "\n  <Style ss:ID=\"s24\">\n   <Alignment ss:Horizontal=\"Center\" ss:Vertical=\"Center\"/>\n"
          "   <Borders>\n"
          "    <Border ss:Position=\"Bottom\" ss:LineStyle=\"Continuous\" ss:Weight=\"1\"\n"
          "     ss:Color=\"#000000\"/>\n"
          "    <Border ss:Position=\"Left\" ss:LineStyle=\"Continuous\" ss:Weight=\"2\"\n",
          // form C with the wider gap on the left border
          "    <Border ss:Position=\"Left\" ss:LineStyle=\"Continuous\" ss:Weight=\"2\"  "
          "ss:Color=\"#000000\"/>\n",
          "\n  <Style ss:ID=\"s53\">\n   <Alignment ss:Horizontal=\"Left\" ss:Vertical=\"Center\"/>\n  "
          "</Style>\n",
          "\n  <Style ss:ID=\"s55\">\n   <Alignment ss:Horizontal=\"Left\" ss:Vertical=\"Center\"/>\n"
          "   <Borders>\n"
          "    <Border ss:Position=\"Bottom\" ss:LineStyle=\"Continuous\" ss:Weight=\"2\" "
          "ss:Color=\"#000000\"/>\n"
          "   </Borders>\n  </Style>\n </Styles>\n <Worksheet ss:Name=\"Sheet1\">\n"
          "  <Table ss:ExpandedColumnCount=\"23\" ss:ExpandedRowCount=\"300\" x:FullColumns=\"1\"\n"
          "   x:FullRows=\"1\" ss:DefaultColumnWidth=\"54\" ss:DefaultRowHeight=\"14.25\">\n"
          "   <Column ss:AutoFitWidth=\"0\" ss:Width=\"19.5\"/>\n",
          "   <Column ss:AutoFitWidth=\"0\" ss:Width=\"54.75\"/>\n   <Row ss:AutoFitHeight=\"0\" "
          "ss:Height=\"15.9375\">\n",
          "   </Row>\n  </Table>\n  <WorksheetOptions "
          "xmlns=\"urn:schemas-microsoft-com:office:excel\">\n"
          "   <Selected/>\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;

    // Every style of the table, once, in order.
    std::vector<std::string> ids;
    // 14 is the length of the searched text up to and including its opening quote, so p + 14 is
    // where the id starts. The id runs to the next quote. Starting again at p + 1 finds the next
    // style.
    for (std::size_t p = text.find("<Style ss:ID=\""); p != std::string::npos;
         p = text.find("<Style ss:ID=\"", p + 1))
        ids.push_back(text.substr(p + 14, text.find('"', p + 14) - p - 14));
    // The numbering has gaps: s44, s45 and s54 do not occur. Cells refer to styles by these ids,
    // so renumbering them would also break the style checks of the other tests.
    EXPECT_EQ(ids, (std::vector<std::string>{"Default", "s23", "s24", "s25", "s26", "s27", "s28", "s29",
                                             "s30",     "s31", "s32", "s33", "s34", "s35", "s36", "s37",
                                             "s38",     "s39", "s40", "s41", "s42", "s43", "s46", "s47",
                                             "s48",     "s49", "s50", "s51", "s52", "s53", "s55"}));
    std::string sheet;
    ParseRows(text, &sheet);
    EXPECT_EQ(sheet, "Sheet1");
}

TEST_F(ReportTest, ProjectInformationRows)
{
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing. It works on the
        // settings after the circle defaults are in place, so a case names only what differs from
        // them.
        void (*set)(CSetting&);
        std::vector<std::string> rows;  // rows 5 to 10
    };
    const Case cases[] = {
        {"defaults of the circle model",
         [](CSetting&) {},
         {"计算目标：计算稳定系数", "计算方法：简化BISHOP", "校核方法：传递系数法(R/K隐式)",
          "滑面类型：指定圆心与半径", "分析方法：总应力法", "地震影响：不考虑"}},
        {"residual force on a broken line, effective stress, seismic",
         [](CSetting& s) {
             // The broken line reads its methods from NCalMethod and NCalMethodCheck. The circle's
             // CCalMethod values from FillCircleModel() are still set and must not influence the
             // text.
             s.CalPurpose = 1;
             s.ForceFs = 1.25;
             s.SurfaceType = 1;
             s.NCalMethod = 2;
             s.NCalMethodCheck = 1;  // no text for broken lines
             s.AnalysisMethod = 1;
             s.Seismic = 25;
             s.SeismicFh = 0.075;
             s.SeismicFv = 0.02;
         },
         {"计算目标：计算剩余下滑力，安全系数Fst=1.250", "计算方法：传递系数法(KT显式)",
          "校核方法：错误，未指定", "滑面类型：指定折线滑面", "分析方法：有效应力法（近似方法）",
          "地震影响：8度0.3g；水平加荷系数0.0750，垂直加荷系数0.0200"}},
        {"entry and exit search, Fellenius and KT",
         [](CSetting& s) {
             s.GetSurface = 2;
             s.CCalMethod = 0;
             s.CCalMethodCheck = 2;
             s.Seismic = 1;
             s.SeismicFh = 0.025;
         },
         {"计算目标：计算稳定系数", "计算方法：瑞典条分法", "校核方法：传递系数法(KT显式)",
          "滑面类型：指定圆弧入口与出口", "分析方法：总应力法",
          "地震影响：7度0.1g；水平加荷系数0.0250，垂直加荷系数0.0000"}},
        {"values out of range",
         [](CSetting& s) {
             // Selectors with a number that has no text must give the error wording in their own
             // row and leave the rest of the report intact. The seismic coefficients are still
             // printed, here as the zeros of a default CSetting.
             s.CalPurpose = 7;
             s.CCalMethod = 9;
             s.CCalMethodCheck = -1;
             s.GetSurface = 4;
             s.AnalysisMethod = 2;
             s.Seismic = 4;
         },
         {"计算目标：错误，未指定", "计算方法：错误，未指定", "校核方法：错误，未指定",
          "滑面类型：错误，未指定", "分析方法：错误，未指定",
          "地震影响：错误，未指定；水平加荷系数0.0000，垂直加荷系数0.0000"}},
        {"automatic search, level 9",
         [](CSetting& s) {
             s.GetSurface = 3;
             s.Seismic = 3;
             s.SeismicFh = 0.1;
         },
         {"计算目标：计算稳定系数", "计算方法：简化BISHOP", "校核方法：传递系数法(R/K隐式)",
          "滑面类型：全自动搜索", "分析方法：总应力法",
          "地震影响：9度0.4g；水平加荷系数0.1000，垂直加荷系数0.0000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Settings are reset before the model is filled, because FillCircleModel() leaves fields
        // such as Seismic and AnalysisMethod alone. Without the reset they would carry over from
        // the case before.
        slide.m_Setting = CSetting();
        FillCircleModel(slide);
        c.set(slide.m_Setting);
        const std::vector<Row> rows = Rows();
        // Stops the test before the fixed indexes below could run past the end of a short report.
        ASSERT_GE(rows.size(), 11u);
        EXPECT_EQ(rows[0][0].text, "计算软件：Veltrin V2.0");
        EXPECT_EQ(rows[1][0].text, "项目名称：工程名称");
        EXPECT_EQ(rows[2][0].text, "计算时间:2016年12月31日23:59:58");
        // The six expected texts are rows[4] to rows[9]. The comment in Case counts the same rows
        // from one.
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(rows[static_cast<std::size_t>(4 + i)][0].text,
                      c.rows[static_cast<std::size_t>(i)]);
        // The information block is 11 rows of one merged cell each, from column 2 to column 10.
        // Rows 3 and 10 are blank separators without a Data element, hence the empty type.
        for (std::size_t i = 0; i < 11; ++i) {
            ASSERT_EQ(rows[i].size(), 1u);
            EXPECT_EQ(rows[i][0].index, 2);
            EXPECT_EQ(rows[i][0].merge, 8);
            EXPECT_EQ(rows[i][0].style, "s53");
            EXPECT_EQ(rows[i][0].type, (i == 3 || i == 10) ? "" : "String");
        }
    }
}

TEST_F(ReportTest, ProjectWithoutInputTablesGoesStraightToTheResults)
{
    const std::vector<Row> rows = Rows();
    // 11 information rows, the result and check rows, the slice header and two slices make 16.
    // Empty input tables leave neither title nor spacer behind.
    ASSERT_EQ(rows.size(), 11u + 2u + 1u + 2u);
    // The centre is shifted by the origin, 25 + 100 and 45 + 200. The radius is a length and is
    // printed unshifted, and Fs 1.2344 is cut to three decimals.
    EXPECT_EQ(rows[11][0].text, "计算结果:稳定系数Fs=1.234, 圆心C(125.000, 245.000), 半径R=36.000。");
    EXPECT_EQ(rows[11][0].merge, 10);
    EXPECT_EQ(rows[12][0].text, "校核结果:校核稳定系数Fs=1.234");
    EXPECT_EQ(rows[12][0].style, "s55");
    EXPECT_EQ(rows[13][0].text, Br("滑块|编号"));
    // Bishop on a circle, total stress, no seismic forces, no loads, no anchors.
    EXPECT_EQ(Texts(rows[13]), Brs({"滑块|编号", "重量|W(KN)", "滑面倾角|α(°)", "滑面长|L(m)",
                                    "滑面C值|(KPa)", "滑面φ值|(°)", "抗滑力|R(KN)", "下滑力|T(KN)",
                                    "系数|mθ", "总抗滑力|R/m(KN)", "总下滑力|T(KN)", "稳定|系数Fs"}));
    // Slice 0 is shown as number 1. The decimals depend on the column: one for angle and soil
    // values, three for weights, lengths, forces and Fs, where 1.3336 becomes 1.334.
    EXPECT_EQ(Texts(rows[14]),
              (std::vector<std::string>{"1", "100.000", "30.2", "2.000", "15.0", "18.0", "40.000",
                                        "30.000", "1.125", "400.000", "300.000", "1.334"}));
    EXPECT_EQ(Styles(rows[14]).front(), "s24");
    EXPECT_EQ(Styles(rows[14]).back(), "s25");
    EXPECT_EQ(Styles(rows[13]).back(), "s52");
    EXPECT_EQ(rows[15][0].text, "2");
    // The file's row heights: text rows and header rows.
    const std::string text = ReportText(slide, kNow);
    // Row heights and the "&#10;" reference are visible only in the raw text. The header row is
    // about twice as high as a text row because its titles take two lines.
    EXPECT_NE(
        text.find("   <Row ss:AutoFitHeight=\"0\" ss:Height=\"32.0625\">\n    <Cell ss:Index=\"2\" "
                  "ss:StyleID=\"s50\"><Data ss:Type=\"String\">滑块&#10;编号</Data></Cell>\n"),
        std::string::npos);
    EXPECT_NE(
        text.find("   <Row ss:AutoFitHeight=\"0\" ss:Height=\"15.9375\">\n"
                  "    <Cell ss:Index=\"2\" ss:MergeAcross=\"8\" ss:StyleID=\"s53\"/>\n   </Row>\n"),
        std::string::npos);
}

TEST_F(ReportTest, InputTablesWithEscapedNames)
{
    CSoilInfo soil;
    soil.name = "粘土 & <砂> \"A\"";
    soil.r = 19.04;
    soil.c = 15.0;
    soil.fi = 18.0;
    soil.rsat = 20.0;
    soil.csat = 12.0;
    soil.fisat = 16.0;
    soil.frbk = 60.0;
    // The map key is the zero-based number of the layer, so key 2 is printed as 3. The line load
    // below uses key 4 for the same reason and appears as 5.
    slide.m_SoilData.SoilMap[2] = soil;
    // A water line adds the three saturated and underwater columns to the soil table, and an
    // anchor adds the bond strength column. The table grows from 5 to 9 columns with both.
    slide.m_WaterData.PntList1 = {CPntStr(0, 8), CPntStr(60, 9)};
    CPntLoadInfo p;
    p.PosX = 48.0;
    p.Load = 50.0;
    p.Angle = 270.0;
    slide.m_PntLoadData.LoadList1[0] = p;
    CDistLoadInfo d;
    d.X1 = 42.0;
    d.Load1 = 20.0;
    d.X2 = 56.5;
    d.Load2 = 25.0;
    d.Angle = 250.0;
    slide.m_DistLoadData.LoadList1[4] = d;
    CAnchorInfo a;
    a.X = 27.0;
    a.Y = 22.0;
    a.Length = 18.0;
    a.Angle = 345.0;
    a.PlaneSpace = 2.0;
    a.TensileCapacity = 200.0;
    a.BondLength = 8.0;
    a.Diameter = 0.13;
    a.Kn = 0.5;
    // Input tables are built from the lists whose names end in 1. The columns of the slice table
    // depend on the lists without the 1, which this test leaves empty.
    slide.m_AnchorData.AnchorMap1[0] = a;

    const std::string text = ReportText(slide, kNow);
    // Checks the escaping in the raw text. The same name is compared unescaped in the parsed row
    // below, so the two checks together cover writing and reading.
    EXPECT_NE(text.find("<Data ss:Type=\"String\">粘土 &amp; &lt;砂&gt; &quot;A&quot;</Data>"),
              std::string::npos);
    const std::vector<Row> rows = ParseRows(text);

    const int soilAt = FindRow(rows, "岩土层数据：");
    // Each table takes four rows here: title, header, one data row and a spacer. The titles
    // therefore stand at 11, 15, 19 and 23, and the result row follows at 27.
    ASSERT_EQ(soilAt, 11);
    const Row& soilHead = rows[12];
    EXPECT_EQ(Texts(soilHead),
              Brs({"编号", "岩土体名称", "容重|(KN/m3)", "C值|(kPa)", "φ值|(度)", "饱和容重|(KN/m3)",
                   "水下C值|(kPa)", "水下φ值|(度)", "粘结强度|(kPa)"}));
    EXPECT_EQ(Styles(soilHead),
              (std::vector<std::string>{"s46", "s47", "s47", "s47", "s48", "s47", "s47", "s48", "s48"}));
    // The layer name covers two columns, so the cells after it sit one column further right than
    // their position in the row suggests.
    EXPECT_EQ(soilHead[1].merge, 1);
    EXPECT_EQ(Texts(rows[13]), (std::vector<std::string>{"3", "粘土 & <砂> \"A\"", "19.0", "15.0",
                                                         "18.0", "20.0", "12.0", "16.0", "60.0"}));
    EXPECT_EQ(Styles(rows[13]),
              (std::vector<std::string>{"s31", "s30", "s30", "s30", "s32", "s30", "s30", "s32", "s32"}));
    EXPECT_EQ(rows[13][0].index, 2);
    EXPECT_EQ(rows[13][0].type, "Number");
    EXPECT_EQ(Styles(rows[14]), (std::vector<std::string>(6, "s29")));
    EXPECT_EQ(rows[14][0].index, 2);

    ASSERT_EQ(FindRow(rows, "点荷载数据："), 15);
    // The point load table has four real columns and is padded with two blank cells, which makes
    // it as wide as the six columns of the line load table.
    EXPECT_EQ(Texts(rows[16]), Brs({"编号", "X位置", "荷载q|(KPa)", "角度|（°）", "", ""}));
    EXPECT_EQ(Texts(rows[17]), (std::vector<std::string>{"1", "48.000", "50.000", "270.000", "", ""}));
    EXPECT_EQ(Styles(rows[17]), (std::vector<std::string>{"s31", "s30", "s30", "s32", "s29", "s29"}));

    ASSERT_EQ(FindRow(rows, "线荷载数据："), 19);
    EXPECT_EQ(Texts(rows[20]),
              Brs({"编号", "X1位置", "荷载q1|(KPa)", "X2位置", "荷载q2|(KPa)", "角度|（°）"}));
    EXPECT_EQ(Texts(rows[21]),
              (std::vector<std::string>{"5", "42.000", "20.000", "56.500", "25.000", "250.000"}));

    ASSERT_EQ(FindRow(rows, "锚杆（索）数据："), 23);
    EXPECT_EQ(Texts(rows[24]),
              Brs({"编号", "锚杆|位置X", "锚杆|位置Y", "总长|（m）", "角度|（°）", "水平|间距(m)",
                   "锚杆抗拉|力(KN)", "锚固段长度(m)", "锚固段直径(m)", "法向力|发挥系数"}));
    EXPECT_EQ(Texts(rows[25]), (std::vector<std::string>{"1", "27.000", "22.000", "18.0", "345.0", "2.0",
                                                         "200.0", "8.0", "0.130", "0.5"}));
    EXPECT_EQ(Styles(rows[25]), (std::vector<std::string>{"s31", "s30", "s30", "s30", "s30", "s30",
                                                          "s37", "s37", "s37", "s39"}));
    EXPECT_EQ(Styles(rows[26]), (std::vector<std::string>{"s29", "s29", "s29", "s29", "s29", "s29",
                                                          "s36", "s43", "s36", "s36"}));
    EXPECT_EQ(rows[27][0].text.rfind("计算结果:", 0), 0u);

    // Without a water line and anchors the soil table has five columns.
    slide.m_WaterData.PntList1.clear();
    slide.m_AnchorData.AnchorMap1.clear();
    // The loads are still in the model, but they come after the soil table. Its header stays at
    // row 12 and its data at row 13.
    const std::vector<Row> plain = Rows();
    EXPECT_EQ(Texts(plain[12]), Brs({"编号", "岩土体名称", "容重|(KN/m3)", "C值|(kPa)", "φ值|(度)"}));
    EXPECT_EQ(plain[13].size(), 5u);
}

TEST_F(ReportTest, SliceColumnsFollowTheSettings)
{
    struct Case {
        const char* what;
        void (*set)(CMySlide&);
        std::vector<std::string> heads;
    };
    const Case cases[] = {
        {"every optional column of a Bishop circle",
         [](CMySlide& s) {
             s.m_Setting.AnalysisMethod = 1;
             s.m_Setting.Seismic = 2;
             // These are the working lists, which decide whether the load and anchor columns
             // appear. A default entry is enough, since the presence of an entry matters here and
             // not its values.
             s.m_PntLoadData.LoadList[0] = CPntLoadInfo();
             s.m_AnchorData.AnchorMap[0] = CAnchorInfo();
         },
         Brs({"滑块|编号",      "重量|W(KN)",       "滑面倾角|α(°)",    "滑面长|L(m)",
              "滑面C值|(KPa)",  "滑面φ值|(°)",      "孔隙水|压力(KPa)", "地震力|Qh(KN)",
              "力臂|LQh(m)",    "地震力|Qv(KN)",    "外荷载|Ph(KPa)",   "力臂|LPh(KPa)",
              "外荷载|Pv(KPa)", "锚杆|抗滑力R(KN)", "锚杆|下滑力T(KN)", "抗滑力|R(KN)",
              "下滑力|T(KN)",   "系数|mθ",          "总抗滑力|R/m(KN)", "总下滑力|T(KN)",
              "稳定|系数Fs"})},
        {"broken line, implicit transfer, seismic and distributed loads: no lever arms",
         [](CMySlide& s) {
             s.m_Setting.SurfaceType = 1;
             s.m_Setting.NCalMethod = 3;
             s.m_Setting.Seismic = 1;
             s.m_DistLoadData.LoadList[0] = CDistLoadInfo();
         },
         Brs({"滑块|编号", "重量|W(KN)", "滑面倾角|α(°)", "滑面长|L(m)", "滑面C值|(KPa)", "滑面φ值|(°)",
              "地震力|Qh(KN)", "地震力|Qv(KN)", "外荷载|Ph(KPa)", "外荷载|Pv(KPa)", "抗滑力|R(KN)",
              "下滑力|T(KN)", "传递|系数ψ", "总抗滑力|R(KN)", "总下滑力|T(KN)", "稳定|系数Fs",
              "下滑力|F(KN)"})},
        {"residual force, explicit transfer",
         [](CMySlide& s) {
             s.m_Setting.CalPurpose = 1;
             s.m_Setting.SurfaceType = 1;
             s.m_Setting.NCalMethod = 2;
         },
         Brs({"滑块|编号", "重量|W(KN)", "滑面倾角|α(°)", "滑面长|L(m)", "滑面C值|(KPa)", "滑面φ值|(°)",
              "抗滑力|R(KN)", "下滑力|T(KN)", "传递|系数ψ", "总抗滑力|R(KN)", "总下滑力|T(KN)",
              "本块稳定|系数Fs", "下滑力|F(KN)"})},
        {"Fellenius circle; only the raw loads are there",
         [](CMySlide& s) {
             s.m_Setting.CCalMethod = 0;
             // A load in the raw list alone must not add columns to the slice table. This keeps
             // the raw and the working lists from being mixed up.
             s.m_PntLoadData.LoadList1[0] = CPntLoadInfo();
         },
         Brs({"滑块|编号", "重量|W(KN)", "滑面倾角|α(°)", "滑面长|L(m)", "滑面C值|(KPa)", "滑面φ值|(°)",
              "抗滑力|R(KN)", "下滑力|T(KN)", "总抗滑力|R(KN)", "总下滑力|T(KN)", "稳定|系数Fs"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new model for each case, because the cases add map entries that resetting the settings
        // would not remove.
        CMySlide s;
        FillCircleModel(s);
        c.set(s);
        const std::vector<Row> rows = ParseRows(ReportText(s, kNow));
        const int at = FindRow(rows, Br("滑块|编号"));
        ASSERT_GE(at, 0);
        const Row& head = rows[static_cast<std::size_t>(at)];
        EXPECT_EQ(Texts(head), c.heads);
        // The table starts in column 2, so 22 cells would end in column 23, the column count the
        // worksheet declares. The widest case above has 21.
        EXPECT_LE(head.size(), 22u);
        EXPECT_EQ(head.front().style, "s50");
        EXPECT_EQ(head.back().style, "s52");
        // Only the first and last header cells have styles of their own. Writing the condition as
        // i + 1 < size() avoids subtracting from an unsigned size.
        for (std::size_t i = 1; i + 1 < head.size(); ++i)
            EXPECT_EQ(head[i].style, "s51");
        const Row& data = rows[static_cast<std::size_t>(at + 1)];
        // Header and data cells must be chosen by the same conditions. If one side gained a column
        // alone, the values would stand under the wrong titles.
        ASSERT_EQ(data.size(), head.size());
        EXPECT_EQ(data.front().style, "s24");
        EXPECT_EQ(data.back().style, "s25");
    }
}

TEST_F(ReportTest, SliceValuesLeverArmsAndAnchorForces)
{
    // These are the settings of the widest Bishop case, so the rows have 21 cells. Index 6 is pore
    // pressure, 7 and 8 are Qh and its lever arm, 10 and 11 Ph and its lever arm, 13 and 14 the
    // anchor forces.
    slide.m_Setting.AnalysisMethod = 1;
    slide.m_Setting.Seismic = 2;
    slide.m_PntLoadData.LoadList[0] = CPntLoadInfo();
    slide.m_AnchorData.AnchorMap[0] = CAnchorInfo();
    // The lever arms divide by Qh and Ph. A zero force must give the plain number 0 and no
    // division, while the force itself is still printed as 0.000.
    slide.m_ResultData.ResultList[1].Qh = 0.0;
    slide.m_ResultData.ResultList[1].Ph = 0.0;
    slide.m_ResultData.ResultList[1].AnchorFt = 0.0;
    const std::string text = ReportText(slide, kNow);
    const std::vector<Row> rows = ParseRows(text);
    const int at = FindRow(rows, Br("滑块|编号"));
    ASSERT_GE(at, 0);
    // R 36: LQh = 36 * 5 / 10, LPh = 36 * 8 / 4; anchor T is -AnchorFt.
    EXPECT_EQ(Texts(rows[static_cast<std::size_t>(at + 1)]),
              (std::vector<std::string>{"1",       "100.000", "30.2",   "2.000",  "15.0",   "18.0",
                                        "2.500",   "10.000",  "18.000", "1.500",  "4.000",  "72.000",
                                        "20.000",  "3.250",   "-1.500", "40.000", "30.000", "1.125",
                                        "400.000", "300.000", "1.334"}));
    const Row& second = rows[static_cast<std::size_t>(at + 2)];
    EXPECT_EQ(second[7].text, "0.000");
    EXPECT_EQ(second[8].text, "0");
    EXPECT_EQ(second[8].type, "Number");
    EXPECT_EQ(second[11].text, "0");
    // Negating a floating-point zero gives minus zero, which would normally be printed as
    // "-0.000". The report has to show it without the sign.
    EXPECT_EQ(second[14].text, "0.000");  // -AnchorFt of a slice without anchor force
    EXPECT_NE(text.find("    <Cell ss:StyleID=\"s23\"><Data ss:Type=\"Number\">0</Data></Cell>\n"),
              std::string::npos);

    // A base of no length gives no number the spreadsheet would refuse.
    slide.m_ResultData.ResultList[0].dL = 0.0;
    const std::vector<Row> zero = Rows();
    EXPECT_EQ(zero[static_cast<std::size_t>(at + 1)][6].text, "错误！");
    EXPECT_EQ(zero[static_cast<std::size_t>(at + 1)][6].type, "String");
}

TEST_F(ReportTest, AnchorResultTable)
{
    slide.m_Setting.UnliftFactor = 2.6;
    // Key and anchor_id are zero-based like the layer keys, so 3 is printed as 4. Only the working
    // map is filled, so no table of anchor input appears.
    slide.m_AnchorData.AnchorMap[3] = CAnchorInfo();
    CAnchorResultInfo a;
    a.anchor_id = 3;
    a.EffectiveBondLength = 7.5;
    a.BondCapacity = 123.4567;
    a.TensileCapacity = 200.0;
    a.AnchorF = 123.46;
    a.BetweenAngle = 44.44;
    a.NormalForce = 87.3;
    a.TangentForce = 86.1;
    a.PlaneSpace = 2.0;
    a.AnchorFr = 30.0;
    a.AnchorFt = 21.5;
    slide.m_ResultData.AnchorResultList = {a};
    const std::vector<Row> rows = Rows();
    const int at = FindRowStarting(rows, "锚杆（索）计算结果");
    ASSERT_GE(at, 1);
    const Row& spacer = rows[static_cast<std::size_t>(at - 1)];
    ASSERT_EQ(spacer.size(), 1u);
    // The spacer carries no ss:Index and therefore starts in column 1, unlike the spacers of the
    // input tables, which start in column 2.
    EXPECT_EQ(spacer[0].index, 0);
    EXPECT_EQ(spacer[0].style, "s29");
    EXPECT_EQ(rows[static_cast<std::size_t>(at)][0].text, "锚杆（索）计算结果：抗拔安全系数K=2.60");
    EXPECT_EQ(
        Texts(rows[static_cast<std::size_t>(at + 1)]),
        Brs({"编号", "有效锚固|长度(m)", "抗拔力|(KN)", "抗拉力|(KN)", "采用值|(KN)", "与滑面|夹角(°)",
             "法向|力(KN)", "切向|力(KN)", "水平|间距(m)", "滑面处|抗滑力(KN)", "滑面处|下滑力(KN)"}));
    const Row& data = rows[static_cast<std::size_t>(at + 2)];
    // Decimals differ within the row: 123.4567 becomes 123.457, while the adopted value 123.46
    // becomes 123.5. AnchorFt is printed with its sign turned, as in the slice table.
    EXPECT_EQ(Texts(data), (std::vector<std::string>{"4", "7.500", "123.457", "200.0", "123.5", "44.4",
                                                     "87.300", "86.100", "2.0", "30.000", "-21.500"}));
    EXPECT_EQ(Styles(data), (std::vector<std::string>{"s31", "s30", "s30", "s30", "s30", "s30", "s37",
                                                      "s37", "s37", "s37", "s39"}));
    // The row at + 2 holds the only anchor, so this shows that nothing follows the anchor table.
    EXPECT_EQ(static_cast<std::size_t>(at + 3), rows.size());
}

TEST_F(ReportTest, ResultRowForEveryTargetAndMissingResults)
{
    struct Case {
        const char* what;
        void (*set)(CMySlide&);
        const char* row;
    };
    const Case cases[] = {
        {"circle", [](CMySlide&) {},
         "计算结果:稳定系数Fs=1.234, 圆心C(125.000, 245.000), 半径R=36.000。"},
        {"broken line",
         [](CMySlide& s) {
             s.m_Setting.SurfaceType = 1;
             // A broken line has no candidates to index, so -1 marks success and its single record
             // is entry 0. Fs 1.0625 is another exact tie and is expected as 1.062.
             s.m_ResultData.nMinFs = -1;
             s.m_ResultData.ScanResultList = {CScanResultInfo()};
             s.m_ResultData.ScanResultList[0].Fs = 1.0625;
         },
         "计算结果:稳定系数Fs=1.062。"},
        {"residual force",
         [](CMySlide& s) {
             // The residual force comes from the last slice. Its dAlf is 29.25, printed as 29.2,
             // whereas the first slice would give 30.2.
             s.m_Setting.CalPurpose = 1;
             s.m_Setting.SurfaceType = 1;
             s.m_ResultData.nMinFs = -1;
         },
         "计算结果:剩余下滑力F=-12.500KN,α=29.2°。"},
        {"no critical candidate", [](CMySlide& s) { s.m_ResultData.nMinFs = -2; }, "计算结果:错误！"},
        {"critical index past the list", [](CMySlide& s) { s.m_ResultData.nMinFs = 5; },
         "计算结果:错误！"},
        {"broken line without its record",
         [](CMySlide& s) {
             s.m_Setting.SurfaceType = 1;
             s.m_ResultData.ScanResultList.clear();
         },
         "计算结果:错误！"},
        {"failed broken line: its default record",
         [](CMySlide& s) {
             s.m_Setting.SurfaceType = 1;
             // -2 marks a failed run and has to win over whatever is stored. A default record or
             // leftover slice rows must not be reported as a result.
             s.m_ResultData.nMinFs = -2;
             s.m_ResultData.ScanResultList = {CScanResultInfo()};
         },
         "计算结果:错误！"},
        {"failed residual force: the rows the method left",
         [](CMySlide& s) {
             s.m_Setting.CalPurpose = 1;
             s.m_Setting.SurfaceType = 1;
             s.m_ResultData.nMinFs = -2;
         },
         "计算结果:错误！"},
        {"residual force without rows",
         [](CMySlide& s) {
             s.m_Setting.CalPurpose = 1;
             s.m_Setting.SurfaceType = 1;
             s.m_ResultData.ResultList.clear();
         },
         "计算结果:错误！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CMySlide s;
        FillCircleModel(s);
        c.set(s);
        const std::vector<Row> rows = ParseRows(ReportText(s, kNow));
        // 14 is the smallest report among the cases: 11 information rows, result, check and slice
        // header. The case without slice rows reaches exactly that.
        ASSERT_GE(rows.size(), 14u);
        EXPECT_EQ(rows[11][0].text, c.row);
    }

    // Lever arms of a circle without its critical candidate: no made-up radius.
    slide.m_Setting.Seismic = 1;
    slide.m_ResultData.nMinFs = -2;
    const std::vector<Row> rows = Rows();
    // With seismic forces and total stress, cell 7 is the lever arm of Qh. It needs the radius of
    // the critical circle, and an index of -2 selects none.
    EXPECT_EQ(rows[14][7].text, "错误！");
}

// Selects a locale whose decimal separator is a comma for LC_NUMERIC; builds one into
// `dir` when none is installed. False when there is no such locale.
bool SelectCommaLocale(const fs::path& dir)
{
    // Tests the separator by printing a number, so a locale that has the right name but does not
    // use a comma is not accepted.
    auto comma = [] {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%.1f", 1.5);
        return std::string(buf) == "1,5";
    };
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"})
        if (std::setlocale(LC_NUMERIC, name) && comma())
            return true;
    // Compiles the locale with the system's localedef tool. The path is quoted for the shell, and
    // a missing tool or locale source gives a non-zero status, which leads to false.
    const std::string cmd =
        "localedef -i de_DE -f UTF-8 '" + (dir / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0)
        return false;
    // glibc looks for locales in LOCPATH, so it is needed only during the setlocale() call and is
    // removed straight after. The chosen locale stays active, and the caller must set LC_NUMERIC
    // back.
    setenv("LOCPATH", dir.c_str(), 1);
    const bool ok = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && comma();
    unsetenv("LOCPATH");
    return ok;
}

TEST_F(ReportTest, NumbersIgnoreTheLocale)
{
    // mkdtemp() writes the generated name into its argument, so this must be a modifiable array
    // and not a pointer to a literal.
    char pattern[] = "/tmp/report_locale_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const bool selected = SelectCommaLocale(pattern);
    std::string text;
    if (selected)
        text = ReportText(slide, kNow);
    // The locale is restored before the skip and the checks below, as both can end up leaving the
    // test. Otherwise later tests would print and parse numbers with a comma.
    std::setlocale(LC_NUMERIC, "C");
    std::error_code ec;
    fs::remove_all(pattern, ec);
    if (!selected)
        GTEST_SKIP() << "no locale with a decimal comma";
    // A cell value, a number inside a sentence and an XML attribute are checked, so each of these
    // places must keep the decimal point.
    EXPECT_NE(text.find(">100.000<"), std::string::npos);
    EXPECT_NE(text.find("半径R=36.000。"), std::string::npos);
    EXPECT_NE(text.find("ss:Height=\"15.9375\""), std::string::npos);
}

TEST_F(ReportTest, DeclaredRowCountCoversLongReports)
{
    int declared = 0;
    std::vector<Row> rows = Rows(&declared);
    // 300 is the lowest count ever declared, although this report has only 16 rows.
    EXPECT_EQ(declared, 300);
    // 500 slices give 11 + 3 + 500 = 514 rows, above the 300. The declared count must then grow
    // with them, since Excel refuses a table that has more rows than it declares.
    slide.m_ResultData.ResultList.assign(500, SliceRow(1));
    rows = Rows(&declared);
    EXPECT_EQ(rows.size(), 11u + 3u + 500u);
    EXPECT_EQ(declared, static_cast<int>(rows.size()));
}

// A finished model through the engine: check, slice the given broken line, run the
// implicit transfer method as the calculation worker does, then report.
TEST_F(ReportTest, FinishedBrokenLineModelThroughTheEngine)
{
    CMySlide m;
    m.m_Setting.PrjName = "K1+200 <左侧> & 右侧";
    m.m_Setting.Direction = 1;
    m.m_Setting.SurfaceType = CSetting::SURFACE_POLYLINE;
    m.m_Setting.NCalMethod = CSetting::METHOD_RK;
    m.m_Setting.NCalMethodCheck = CSetting::METHOD_KT;
    m.m_GroundData.PntList1 = {{110, 220}, {130, 220}, {150, 200}, {170, 200}};
    m.m_SoilData.SoilMap[0].PntList1 = {{100, 190}, {180, 190}};
    m.m_SoilData.SoilMap[0].name = "砂&砾";
    // This layer gets no name on purpose. The report shows the general name "岩土层" for it further
    // down.
    m.m_SoilData.SoilMap[1].PntList1 = {{105, 210}, {175, 210}};
    m.m_WaterData.PntList1 = {{100, 205}, {180, 205}};
    CPntLoadInfo p;
    p.PosX = 120;
    p.Load = 30;
    p.Angle = 270;
    m.m_PntLoadData.LoadList1[0] = p;
    m.m_SurfaceData.PntList1 = {{100, 215}, {140, 195}, {180, 215}};
    // Has to run before the slicing. The test sets only the PntList1 lists, and the loop below
    // reads m_SurfaceData.PntList. 101 is the success code of this call and of the two engine
    // calls that follow.
    ASSERT_EQ(m.CheckData(), 101u);

    std::vector<CSurfPntInfo> points;
    for (std::size_t k = 0; k < m.m_SurfaceData.PntList.size(); ++k)
        points.emplace_back(static_cast<int>(k), m.m_SurfaceData.PntList[k]);
    m.MakeSlicePoints(points, false);
    std::vector<CSliceInfo> slices;
    std::vector<CAnchorResultInfo> anchors;
    // There is no circle here, so a dummy centre and a radius of -1 are passed. The slices and
    // anchors filled by this call feed the calculation and the report.
    ASSERT_EQ(m.MakeSliceInfo(points, slices, anchors, CPntStr(0.0, 0.0), -1.0), 101);
    std::vector<CResultListInfo> rows;
    double fs = 1000.0;
    ASSERT_EQ(m.m_Solution.TransferCalculate2(slices, 1, 0, rows, fs), 101u);
    ASSERT_FALSE(rows.empty());
    ASSERT_GT(fs, 0.0);
    {
        // Results are stored under the model's lock. The braces release it before ReportText() is
        // called below.
        std::lock_guard<std::mutex> lock(m.m_ResultLock);
        CResultData& rd = m.m_ResultData;
        rd.ScanResultList.assign(1, CScanResultInfo());
        rd.ScanResultList[0].Fs = fs;
        // Same form as a finished broken line in the other tests: -1 as index, with the value of
        // Fs in record 0.
        rd.nMinFs = -1;
        rd.ResultList = rows;
        rd.AnchorResultList = anchors;
        rd.CheckResult = "校核稳定系数Fs=" + FormatFixed(fs);
        rd.CalculateTime = kCalcTime;
        rd.CalculateStatus = CALC_FINISHED;
    }

    const std::vector<Row> report = ParseRows(ReportText(m, kNow));
    EXPECT_EQ(report[1][0].text, "项目名称：K1+200 <左侧> & 右侧");
    EXPECT_EQ(report[7][0].text, "滑面类型：指定折线滑面");
    EXPECT_EQ(report[11][0].text, "岩土层数据：");
    EXPECT_EQ(report[13][1].text, "砂&砾");
    // Five basic columns plus the three that a water line adds.
    EXPECT_EQ(report[13].size(), 8u);  // water columns, no bond column
    EXPECT_EQ(report[14][1].text, "岩土层");
    const int result = FindRowStarting(report, "计算结果:");
    ASSERT_GE(result, 0);
    EXPECT_EQ(report[static_cast<std::size_t>(result)][0].text,
              "计算结果:稳定系数Fs=" + FormatFixed(fs) + "。");
    // The check row lies between the result row and the slice header, hence the 2. The size check
    // that follows shows that the slices end the report, as this model has no anchors.
    const std::size_t head = static_cast<std::size_t>(result) + 2;
    ASSERT_EQ(report.size(), head + 1 + rows.size());
    // Working point loads give the load columns; a broken line has no lever arms.
    EXPECT_EQ(Texts(report[head]),
              Brs({"滑块|编号", "重量|W(KN)", "滑面倾角|α(°)", "滑面长|L(m)", "滑面C值|(KPa)",
                   "滑面φ值|(°)", "外荷载|Ph(KPa)", "外荷载|Pv(KPa)", "抗滑力|R(KN)", "下滑力|T(KN)",
                   "传递|系数ψ", "总抗滑力|R(KN)", "总下滑力|T(KN)", "稳定|系数Fs", "下滑力|F(KN)"}));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& r = report[head + 1 + i];
        // Cells are addressed by column: 1 is W, 2 the angle, 10 the factor ψ and the last one the
        // force F. A new column in front of ψ would shift index 10.
        EXPECT_EQ(r[0].text, std::to_string(i + 1));
        EXPECT_EQ(r[1].text, FormatFixed(rows[i].W, 3));
        EXPECT_EQ(r[2].text, FormatFixed(rows[i].dAlf, 1));
        EXPECT_EQ(r[10].text, FormatFixed(rows[i].psi, 3));
        EXPECT_EQ(r.back().text, FormatFixed(rows[i].dF, 3));
        // Failed values are written as String cells, so this also shows that none of the engine's
        // results ended in an error text.
        for (const Cell& c : r)
            EXPECT_EQ(c.type, "Number");
    }
}

// ---------------------------------------------------------------------------------------
// Files and the export command

class ReportFileTest : public ReportTest
{
protected:
    // The base class goes first, so the model and time zone are ready. Each test then works in a
    // new folder of its own.
    void SetUp() override
    {
        ReportTest::SetUp();
        char pattern[] = "/tmp/report_test_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override
    {
        std::error_code ec;
        // A test may end while the folder is still write-protected, and its entries could not be
        // deleted then. Owner rights are therefore added first. Errors go into ec, so nothing is
        // thrown during clean-up.
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir, ec);
        ReportTest::TearDown();
    }
    static std::vector<std::uint8_t> Read(const fs::path& p)
    {
        // Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty
        // vector, the same as an empty file.
        std::ifstream in(p, std::ios::binary);
        return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir))
            names.push_back(e.path().filename().string());
        // A directory iterator has no defined order, so the names are sorted before they are
        // compared.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir;
    CScriptedPrompts prompts;
};

TEST_F(ReportFileTest, WritesTheWholeReportAndReplacesAnOldOne)
{
    const fs::path file = dir / "报告.xls";
    {
        std::ofstream old(file, std::ios::binary);
        // The old content is long, so writing over it without cutting the file would leave a tail
        // of "x" behind a shorter report.
        old << std::string(200000, 'x');
    }
    // An unusual mode, read and write for the owner and read for the group. It shows that the
    // replaced file keeps its permissions and does not take the defaults of a new one.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_TRUE(ExportReport(slide, file.string(), prompts, kNow));
    EXPECT_EQ(Read(file), ReportBytes(slide, kNow));
    // Also shows that no temporary file remains next to the report.
    EXPECT_EQ(Entries(), (std::vector<std::string>{"报告.xls"}));
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_TRUE(prompts.Messages().empty());
}

TEST_F(ReportFileTest, FailureLeavesTheTargetAndNoPartialFile)
{
    const fs::path file = dir / "old.xls";
    {
        std::ofstream old(file, std::ios::binary);
        old << "old";
    }
    struct Case {
        const char* what;
        fs::path path;
    };
    fs::create_directory(dir / "sub.xls");
    const Case cases[] = {
        {"missing folder", dir / "missing" / "a.xls"},
        {"target is a folder", dir / "sub.xls"},
        {"empty path", fs::path()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Messages add up in prompts, so they are cleared to let each case count exactly one.
        prompts.Clear();
        EXPECT_FALSE(ExportReport(slide, c.path.string(), prompts, kNow));
        ASSERT_EQ(prompts.Messages().size(), 1u);
        EXPECT_NE(prompts.Messages()[0].find("无法写入文件"), std::string::npos);
    }
    EXPECT_EQ(Entries(), (std::vector<std::string>{"old.xls", "sub.xls"}));

    // Root may write regardless of permission bits, so the case below could not fail for it and is
    // left out.
    if (geteuid() != 0) {
        // A folder that takes no new file: the old report stays as it was.
        fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
        prompts.Clear();
        // The old file itself is still writable, only the folder is not. Failure is expected
        // because the report needs a new file in that folder and does not overwrite the old one in
        // place.
        EXPECT_FALSE(ExportReport(slide, file.string(), prompts, kNow));
        fs::permissions(dir, fs::perms::owner_all);
        EXPECT_EQ(Read(file), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
        EXPECT_EQ(prompts.Messages().size(), 1u);
        EXPECT_EQ(Entries(), (std::vector<std::string>{"old.xls", "sub.xls"}));
    }
}

TEST_F(ReportFileTest, WriteErrorLeavesTheOldReport)
{
    const fs::path file = dir / "old.xls";
    {
        std::ofstream old(file, std::ios::binary);
        old << "old";
    }
    // A file-size limit makes the write fail part-way, as a full disk would.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the limit raises SIGXFSZ, which ends the process by default. When it is ignored,
    // the write returns an error instead, and that is the path tested here.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered to 1000 bytes. The hard limit stays, so the process is
    // allowed to raise the soft one again afterwards.
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool ok = ExportReport(slide, file.string(), prompts, kNow);
    // Limit and handler are put back before the checks, since the limit applies to the whole
    // process and would also hit any file the test run itself writes.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(ok);
    EXPECT_EQ(prompts.Messages().size(), 1u);
    EXPECT_EQ(Read(file), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    EXPECT_EQ(Entries(), (std::vector<std::string>{"old.xls"}));
}

TEST_F(ReportFileTest, ExportCommandAsksForTheFileOnlyAfterAFinishedRun)
{
    const fs::path file = dir / "out.xls";
    slide.m_ResultData.CalculateStatus = CALC_NOT_RUN;
    // A valid answer is waiting, so the export would go through if the command asked. Neither a
    // dialog nor a success may occur without a finished run.
    prompts.QueueSaveFile(file.string());
    EXPECT_FALSE(OnQueryDataOut(slide, prompts, ""));
    EXPECT_TRUE(prompts.ShownPrompts().empty());
    // Also drops the file name that was never asked for. Otherwise the next dialog would take it
    // in place of the cancel queued below.
    prompts.Clear();

    slide.m_ResultData.CalculateStatus = CALC_FINISHED;
    // nullopt stands for a cancelled dialog, which must return false and write nothing.
    prompts.QueueSaveFile(std::nullopt);
    EXPECT_FALSE(OnQueryDataOut(slide, prompts, ""));
    EXPECT_TRUE(Entries().empty());

    prompts.QueueSaveFile(file.string());
    EXPECT_TRUE(OnQueryDataOut(slide, prompts, ""));
    const auto shown = prompts.ShownPrompts();
    // Two dialogs since the last Clear(): the cancelled one and the one that was answered. No
    // question about replacing appears, because out.xls did not exist.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].kind, CScriptedPrompts::Kind::SaveFile);
    EXPECT_EQ(shown[1].file.filter, "导出结果文件(*.xls)|*.xls||");
    EXPECT_EQ(shown[1].file.initialName, "*.xls");
    EXPECT_EQ(shown[1].file.defaultExt, "xls");
    const std::vector<std::uint8_t> bytes = Read(file);
    // The length is limited to the bytes present, so a short or missing file fails the comparison
    // and is not read past its end.
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + std::min<std::size_t>(bytes.size(), 5)),
              "<?xml");
}

TEST_F(ReportFileTest, ExportStartsBesideTheProjectAndAsksBeforeReplacingTheNameWritten)
{
    const fs::path file = dir / "out.xls";
    {
        std::ofstream old(file, std::ios::binary);
        old << "old";
    }
    slide.m_ResultData.CalculateStatus = CALC_FINISHED;
    const std::string project = (dir / "北坡.vlt").string();
    // Typed without its extension, refused at the question: asked again, then cancelled.
    prompts.QueueSaveFile((dir / "out").string());
    prompts.QueueButton(IDNO);
    EXPECT_FALSE(OnQueryDataOut(slide, prompts, project));
    EXPECT_EQ(Read(file), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    // The question names out.xls, the file that would be written, although "out" was typed. A
    // check of the typed name would have found no file and replaced the old one unasked.
    EXPECT_EQ(prompts.Messages(), (std::vector<std::string>{"out.xls 已存在。\n要替换它吗？"}));
    auto shown = prompts.ShownPrompts();
    // First dialog, question, second dialog. Nothing was queued for the last one, which counts as
    // a cancel.
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].file.initialDir, dir.string());

    prompts.Clear();
    prompts.QueueSaveFile((dir / "out").string());
    prompts.QueueButton(IDYES);
    EXPECT_TRUE(OnQueryDataOut(slide, prompts, project));
    const std::vector<std::uint8_t> bytes = Read(file);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + std::min<std::size_t>(bytes.size(), 5)),
              "<?xml");
    // The extension was added once and no file named "out" was created.
    EXPECT_EQ(Entries(), (std::vector<std::string>{"out.xls"}));

    // Another project's report starts beside that project, not where the last one went; a
    // new project's where the last one went.
    prompts.Clear();
    prompts.QueueSaveFile(std::nullopt);
    prompts.QueueSaveFile(std::nullopt);
    EXPECT_FALSE(OnQueryDataOut(slide, prompts, "/srv/slopes/南坡.vlt"));
    // An empty project path means the project has no folder yet. The cancelled dialog for the
    // other project must not change the remembered folder, so the one from the successful export
    // is expected.
    EXPECT_FALSE(OnQueryDataOut(slide, prompts, ""));
    shown = prompts.ShownPrompts();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].file.initialDir, "/srv/slopes");
    EXPECT_EQ(shown[1].file.initialDir, dir.string());
}

}  // namespace
