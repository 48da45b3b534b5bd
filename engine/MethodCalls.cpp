// Slicing a trial surface and handing it to the methods library.
#include <cmath>
#include <utility>

#include "model/MySlide.h"

namespace {

// Calls the library for a circle with method m; fs is written as the table says.
// Returns the library's code, or 112 for an unknown method.
int CallCircleMethod(const CMySlide& s, int m, std::vector<CSliceInfo>&& slices,
                     std::vector<CResultListInfo>& rows, double& fs, bool& wrote)
{
    const auto dir = static_cast<std::uint32_t>(s.m_Setting.Direction);
    const auto am = static_cast<std::uint32_t>(s.m_Setting.AnalysisMethod);
    // Cleared first so that an unknown method, or a call that returns no rows, leaves the caller's
    // factor alone.
    wrote = false;
    switch (m) {
    case CSetting::METHOD_FELLENIUS:
    case CSetting::METHOD_BISHOP: {
        const std::uint32_t code =
            m == CSetting::METHOD_FELLENIUS
                ? s.m_Solution.FelleniusCalculate(std::move(slices), dir, am, rows)
                : s.m_Solution.BishopCalculate(std::move(slices), dir, am, rows);
        // The factor is taken from the last row whatever the code says, so callers must still look
        // at the code.
        if (!rows.empty()) {
            fs = rows.back().dFs;
            wrote = true;
        }
        return static_cast<int>(code);
    }
    case CSetting::METHOD_KT: {
        // If the call leaves f as it is, fs becomes 1000, which CheckCircle refuses through its
        // upper limit.
        double f = 1000.0;
        // The first argument is fixed at 1.0 here, whereas the broken line passes ForceFs, so that
        // setting has no effect on a circle.
        const std::uint32_t code =
            s.m_Solution.TransferCalculate1(1.0, std::move(slices), dir, am, rows, f);
        fs = f;
        wrote = true;
        return static_cast<int>(code);
    }
    case CSetting::METHOD_RK: {
        double f = 1000.0;
        const std::uint32_t code = s.m_Solution.TransferCalculate2(std::move(slices), dir, am, rows, f);
        fs = f;
        wrote = true;
        return static_cast<int>(code);
    }
    default: return 112;
    }
}

// Method codes 0 to 3; the calculation purpose plays no part on a circle.
bool IsCircleMethod(int m) { return m >= CSetting::METHOD_FELLENIUS && m <= CSetting::METHOD_RK; }

// Library call for the broken line with method m; Fs is written except for the residual force.
int CallPolylineMethod(const CMySlide& s, int m, std::vector<CSliceInfo>&& slices,
                       std::vector<CResultListInfo>& rows, double& Fs)
{
    const CSetting& st = s.m_Setting;
    const auto dir = static_cast<std::uint32_t>(st.Direction);
    const auto am = static_cast<std::uint32_t>(st.AnalysisMethod);
    const bool force = st.CalPurpose == CSetting::PURPOSE_RESIDUAL_FORCE;
    // The implicit form for any other purpose: no call, so neither the rows nor Fs are written.
    if (m == CSetting::METHOD_RK && !force && st.CalPurpose != CSetting::PURPOSE_FS)
        return 101;
    // Stays 112 when no branch matches, so a method other than KT or RK is refused on a broken
    // line.
    int code = 112;
    if (m == CSetting::METHOD_KT)
        code = static_cast<int>(
            s.m_Solution.TransferCalculate1(st.ForceFs, std::move(slices), dir, am, rows, Fs));
    else if (m == CSetting::METHOD_RK && st.CalPurpose == CSetting::PURPOSE_FS)
        code = static_cast<int>(s.m_Solution.TransferCalculate2(std::move(slices), dir, am, rows, Fs));
    else if (m == CSetting::METHOD_RK && force)
        code = static_cast<int>(
            s.m_Solution.TransferCalculateForce2(st.ForceFs, std::move(slices), dir, am, rows));
    if (code != 101)
        return code;
    // A value that is not a number, or a factor that is not positive, is no result.
    if (force ? rows.empty() || !std::isfinite(rows.back().dF) || !std::isfinite(rows.back().dAlf)
              : !std::isfinite(Fs) || !(Fs > 0.0))
        return 112;
    return code;
}

}  // namespace

// Cuts the circle into slices and solves it with the search method. The points are cleared first
// and are left filled for the caller. Returns before the library call leave the candidate as it
// was; after the call its arc ends are replaced even if the code reports a failure.
int CMySlide::CalCircle(CScanResultInfo& candidate, std::vector<CResultListInfo>& rows,
                        std::vector<CSurfPntInfo>& points, std::vector<CAnchorResultInfo>& anchors,
                        bool span) const
{
    points.clear();
    // The middle of the given arc ends, such as 20 for ends at 10 and 30. It must be read before
    // the ends are overwritten below.
    const double spanX = span ? (candidate.ArcStartPnt.x + candidate.ArcEndPnt.x) / 2.0 : 0.0;
    int code = GetArcPoints(points, span, candidate.CircleCentre, spanX, candidate.Radius);
    if (code != 101)
        return code;
    MakeSlicePoints(points, true);
    std::vector<CSliceInfo> slices;
    slices.reserve(points.size());
    // The points are not moved in here, unlike in CheckCircle, because their first and last
    // entries are still needed for the arc ends.
    code = MakeSliceInfo(points, slices, anchors, candidate.CircleCentre, candidate.Radius);
    if (code != 101)
        return code;
    const int m = m_Setting.CCalMethod;
    if (!IsCircleMethod(m))
        return 112;
    double fs = candidate.Fs;
    bool wrote = false;
    code = CallCircleMethod(*this, m, std::move(slices), rows, fs, wrote);
    candidate.ArcStartPnt = points.front().Pnt;
    candidate.ArcEndPnt = points.back().Pnt;
    if (wrote)
        candidate.Fs = fs;
    return code;
}

// Solves an already sliced circle again with the check method. The points come by value and must
// have been through MakeSlicePoints, as this function does not call it. The candidate's arc ends
// stay unchanged.
int CMySlide::CheckCircle(std::vector<CSurfPntInfo> points, CScanResultInfo& candidate,
                          std::vector<CResultListInfo>& rows) const
{
    std::vector<CSliceInfo> slices;
    std::vector<CAnchorResultInfo> anchors;
    int code =
        MakeSliceInfo(std::move(points), slices, anchors, candidate.CircleCentre, candidate.Radius);
    if (code != 101)
        return code;
    const int m = m_Setting.CCalMethodCheck;
    if (!IsCircleMethod(m))
        return 112;
    double fs = candidate.Fs;
    bool wrote = false;
    code = CallCircleMethod(*this, m, std::move(slices), rows, fs, wrote);
    // The factor is stored before it is judged, so after a 112 from the test below the candidate
    // holds the refused value.
    if (wrote)
        candidate.Fs = fs;
    // As for the search's own circles: a factor that is not positive is no result.
    if (code == 101 && (!std::isfinite(candidate.Fs) || !(candidate.Fs > 0.0) || candidate.Fs >= 1000.0))
        code = 112;
    return code;
}

// Solves the working broken line with the search method. Points are appended, not replaced as in
// CalCircle, so pass an empty vector to get this line alone.
int CMySlide::CalPolyline(std::vector<CResultListInfo>& rows, std::vector<CSurfPntInfo>& points,
                          std::vector<CAnchorResultInfo>& anchors, double& Fs) const
{
    const std::vector<CPntStr>& line = m_SurfaceData.PntList;
    points.reserve(points.size() + line.size());
    for (size_t k = 0; k < line.size(); ++k)
        points.emplace_back(static_cast<int>(k), line[k]);
    MakeSlicePoints(points, false);
    std::vector<CSliceInfo> slices;
    // A negative radius stands for a surface that is not an arc; CDistLoadData::ApplyToSlices, for
    // one, sets kP to 1.0 unless R is positive.
    const int code = MakeSliceInfo(points, slices, anchors, CPntStr(0.0, 0.0), -1.0);
    if (code != 101)
        return code;
    return CallPolylineMethod(*this, m_Setting.NCalMethod, std::move(slices), rows, Fs);
}

// The counterpart of CheckCircle for a broken line: it takes points that are already sliced and
// uses the check method.
int CMySlide::CheckPolyline(std::vector<CSurfPntInfo> points, std::vector<CResultListInfo>& rows,
                            double& Fs) const
{
    std::vector<CSliceInfo> slices;
    std::vector<CAnchorResultInfo> anchors;
    const int code = MakeSliceInfo(std::move(points), slices, anchors, CPntStr(0.0, 0.0), -1.0);
    if (code != 101)
        return code;
    int result = CallPolylineMethod(*this, m_Setting.NCalMethodCheck, std::move(slices), rows, Fs);
    // The upper limit applies only when a factor is sought: 1000 becomes 112, 999 stands. For the
    // residual force Fs may never have been written, so it is not judged.
    if (result == 101 && m_Setting.CalPurpose == CSetting::PURPOSE_FS && Fs >= 1000.0)
        result = 112;
    return result;
}
