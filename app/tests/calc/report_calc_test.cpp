// The report as the desktop's spreadsheet program reads it: two reports of finished
// calculations, converted to CSV by LibreOffice with its plain type detection (as a
// double-click opens the file), are compared cell by cell with what the program computed.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/Report.h"
#include "engine/RunController.h"
#include "examples/ExampleModels.h"
#include "model/MySlide.h"
#include "platform/Notifier.h"
#include "platform/Prompts.h"
#include "platform/Text.h"

namespace {

namespace fs = std::filesystem;

using Sheet = std::vector<std::vector<std::string>>;

// RFC 4180 fields: quoted fields may hold commas, quotes and line breaks.
Sheet ParseCsv(const std::string& text)
{
    // The last row is the one being filled. The text a,"b ""c""" with a line break gives one row
    // of two cells, a and b "c"; the empty row opened by the break is dropped at the end.
    Sheet rows(1);
    std::string field;
    bool quoted = false;
    bool any = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // The doubled quote has to be tested before the single one. Otherwise the first quote
            // of the pair would end the field, and a comma after it would split the cell.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
            // Inside quotes, commas and line breaks are plain text. The report's headings depend
            // on this, as many hold a line break within one cell.
            continue;
        }
        if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            rows.back().push_back(field);
            field.clear();
        } else if (c == '\n') {
            // A blank line still gives a row with one empty cell, so row numbers here match the
            // rows of the worksheet. Carriage returns outside quotes are dropped, so both styles
            // of line end work.
            rows.back().push_back(field);
            field.clear();
            rows.emplace_back();
        } else if (c != '\r') {
            field += c;
        }
        any = true;
    }
    // Closes a last line that has no line break. A line ending in a comma also comes here, so "a,"
    // gives two cells, the second empty.
    if (!field.empty() || (!rows.back().empty()))
        rows.back().push_back(field);
    if (rows.back().empty())
        rows.pop_back();
    if (!any)
        rows.clear();
    return rows;
}

std::string FindProgram(const char* name)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    // With "/a:/b" (5 characters) the entries are 0 to 2 and 3 to 5; start then becomes 6 and the
    // loop ends. The last entry has no colon after it, so its end is set to the length of the
    // text.
    for (std::size_t start = 0; start <= dirs.size();) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        const fs::path candidate = fs::path(dirs.substr(start, end - start)) / name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
        start = end + 1;
    }
    return {};
}

// Runs `argv` with HOME set to `home`; false when it cannot start, fails, or runs longer
// than `seconds`.
bool RunProgram(const std::vector<std::string>& argv, const fs::path& home, int seconds)
{
    const pid_t pid = ::fork();
    if (pid < 0)
        return false;
    // In the child, execv returns only on failure. _exit then leaves without running the test
    // program's exit handlers or flushing its copied buffers, and code 127 makes the parent return
    // false.
    if (pid == 0) {
        ::setenv("HOME", home.c_str(), 1);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        // execv finds the end of the arguments by this null pointer. The other pointers refer to
        // the strings in argv, which outlive the call.
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    // Polls without blocking ten times a second, so 240 seconds are 2400 turns. A child still
    // running after that is killed and then waited for, so that it does not stay behind as a
    // zombie.
    for (int waited = 0; waited < seconds * 10; ++waited) {
        int status = 0;
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        ::usleep(100000);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return false;
}

std::string ReadFile(const fs::path& p)
{
    // Binary mode keeps the bytes as written. A file that cannot be opened reads as empty text,
    // which ParseCsv turns into a sheet without rows.
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string LocalTimeText(std::int64_t t, const char* pattern)
{
    // The text must fit the buffer with its closing zero. The time line of the report takes 38
    // bytes, as its Chinese characters need three bytes each in UTF-8.
    std::tm tm{};
    const std::time_t tt = static_cast<std::time_t>(t);
    localtime_r(&tt, &tm);
    char buf[128];
    std::strftime(buf, sizeof buf, pattern, &tm);
    return buf;
}

// Runs the model's calculation to its end as the drawing view's worker does.
void Calculate(CMySlide& s)
{
    ASSERT_EQ(examples::CheckModel(s), 101u);
    // The notifier is declared before the controller that refers to it, so it is destroyed after
    // it.
    CRecordingNotifier notifier;
    CRunController run(&s, notifier);
    ASSERT_TRUE(run.OnAnalyseCalc());
    // The calculation runs on another thread, so the results may be read only once this wait is
    // over.
    run.WaitForWorker();
    ASSERT_EQ(s.m_ResultData.CalculateStatus, CALC_FINISHED);
    ASSERT_FALSE(s.m_ResultData.ResultList.empty());
}

class ReportInCalc : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X's, so it needs an array it can change. A new
        // folder per test also means that a CSV file left by one test cannot be taken for the
        // result of another.
        char pattern[] = "/tmp/report_calc_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // Writes the report of `s` and gives the worksheet as LibreOffice reads it.
    Sheet ExportAndConvert(const CMySlide& s)
    {
        // The converter keeps the base name and changes the extension, which is why the CSV file
        // is looked up below under the same name.
        const fs::path xls = dir / "计算书.xls";
        CScriptedPrompts prompts;
        EXPECT_TRUE(
            ExportReport(s, xls.string(), prompts, static_cast<std::int64_t>(std::time(nullptr))));
        const std::string soffice = FindProgram("soffice");
        EXPECT_FALSE(soffice.empty()) << "LibreOffice (soffice) is missing: ./test.sh installs "
                                         "libreoffice-calc-nogui";
        // A googletest ASSERT cannot be used here because the function returns a value. The empty
        // sheet returned instead stops the caller at its own check of the number of rows.
        if (soffice.empty())
            return {};
        // Home and profile both lie in the test's folder, so the user's settings do not affect the
        // conversion, and a LibreOffice the user has open does not take over the request.
        const fs::path home = dir / "home";
        fs::create_directories(home);
        // No input filter: the file goes through LibreOffice's own type detection. The
        // output filter writes comma-separated UTF-8 (character set 76).
        const bool ok = RunProgram(
            {soffice, "-env:UserInstallation=file://" + (dir / "profile").string(), "--headless",
             "--norestore", "--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76", "--outdir",
             dir.string(), xls.string()},
            home, 240);
        EXPECT_TRUE(ok) << "soffice failed";
        const fs::path csv = dir / "计算书.csv";
        EXPECT_TRUE(fs::exists(csv)) << "no CSV written";
        return ParseCsv(ReadFile(csv));
    }

    fs::path dir;
};

// Cell (row, column), both counted from 0; "" beyond the written cells.
std::string At(const Sheet& sheet, std::size_t row, std::size_t col)
{
    // Missing cells read as empty text, so a sheet that is too short makes a comparison fail
    // instead of reading out of bounds. An expected "" therefore does not tell an empty cell from
    // a missing one.
    if (row >= sheet.size() || col >= sheet[row].size())
        return {};
    return sheet[row][col];
}

// Row whose column B (index 1) starts with `prefix`; -1 when none.
int FindRow(const Sheet& sheet, const std::string& prefix, std::size_t from = 0)
{
    // rfind from position 0 can match at the start of the cell only, so titles followed by values
    // are found by their fixed first part. Callers rule out -1 before they compute further rows
    // from the result.
    for (std::size_t i = from; i < sheet.size(); ++i)
        if (At(sheet, i, 1).rfind(prefix, 0) == 0)
            return static_cast<int>(i);
    return -1;
}

// A number cell holds the value as the report formatted it.
::testing::AssertionResult ShowsNumber(const std::string& cell, double value, int decimals)
{
    // Both sides are read back from text, so 22 and 22.0 count as equal, while the value is still
    // rounded as in the report. For 22.04 with one decimal the cell must read as 22.0; a cell with
    // 22.04 fails. Equal decimal numbers parse to the same double, so the exact comparison holds.
    double got = 0.0;
    double want = 0.0;
    if (!ParseDouble(cell, got))
        return ::testing::AssertionFailure() << "not a number: \"" << cell << "\"";
    ParseDouble(FormatFixed(value, decimals), want);
    if (got != want)
        return ::testing::AssertionFailure()
               << "\"" << cell << "\" is not " << FormatFixed(value, decimals);
    return ::testing::AssertionSuccess();
}
// A macro rather than a function, so that a failure is reported at the line of the check itself.
#define EXPECT_NUMBER(cell, value, decimals) EXPECT_TRUE(ShowsNumber((cell), (value), (decimals)))

std::vector<std::string> Row(const Sheet& sheet, std::size_t row, std::size_t from, std::size_t n)
{
    // The result has n cells even when the row is shorter, which lets it be compared with a full
    // list of headings.
    std::vector<std::string> out;
    for (std::size_t c = from; c < from + n; ++c)
        out.push_back(At(sheet, row, c));
    return out;
}

// Follows the worksheet from top to bottom. Rows up to the soil table are at fixed places; the
// tables after it are found by their titles; slices and anchors are then counted on from the
// result line.
TEST_F(ReportInCalc, CircleSearchWithAnchors)
{
    CMySlide s;
    examples::BuildLayeredWetSlope(s);
    // Seismic load is added to the example so that the seismic line in the head and the seismic
    // columns of the slices have values to show.
    s.m_Setting.Seismic = CSetting::SEISMIC_7_010;
    s.m_Setting.SeismicFh = 0.1;
    s.m_Setting.SeismicFv = 0.05;
    Calculate(s);
    const CResultData& rd = s.m_ResultData;
    // nMinFs is an index into ScanResultList. A negative one would become a huge number in the
    // cast and make at() throw, so the test stops here with a clear message instead.
    ASSERT_GE(rd.nMinFs, 0);
    ASSERT_FALSE(rd.AnchorResultList.empty());
    const CScanResultInfo& c = rd.ScanResultList.at(static_cast<std::size_t>(rd.nMinFs));

    const Sheet sheet = ExportAndConvert(s);
    ASSERT_GT(sheet.size(), 30u);
    // Column A is the empty margin.
    for (const auto& row : sheet)
        EXPECT_TRUE(row.empty() || row[0].empty());

    // Eleven rows, 0 to 10, with the blank ones included, so the title of the soil table follows
    // in row 11.
    const std::vector<std::string> info = {
        "计算软件：Veltrin V2.0",
        "项目名称：分层含水边坡",
        LocalTimeText(rd.CalculateTime, "计算时间:%Y年%m月%d日%H:%M:%S"),
        "",
        "计算目标：计算稳定系数",
        "计算方法：简化BISHOP",
        "校核方法：传递系数法(R/K隐式)",
        "滑面类型：指定圆心搜索范围",
        "分析方法：有效应力法（近似方法）",
        "地震影响：7度0.1g；水平加荷系数0.1000，垂直加荷系数0.0500",
        "",
    };
    for (std::size_t i = 0; i < info.size(); ++i)
        EXPECT_EQ(At(sheet, i, 1), info[i]) << "row " << i + 1;

    // Soil layers: water columns and the bond column.
    EXPECT_EQ(At(sheet, 11, 1), "岩土层数据：");
    // The empty heading is column 3: the layer's name takes two columns, and the unit weight
    // therefore stands in column 4.
    EXPECT_EQ(Row(sheet, 12, 1, 10),
              (std::vector<std::string>{"编号", "岩土体名称", "", "容重\n(KN/m3)", "C值\n(kPa)",
                                        "φ值\n(度)", "饱和容重\n(KN/m3)", "水下C值\n(kPa)",
                                        "水下φ值\n(度)", "粘结强度\n(kPa)"}));
    // Row 13 is the first layer, after the title in row 11 and the headings in row 12.
    EXPECT_NUMBER(At(sheet, 13, 1), 1, 0);
    EXPECT_EQ(At(sheet, 13, 2), "强风化泥岩");
    EXPECT_NUMBER(At(sheet, 13, 4), 22.0, 1);
    EXPECT_NUMBER(At(sheet, 13, 6), 25.0, 1);
    EXPECT_EQ(At(sheet, 14, 2), "粉质黏土");
    // Columns 9 and 10 are the friction angle under water and the bond strength, which a model
    // without water and anchors does not show; the other test covers that case.
    EXPECT_NUMBER(At(sheet, 14, 9), 16.0, 1);
    EXPECT_NUMBER(At(sheet, 14, 10), 60.0, 1);

    const int pnt = FindRow(sheet, "点荷载数据：");
    ASSERT_GE(pnt, 0);
    EXPECT_EQ(Row(sheet, pnt + 1, 1, 4),
              (std::vector<std::string>{"编号", "X位置", "荷载q\n(KPa)", "角度\n（°）"}));
    // Each of these tables has its title, then its headings, then the data, so the first entry is
    // two rows below the title.
    EXPECT_NUMBER(At(sheet, pnt + 2, 2), 48.0, 3);
    EXPECT_NUMBER(At(sheet, pnt + 2, 4), 270.0, 3);
    const int dist = FindRow(sheet, "线荷载数据：");
    ASSERT_GE(dist, 0);
    EXPECT_EQ(At(sheet, dist + 1, 4), "X2位置");
    EXPECT_NUMBER(At(sheet, dist + 2, 4), 56.0, 3);
    const int anchors = FindRow(sheet, "锚杆（索）数据：");
    ASSERT_GE(anchors, 0);
    EXPECT_EQ(At(sheet, anchors + 1, 2), "锚杆\n位置X");
    EXPECT_EQ(At(sheet, anchors + 1, 10), "法向力\n发挥系数");
    EXPECT_NUMBER(At(sheet, anchors + 2, 2), 27.0, 3);
    EXPECT_NUMBER(At(sheet, anchors + 2, 7), 200.0, 1);

    // The result of the critical circle, in world coordinates.
    const int result = FindRow(sheet, "计算结果:");
    ASSERT_GE(result, 0);
    // The stored centre is relative to the model's origin, which is added back here; the radius is
    // a length and needs no shift.
    EXPECT_EQ(At(sheet, result, 1),
              StrFormat("计算结果:稳定系数Fs=%.3f, 圆心C(%.3f, %.3f), 半径R=%.3f。", c.Fs,
                        c.CircleCentre.x + s.m_Convert.Origin.x, c.CircleCentre.y + s.m_Convert.Origin.y,
                        c.Radius));
    EXPECT_EQ(At(sheet, result + 1, 1), "校核结果:" + rd.CheckResult);
    // Without this check an empty check result would pass the comparison above, as both sides
    // would hold the title alone.
    EXPECT_NE(rd.CheckResult.find("稳定系数"), std::string::npos);

    // Slices: Bishop on a circle with pore pressure, seismic forces, loads and anchors.
    const std::size_t head = static_cast<std::size_t>(result) + 2;
    // These 21 headings fill columns 1 to 21, so heading number n names the column read with index
    // n below.
    const std::vector<std::string> heads = {
        "滑块\n编号",      "重量\nW(KN)",       "滑面倾角\nα(°)",    "滑面长\nL(m)",
        "滑面C值\n(KPa)",  "滑面φ值\n(°)",      "孔隙水\n压力(KPa)", "地震力\nQh(KN)",
        "力臂\nLQh(m)",    "地震力\nQv(KN)",    "外荷载\nPh(KPa)",   "力臂\nLPh(KPa)",
        "外荷载\nPv(KPa)", "锚杆\n抗滑力R(KN)", "锚杆\n下滑力T(KN)", "抗滑力\nR(KN)",
        "下滑力\nT(KN)",   "系数\nmθ",          "总抗滑力\nR/m(KN)", "总下滑力\nT(KN)",
        "稳定\n系数Fs"};
    EXPECT_EQ(Row(sheet, head, 1, heads.size()), heads);
    for (std::size_t i = 0; i < rd.ResultList.size(); ++i) {
        SCOPED_TRACE("slice row " + std::to_string(i + 1));
        const CResultListInfo& r = rd.ResultList[i];
        // If the result line is row 20, the check result is row 21, the headings are row 22 and
        // the first slice is row 23.
        const std::size_t row = head + 1 + i;
        EXPECT_NUMBER(At(sheet, row, 1), static_cast<double>(i + 1), 0);
        EXPECT_NUMBER(At(sheet, row, 2), r.W, 3);
        EXPECT_NUMBER(At(sheet, row, 3), r.dAlf, 1);
        EXPECT_NUMBER(At(sheet, row, 4), r.dL, 3);
        // The result holds the pore water force on the slice's base, but the report shows a
        // pressure, so the force is divided by the base length: 30 over 2 m gives 15.
        EXPECT_NUMBER(At(sheet, row, 7), r.U / r.dL, 3);
        EXPECT_NUMBER(At(sheet, row, 8), r.Qh, 3);
        // The report shows this anchor force with the opposite sign to the stored one; the anchor
        // table below does the same.
        EXPECT_NUMBER(At(sheet, row, 15), -r.AnchorFt, 3);
        EXPECT_NUMBER(At(sheet, row, 18), r.Msita, 3);
        EXPECT_NUMBER(At(sheet, row, 21), r.dFs, 3);
        // One column past the last heading, to catch a row with a cell too many.
        EXPECT_EQ(At(sheet, row, 22), "");
    }

    // Anchor results.
    const int anchorHead = static_cast<int>(head + 1 + rd.ResultList.size());
    EXPECT_EQ(At(sheet, anchorHead + 1, 1),
              StrFormat("锚杆（索）计算结果：抗拔安全系数K=%.2f", s.m_Setting.UnliftFactor));
    EXPECT_EQ(Row(sheet, anchorHead + 2, 1, 3),
              (std::vector<std::string>{"编号", "有效锚固\n长度(m)", "抗拔力\n(KN)"}));
    EXPECT_EQ(At(sheet, anchorHead + 2, 11), "滑面处\n下滑力(KN)");
    for (std::size_t i = 0; i < rd.AnchorResultList.size(); ++i) {
        SCOPED_TRACE("anchor row " + std::to_string(i + 1));
        const CAnchorResultInfo& a = rd.AnchorResultList[i];
        const std::size_t row = static_cast<std::size_t>(anchorHead) + 3 + i;
        // Anchor ids count from 0 and the report numbers from 1.
        EXPECT_NUMBER(At(sheet, row, 1), a.anchor_id + 1, 0);
        EXPECT_NUMBER(At(sheet, row, 2), a.EffectiveBondLength, 3);
        EXPECT_NUMBER(At(sheet, row, 3), a.BondCapacity, 3);
        EXPECT_NUMBER(At(sheet, row, 5), a.AnchorF, 1);
        EXPECT_NUMBER(At(sheet, row, 7), a.NormalForce, 3);
        EXPECT_NUMBER(At(sheet, row, 11), -a.AnchorFt, 3);
    }
    // The last anchor must also be the last row, so any extra line at the end fails here.
    EXPECT_EQ(sheet.size(), static_cast<std::size_t>(anchorHead) + 3 + rd.AnchorResultList.size());
}

// The counterpart of the test above: a given broken line, no water, no seismic load and no
// anchors, so the optional columns and tables have to be absent.
TEST_F(ReportInCalc, BrokenLineResidualForce)
{
    CMySlide s;
    examples::BuildBrokenLineSlope(s);
    s.m_Setting.CalPurpose = CSetting::PURPOSE_RESIDUAL_FORCE;
    // Shown in the line of the calculation's purpose with three decimals, as 1.250.
    s.m_Setting.ForceFs = 1.25;
    Calculate(s);
    const CResultData& rd = s.m_ResultData;
    // The residual force of the whole slope is that of the last slice, which the result line
    // quotes with its base angle.
    const CResultListInfo& last = rd.ResultList.back();

    const Sheet sheet = ExportAndConvert(s);
    ASSERT_GT(sheet.size(), 16u);
    EXPECT_EQ(At(sheet, 1, 1), "项目名称：折线滑面");
    EXPECT_EQ(At(sheet, 4, 1), "计算目标：计算剩余下滑力，安全系数Fst=1.250");
    EXPECT_EQ(At(sheet, 5, 1), "计算方法：传递系数法(R/K隐式)");
    EXPECT_EQ(At(sheet, 6, 1), "校核方法：传递系数法(KT显式)");
    EXPECT_EQ(At(sheet, 7, 1), "滑面类型：指定折线滑面");
    EXPECT_EQ(At(sheet, 8, 1), "分析方法：总应力法");
    EXPECT_EQ(At(sheet, 9, 1), "地震影响：不考虑");
    // One soil layer without water: five columns of data.
    EXPECT_EQ(At(sheet, 11, 1), "岩土层数据：");
    EXPECT_EQ(At(sheet, 13, 2), "粉质黏土");
    // The single layer ends with the friction angle in column 6. Column 7, the saturated unit
    // weight in the other test, must be empty.
    EXPECT_NUMBER(At(sheet, 13, 6), 18.0, 1);
    EXPECT_EQ(At(sheet, 13, 7), "");

    const int result = FindRow(sheet, "计算结果:");
    // The soil table takes rows 11 to 13, so a result line in row 15 leaves no room for a table of
    // loads or anchors in between.
    ASSERT_EQ(result, 15);
    EXPECT_EQ(At(sheet, result, 1),
              StrFormat("计算结果:剩余下滑力F=%.3fKN,α=%.1f°。", last.dF, last.dAlf));
    EXPECT_EQ(At(sheet, result + 1, 1), "校核结果:" + rd.CheckResult);

    const std::size_t head = static_cast<std::size_t>(result) + 2;
    const std::vector<std::string> heads = {
        "滑块\n编号",      "重量\nW(KN)",      "滑面倾角\nα(°)", "滑面长\nL(m)", "滑面C值\n(KPa)",
        "滑面φ值\n(°)",    "抗滑力\nR(KN)",    "下滑力\nT(KN)",  "传递\n系数ψ",  "总抗滑力\nR(KN)",
        "总下滑力\nT(KN)", "本块稳定\n系数Fs", "下滑力\nF(KN)"};
    // Reads one cell more than there are headings and expects it to be empty, which proves that no
    // further column follows the 13.
    EXPECT_EQ(Row(sheet, head, 1, heads.size() + 1), [&] {
        auto h = heads;
        h.push_back("");
        return h;
    }());
    // An ASSERT, because the loop below relies on these rows. The exact count also shows that no
    // anchor results follow the slices.
    ASSERT_EQ(sheet.size(), head + 1 + rd.ResultList.size());
    for (std::size_t i = 0; i < rd.ResultList.size(); ++i) {
        SCOPED_TRACE("slice row " + std::to_string(i + 1));
        const CResultListInfo& r = rd.ResultList[i];
        const std::size_t row = head + 1 + i;
        EXPECT_NUMBER(At(sheet, row, 1), static_cast<double>(i + 1), 0);
        EXPECT_NUMBER(At(sheet, row, 2), r.W, 3);
        EXPECT_NUMBER(At(sheet, row, 5), r.c, 1);
        // The transfer coefficient is particular to this method; the circle test has the factor mθ
        // among its columns instead.
        EXPECT_NUMBER(At(sheet, row, 9), r.psi, 3);
        EXPECT_NUMBER(At(sheet, row, 10), r.R, 3);
        EXPECT_NUMBER(At(sheet, row, 12), r.dFs, 3);
        EXPECT_NUMBER(At(sheet, row, 13), r.dF, 3);
    }
}

}  // namespace
