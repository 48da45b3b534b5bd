// Candidate slip surfaces and the search around one candidate.
#include <cmath>
#include <utility>

#include "geometry/Circle.h"
#include "geometry/Polyline.h"
#include "model/MySlide.h"

namespace {

// Fs starts at -1, which KeepTrial never accepts, so a candidate whose search finds nothing keeps
// a factor that can't pass for a result.
CScanResultInfo MakeCandidate(int index, const CPntStr& centre, double radius, const CPntStr& start,
                              const CPntStr& end)
{
    CScanResultInfo rec;
    rec.index = index;
    rec.CircleCentre = centre;
    rec.Radius = radius;
    rec.Fs = -1.0;
    rec.ArcStartPnt = start;
    rec.ArcEndPnt = end;
    return rec;
}

// Scratch lists of one search, reused from trial to trial.
struct TrialLists {
    // After a kept trial these hold the caller's former lists, because KeepTrial swaps instead of
    // copying.
    std::vector<CResultListInfo> rows;
    std::vector<CSurfPntInfo> points;
    std::vector<CAnchorResultInfo> anchors;
};

// Keeps the trial when it beats the best so far; returns true when the trial is usable.
bool KeepTrial(int code, CScanResultInfo& trial, TrialLists& t, double& best, CScanResultInfo& candidate,
               std::vector<CResultListInfo>& rows, std::vector<CSurfPntInfo>& points,
               std::vector<CAnchorResultInfo>& anchors)
{
    // Written as a negated comparison so that a factor that is not a number is rejected too.
    if (code != 101 || !(trial.Fs > 0.0))
        return false;
    // Strictly smaller: of two trials with equal factors the earlier one stays. The candidate's
    // index is left alone, so the record keeps its place in the search list.
    if (trial.Fs < best) {
        best = trial.Fs;
        candidate.CircleCentre = trial.CircleCentre;
        candidate.Radius = trial.Radius;
        candidate.Fs = trial.Fs;
        candidate.ArcStartPnt = trial.ArcStartPnt;
        candidate.ArcEndPnt = trial.ArcEndPnt;
        rows.swap(t.rows);
        points.swap(t.points);
        anchors.swap(t.anchors);
    }
    return true;
}

// True when the search is told to stop before its next trial circle.
bool StopNow(CSearchStop* stop)
{
    // Without a stop object or a poll function the search runs to its end.
    if (stop == nullptr || !stop->poll || !stop->poll())
        return false;
    // Tells the caller that the search was cut short; the return code alone doesn't show it.
    stop->stopped = true;
    return true;
}

}  // namespace

// Replaces the list and returns its size. Each record's index equals its position; settings that
// yield no candidate leave the list empty.
int CMySlide::BuildSearchList(std::vector<CScanResultInfo>& list) const
{
    list.clear();
    const CSurfaceData& sd = m_SurfaceData;
    switch (m_Setting.GetSurface) {
    case CSetting::GET_CENTRE_RADIUS:
        if (sd.CalArc)
            list.push_back(MakeCandidate(0, sd.CircleCentre, sd.CircleRadius, sd.ArcStart, sd.ArcEnd));
        break;
    case CSetting::GET_CENTRE_RANGE: {
        // Both counts are divisors below, and they count intervals, not grid points.
        if (sd.XNum < 1 || sd.YNum < 1)
            break;
        const CPntStr& p1 = sd.ScanCentreRange[0];
        const CPntStr& p2 = sd.ScanCentreRange[1];
        // The grid grows from p1 towards larger x and y. With x from 10 to 20 and XNum 5, dx is 2
        // and there are six columns: 10, 12, up to 20.
        const double dx = std::fabs(p2.x - p1.x) / sd.XNum;
        const double dy = std::fabs(p2.y - p1.y) / sd.YNum;
        list.reserve(static_cast<size_t>(sd.XNum + 1) * static_cast<size_t>(sd.YNum + 1));
        for (int j = 0; j <= sd.YNum; ++j)
            for (int i = 0; i <= sd.XNum; ++i)
                list.push_back(MakeCandidate(static_cast<int>(list.size()),
                                             CPntStr(p1.x + i * dx, p1.y + j * dy), 0.0, CPntStr(),
                                             CPntStr()));
        break;
    }
    case CSetting::GET_ENTRY_EXIT: {
        std::vector<CPntStr> left, right;
        if (!sd.GetRangePoints(left, right))
            break;
        for (const CPntStr& a : left)
            for (const CPntStr& b : right) {
                // Two coinciding points span no chord, so no circle can be laid through them.
                if (std::fabs(a.x - b.x) < 0.0001 && std::fabs(a.y - b.y) < 0.0001)
                    continue;
                // The point from the right list becomes the arc's start and the left one its end;
                // the automatic pairs below likewise start at the later point.
                list.push_back(MakeCandidate(static_cast<int>(list.size()), CPntStr(), 0.0, b, a));
            }
        break;
    }
    case CSetting::GET_AUTO: {
        std::vector<CPntStr> pts = m_GroundData.PntList;
        sd.GetAutoPoints(pts);
        const size_t n = pts.size();
        // Each unordered pair appears once: 4 points give 4 * 3 / 2 = 6 candidates.
        if (n >= 2)
            list.reserve(n * (n - 1) / 2);
        for (size_t i = 0; i < n; ++i)
            for (size_t j = i + 1; j < n; ++j)
                list.push_back(
                    MakeCandidate(static_cast<int>(list.size()), CPntStr(), 0.0, pts[j], pts[i]));
        break;
    }
    default: break;
    }
    return static_cast<int>(list.size());
}

// Tries growing radii around a fixed centre and leaves the circle with the lowest factor in
// candidate, with its lists in the output vectors. Returns 101 if a trial was usable, otherwise
// 112.
int CMySlide::SearchByCentre(CScanResultInfo& candidate, std::vector<CResultListInfo>& rows,
                             std::vector<CSurfPntInfo>& points, std::vector<CAnchorResultInfo>& anchors,
                             CSearchStop* stop) const
{
    const std::vector<CPntStr>& ground = m_GroundData.PntList;
    const CPntStr centre = candidate.CircleCentre;
    // With fewer than two ground points dmin stays above dmax, and no radius is tried.
    double dmin = 10000.0, dmax = -1.0;
    for (size_t k = 0; k + 1 < ground.size(); ++k) {
        const double d = CalPntToSegmentDist(centre, ground[k], ground[k + 1]);
        if (d < dmin)
            dmin = d;
        if (d > dmax)
            dmax = d;
    }
    // Segment distances measure to the nearest point of each segment, so the farthest reach of the
    // ground has to come from its vertices.
    for (const CPntStr& p : ground) {
        const double d = CalPntDist(centre, p);
        if (d > dmax)
            dmax = d;
    }

    const double step = m_SurfaceData.RadiusStep;
    double best = 1000.0;
    int result = 112;
    // Zero, negative, infinite and not-a-number steps all end here; a step of zero would never
    // advance the radius.
    if (!(step > 0.0) || !std::isfinite(step))
        return result;
    // Only radii in this range can meet the ground below the centre; the others give no arc.
    double nearest = 0.0, farthest = 0.0;
    const bool bounded = CalCircleCrossReach(ground, centre.x, centre.y, nearest, farthest);
    double r = dmin + step;
    if (bounded) {
        // Radii short of the ground are passed over in the loop's own steps, or, when there
        // are very many of them (a centre far from the model), in one stride.
        for (long k = 0; r < nearest && r < dmax && k < (1L << 16); ++k) {
            // At a very large radius a small step vanishes in rounding, and r would stand still.
            if (r + step == r)
                return result;
            r += step;
        }
        // Rounding down keeps r on the step grid and not past nearest. From r = 70000 with step 1
        // and nearest 90000.5, the stride is 20000 and r becomes 90000.
        if (r < nearest && r < dmax)
            r += std::floor((nearest - r) / step) * step;
    }
    TrialLists t;
    for (; r < dmax; r += step) {
        if (bounded && r > farthest)
            break;  // this circle and every larger one pass below the whole ground line
        if (StopNow(stop))
            break;
        CScanResultInfo trial = MakeCandidate(candidate.index, centre, r, CPntStr(), CPntStr());
        t.anchors.clear();
        const int code = CalCircle(trial, t.rows, t.points, t.anchors, false);
        if (KeepTrial(code, trial, t, best, candidate, rows, points, anchors))
            result = 101;
        if (r + step == r)  // step lost below the radius' precision
            break;
    }
    // A stopped search still returns the best of the trials made so far.
    return result;
}

// Keeps both arc ends fixed and varies the arc's height over the chord, with the same result codes
// and best-trial rule as SearchByCentre.
int CMySlide::SearchByArcEnds(CScanResultInfo& candidate, std::vector<CResultListInfo>& rows,
                              std::vector<CSurfPntInfo>& points, std::vector<CAnchorResultInfo>& anchors,
                              CSearchStop* stop) const
{
    // Copied because KeepTrial writes the arc ends of the candidate while the loop still needs the
    // original ones.
    const CPntStr a = candidate.ArcStartPnt;
    const CPntStr b = candidate.ArcEndPnt;
    const double len = CalPntDist(a, b);
    const double step = m_Setting.GetSurface == CSetting::GET_AUTO ? m_SurfaceData.AutoCircleRadiusStep
                                                                   : m_SurfaceData.CircleOutRadiusStep;
    double best = 1000.0;
    int result = 112;
    if (!(step > 0.0) || !std::isfinite(step))
        return result;
    TrialLists t;
    // The bound is strict: a chord of length 10 with step 1 gives the heights 1, 2, 3 and 4.
    for (double h = step; h < len / 2.0; h += step) {
        if (StopNow(stop))
            break;
        // Despite the function's name, p serves as the third point on the circle; the centre comes
        // from the call below.
        const CPntStr p = CalCircleCentreByChord(a, b, h);
        double R = 0.0;
        CPntStr centre;
        // A height that gives no circle is skipped, and the search goes on with the next one.
        if (CalCircleBy3Pnts(a, b, p, R, centre)) {
            CScanResultInfo trial = MakeCandidate(candidate.index, centre, R, a, b);
            t.anchors.clear();
            const int code = CalCircle(trial, t.rows, t.points, t.anchors, true);
            if (KeepTrial(code, trial, t, best, candidate, rows, points, anchors))
                result = 101;
        }
        if (h + step == h)
            break;
    }
    return result;
}

// Appends points along the lower arc between the circle's entry and exit, or returns 113 and
// appends nothing when these aren't found.
int CMySlide::GetArcPoints(std::vector<CSurfPntInfo>& points, bool span, CPntStr centre, double spanX,
                           double R) const
{
    CPntStr pair[2];
    if (!CalCircleEntryExit(span, m_GroundData.PntList, centre.x, centre.y, R, spanX, pair))
        return 113;
    // At least one slice, so that the division for dx is defined.
    const int n = m_Setting.SliceNum >= 1 ? m_Setting.SliceNum : 1;
    const double xa = pair[0].x, xb = pair[1].x;
    const double dx = (xb - xa) / n;
    points.reserve(points.size() + static_cast<size_t>(n) + 1);
    points.emplace_back(0, pair[0]);
    for (int k = 1; k < n; ++k) {
        const double x = xa + k * dx;
        const double t = R * R - (x - centre.x) * (x - centre.x);
        // Here x lies outside the circle and has no arc height. The point is left out, which
        // leaves a gap in the indices.
        if (t < 0.0)
            continue;
        // The minus sign picks the lower half of the circle: centre (10, 20), R = 10 and x = 16
        // give t = 64 and y = 12.
        points.emplace_back(k, CPntStr(x, centre.y - std::sqrt(t)));
    }
    // The exit point is taken as found, not recomputed from the circle, so the arc ends exactly
    // there.
    points.emplace_back(n, pair[1]);
    return 101;
}
