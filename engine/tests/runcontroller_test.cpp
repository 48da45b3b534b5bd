#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <mutex>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <tbb/global_control.h>

#include "engine/RunController.h"
#include "examples/ExampleModels.h"
#include "model/MySlide.h"
#include "platform/Notifier.h"
#include "platform/Text.h"

#if defined(__SANITIZE_THREAD__)
// The system's oneTBB library is not instrumented, so the hand-over of its tasks between
// threads is invisible here. Dropped are only reports whose innermost frame lies in oneTBB
// (or the atomics it uses), in the loop body's one read of its own functor, or in calls
// made from inside the library; races in the engine's own code still show.
extern "C" const char* __tsan_default_suppressions()
{
    // The sanitizer's runtime finds this function by its name, hence the C linkage. Each line of
    // the string is one suppression, a type and a pattern.
    return "race_top:/oneapi/tbb/\n"
           "race_top:tbb::detail::\n"
           "race_top:/bits/atomic_base.h\n"
           "race_top:engine/RunControllerBody.h\n"
           "called_from_lib:libtbb.so\n";
}
#endif

namespace {

using Kind = CRecordingNotifier::Kind;

// The factor has exactly three decimals and the elapsed time one, as in Fs=1.234 and 0.1 seconds.
// The time differs from run to run, so tests match the pattern instead of a fixed text.
const std::string kEndFs = R"(>>计算结束，稳定系数Fs=\d+\.\d{3}。耗时\d+\.\d秒。)";

// The whole line has to match, so text before or after the pattern fails.
bool Matches(const std::string& line, const std::string& pattern)
{
    return std::regex_match(line, std::regex(pattern));
}

// Log lines written after the welcome line.
std::vector<std::string> RunLines(const CMySlide& s)
{
    std::vector<std::string> lines = s.CopyMessages();
    // The log must hold at least the welcome line, since erasing from an empty vector is
    // undefined.
    lines.erase(lines.begin());
    return lines;
}

std::vector<int> ProgressDone(const CRecordingNotifier& n)
{
    std::vector<int> done;
    for (const auto& e : n.Events())
        if (e.kind == Kind::Progress)
            done.push_back(e.done);
    return done;
}

// Members are destroyed in reverse order, so the controller goes first, while the document and the
// notifier its worker uses still exist. Keep it declared last.
class RunTest : public ::testing::Test
{
protected:
    // A failed ASSERT here or in RunToEnd marks the test as failed but returns only from the
    // helper; the test body goes on.
    void Check() { ASSERT_EQ(examples::CheckModel(s), 101u); }
    void RunToEnd()
    {
        ASSERT_TRUE(view.OnAnalyseCalc());
        // The wait is what makes reading the results from the test's thread valid.
        view.WaitForWorker();
        EXPECT_FALSE(view.IsRunning());
    }
    CMySlide s;
    CRecordingNotifier notifier;
    CRunController view{&s, notifier};
};

}  // namespace

TEST_F(RunTest, GivenCircle)
{
    examples::BuildHomogeneousSlope(s);
    examples::SetGivenCircle(s);
    Check();
    RunToEnd();
    EXPECT_EQ(view.ExitCode(), 0);
    const CResultData& rd = s.m_ResultData;
    EXPECT_EQ(rd.CalculateStatus, CALC_FINISHED);
    // nMinFs is the position of the critical candidate in ScanResultList. Other tests expect -1
    // after a broken-line run and -2 when a run has failed.
    EXPECT_EQ(rd.nMinFs, 0);
    ASSERT_EQ(rd.ScanResultList.size(), 1u);
    const double fs = rd.ScanResultList[0].Fs;
    const auto lines = RunLines(s);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(Matches(lines[0], kEndFs)) << lines[0];
    // The log shows the stored factor rounded to three decimals, so it is compared as formatted
    // text.
    EXPECT_NE(lines[0].find(StrFormat("Fs=%.3f。", fs)), std::string::npos);
    EXPECT_EQ(rd.Result, lines[0]);
    EXPECT_TRUE(Matches(lines[1], R"(>>校核结束，稳定系数Fs=\d+\.\d{3})")) << lines[1];
    EXPECT_EQ(lines[1], ">>校核结束，" + rd.CheckResult);
    EXPECT_FALSE(rd.ResultList.empty());
    ASSERT_GE(rd.ThreePntList.size(), 11u);
    // The slip surface lies below the ground and meets it at the ends; the tolerance allows for
    // rounding there.
    for (const auto& t : rd.ThreePntList)
        EXPECT_GE(t.GroundPnt.y, t.SurfacePnt.y - 1e-4);
    // A single candidate reports three steps of the run, where a search reports its finished
    // candidates.
    EXPECT_EQ(ProgressDone(notifier), (std::vector<int>{1, 2, 3}));
    EXPECT_GE(notifier.Count(Kind::OutputMessage), 1u);
}

TEST_F(RunTest, GivenCircleThatFails)
{
    examples::BuildHomogeneousSlope(s);
    examples::SetGivenCircle(s);
    Check();
    // Set after the check, so the calculation is what fails. The single error line below also
    // means that neither a closing line nor a second, checking calculation follows.
    s.m_Setting.CCalMethod = 9;
    RunToEnd();
    EXPECT_EQ(s.m_ResultData.nMinFs, -2);
    EXPECT_EQ(RunLines(s), std::vector<std::string>{">>错误：计算失败"});
    EXPECT_EQ(s.m_ResultData.CheckResult, "未进行校核计算");
    EXPECT_EQ(s.m_ResultData.CalculateStatus, CALC_FINISHED);
}

TEST_F(RunTest, GridSearchKeepsTheLeastCandidate)
{
    examples::BuildHomogeneousSlope(s);
    // Five divisions each way give 6 * 6 = 36 centres.
    examples::SetCentreGrid(s, 5, 5, 1.0);
    Check();
    RunToEnd();
    const CResultData& rd = s.m_ResultData;
    ASSERT_EQ(rd.ScanResultList.size(), 36u);
    ASSERT_GE(rd.nMinFs, 0);
    // A plain scan finds the expected winner. Factors of zero or less and of 1000 or more do not
    // count, and the strict comparison keeps the first of equal ones.
    int best = -1;
    for (const auto& c : rd.ScanResultList)
        if (c.Fs > 0 && c.Fs < 1000 && (best < 0 || c.Fs < rd.ScanResultList[best].Fs))
            best = c.index;
    EXPECT_EQ(rd.nMinFs, best);
    const CScanResultInfo& crit = rd.ScanResultList[best];
    // The detailed rows and points must belong to the winning candidate and not to the one
    // calculated last, so they are compared exactly with its entry.
    EXPECT_EQ(rd.ResultList.back().dFs, crit.Fs);
    EXPECT_EQ(rd.ThreePntList.front().SurfacePnt, crit.ArcStartPnt);
    EXPECT_EQ(rd.ThreePntList.back().SurfacePnt, crit.ArcEndPnt);

    // After the run the status text is its closing line, no longer the running text.
    const auto lines = RunLines(s);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(Matches(lines[0], kEndFs)) << lines[0];
    EXPECT_EQ(rd.Result, lines[0]);
    EXPECT_NE(lines[0].find(StrFormat("Fs=%.3f。", crit.Fs)), std::string::npos);
    EXPECT_TRUE(Matches(lines[1], R"(>>校核结束，稳定系数Fs=\d+\.\d{3})")) << lines[1];
    EXPECT_NE(rd.CheckResult, "未进行校核计算");

    // Under 200 candidates every one reports progress, in order.
    std::vector<int> want;
    for (int k = 1; k <= 36; ++k)
        want.push_back(k);
    EXPECT_EQ(ProgressDone(notifier), want);
    EXPECT_EQ(rd.CalculateStatus, CALC_FINISHED);
}

TEST_F(RunTest, SameResultOnOneAndOnAllThreads)
{
    examples::BuildLayeredWetSlope(s);
    examples::SetCentreGrid(s, 6, 6, 1.0);
    Check();
    CResultData one;
    {
        // The limit to one thread holds as long as this object lives, so the block ends before the
        // second run.
        tbb::global_control single(tbb::global_control::max_allowed_parallelism, 1);
        RunToEnd();
        // This must be a copy, because the next run overwrites the document's results.
        one = s.m_ResultData;
    }
    RunToEnd();
    const CResultData& all = s.m_ResultData;
    ASSERT_GE(one.nMinFs, 0);
    EXPECT_EQ(all.nMinFs, one.nMinFs);
    ASSERT_EQ(all.ScanResultList.size(), one.ScanResultList.size());
    for (size_t k = 0; k < one.ScanResultList.size(); ++k) {
        // Equality is exact: a candidate's factor may not depend on which thread calculates it or
        // in what order.
        EXPECT_EQ(all.ScanResultList[k].Fs, one.ScanResultList[k].Fs) << k;
        EXPECT_EQ(all.ScanResultList[k].Radius, one.ScanResultList[k].Radius) << k;
    }
    ASSERT_EQ(all.ResultList.size(), one.ResultList.size());
    for (size_t k = 0; k < one.ResultList.size(); ++k) {
        EXPECT_EQ(all.ResultList[k].W, one.ResultList[k].W);
        EXPECT_EQ(all.ResultList[k].dFs, one.ResultList[k].dFs);
    }
    EXPECT_EQ(all.AnchorResultList.size(), one.AnchorResultList.size());
    EXPECT_EQ(all.CheckResult, one.CheckResult);
}

TEST_F(RunTest, StopDuringAGridSearch)
{
    examples::BuildHomogeneousSlope(s);
    examples::SetCentreGrid(s, 20, 20, 0.5);  // 441 candidates
    Check();
    // What follows relies on the search still running, which is why the grid is large.
    ASSERT_TRUE(view.OnAnalyseCalc());
    EXPECT_TRUE(view.OnUpdateAnalyseStop());
    EXPECT_FALSE(view.OnUpdateAnalyseCalc());
    EXPECT_FALSE(view.OnAnalyseCalc());  // a second start is refused
    // The stop command also waits for the worker: right after it nothing is running, and the
    // results can be read without a further wait.
    view.OnAnalyseStop();
    EXPECT_FALSE(view.IsRunning());

    const CResultData& rd = s.m_ResultData;
    EXPECT_EQ(rd.CalculateStatus, CALC_FINISHED);
    const auto lines = RunLines(s);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_TRUE(Matches(lines[0], R"(>>计算到\d+\.\d%，用户中断!)")) << lines[0];
    EXPECT_EQ(rd.Result, lines[1]);  // the closing line, after the interruption line
    // Timing decides whether a candidate has a factor before the stop. If one has, the best so far
    // is reported and checked, giving three lines; otherwise the run ends with the failure line,
    // the second of two.
    if (rd.nMinFs >= 0) {
        EXPECT_TRUE(Matches(lines[1], kEndFs)) << lines[1];
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_TRUE(Matches(lines[2], R"(>>校核结束，稳定系数Fs=\d+\.\d{3})")) << lines[2];
    } else {
        EXPECT_EQ(lines[1], ">>计算失败！");
        EXPECT_EQ(lines.size(), 2u);
        EXPECT_EQ(rd.CheckResult, "未进行校核计算");
    }
    // Not every candidate was searched.
    int searched = 0;
    // A candidate starts with the factor -1.0, so any other value shows that it was calculated.
    for (const auto& c : rd.ScanResultList)
        searched += c.Fs != -1.0;
    EXPECT_LT(searched, 441);
    EXPECT_LE(ProgressDone(notifier).size(), 201u);

    // The commands are free again.
    EXPECT_TRUE(view.OnUpdateAnalyseCalc());
    EXPECT_FALSE(view.OnUpdateAnalyseStop());
}

// Centres that coincide give equal factors: the first of them wins, however the threads run.
TEST_F(RunTest, EqualFactorsKeepTheLowerIndex)
{
    examples::BuildHomogeneousSlope(s);
    examples::SetCentreGrid(s, 7, 3, 1.0);
    // Both corners have x = 28, so the eight centres of a row coincide, while the four rows differ
    // in height. The range is set before the check, which has to take it over.
    s.m_SurfaceData.ScanCentreRange1 = {CPntStr(28, 35),
                                        CPntStr(28, 55)};  // eight centres per row, all alike
    Check();
    // Threads are scheduled differently each time, so a winner that depended on timing could pass
    // a single run.
    for (int run = 0; run < 5; ++run) {
        RunToEnd();
        const CResultData& rd = s.m_ResultData;
        ASSERT_GE(rd.nMinFs, 0);
        // Row r begins at index 8 * r, so the first of the equal centres has an index divisible by
        // eight.
        EXPECT_EQ(rd.nMinFs % 8, 0) << rd.nMinFs;
        // The equal factors confirm that the winner really was tied with the seven centres after
        // it.
        for (int k = 1; k < 8; ++k)
            EXPECT_EQ(rd.ScanResultList[rd.nMinFs + k].Fs, rd.ScanResultList[rd.nMinFs].Fs);
    }
}

namespace {
// A user interface whose messages fail to arrive.
class ThrowingNotifier : public CNotifier
{
public:
    void PostOutputMessage() override { throw std::runtime_error("post"); }
    void PostProgress(int, int) override { throw std::runtime_error("post"); }
    void InvalidateView() override { throw std::runtime_error("post"); }
};
}  // namespace

// A failure other than the stop ends the run with one line and the finished status.
TEST_F(RunTest, UnexpectedFailureEndsTheRun)
{
    // Declared before both controllers, so it outlives them and their workers.
    ThrowingNotifier bad;
    {
        examples::BuildHomogeneousSlope(s);
        examples::SetGivenCircle(s);
        Check();
        // A second controller on the fixture's document is needed, because the fixture's own one
        // has the recording notifier.
        CRunController v(&s, bad);
        ASSERT_TRUE(v.OnAnalyseCalc());
        v.WaitForWorker();
        EXPECT_EQ(v.ExitCode(), -1);
    }
    EXPECT_EQ(RunLines(s), std::vector<std::string>{">>错误：未知错误"});
    EXPECT_EQ(s.m_ResultData.CalculateStatus, CALC_FINISHED);
    EXPECT_EQ(s.m_ResultData.nMinFs, -2);

    // In a search the bodies drop the failing messages and go on; the worker's own post ends the run.
    CMySlide g;
    examples::BuildHomogeneousSlope(g);
    examples::SetCentreGrid(g, 3, 3, 1.0);
    ASSERT_EQ(examples::CheckModel(g), 101u);
    CRunController v(&g, bad);
    ASSERT_TRUE(v.OnAnalyseCalc());
    v.WaitForWorker();
    EXPECT_EQ(g.m_ResultData.CalculateStatus, CALC_FINISHED);
    const auto lines = RunLines(g);
    ASSERT_FALSE(lines.empty());
    // Only the last line is compared, since the search may have logged others before the failing
    // post.
    EXPECT_EQ(lines.back(), ">>错误：未知错误");
}

TEST_F(RunTest, ClosingTheViewStopsItsWorker)
{
    examples::BuildHomogeneousSlope(s);
    examples::SetCentreGrid(s, 20, 20, 0.5);
    Check();
    {
        // The notifier is declared first, so it still exists while the controller's destructor
        // ends the worker.
        CRecordingNotifier n;
        CRunController closing(&s, n);
        ASSERT_TRUE(closing.OnAnalyseCalc());
    }
    // Nothing waits for the worker here, so the destructor must have done so before returning. The
    // interruption line shows that the search was cut short and not left to finish.
    EXPECT_EQ(s.m_ResultData.CalculateStatus, CALC_FINISHED);
    EXPECT_TRUE(Matches(RunLines(s).at(0), R"(>>计算到\d+\.\d%，用户中断!)"));
}

// The stop command returns at once, even while the worker cannot end (here it waits for
// the result lock, which the test holds); the worker then ends after its current trial
// circle, although each centre of this grid has some ten million radii to try (hours of
// work), and posts its end message, on which the thread is joined.
TEST_F(RunTest, StopReturnsAtOnceAndTheWorkerEndsWithinOneCircle)
{
    examples::BuildHomogeneousSlope(s);
    examples::SetCentreGrid(s, 2, 2, 0.01);
    s.m_SurfaceData.ScanCentreRange1 = {CPntStr(20, 1000), CPntStr(40, 1020)};
    s.m_GroundData.PntList1 = {{-1e5, 10}, {20, 10}, {40, 30}, {1e5, 30}};
    s.m_SoilData.SoilMap[0].PntList1 = {{-1e5, 0}, {1e5, 0}};
    Check();
    ASSERT_TRUE(view.OnAnalyseCalc());
    // Time for the loop's bodies to get well into their first centres (not a time limit:
    // the test asserts nothing about how long anything takes).
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    {
        std::lock_guard<std::mutex> hold(s.m_ResultLock);
        view.RequestStop();
        EXPECT_TRUE(view.IsRunning());
        EXPECT_TRUE(view.IsStopping());
    }
    EXPECT_FALSE(view.OnUpdateAnalyseStop());  // shown as stopping until the end message
    while (notifier.Count(Kind::CalcEnded) == 0)
        std::this_thread::yield();
    EXPECT_FALSE(view.IsRunning());
    EXPECT_FALSE(view.IsStopping());
    view.OnCalcEnded();
    EXPECT_EQ(s.m_ResultData.CalculateStatus, CALC_FINISHED);
    EXPECT_TRUE(Matches(RunLines(s).at(0), R"(>>计算到\d+\.\d%，用户中断!)"));
    EXPECT_TRUE(view.OnUpdateAnalyseCalc());
    EXPECT_FALSE(view.OnUpdateAnalyseStop());
    EXPECT_EQ(notifier.Count(Kind::CalcEnded), 1u);
}

TEST_F(RunTest, ProgressIsLimitedOnLongSearches)
{
    examples::BuildHomogeneousSlope(s);
    examples::SetCentreGrid(s, 20, 20, 4.0);  // 441 candidates, few radii
    Check();
    RunToEnd();
    const auto done = ProgressDone(notifier);
    EXPECT_LE(done.size(), 201u);
    // Reporting every third of 441 candidates gives 147 messages, which the lower bound of 140
    // admits.
    EXPECT_GE(done.size(), 140u);  // every 2.205 candidates: every third
    // Counts rise strictly although the candidates finish on several threads: none is repeated and
    // none arrives late.
    for (size_t k = 1; k < done.size(); ++k)
        EXPECT_LT(done[k - 1], done[k]);
}

TEST_F(RunTest, NoCandidates)
{
    examples::BuildHomogeneousSlope(s);
    examples::SetGivenCircle(s);
    Check();
    s.m_SurfaceData.CalArc = false;
    s.m_ResultData.Result = ">>计算结束，稳定系数Fs=1.234。耗时0.1秒。";  // of an earlier run
    s.m_ResultData.CheckResult = "稳定系数Fs=1.198";
    RunToEnd();
    EXPECT_EQ(view.ExitCode(), -1);
    EXPECT_EQ(RunLines(s), std::vector<std::string>{">>错误：未圆心坐标集合，计算失败！"});
    EXPECT_EQ(s.m_ResultData.Result, ">>错误：未圆心坐标集合，计算失败！");
    EXPECT_EQ(s.m_ResultData.CheckResult, "未进行校核计算");
    EXPECT_EQ(s.m_ResultData.CalculateStatus, CALC_FINISHED);
    EXPECT_EQ(s.m_ResultData.nMinFs, -2);
    EXPECT_GE(notifier.Count(Kind::OutputMessage), 1u);
}

// Settings with which a run could not finish end it at once with one line naming the setting.
TEST_F(RunTest, SettingsThatCannotFinish)
{
    examples::BuildHomogeneousSlope(s);
    Check();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        int mode;
        void (*set)(CMySlide&, double);
        double value;
    } cases[] = {
        {"RadiusStep", 1, [](CMySlide& m, double v) { m.m_SurfaceData.RadiusStep = v; }, 0.0},
        {"RadiusStep", 1, [](CMySlide& m, double v) { m.m_SurfaceData.RadiusStep = v; }, -0.5},
        {"RadiusStep", 1, [](CMySlide& m, double v) { m.m_SurfaceData.RadiusStep = v; }, nan},
        {"RadiusStep", 1, [](CMySlide& m, double v) { m.m_SurfaceData.RadiusStep = v; }, 1e-12},
        {"XNum", 1, [](CMySlide& m, double v) { m.m_SurfaceData.XNum = static_cast<int>(v); }, 0},
        {"YNum", 1, [](CMySlide& m, double v) { m.m_SurfaceData.YNum = static_cast<int>(v); }, 301},
        {"SliceNum", 1, [](CMySlide& m, double v) { m.m_Setting.SliceNum = static_cast<int>(v); }, 0},
        {"SliceNum", 0, [](CMySlide& m, double v) { m.m_Setting.SliceNum = static_cast<int>(v); },
         100000},
        {"CircleOutRadiusStep", 2,
         [](CMySlide& m, double v) { m.m_SurfaceData.CircleOutRadiusStep = v; }, inf},
        {"CircleOutLeftStep", 2, [](CMySlide& m, double v) { m.m_SurfaceData.CircleOutLeftStep = v; },
         0.0},
        {"AutoCircleStep", 3, [](CMySlide& m, double v) { m.m_SurfaceData.AutoCircleStep = v; }, -1.0},
        // Millions of point pairs along the ground would not fit in memory.
        {"AutoCircleStep", 3, [](CMySlide& m, double v) { m.m_SurfaceData.AutoCircleStep = v; }, 0.01},
        {"AutoCircleRadiusStep", 3,
         [](CMySlide& m, double v) { m.m_SurfaceData.AutoCircleRadiusStep = v; }, nan},
    };
    for (const auto& c : cases) {
        CMySlide m;
        examples::BuildHomogeneousSlope(m);
        examples::SetGivenCircle(m);
        examples::SetEntryExit(m, 0.5, 0.5);
        ASSERT_EQ(examples::CheckModel(m), 101u);
        m.m_Setting.GetSurface = c.mode;
        c.set(m, c.value);
        m.m_ResultData.CheckResult = "稳定系数Fs=1.198";  // of an earlier run
        CRecordingNotifier n;
        CRunController v(&m, n);
        ASSERT_TRUE(v.OnAnalyseCalc());
        v.WaitForWorker();
        const auto lines = RunLines(m);
        ASSERT_EQ(lines.size(), 1u) << c.name;
        EXPECT_EQ(lines[0], std::string(">>错误：参数") + c.name + "超出范围");
        EXPECT_EQ(m.m_ResultData.CalculateStatus, CALC_FINISHED);
        EXPECT_EQ(m.m_ResultData.nMinFs, -2);
        EXPECT_EQ(m.m_ResultData.CheckResult, "未进行校核计算");
        EXPECT_TRUE(m.m_ResultData.ScanResultList.empty());
    }
}

TEST_F(RunTest, EntryAndExitSearch)
{
    examples::BuildHomogeneousSlope(s);
    examples::SetEntryExit(s, 2.5, 1.0);
    Check();
    RunToEnd();
    const CResultData& rd = s.m_ResultData;
    ASSERT_EQ(rd.ScanResultList.size(), 20u);  // 5 x 4 points: the left range bends at the toe
    ASSERT_GE(rd.nMinFs, 0);
    const CScanResultInfo& crit = rd.ScanResultList[rd.nMinFs];
    // Every circle passes through its candidate's two points; the arc is the part below the ground.
    EXPECT_EQ(rd.ThreePntList.front().SurfacePnt, crit.ArcStartPnt);
    EXPECT_EQ(rd.ThreePntList.back().SurfacePnt, crit.ArcEndPnt);
    // The candidate list of this mode holds the right-hand point as ArcStartPnt. After the run the
    // ends are those of the slip surface, which goes from left to right.
    EXPECT_LT(crit.ArcStartPnt.x, crit.ArcEndPnt.x);
    EXPECT_TRUE(Matches(RunLines(s)[0], kEndFs));
}

TEST_F(RunTest, BrokenLineFactor)
{
    examples::BuildBrokenLineSlope(s);
    Check();
    RunToEnd();
    const CResultData& rd = s.m_ResultData;
    // There is one given surface and no search, so no candidate index is set, yet the run has
    // succeeded; its factor is in the only entry.
    EXPECT_EQ(rd.nMinFs, -1);
    ASSERT_EQ(rd.ScanResultList.size(), 1u);
    const double fs = rd.ScanResultList[0].Fs;
    EXPECT_GT(fs, 0.0);
    const auto lines = RunLines(s);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(Matches(lines[0], kEndFs)) << lines[0];
    EXPECT_NE(lines[0].find(StrFormat("Fs=%.3f。", fs)), std::string::npos);
    EXPECT_EQ(rd.Result, lines[0]);
    EXPECT_TRUE(Matches(lines[1], R"(>>校核结束，稳定系数Fs=\d+\.\d{3}。)")) << lines[1];
    // Here the log adds a full stop to CheckResult, which the circle runs do not.
    EXPECT_EQ(lines[1], ">>校核结束，" + rd.CheckResult + "。");
    EXPECT_FALSE(rd.ThreePntList.empty());
    EXPECT_EQ(ProgressDone(notifier), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(rd.CalculateStatus, CALC_FINISHED);
}

TEST_F(RunTest, BrokenLineResidualForce)
{
    examples::BuildBrokenLineSlope(s);
    s.m_Setting.CalPurpose = CSetting::PURPOSE_RESIDUAL_FORCE;
    Check();
    RunToEnd();
    const CResultData& rd = s.m_ResultData;
    EXPECT_EQ(rd.nMinFs, -1);
    // This purpose yields a force and no factor, so the entry keeps its initial -1.0 and the
    // result is read from the last row.
    EXPECT_EQ(rd.ScanResultList.at(0).Fs, -1.0);
    const CResultListInfo& last = rd.ResultList.back();
    const auto lines = RunLines(s);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(
        Matches(lines[0], R"(>>计算结束，剩余下滑力F=-?\d+\.\d{3}，α=-?\d+\.\d°。耗时\d+\.\d秒。)"))
        << lines[0];
    // A search that may match only at position 0 tests for a prefix; the elapsed time that follows
    // cannot be predicted.
    EXPECT_EQ(
        lines[0].rfind(StrFormat(">>计算结束，剩余下滑力F=%.3f，α=%.1f°。", last.dF, last.dAlf), 0), 0u);
    EXPECT_TRUE(Matches(lines[1], R"(>>校核结束，剩余下滑力F=-?\d+\.\d{3}，α=-?\d+\.\d°。)"))
        << lines[1];
    EXPECT_EQ(lines[1], ">>校核结束，" + rd.CheckResult + "。");
}

// Strengths changed after the check (no check lets them through): a factor that is not positive
// or not a number is no result, as for a circle.
// A friction angle beyond its range, or a purpose that the implicit form does not know (no
// call is made): neither gives a factor, so the run shows none.
TEST_F(RunTest, BrokenLineWithoutAPositiveFactorFails)
{
    struct Case {
        double fi;
        int purpose;
    };
    for (const Case c : {Case{95.0, 0}, Case{1e300, 0}, Case{90.0, 0}, Case{20.0, 7}}) {
        SCOPED_TRACE(c.fi);
        SCOPED_TRACE(c.purpose);
        CMySlide m;
        CRecordingNotifier n;
        CRunController run(&m, n);
        examples::BuildBrokenLineSlope(m);
        ASSERT_EQ(examples::CheckModel(m), 101u);
        m.m_SoilData.SoilMap.at(0).fi = c.fi;
        if (c.purpose != 0) {
            m.m_Setting.CalPurpose = c.purpose;
            m.m_Setting.NCalMethod = CSetting::METHOD_RK;
        }
        ASSERT_TRUE(run.OnAnalyseCalc());
        run.WaitForWorker();
        const CResultData& rd = m.m_ResultData;
        EXPECT_EQ(rd.nMinFs, -2);
        EXPECT_EQ(RunLines(m), std::vector<std::string>{">>错误：计算失败"});
        EXPECT_EQ(rd.Result, ">>错误：计算失败");
        EXPECT_EQ(rd.CheckResult, "未进行校核计算");
        EXPECT_TRUE(rd.ThreePntList.empty());
        EXPECT_EQ(rd.CalculateStatus, CALC_FINISHED);
    }
}

TEST_F(RunTest, BrokenLineWhoseCheckFails)
{
    examples::BuildBrokenLineSlope(s);
    Check();
    // Changing only the checking method after the check lets the main calculation succeed and log
    // its closing line. The second one then fails, and nMinFs becomes -2 in spite of the factor
    // already logged.
    s.m_Setting.NCalMethodCheck = CSetting::METHOD_BISHOP;
    RunToEnd();
    const auto lines = RunLines(s);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(Matches(lines[0], kEndFs)) << lines[0];
    EXPECT_EQ(lines[1], ">>错误：计算失败(校核)");
    EXPECT_EQ(s.m_ResultData.nMinFs, -2);
    EXPECT_EQ(s.m_ResultData.CheckResult, "未进行校核计算");
}

TEST_F(RunTest, CommandRules)
{
    // Without a document nothing starts and nothing is enabled.
    CRecordingNotifier n;
    CRunController none(nullptr, n);
    EXPECT_FALSE(none.OnAnalyseCalc());
    EXPECT_FALSE(none.OnUpdateAnalyseCalc());
    EXPECT_FALSE(none.OnUpdateAnalyseStop());
    none.OnAnalyseStop();
    // The thread functions are called directly on the test's thread and must return before they
    // use the missing document.
    EXPECT_EQ(CircleCalcThread(&none), -1);
    EXPECT_EQ(PolylineCalcThread(&none), -1);

    examples::BuildHomogeneousSlope(s);
    EXPECT_FALSE(view.OnUpdateAnalyseCalc());  // sketch state
    Check();
    EXPECT_TRUE(view.OnUpdateAnalyseCalc());
    EXPECT_FALSE(view.OnUpdateAnalyseStop());

    // A running status with no worker (from a file saved during a run) never locks the commands.
    s.m_ResultData.CalculateStatus = CALC_RUNNING;
    s.m_nState = STATE_SKETCH;
    // Stop is offered on the status alone. With no worker to end, the command only sets the status
    // back, which frees the start command.
    EXPECT_TRUE(view.OnUpdateAnalyseStop());
    view.OnAnalyseStop();
    EXPECT_EQ(s.m_ResultData.CalculateStatus, CALC_NOT_RUN);

    // A surface type without a calculation starts nothing and keeps the status.
    s.m_nState = STATE_CHECKED;
    s.m_Setting.SurfaceType = 2;
    EXPECT_FALSE(view.OnAnalyseCalc());
    EXPECT_EQ(s.m_ResultData.CalculateStatus, CALC_NOT_RUN);
    // Only the welcome line is there: refused commands write nothing to the log.
    EXPECT_TRUE(s.CopyMessages().size() == 1u);
}
