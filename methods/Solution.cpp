#include "methods/Solution.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr std::uint32_t kOk = 101;
constexpr std::uint32_t kFail = 112;
constexpr double kPi = 3.1415926535;

// The column loops get a 256-bit version, picked at load time where the processor has it. Without
// fused multiply-add the results are the same to the bit. The thread sanitizer cannot run the
// load-time choice, so its builds keep the one version; so do clang's, which cannot make versions
// of templates.
#if defined(__SANITIZE_THREAD__) || defined(__clang__)
#define KESVEL_WIDE
#else
#define KESVEL_WIDE __attribute__((target_clones("avx2", "default")))
#endif

// tan(fi) of the base friction angle; neighbouring slices mostly share a layer.
struct TanFi {
    double fi = 0;
    double t = 0;
    bool valid = false;
    double operator()(double f)
    {
        if (!valid || f != fi) {
            fi = f;
            t = std::tan(f * kPi / 180);
            valid = true;
        }
        return t;
    }
};

// Arctangent within 1 ulp of the C library's, without branches so that the row loops vectorise:
// a rational approximation on |x| <= 0.66, with x reduced by pi/4 up to tan(3 pi / 8) and by pi/2 above.
inline double Atan(double x)
{
    constexpr double P0 = -8.750608600031904122785e-1, P1 = -1.615753718733365076637e1,
                     P2 = -7.500855792314704667340e1, P3 = -1.228866684490136173410e2,
                     P4 = -6.485021904942025371773e1;
    constexpr double Q0 = 2.485846490142306297962e1, Q1 = 1.650270098316988542046e2,
                     Q2 = 4.328810604912902668951e2, Q3 = 4.853903996359136964868e2,
                     Q4 = 1.945506571482613964425e2;
    constexpr double kTan3Pi8 = 2.41421356237309504880, kMoreBits = 6.123233995736765886130e-17;
    constexpr double kPi2 = 1.57079632679489661923, kPi4 = 7.85398163397448309616e-1;
    const double a = std::fabs(x);
    const bool big = a > kTan3Pi8, mid = a > 0.66;
    const double num = big ? -1.0 : mid ? a - 1 : a;
    const double den = big ? a : mid ? a + 1 : 1.0;
    const double base = big ? kPi2 : mid ? kPi4 : 0.0;
    const double more = big ? kMoreBits : mid ? 0.5 * kMoreBits : 0.0;
    const double r = num / den;
    const double z = r * r;
    const double p = (((P0 * z + P1) * z + P2) * z + P3) * z + P4;
    const double q = ((((z + Q0) * z + Q1) * z + Q2) * z + Q3) * z + Q4;
    return std::copysign(base + (r * (z * p / q) + r + more), x);
}

// Base inclination in degrees from its tangent.
inline double Degrees(double alf) { return Atan(alf) * 180 / kPi; }

inline double RunningT(bool first, double dT, double prevT, double AnchorFt)
{
    // A negative running sliding force is not carried into the next slice.
    if (first || prevT < 0)
        return dT - AnchorFt;
    return dT + prevT - AnchorFt;
}

// Per-thread column scratch, kept between calls so that a call allocates nothing. One set per thread:
// a method holds at most one at a time.
class Columns
{
public:
    enum {
        Alf,
        Tan,
        V,
        Qh,
        U,
        B,
        C,
        MPh,
        MQh,
        Fr,
        S,
        IS,
        DRF,
        DT,
        DRB,
        Num,
        TAlf,
        DAlf,
        Ms,
        K,
        A,
        CosD,
        SinD,
        Count
    };

    explicit Columns(std::size_t n) : n_(n)
    {
        thread_local std::vector<double> buf;
        if (buf.size() < Count * n)
            buf.resize(Count * n);
        base_ = buf.data();
    }
    double* operator[](int c) const { return base_ + c * n_; }

private:
    std::size_t n_;
    double* base_;
};

// Row terms of both circle methods that do not depend on the trial factor: s and 1 / s, the Swedish
// dR, dT, Bishop's dR (cohesion on the width) and numerator, tan(fi) * alf and dAlf. The effective-stress
// form takes the uplift U / s off the vertical forces; for total stress it is 0, which leaves V as it is.
// Quotients by s are products with 1 / s.
template <bool Effective>
KESVEL_WIDE void CircleTerms(std::size_t n, const double* __restrict alf, const double* __restrict t,
                             const double* __restrict V, const double* __restrict Qh,
                             const double* __restrict U, const double* __restrict B,
                             const double* __restrict c, const double* __restrict MPh,
                             const double* __restrict MQh, const double* __restrict Fr,
                             double* __restrict sv, double* __restrict isv, double* __restrict dRF,
                             double* __restrict dT, double* __restrict dRB, double* __restrict num,
                             double* __restrict ta, double* __restrict dAlf)
{
    for (std::size_t i = 0; i < n; ++i) {
        const double s = std::sqrt(alf[i] * alf[i] + 1);
        const double is = 1 / s;
        const double Us = Effective ? U[i] * is : 0.0;
        const double N = (V[i] - Us) * is - alf[i] * Qh[i] * is;
        sv[i] = s;
        isv[i] = is;
        dRF[i] = t[i] * N + c[i] * (B[i] * s);
        dT[i] = alf[i] * V[i] * is + MPh[i] + MQh[i];
        dRB[i] = t[i] * (V[i] - Us) + c[i] * B[i];
        num[i] = Fr[i] * is + dRB[i];
        ta[i] = t[i] * alf[i];
        dAlf[i] = Degrees(alf[i]);
    }
}

void CircleTerms(std::size_t n, bool effective, const Columns& col)
{
    (effective ? CircleTerms<true>
               : CircleTerms<false>)(n, col[Columns::Alf], col[Columns::Tan], col[Columns::V],
                                     col[Columns::Qh], col[Columns::U], col[Columns::B], col[Columns::C],
                                     col[Columns::MPh], col[Columns::MQh], col[Columns::Fr],
                                     col[Columns::S], col[Columns::IS], col[Columns::DRF],
                                     col[Columns::DT], col[Columns::DRB], col[Columns::Num],
                                     col[Columns::TAlf], col[Columns::DAlf]);
}

// Bishop's m-alpha, k and the quotient a of every row at the trial factor F, with p = tan(fi) alf / F + 1:
// m-alpha = p / s, a = num / m-alpha = num s / p, k = tan(fi) alf / (tan(fi) F alf + F^2) = tan(fi) alf / (F^2 p).
KESVEL_WIDE void BishopTerms(std::size_t n, double F, const double* __restrict sv,
                             const double* __restrict isv, const double* __restrict tav,
                             const double* __restrict num, double* __restrict ms, double* __restrict kv,
                             double* __restrict aa)
{
    const double iF = 1 / F;
    const double iFF = iF * iF;
    for (std::size_t i = 0; i < n; ++i) {
        const double p = tav[i] * iF + 1;
        const double ip = 1 / p;
        ms[i] = p * isv[i];
        aa[i] = num[i] * sv[i] * ip;
        kv[i] = tav[i] * ip * iFF;
    }
}

// dFs = R / T holds for every row, whichever iteration last reached it.
std::uint32_t LeaveBishop(CResultListInfo* rows, std::size_t n, std::uint32_t code)
{
    for (std::size_t i = 0; i < n; ++i)
        rows[i].dFs = rows[i].T == 0 ? 1000.0 : rows[i].R / rows[i].T;
    return code;
}

void ReleaseSlices(std::vector<CSliceInfo>& SliceList) { std::vector<CSliceInfo>().swap(SliceList); }

// Transfer coefficient, limited to [0, 1].
inline double Limited(double psi)
{
    if (psi > 1)
        psi = 1;
    if (psi < 0)
        psi = 0;
    return psi;
}

// cos d, sin d and tan(fi) of the step from row i - 1 into row i (i >= 1): independent of the factor.
void TransferSteps(const CResultListInfo* rows, std::size_t n, const Columns& col)
{
    double* const cd = col[Columns::CosD];
    double* const sd = col[Columns::SinD];
    double* const tv = col[Columns::Tan];
    TanFi tanFi;
    for (std::size_t i = 1; i < n; ++i) {
        const double d = (rows[i - 1].dAlf - rows[i].dAlf) * kPi / 180;
        cd[i] = std::cos(d);
        sd[i] = std::sin(d);
        tv[i] = tanFi(rows[i].fi);
    }
}

// The explicit pass with factor K on the sliding increments.
void ExplicitPass(double K, CResultListInfo* rows, std::size_t n, const Columns& col)
{
    const double* const cd = col[Columns::CosD];
    const double* const sd = col[Columns::SinD];
    const double* const tv = col[Columns::Tan];
    for (std::size_t i = 0; i < n; ++i) {
        CResultListInfo& r = rows[i];
        if (i == 0) {
            r.dF = K * r.dT - r.dR;  // whatever the sign of dT
            r.T = r.dT;
            r.R = r.dR;
        } else {
            CResultListInfo& p = rows[i - 1];
            const double psi = Limited(cd[i] - tv[i] * sd[i]);
            p.psi = psi;
            r.T = psi * p.T + r.dT;
            r.R = psi * p.R + r.dR;
            if (p.dF < 0)
                p.dF = 0;
            r.dF = psi * p.dF + (r.dT > 0 ? K * r.dT : r.dT) - r.dR;
        }
        r.psi = 0;
        r.dFs = r.R / r.T;
    }
}

// The implicit pass at the trial factor F: E is the toe's residual sliding force and dE its slope
// as the iteration takes it (the limits on psi and on the carried dF left out).
void ImplicitPass(CResultListInfo* rows, std::size_t n, double F, const Columns& col, double& E,
                  double& dE)
{
    const double* const cd = col[Columns::CosD];
    const double* const sd = col[Columns::SinD];
    const double* const tv = col[Columns::Tan];
    const double FF = F * F;
    for (std::size_t i = 0; i < n; ++i) {
        CResultListInfo& r = rows[i];
        if (i == 0) {
            r.T = r.dT;
            r.R = r.dR / F;
            r.dF = r.dT - r.dR / F;
            E = r.dF;
            dE = r.dR / FF;
        } else {
            CResultListInfo& p = rows[i - 1];
            const double psi = Limited(cd[i] - tv[i] * sd[i] / F);
            p.psi = psi;
            r.T = psi * p.T + r.dT;
            r.R = psi * p.R + r.dR / F;
            if (p.dF < 0)
                p.dF = 0;
            r.dF = psi * p.dF + r.dT - r.dR / F;
            E = r.dF;
            if (dE < 0)
                dE = 0;
            dE = r.dR / FF + dE * (tv[i] * sd[i] / FF + cd[i]);
        }
        r.psi = 0;
        r.dFs = r.R / r.T;
    }
}

// Merges the pieces into rows (see CalSliceData) and releases the list. The circle methods pass
// columns, which then receive each row's inputs as the rows are finished.
std::uint32_t MergeSlices(std::vector<CSliceInfo>& SliceList, std::uint32_t Direction,
                          std::vector<CResultListInfo>& ResultList, const Columns* col)
{
    if (SliceList.size() < 2) {
        ReleaseSlices(SliceList);
        return kFail;
    }

    // Merge neighbouring pieces straight into the rows; U holds the merged u until the end.
    ResultList.clear();
    std::int32_t closed = 0;
    auto open = [&ResultList](const CSliceInfo& p) {
        // Built in place, field by field in declaration order.
        ResultList.push_back(CResultListInfo{
            p.SliceNum, p.W,  p.B,  p.u,         0.0,        p.Qv,       p.Qh, p.kQ, p.Qh * p.kQ,
            p.Pv,       p.Ph, p.kP, p.Ph * p.kP, p.AnchorFt, p.AnchorFr, p.c,  p.fi, 0.0,
            0.0,        1.0,  1.0,  p.alf,       0.0,        0.0,        0.0,  0.0,  0.0});
    };

    open(SliceList[0]);
    for (std::size_t i = 1; i < SliceList.size(); ++i) {
        const CSliceInfo& p = SliceList[i];
        if (p.SliceNum != closed) {
            ++closed;
            open(p);
            continue;
        }
        CResultListInfo& r = ResultList.back();
        r.W += p.W;
        r.U = (r.U * r.B + p.u * p.B) / (r.B + p.B);
        r.B += p.B;
        r.Qv += p.Qv;
        r.Qh += p.Qh;
        r.MQh += p.Qh * p.kQ;
        r.Pv += p.Pv;
        r.Ph += p.Ph;
        r.MPh += p.Ph * p.kP;
        r.AnchorFt += p.AnchorFt;
        r.AnchorFr += p.AnchorFr;
    }

    if (Direction == 0) {
        std::reverse(ResultList.begin(), ResultList.end());
        for (CResultListInfo& r : ResultList) {
            r.Ph = -r.Ph;
            r.MPh = -r.MPh;
        }
    }
    TanFi tanFi;
    for (std::size_t i = 0; i < ResultList.size(); ++i) {
        CResultListInfo& r = ResultList[i];
        r.U = r.U * r.B * std::sqrt(r.alf * r.alf + 1);
        // The lever ratios of a slice without that horizontal force are 0.
        r.kQ = r.Qh == 0 ? 0.0 : r.MQh / r.Qh;
        r.kP = r.Ph == 0 ? 0.0 : r.MPh / r.Ph;
        if (col) {
            (*col)[Columns::Alf][i] = r.alf;
            (*col)[Columns::Tan][i] = tanFi(r.fi);
            (*col)[Columns::V][i] = r.Qv + r.W + r.Pv;
            (*col)[Columns::Qh][i] = r.Qh;
            (*col)[Columns::U][i] = r.U;
            (*col)[Columns::B][i] = r.B;
            (*col)[Columns::C][i] = r.c;
            (*col)[Columns::MPh][i] = r.MPh;
            (*col)[Columns::MQh][i] = r.MQh;
            (*col)[Columns::Fr][i] = r.AnchorFr;
        }
    }

    ReleaseSlices(SliceList);
    return kOk;
}

}  // namespace

CSliceInfo::~CSliceInfo() = default;

CSolution::CSolution() = default;
CSolution::~CSolution() = default;

std::uint32_t CSolution::CalSliceData(std::vector<CSliceInfo> SliceList, std::uint32_t Direction,
                                      std::vector<CResultListInfo>& ResultList)
{
    return MergeSlices(SliceList, Direction, ResultList, nullptr);
}

std::uint32_t CSolution::CalResultList(std::uint32_t AnalysisMethod,
                                       std::vector<CResultListInfo>& ResultList)
{
    TanFi tanFi;
    for (CResultListInfo& r : ResultList) {
        const double s = std::sqrt(r.alf * r.alf + 1);
        r.dL = r.B * s;
        const double V = r.Qv + r.W + r.Pv;
        const double H = r.Ph + r.Qh;
        r.dAlf = Degrees(r.alf);
        double N;
        if (AnalysisMethod == 0)
            N = V / s - H * r.alf / s;
        else if (AnalysisMethod == 1)
            N = (V - r.U / s) / s - H * r.alf / s;
        else
            return kFail;
        r.dR = tanFi(r.fi) * N + r.c * r.dL + r.AnchorFr;
        r.dT = H / s + r.alf * V / s - r.AnchorFt;
    }
    return kOk;
}

std::uint32_t CSolution::FelleniusCalculate(std::vector<CSliceInfo> SliceList, std::uint32_t Direction,
                                            std::uint32_t AnalysisMethod,
                                            std::vector<CResultListInfo>& ResultList)
{
    // CalSliceData, with the inputs of the row terms gathered on the way.
    const Columns col(SliceList.size());
    const std::uint32_t rc = MergeSlices(SliceList, Direction, ResultList, &col);
    if (rc != kOk)
        return rc;
    CResultListInfo* const rows = ResultList.data();
    const std::size_t n = ResultList.size();
    if (AnalysisMethod > 1) {
        rows[0].dL = rows[0].B * std::sqrt(rows[0].alf * rows[0].alf + 1);
        return kFail;
    }
    CircleTerms(n, AnalysisMethod == 1, col);
    const double* const sv = col[Columns::S];
    const double* const dR = col[Columns::DRF];
    const double* const dT = col[Columns::DT];
    const double* const dAlf = col[Columns::DAlf];
    for (std::size_t i = 0; i < n; ++i) {
        CResultListInfo& r = rows[i];
        r.dL = r.B * sv[i];
        r.dR = dR[i];
        r.dT = dT[i];
        r.dAlf = dAlf[i];
        r.R = i == 0 ? r.dR + r.AnchorFr : r.dR + r.AnchorFr + rows[i - 1].R;
        r.T = RunningT(i == 0, r.dT, i > 0 ? rows[i - 1].T : 0, r.AnchorFt);
        r.dFs = r.T == 0 ? 1000.0 : r.R / r.T;
    }
    return kOk;
}

std::uint32_t CSolution::BishopCalculate(std::vector<CSliceInfo> SliceList, std::uint32_t Direction,
                                         std::uint32_t AnalysisMethod,
                                         std::vector<CResultListInfo>& ResultList)
{
    // CalSliceData, with the inputs of the row terms gathered on the way.
    const Columns col(SliceList.size());
    const std::uint32_t rc = MergeSlices(SliceList, Direction, ResultList, &col);
    if (rc != kOk)
        return rc;
    CResultListInfo* const rows = ResultList.data();
    const std::size_t n = ResultList.size();
    CircleTerms(n, AnalysisMethod == 1, col);
    const double* const sv = col[Columns::S];
    const double* const isv = col[Columns::IS];
    const double* const tav = col[Columns::TAlf];
    const double* const num = col[Columns::Num];
    const double* const dRF = col[Columns::DRF];
    const double* const dRB = col[Columns::DRB];
    const double* const dT = col[Columns::DT];
    const double* const dAlf = col[Columns::DAlf];
    double* const ms = col[Columns::Ms];
    double* const kv = col[Columns::K];
    double* const aa = col[Columns::A];

    if (AnalysisMethod > 1) {
        // The Swedish start fails on its first row and leaves F = 0; the first iteration then stops
        // at the stress method of the first row.
        BishopTerms(1, 0.0, sv, isv, tav, num, ms, kv, aa);
        rows[0].dL = rows[0].B * sv[0];
        rows[0].Msita = ms[0];
        return kFail;
    }

    // Start value: the Swedish factor of the same rows, worked out aside. The columns that do not
    // depend on the trial factor (dL, dR, dT, dAlf, T) go into the rows now; the iterations change
    // only Msita, R and dFs.
    double R = 0, T = 0;
    for (std::size_t i = 0; i < n; ++i) {
        CResultListInfo& r = rows[i];
        R = i == 0 ? dRF[i] + r.AnchorFr : dRF[i] + r.AnchorFr + R;
        T = RunningT(i == 0, dT[i], T, r.AnchorFt);
        r.dL = r.B * sv[i];
        r.dR = dRB[i];
        r.dT = dT[i];
        r.dAlf = dAlf[i];
        r.T = T;
    }
    double F = T == 0 ? 1000.0 : R / T;
    const double lastT = T;

    for (int iter = 1;; ++iter) {
        BishopTerms(n, F, sv, isv, tav, num, ms, kv, aa);
        double D = 0;
        R = 0;
        for (std::size_t i = 0; i < n; ++i) {
            rows[i].Msita = ms[i];
            if (std::fabs(ms[i]) < 0.00001) {
                if (iter > 1)
                    return LeaveBishop(rows, n, kFail);
                // Stopped in the first iteration: the rows from this one on are as merged, but for
                // this row's dL and Msita.
                for (std::size_t j = i; j < n; ++j) {
                    if (j > i)
                        rows[j].dL = 0;
                    rows[j].dR = rows[j].dT = rows[j].dAlf = rows[j].T = 0;
                }
                return LeaveBishop(rows, i, kFail);
            }
            R = i == 0 ? aa[i] : aa[i] + R;
            rows[i].R = R;
            D = aa[i] * kv[i] + D;
        }
        const double Fs = lastT == 0 ? 1000.0 : R / lastT;
        const double g = lastT == 0 ? 1000.0 : D / lastT;

        // A comparison with an undefined value passes here; an undefined factor is still a failure.
        if (!(std::fabs(F - Fs) > 0.0001))
            return LeaveBishop(rows, n, std::isfinite(Fs) ? kOk : kFail);
        F = F - (F - Fs) / (1 - g);
        if (iter == 100)
            return LeaveBishop(rows, n, kFail);
    }
}

void CSolution::TransferCalculate1Fs(double K, std::vector<CResultListInfo>& ResultList)
{
    const std::size_t n = ResultList.size();
    const Columns col(n);
    TransferSteps(ResultList.data(), n, col);
    ExplicitPass(K, ResultList.data(), n, col);
}

void CSolution::TransferCalculate2F(std::vector<CResultListInfo>& ResultList, double& F, double& E,
                                    double& dE)
{
    const std::size_t n = ResultList.size();
    const Columns col(n);
    TransferSteps(ResultList.data(), n, col);
    ImplicitPass(ResultList.data(), n, F, col, E, dE);
}

std::uint32_t CSolution::TransferCalculate1(double K, std::vector<CSliceInfo> SliceList,
                                            std::uint32_t Direction, std::uint32_t AnalysisMethod,
                                            std::vector<CResultListInfo>& ResultList, double& Fs)
{
    std::uint32_t rc = CalSliceData(std::move(SliceList), Direction, ResultList);
    if (rc != kOk)
        return rc;
    rc = CalResultList(AnalysisMethod, ResultList);
    if (rc != kOk)
        return rc;
    TransferCalculate1Fs(K, ResultList);
    Fs = ResultList.back().dFs;
    return kOk;
}

std::uint32_t CSolution::TransferCalculate2(std::vector<CSliceInfo> SliceList, std::uint32_t Direction,
                                            std::uint32_t AnalysisMethod,
                                            std::vector<CResultListInfo>& ResultList, double& Fs)
{
    std::uint32_t rc = CalSliceData(std::move(SliceList), Direction, ResultList);
    if (rc != kOk)
        return rc;
    rc = CalResultList(AnalysisMethod, ResultList);
    if (rc != kOk)
        return rc;

    // The steps between rows do not depend on the factor: worked out once for every pass.
    CResultListInfo* const rows = ResultList.data();
    const std::size_t n = ResultList.size();
    const Columns col(n);
    TransferSteps(rows, n, col);
    ExplicitPass(1.0, rows, n, col);
    double F = rows[n - 1].dFs;
    // Each step starts with the pass at F; after the first that is the step's last trial pass, whose
    // rows, E and dE are kept rather than worked out again.
    double E = 0, dE = 0;
    ImplicitPass(rows, n, F, col, E, dE);
    for (int step = 0;;) {
        if (std::fabs(E) < 0.001) {
            Fs = F;
            return kOk;
        }
        // Newton step; while it makes |E| worse, the trial is drawn towards F with g = 1/2, 1/4, ...
        // each time, so that its distance from F is divided by 2, then by 4, by 8.
        double F1 = F - E / dE, E1 = 0, dE1 = 0;
        ImplicitPass(rows, n, F1, col, E1, dE1);
        double g = 1;
        for (int halvings = 0; std::fabs(E1) > std::fabs(E); ++halvings) {
            if (halvings == 50)
                return kFail;
            g = g / 2;
            F1 = (1 - g) * F + g * F1;
            ImplicitPass(rows, n, F1, col, E1, dE1);
        }
        // A trial drawn all the way back to F leaves F, E and dE as they were: every further step
        // would repeat this one, up to the step limit, and end with these rows.
        if (F1 == F)
            return kFail;
        F = F1;
        E = E1;
        dE = dE1;
        if (++step == 1000)
            return kFail;
    }
}

std::uint32_t CSolution::TransferCalculateForce2(double K, std::vector<CSliceInfo> SliceList,
                                                 std::uint32_t Direction, std::uint32_t AnalysisMethod,
                                                 std::vector<CResultListInfo>& ResultList)
{
    std::uint32_t rc = CalSliceData(std::move(SliceList), Direction, ResultList);
    if (rc != kOk)
        return rc;
    rc = CalResultList(AnalysisMethod, ResultList);
    if (rc != kOk)
        return rc;
    double F = K, E = 0, dE = 0;
    TransferCalculate2F(ResultList, F, E, dE);
    return kOk;
}
