// Calculation worker, parallel search loop and the view's start and stop commands.
#include "engine/RunController.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <exception>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#include <tbb/task_arena.h>

#include "engine/ErrorText.h"
#include "engine/RunControllerBody.h"
#include "model/MySlide.h"
#include "platform/Text.h"

namespace {

// The one exception of the program: a stopped loop body ends the parallel loop with it.
struct CalcStopped {
    int done;
};

// Far more candidates than any sensible search; a list this long would not fit in memory.
constexpr std::size_t kMaxCandidates = 1000000;

using Lock = std::lock_guard<std::mutex>;

// The steady clock is not moved by changes of the system time, so the difference of two calls is a
// true duration.
long long NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

double Seconds(long long t0, long long t1) { return static_cast<double>(t1 - t0) / 1000.0; }

std::string EndFsText(double fs, long long t0, long long t1)
{
    return StrFormat(">>计算结束，稳定系数Fs=%.3f。耗时%.1f秒。", fs, Seconds(t0, t1));
}

// The check texts that a run stores with its result, and opening compares with.
constexpr const char* kNoCheckText = "未进行校核计算";
std::string CheckFsText(double fs) { return StrFormat("稳定系数Fs=%.3f", fs); }
std::string CheckForceText(const CResultListInfo& last)
{
    return StrFormat("剩余下滑力F=%.3f，α=%.1f°", last.dF, last.dAlf);
}

std::vector<CThreePntInfo> ThreePntsOf(const std::vector<CSurfPntInfo>& points)
{
    std::vector<CThreePntInfo> list(points.size());
    for (std::size_t k = 0; k < points.size(); ++k) {
        list[k].SliceNum = points[k].index;
        list[k].SurfacePnt = points[k].Pnt;
    }
    return list;
}

// Slip points numbered afresh from the critical surface's boundaries.
std::vector<CSurfPntInfo> PointsOf(const std::vector<CThreePntInfo>& list)
{
    std::vector<CSurfPntInfo> points;
    points.reserve(list.size());
    for (std::size_t k = 0; k < list.size(); ++k)
        points.emplace_back(static_cast<int>(k), list[k].SurfacePnt);
    return points;
}

// Both limits are excluded: 1000.0 is the start value of a factor not yet found, and a value that
// is not a number fails the comparisons.
bool UsableFs(double fs) { return fs > 0.0 && fs < 1000.0; }

// Posting must not throw out of a locked section; a lost message only delays the display.
template <class F>
void SafePost(F&& post) noexcept
{
    try {
        post();
    } catch (...) {
    }
}

bool StepOk(double v) { return std::isfinite(v) && v >= 0.01; }

// The first setting with which a circle search could not finish; empty when none.
std::string BadCircleSetting(const CMySlide& s)
{
    const CSetting& st = s.m_Setting;
    const CSurfaceData& sd = s.m_SurfaceData;
    if (st.SliceNum < 5 || st.SliceNum > 500)
        return "SliceNum";
    switch (st.GetSurface) {
    case CSetting::GET_CENTRE_RANGE:
        if (sd.XNum < 1 || sd.XNum > 300)
            return "XNum";
        if (sd.YNum < 1 || sd.YNum > 300)
            return "YNum";
        if (!StepOk(sd.RadiusStep))
            return "RadiusStep";
        break;
    case CSetting::GET_ENTRY_EXIT: {
        if (!StepOk(sd.CircleOutLeftStep))
            return "CircleOutLeftStep";
        if (!StepOk(sd.CircleOutRightStep))
            return "CircleOutRightStep";
        if (!StepOk(sd.CircleOutRadiusStep))
            return "CircleOutRadiusStep";
        std::vector<CPntStr> left, right;
        // Dividing instead of multiplying keeps the product from overflowing. With 2000 left and
        // 600 right points the limit is 1000000 / 600 = 1666, so the list is refused and the left
        // step, having more points, is named. An empty right list skips the division.
        if (sd.GetRangePoints(left, right) && !right.empty() &&
            left.size() > kMaxCandidates / right.size())
            return left.size() > right.size() ? "CircleOutLeftStep" : "CircleOutRightStep";
        break;
    }
    case CSetting::GET_AUTO: {
        if (!StepOk(sd.AutoCircleStep))
            return "AutoCircleStep";
        if (!StepOk(sd.AutoCircleRadiusStep))
            return "AutoCircleRadiusStep";
        std::vector<CPntStr> pts = s.m_GroundData.PntList;
        sd.GetAutoPoints(pts);
        // Tests the number of point pairs, n(n-1)/2, against the limit without forming the
        // product. 1414 points pass, as 1413 is not above 2000000 / 1414 = 1414; with 1415 the
        // quotient is 1413 and 1414 exceeds it.
        if (pts.size() > 1 && (pts.size() - 1) > 2 * kMaxCandidates / pts.size())
            return "AutoCircleStep";
        break;
    }
    default: break;
    }
    return {};
}

// Ends a run that cannot go on: one log line, no result, status finished.
void FailRun(CMySlide& s, CNotifier& nt, const std::string& line) noexcept
{
    {
        Lock lock(s.m_ResultLock);
        s.m_ResultData.nMinFs = -2;
        s.m_ResultData.CalculateStatus = CALC_FINISHED;
        try {
            s.m_vecMessage.push_back(line);
            s.m_ResultData.Result = line;
            s.m_ResultData.CheckResult = kNoCheckText;  // not an earlier run's
        } catch (...) {
        }
    }
    SafePost([&] { nt.PostOutputMessage(); });
}

// The arena all searches run in. Each run has a worker thread of its own; left to itself,
// that thread would get a fresh arena every run and the pool's threads would have to
// find their way into it first, which cost about a third of a short search.
tbb::task_arena& SearchArena()
{
    static tbb::task_arena arena;
    return arena;
}

// One search over the candidate list, spread over the processors.
class CSearchRun
{
public:
    CSearchRun(CRunController& view, CMySlide& s, int n)
        : m_View(view), m_Slide(s), m_bByCentre(s.m_Setting.GetSurface == CSetting::GET_CENTRE_RANGE),
          m_nCount(n), m_dStep(n / 200.0)
    {
    }

    void Run();
    void Loop(const tbb::blocked_range<int>& r);
    void SearchByCentreTask(int i) { Body(i, true); }
    void SearchByArcEndsTask(int i) { Body(i, false); }

private:
    void Body(int i, bool byCentre);

    CRunController& m_View;
    CMySlide& m_Slide;
    const bool m_bByCentre;
    const int m_nCount;
    const double m_dStep;
    // Hands the run's state to the loop's threads in a way the thread checker sees too
    // (oneTBB's own hand-over of tasks happens inside the uninstrumented library).
    std::atomic<bool> m_bStarted{false};
    // Under m_ResultLock:
    double m_dLeast = 1000.0;
    int m_nDone = 0;
    int m_nSince = 0;
};

void CSearchRun::Body(int i, bool byCentre)
{
    CResultData& rd = m_Slide.m_ResultData;
    if (m_View.StopEvent().IsSet()) {
        int done;
        {
            Lock lock(m_Slide.m_ResultLock);
            done = m_nDone;
        }
        throw CalcStopped{done};
    }

    std::vector<CResultListInfo> rows;
    std::vector<CSurfPntInfo> points;
    std::vector<CAnchorResultInfo> anchors;
    CScanResultInfo& cand = rd.ScanResultList[static_cast<std::size_t>(i)];
    // The stop ends the candidate's search after its current trial circle.
    CSearchStop stop{[this] { return m_View.StopEvent().IsSet(); }};
    const int code = byCentre ? m_Slide.SearchByCentre(cand, rows, points, anchors, &stop)
                              : m_Slide.SearchByArcEnds(cand, rows, points, anchors, &stop);
    const double fs = cand.Fs;
    const bool usable = code == 101 && UsableFs(fs);
    std::vector<CThreePntInfo> three;
    std::string text;
    if (usable) {
        three = ThreePntsOf(points);
        text = StrFormat(">>计算中，稳定系数Fs=%.3f（%d/%d）", fs, i + 1, m_nCount);
    }

    CNotifier& nt = m_View.Notifier();
    Lock lock(m_Slide.m_ResultLock);
    // Equal factors: the lower index wins, whatever the order of finishing.
    if (usable && (fs < m_dLeast || (fs == m_dLeast && i < rd.nMinFs))) {
        m_dLeast = fs;
        rd.nMinFs = i;
        rd.ResultList.swap(rows);
        rd.AnchorResultList.swap(anchors);
        rd.ThreePntList.swap(three);
        rd.Result.swap(text);
        SafePost([&] { nt.InvalidateView(); });
    }
    // A candidate cut short keeps the best circle it found but is not counted as done.
    if (stop.stopped)
        throw CalcStopped{m_nDone};
    ++m_nDone;
    ++m_nSince;
    if (m_nSince >= m_dStep) {
        const int done = m_nDone;
        SafePost([&] { nt.PostProgress(done, m_nCount); });
        m_nSince = 0;
    }
}

void CSearchRun::Loop(const tbb::blocked_range<int>& r)
{
    (void)m_bStarted.load(std::memory_order_acquire);
    for (int i = r.begin(); i != r.end(); ++i) {
        if (m_bByCentre)
            SearchByCentreTask(i);
        else
            SearchByArcEndsTask(i);
    }
}

// Blocks until the loop is over, then writes the closing line. A stopped search goes the same way:
// its best candidate so far stays the result, and the failure text appears only if nMinFs is still
// negative.
void CSearchRun::Run()
{
    CResultData& rd = m_Slide.m_ResultData;
    CNotifier& nt = m_View.Notifier();
    const long long t0 = NowMs();
    m_bStarted.store(true, std::memory_order_release);
    try {
        // A grain of 1 allows splitting down to single candidates, so idle threads can take over
        // work when candidates differ in cost. execute returns once the loop is done, and an
        // exception from the loop arrives in the catch below.
        SearchArena().execute([this] {
            tbb::parallel_for(tbb::blocked_range<int>(0, m_nCount, 1), CSearchBody<CSearchRun>{this},
                              tbb::auto_partitioner());
        });
    } catch (const CalcStopped& stopped) {
        Lock lock(m_Slide.m_ResultLock);
        m_Slide.m_vecMessage.push_back(
            StrFormat(">>计算到%.1f%%，用户中断!", stopped.done * 100.0 / m_nCount));
    }
    const long long t1 = NowMs();
    {
        Lock lock(m_Slide.m_ResultLock);
        const std::string text =
            rd.nMinFs >= 0
                ? EndFsText(rd.ScanResultList.at(static_cast<std::size_t>(rd.nMinFs)).Fs, t0, t1)
                : std::string(">>计算失败！");
        m_Slide.m_vecMessage.push_back(text);
        // The running text gives way to the closing line, which is what a saved run shows.
        rd.Result = text;
        m_Slide.CalThreePnt(rd.ThreePntList);
    }
    nt.PostOutputMessage();
}

// Runs the single candidate 0 on the worker itself, with no parallel loop and no look at the stop
// event. Progress goes in three fixed steps.
void GivenCircle(CRunController& view, CMySlide& s)
{
    CResultData& rd = s.m_ResultData;
    CNotifier& nt = view.Notifier();
    const long long t0 = NowMs();
    nt.PostProgress(1, 3);
    std::vector<CResultListInfo> rows;
    std::vector<CSurfPntInfo> points;
    std::vector<CAnchorResultInfo> anchors;
    CScanResultInfo& cand = rd.ScanResultList.at(0);
    const int code = s.CalCircle(cand, rows, points, anchors, true);
    const long long t1 = NowMs();

    const bool ok = code == 101 && UsableFs(cand.Fs);
    std::vector<CThreePntInfo> three;
    // A 101 with a factor out of range shows the text for an unknown error.
    const std::string text = ok ? EndFsText(cand.Fs, t0, t1) : GetErrorText(code);
    if (ok) {
        three = ThreePntsOf(points);
        s.CalThreePnt(three);
    }
    {
        Lock lock(s.m_ResultLock);
        if (ok) {
            rd.nMinFs = 0;
            rd.ResultList.swap(rows);
            rd.AnchorResultList.swap(anchors);
            rd.ThreePntList.swap(three);
        } else {
            // -2 means no result; CheckCriticalCircle then returns before it reads the lists.
            rd.nMinFs = -2;
        }
        s.m_vecMessage.push_back(text);
        rd.Result = text;
    }
    nt.InvalidateView();
    nt.PostProgress(2, 3);
    nt.PostProgress(3, 3);
    nt.PostOutputMessage();
}

// Check calculation of the critical circle on its own slice boundaries.
void CheckCriticalCircle(CMySlide& s)
{
    CResultData& rd = s.m_ResultData;
    std::vector<CSurfPntInfo> points;
    CScanResultInfo check;
    {
        Lock lock(s.m_ResultLock);
        rd.CheckResult = kNoCheckText;
        if (rd.nMinFs < 0)
            return;
        points = PointsOf(rd.ThreePntList);
        const CScanResultInfo& best = rd.ScanResultList.at(static_cast<std::size_t>(rd.nMinFs));
        check.CircleCentre = best.CircleCentre;
        check.Radius = best.Radius;
    }
    std::vector<CResultListInfo> rows;
    const int code = s.CheckCircle(std::move(points), check, rows);
    Lock lock(s.m_ResultLock);
    if (code == 101) {
        rd.CheckResult = CheckFsText(check.Fs);
        s.m_vecMessage.push_back(">>校核结束，" + rd.CheckResult);
    } else {
        s.m_vecMessage.push_back(GetErrorText(code) + "(校核)");
    }
}

// Order matters: old results are cleared, the settings are tested before BuildSearchList works
// with them, the list is swapped in before a candidate is used, and the finished status comes
// after the check. Returns -1 for bad settings or an empty list and 0 otherwise, even if no
// candidate gave a factor.
int CircleCalc(CRunController& view, CMySlide& s)
{
    CResultData& rd = s.m_ResultData;
    CNotifier& nt = view.Notifier();
    {
        Lock lock(s.m_ResultLock);
        rd.nMinFs = -2;
        rd.ScanResultList.clear();
        rd.ThreePntList.clear();
        rd.ResultList.clear();
        rd.AnchorResultList.clear();
    }
    const std::string bad = BadCircleSetting(s);
    if (!bad.empty()) {
        FailRun(s, nt, ">>错误：参数" + bad + "超出范围");
        return -1;
    }
    std::vector<CScanResultInfo> list;
    const int n = s.BuildSearchList(list);
    {
        Lock lock(s.m_ResultLock);
        rd.ScanResultList.swap(list);
    }
    if (n <= 0) {
        FailRun(s, nt, ">>错误：未圆心坐标集合，计算失败！");
        return -1;
    }
    if (s.m_Setting.GetSurface == CSetting::GET_CENTRE_RADIUS)
        GivenCircle(view, s);
    else
        CSearchRun(view, s, n).Run();
    CheckCriticalCircle(s);
    {
        // Comes last, because OnUpdateAnalyseCalc can offer a new start once the status is no
        // longer running.
        Lock lock(s.m_ResultLock);
        rd.CalculateStatus = CALC_FINISHED;
    }
    nt.PostOutputMessage();
    return 0;
}

int PolylineCalc(CRunController& view, CMySlide& s)
{
    CResultData& rd = s.m_ResultData;
    CNotifier& nt = view.Notifier();
    const bool force = s.m_Setting.CalPurpose == CSetting::PURPOSE_RESIDUAL_FORCE;
    {
        Lock lock(s.m_ResultLock);
        rd.nMinFs = -2;
        rd.ScanResultList.clear();
        rd.ThreePntList.clear();
        rd.ResultList.clear();
        rd.AnchorResultList.clear();
        rd.ScanResultList.emplace_back();
    }
    double f = 1000.0;
    const long long t0 = NowMs();
    nt.PostProgress(1, 3);
    std::vector<CResultListInfo> rows;
    std::vector<CSurfPntInfo> points;
    std::vector<CAnchorResultInfo> anchors;
    int code = s.CalPolyline(rows, points, anchors, f);
    const long long t1 = NowMs();
    // A purpose the methods do not know makes no call: nothing was calculated, so no result.
    if (code == 101 && rows.empty())
        code = 112;

    std::string text;
    std::vector<CThreePntInfo> three;
    if (code == 101) {
        three = ThreePntsOf(points);
        s.CalThreePnt(three);
        text = force ? StrFormat(">>计算结束，剩余下滑力F=%.3f，α=%.1f°。耗时%.1f秒。", rows.back().dF,
                                 rows.back().dAlf, Seconds(t0, t1))
                     : EndFsText(f, t0, t1);
    } else {
        text = GetErrorText(code);
    }
    std::vector<CSurfPntInfo> checkPoints;
    {
        Lock lock(s.m_ResultLock);
        rd.ResultList.swap(rows);
        if (code == 101) {
            rd.nMinFs = -1;
            rd.ThreePntList.swap(three);
            rd.AnchorResultList.swap(anchors);
            if (!force)
                rd.ScanResultList.at(0).Fs = f;
            checkPoints = PointsOf(rd.ThreePntList);
        } else {
            rd.nMinFs = -2;
        }
        s.m_vecMessage.push_back(text);
        rd.Result = text;
        rd.CheckResult = kNoCheckText;
    }
    nt.InvalidateView();
    nt.PostProgress(2, 3);
    nt.PostOutputMessage();

    if (code == 101) {
        std::vector<CResultListInfo> checkRows;
        double f2 = 1000.0;
        int code2 = s.CheckPolyline(std::move(checkPoints), checkRows, f2);
        if (code2 == 101 && checkRows.empty())
            code2 = 112;
        Lock lock(s.m_ResultLock);
        if (code2 == 101) {
            rd.CheckResult = force ? CheckForceText(checkRows.back()) : CheckFsText(f2);
            s.m_vecMessage.push_back(">>校核结束，" + rd.CheckResult + "。");
        } else {
            rd.nMinFs = -2;
            s.m_vecMessage.push_back(GetErrorText(code2) + "(校核)");
        }
    }
    nt.PostProgress(3, 3);
    {
        Lock lock(s.m_ResultLock);
        rd.CalculateStatus = CALC_FINISHED;
    }
    nt.PostOutputMessage();
    return 0;
}

// Last stop for exceptions: one leaving the thread function would call std::terminate. Here it
// becomes a failed run with the unknown-error text, and the status does not stay at running.
template <class F>
int RunWorker(CRunController* view, F&& calc)
{
    CMySlide* s = view ? view->GetDocument() : nullptr;
    if (!s)
        return -1;
    try {
        return calc(*view, *s);
    } catch (...) {
        FailRun(*s, view->Notifier(), GetErrorText(0));
        return -1;
    }
}

}  // namespace

namespace {

// Equal but for the last digits; neither side may be infinite or undefined.
bool SameValue(double a, double b)
{
    if (!std::isfinite(a) || !std::isfinite(b))
        return false;
    return a == b || std::fabs(a - b) <= 1e-9 * std::fmax(1.0, std::fmax(std::fabs(a), std::fabs(b)));
}

bool SamePoint(const CPntStr& a, const CPntStr& b) { return SameValue(a.x, b.x) && SameValue(a.y, b.y); }

bool SameCircle(const CScanResultInfo& a, const CScanResultInfo& b)
{
    return UsableFs(a.Fs) && SameValue(a.Fs, b.Fs) && SamePoint(a.CircleCentre, b.CircleCentre) &&
           SameValue(a.Radius, b.Radius);
}

// The slip points of the check calculation, as a run takes them from the surface's points.
std::vector<CSurfPntInfo> CheckPointsOf(const CMySlide& s, const std::vector<CSurfPntInfo>& points)
{
    std::vector<CThreePntInfo> three = ThreePntsOf(points);
    s.CalThreePnt(three);
    return PointsOf(three);
}

// The check text that a run ending with the stored critical circle writes.
std::string CircleCheckText(const CMySlide& s, const CScanResultInfo& best, bool span)
{
    CScanResultInfo cand = best;
    cand.Fs = -1.0;
    std::vector<CResultListInfo> rows;
    std::vector<CSurfPntInfo> points;
    std::vector<CAnchorResultInfo> anchors;
    if (s.CalCircle(cand, rows, points, anchors, span) != 101)
        return {};
    CScanResultInfo check;
    check.CircleCentre = best.CircleCentre;
    check.Radius = best.Radius;
    rows.clear();
    if (s.CheckCircle(CheckPointsOf(s, points), check, rows) != 101)
        return kNoCheckText;
    return CheckFsText(check.Fs);
}

bool BrokenLineHolds(const CMySlide& s)
{
    const CResultData& rd = s.m_ResultData;
    if (rd.nMinFs != -1 || rd.ScanResultList.size() != 1)
        return false;
    std::vector<CResultListInfo> rows;
    std::vector<CSurfPntInfo> points;
    std::vector<CAnchorResultInfo> anchors;
    double f = 1000.0;
    if (s.CalPolyline(rows, points, anchors, f) != 101 || rows.empty())
        return false;
    const bool force = s.m_Setting.CalPurpose == CSetting::PURPOSE_RESIDUAL_FORCE;
    if (force ? rd.ResultList.empty() || !SameValue(rows.back().dF, rd.ResultList.back().dF) ||
                    !SameValue(rows.back().dAlf, rd.ResultList.back().dAlf)
              : !UsableFs(f) || !SameValue(f, rd.ScanResultList.front().Fs))
        return false;
    // The check calculation, whose text is shown with the result.
    std::vector<CResultListInfo> checkRows;
    double f2 = 1000.0;
    if (s.CheckPolyline(CheckPointsOf(s, points), checkRows, f2) != 101 || checkRows.empty())
        return false;
    return (force ? CheckForceText(checkRows.back()) : CheckFsText(f2)) == rd.CheckResult;
}

// Trial circles of the critical candidate's search that opening a file repeats at most, fewer
// when each has many slice pieces (slices and the vertices above them) and many records that
// every piece visits (layers, loads, anchors).
int MaxRecheckTrials(const CMySlide& s)
{
    double pieces = std::max(1, s.m_Setting.SliceNum) +
                    static_cast<double>(s.m_GroundData.PntList.size() + s.m_WaterData.PntList.size());
    for (const auto& [key, layer] : s.m_SoilData.SoilMap)
        pieces += static_cast<double>(layer.PntList.size());
    const double records =
        static_cast<double>(s.m_SoilData.SoilMap.size() + s.m_PntLoadData.LoadList.size() +
                            s.m_DistLoadData.LoadList.size() + s.m_AnchorData.AnchorMap.size()) +
        1.0;
    return static_cast<int>(std::clamp(2e6 / (pieces * records), 1.0, 1000.0));
}

bool CriticalCircleHolds(const CMySlide& s)
{
    const CResultData& rd = s.m_ResultData;
    if (!BadCircleSetting(s).empty() || rd.nMinFs < 0)
        return false;
    // The candidates a run with these settings searches: as many as stored, the critical one
    // where it was.
    std::vector<CScanResultInfo> list;
    const std::size_t n = static_cast<std::size_t>(std::max(0, s.BuildSearchList(list)));
    const std::size_t i = static_cast<std::size_t>(rd.nMinFs);
    if (n != rd.ScanResultList.size() || i >= n)
        return false;
    const CScanResultInfo& stored = rd.ScanResultList[i];
    // The critical candidate is the least of all, the first of equals, as the search keeps it.
    for (std::size_t k = 0; k < n; ++k) {
        const double fs = rd.ScanResultList[k].Fs;
        if (k != i && UsableFs(fs) && (fs < stored.Fs || (fs == stored.Fs && k < i)))
            return false;
    }
    CScanResultInfo cand = list[i];
    std::vector<CResultListInfo> rows;
    std::vector<CSurfPntInfo> points;
    std::vector<CAnchorResultInfo> anchors;
    const int mode = s.m_Setting.GetSurface;
    if (mode == CSetting::GET_CENTRE_RADIUS)
        return s.CalCircle(cand, rows, points, anchors, true) == 101 && SameCircle(cand, stored);
    // A search: the critical candidate's own radii or rises, with the steps of these settings,
    // until the stored circle is the best so far (a stopped run may have cut the search short
    // there). One too long to repeat on opening is left for the stored circle alone.
    const int maxTrials = MaxRecheckTrials(s);
    int trials = 0;
    bool reached = false;
    CSearchStop stop{[&] {
        reached = reached || SameCircle(cand, stored);
        return reached || ++trials > maxTrials;
    }};
    const int code = mode == CSetting::GET_CENTRE_RANGE
                         ? s.SearchByCentre(cand, rows, points, anchors, &stop)
                         : s.SearchByArcEnds(cand, rows, points, anchors, &stop);
    if (reached || (code == 101 && SameCircle(cand, stored)))
        return true;
    if (!stop.stopped)
        return false;
    cand = stored;
    cand.Fs = -1.0;
    return s.CalCircle(cand, rows, points, anchors, mode != CSetting::GET_CENTRE_RANGE) == 101 &&
           SameCircle(cand, stored);
}

bool CircleHolds(const CMySlide& s)
{
    if (!CriticalCircleHolds(s))
        return false;
    const CResultData& rd = s.m_ResultData;
    const CScanResultInfo& best = rd.ScanResultList[static_cast<std::size_t>(rd.nMinFs)];
    return CircleCheckText(s, best, s.m_Setting.GetSurface != CSetting::GET_CENTRE_RANGE) ==
           rd.CheckResult;
}

}  // namespace

bool StoredResultHolds(const CMySlide& s)
{
    try {
        switch (s.m_Setting.SurfaceType) {
        case CSetting::SURFACE_CIRCLE: return CircleHolds(s);
        case CSetting::SURFACE_POLYLINE: return BrokenLineHolds(s);
        default: return false;
        }
    } catch (const std::exception&) {
        return false;
    }
}

int CircleCalcThread(CRunController* view) { return RunWorker(view, CircleCalc); }

int PolylineCalcThread(CRunController* view) { return RunWorker(view, PolylineCalc); }

// slide may be null; starting is then refused. Otherwise slide and notifier must stay alive until
// the destructor has ended the worker.
CRunController::CRunController(CMySlide* slide, CNotifier& notifier)
    : m_pSlide(slide), m_Notifier(notifier)
{
}

// Destroying a std::thread that is still joinable terminates the program, so the worker is stopped
// and joined first.
CRunController::~CRunController() { OnAnalyseStop(); }

bool CRunController::OnAnalyseCalc()
{
    if (!m_pSlide)
        return false;
    if (m_pCalcThread.joinable()) {
        if (m_bRunning.load())
            return false;  // a second start is refused while the worker runs
        m_pCalcThread.join();
    }
    const int type = m_pSlide->m_Setting.SurfaceType;
    if (type != CSetting::SURFACE_CIRCLE && type != CSetting::SURFACE_POLYLINE)
        return false;
    m_hStopEvent.Reset();

    // The status is set before the worker can write its own, and put back when no worker starts.
    Lock lock(m_pSlide->m_ResultLock);
    CResultData& rd = m_pSlide->m_ResultData;
    const int oldStatus = rd.CalculateStatus;
    const std::int64_t oldTime = rd.CalculateTime;
    rd.CalculateStatus = CALC_RUNNING;
    rd.CalculateTime = static_cast<std::int64_t>(std::time(nullptr));
    m_bRunning.store(true);
    try {
        m_pCalcThread = std::thread([this, type] {
            const int code =
                type == CSetting::SURFACE_CIRCLE ? CircleCalcThread(this) : PolylineCalcThread(this);
            m_nExitCode.store(code);
            m_bRunning.store(false);
            SafePost([this] { m_Notifier.PostCalcEnded(); });
        });
    } catch (...) {
        m_bRunning.store(false);
        rd.CalculateStatus = oldStatus;
        rd.CalculateTime = oldTime;
        return false;
    }
    return true;
}

// Waits without asking the worker to stop. After the join the thread is no longer joinable, so a
// second call does nothing.
void CRunController::EndThread()
{
    if (m_pCalcThread.joinable())
        m_pCalcThread.join();
}

void CRunController::OnAnalyseStop()
{
    // The join comes before the lock is taken: the worker needs the same lock to finish, and
    // holding it here would leave both waiting for ever.
    if (m_pCalcThread.joinable()) {
        if (m_bRunning.load())
            m_hStopEvent.Set();
        EndThread();
    }
    if (!m_pSlide)
        return;
    // A running status with no worker behind it (left in a saved file) is cleared.
    Lock lock(m_pSlide->m_ResultLock);
    if (m_pSlide->m_ResultData.CalculateStatus == CALC_RUNNING)
        m_pSlide->m_ResultData.CalculateStatus = CALC_NOT_RUN;
}

void CRunController::RequestStop()
{
    if (m_bRunning.load()) {
        m_hStopEvent.Set();
        return;
    }
    OnAnalyseStop();
}

void CRunController::OnCalcEnded()
{
    if (m_pCalcThread.joinable() && !m_bRunning.load())
        m_pCalcThread.join();
}

void CRunController::WaitForWorker() { EndThread(); }

bool CRunController::OnUpdateAnalyseCalc() const
{
    if (!m_pSlide || m_pSlide->m_nState != STATE_CHECKED)
        return false;
    // The status decides here, not the worker flag, so a running status left in a saved file
    // blocks the start until the stop command clears it.
    Lock lock(m_pSlide->m_ResultLock);
    return m_pSlide->m_ResultData.CalculateStatus != CALC_RUNNING;
}

bool CRunController::OnUpdateAnalyseStop() const
{
    if (!m_pSlide)
        return false;
    bool running;
    {
        Lock lock(m_pSlide->m_ResultLock);
        running = m_pSlide->m_ResultData.CalculateStatus == CALC_RUNNING;
    }
    // Without a worker the stop command stays available to clear a running status in any state.
    // A stop already asked for shows as the command disabled until the worker has ended.
    return running && !IsStopping() && (m_pSlide->m_nState == STATE_CHECKED || !IsRunning());
}
