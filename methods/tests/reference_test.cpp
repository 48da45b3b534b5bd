// The library against a plain, literal implementation of every method (std::atan, plain divisions,
// one row at a time), on randomised slice lists of circles through layered, wet slopes.
#include "methods/tests/Fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>
#include <map>
#include <random>
#include <string>

namespace ref {

// The return codes of CSolution, repeated here so that both sides can be compared directly.
constexpr std::uint32_t kOk = 101, kFail = 112;
// A fuller value would shift the angles by about 3e-11 of their size, which is more than
// Agreement::kTol allows.
constexpr double kPi = 3.1415926535;

using Rows = std::vector<CResultListInfo>;

// Merges neighbouring records into slices, turns the list for direction 0 and writes one fresh row
// per slice. With fewer than two records it returns before it touches rows, so the caller's old
// rows survive.
std::uint32_t CalSliceData(std::vector<CSliceInfo> slices, std::uint32_t Direction, Rows& rows)
{
    if (slices.size() < 2)
        return kFail;
    std::vector<CSliceInfo> merged;
    // The first record opens a slice whatever its number is. Later records are compared with the
    // count of closed slices, so numbers are expected to run 0, 1, 2 without gaps.
    CSliceInfo open = slices[0];
    open.MQh = open.Qh * open.kQ;
    open.MPh = open.Ph * open.kP;
    int closed = 0;
    for (std::size_t i = 1; i < slices.size(); ++i) {
        const CSliceInfo& p = slices[i];
        if (p.SliceNum == closed) {
            open.W += p.W;
            // Has to come before B is increased, because the old width is the weight of the
            // pressure gathered so far. Pressure 20 on width 2 joined by 5 on width 1 gives 45 / 3
            // = 15; two zero widths give 0 / 0, an undefined pressure.
            open.u = (open.u * open.B + p.u * p.B) / (open.B + p.B);
            open.B += p.B;
            open.Qv += p.Qv;
            open.Qh += p.Qh;
            open.MQh += p.Qh * p.kQ;
            open.Pv += p.Pv;
            open.Ph += p.Ph;
            open.MPh += p.Ph * p.kP;
            open.AnchorFt += p.AnchorFt;
            open.AnchorFr += p.AnchorFr;
        } else {
            merged.push_back(open);
            ++closed;
            open = p;
            open.MQh = open.Qh * open.kQ;
            open.MPh = open.Ph * open.kP;
        }
    }
    // No later record closes the last slice, so it is added after the loop.
    merged.push_back(open);
    // Done after merging, since the slice numbers only match the count in the order they were
    // sent. W, alf and Qh keep their signs; only Ph and its lever sum refer to the x axis.
    if (Direction == 0) {
        std::reverse(merged.begin(), merged.end());
        for (CSliceInfo& s : merged) {
            s.Ph = -s.Ph;
            s.MPh = -s.MPh;
        }
    }
    rows.clear();
    for (const CSliceInfo& s : merged) {
        CResultListInfo r;
        r.SliceNum = s.SliceNum;
        r.W = s.W;
        r.B = s.B;
        r.Qv = s.Qv;
        r.Qh = s.Qh;
        r.MQh = s.MQh;
        r.Pv = s.Pv;
        r.Ph = s.Ph;
        r.MPh = s.MPh;
        r.AnchorFt = s.AnchorFt;
        r.AnchorFr = s.AnchorFr;
        r.c = s.c;
        r.fi = s.fi;
        r.alf = s.alf;
        r.U = s.u * s.B * std::sqrt(s.alf * s.alf + 1);
        // The quotient is undefined without the force; the library leaves 0 there.
        r.kQ = s.Qh == 0 ? 0.0 : s.MQh / s.Qh;
        r.kP = s.Ph == 0 ? 0.0 : s.MPh / s.Ph;
        // Neutral values for psi and Msita. They are what a caller sees on rows that a failing
        // method did not reach.
        r.psi = 1.0;
        r.Msita = 1.0;
        r.dL = r.dT = r.dR = r.dAlf = r.T = r.R = r.dFs = r.dF = 0;
        rows.push_back(r);
    }
    return kOk;
}

// Resolves the forces of each slice along and across its base for the transfer methods. An unknown
// stress method is noticed on the first row, which by then has dL and dAlf; later rows stay as
// merged.
std::uint32_t CalResultList(std::uint32_t AnalysisMethod, Rows& rows)
{
    for (CResultListInfo& r : rows) {
        // The cosine of the base angle is 1 / s and the sine alf / s, so no trigonometric call is
        // needed: alf 0.75 gives s 1.25, cosine 0.8 and sine 0.6.
        const double s = std::sqrt(r.alf * r.alf + 1);
        r.dL = r.B * s;
        const double V = r.Qv + r.W + r.Pv;
        const double H = r.Ph + r.Qh;
        r.dAlf = std::atan(r.alf) * 180 / kPi;
        // For effective stress, U acts at right angles to the base, so U / s is its vertical part.
        // It comes off V before V is resolved onto the base normal.
        double N;
        if (AnalysisMethod == 0)
            N = V / s - H * r.alf / s;
        else if (AnalysisMethod == 1)
            N = (V - r.U / s) / s - H * r.alf / s;
        else
            return kFail;
        // Here the anchor force is part of dR, whereas the circle methods leave dR bare and add
        // AnchorFr only to R.
        r.dR = std::tan(r.fi * kPi / 180) * N + r.c * r.dL + r.AnchorFr;
        r.dT = H / s + r.alf * V / s - r.AnchorFt;
    }
    return kOk;
}

// Running sliding force of the circle methods. A negative total from the row above is dropped, not
// carried: after -44.7 a row with dT 5 starts again at 5. An undefined total is not below zero, so
// it does carry on. The row above must already have its T.
double RunningT(const Rows& rows, std::size_t i)
{
    const CResultListInfo& r = rows[i];
    if (i == 0 || rows[i - 1].T < 0)
        return r.dT - r.AnchorFt;
    return r.dT + rows[i - 1].T - r.AnchorFt;
}

// One pass down the rows with running sums R and T; the dFs of the last row is the factor for the
// whole circle. Bishop takes that value as its starting point.
std::uint32_t Fellenius(std::vector<CSliceInfo> slices, std::uint32_t Direction,
                        std::uint32_t AnalysisMethod, Rows& rows)
{
    const std::uint32_t rc = CalSliceData(slices, Direction, rows);
    if (rc != kOk)
        return rc;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        CResultListInfo& r = rows[i];
        const double s = std::sqrt(r.alf * r.alf + 1);
        const double V = r.Qv + r.W + r.Pv;
        const double t = std::tan(r.fi * kPi / 180);
        r.dL = r.B * s;
        double N;
        if (AnalysisMethod == 0)
            N = V / s - r.alf * r.Qh / s;
        else if (AnalysisMethod == 1)
            N = (V - r.U / s) / s - r.alf * r.Qh / s;
        else
            return kFail;
        r.dR = t * N + r.c * r.dL;
        // Horizontal forces drive the slice through their lever-weighted sums MPh and MQh and are
        // not resolved along the base.
        r.dT = r.alf * V / s + r.MPh + r.MQh;
        r.dAlf = std::atan(r.alf) * 180 / kPi;
        r.R = r.dR + r.AnchorFr;
        if (i > 0)
            r.R += rows[i - 1].R;
        r.T = RunningT(rows, i);
        // Without a sliding force the factor is set to 1000, a finite value that Bishop can start
        // from.
        r.dFs = r.T == 0 ? 1000.0 : r.R / r.T;
    }
    return kOk;
}

// Solves F = Fs(F) by Newton's method, since Msita, and with it the resistance, depends on the
// factor sought. Each iteration reworks every row, so the rows returned are those of the last one.
// The optional count serves the coverage report.
std::uint32_t Bishop(std::vector<CSliceInfo> slices, std::uint32_t Direction,
                     std::uint32_t AnalysisMethod, Rows& rows, int* iterations = nullptr)
{
    const std::uint32_t rc = CalSliceData(slices, Direction, rows);
    if (rc != kOk)
        return rc;
    Rows scratch;
    // The return code can be ignored: the same merge has just succeeded, so scratch has rows, and
    // an unknown stress method is rejected again in the loop below.
    Fellenius(slices, Direction, AnalysisMethod, scratch);
    double F = scratch.back().dFs;
    for (int iter = 1;; ++iter) {
        if (iterations)
            *iterations = iter;
        // D gathers the derivative of the running resistance R with respect to F, and g becomes
        // the derivative of the factor R / T.
        double D = 0, g = 0;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            CResultListInfo& r = rows[i];
            const double s = std::sqrt(r.alf * r.alf + 1);
            const double V = r.Qv + r.W + r.Pv;
            const double t = std::tan(r.fi * kPi / 180);
            r.dL = r.B * s;
            r.Msita = (t * r.alf / F + 1) / s;
            // Dividing by a vanishing Msita would swamp the sum, so the method gives up at once.
            // On the first iteration the rows below still hold their merged values.
            if (std::fabs(r.Msita) < 0.00001)
                return kFail;
            // Relative change of 1 / Msita with F, so that a * k is the derivative of this slice's
            // resistance. With t * alf 0.5 and F 2 it is 0.5 / (1 + 4) = 0.1.
            const double k = t * r.alf / (t * F * r.alf + F * F);
            double x;
            if (AnalysisMethod == 0)
                x = t * V;
            else if (AnalysisMethod == 1)
                x = t * (V - r.U / s);
            else
                return kFail;
            // Cohesion acts on the width B, not on dL, because these are vertical sums and the
            // division by Msita brings in the inclination. For the same reason the anchor enters
            // as AnchorFr / s.
            r.dR = x + r.c * r.B;
            r.dT = r.alf * V / s + r.MPh + r.MQh;
            r.dAlf = std::atan(r.alf) * 180 / kPi;
            const double a = (r.AnchorFr / s + r.dR) / r.Msita;
            r.R = i == 0 ? a : a + rows[i - 1].R;
            D = a * k + D;
            r.T = RunningT(rows, i);
            // T does not depend on F and equals the Fellenius value. If it is zero on the last
            // row, the start value is 1000 too and the first iteration ends the search, so this g
            // is not used for a step.
            if (r.T == 0) {
                r.dFs = 1000.0;
                g = 1000.0;
            } else {
                r.dFs = r.R / r.T;
                g = D / r.T;
            }
        }
        const double Fs = rows.back().dFs;
        // Written as a negation so that an undefined difference also stops the loop; the finite
        // test then turns it into a failure. On success the answer is the last row's dFs, within
        // 0.0001 of the F it was worked with.
        if (!(std::fabs(F - Fs) > 0.0001))
            return std::isfinite(Fs) ? kOk : kFail;  // an undefined factor is no answer
        // Newton step on F - Fs(F), whose derivative is 1 - g.
        F = F - (F - Fs) / (1 - g);
        if (iter == 100)
            return kFail;
    }
}

// Share of the force from row i - 1 that reaches row i, so i must be at least 1. For base angles
// 26.565 and 11.310 degrees and fi 20 the explicit form gives 0.9648 - 0.3640 * 0.2631, about
// 0.869. Where the base steepens the sine is negative and the value can pass 1, hence the limits.
// The explicit form ignores F, so its caller passes 0.
double Psi(const Rows& rows, std::size_t i, double F, bool implicit)
{
    const double d = (rows[i - 1].dAlf - rows[i].dAlf) * kPi / 180;
    const double t = std::tan(rows[i].fi * kPi / 180);
    double psi = implicit ? std::cos(d) - t * std::sin(d) / F : std::cos(d) - t * std::sin(d);
    if (psi > 1)
        psi = 1;
    if (psi < 0)
        psi = 0;
    return psi;
}

// Explicit transfer method: one pass down the rows without iteration. K enters only the residual
// dF; T and R are carried without it, so the factor R / T does not depend on K.
void Explicit(double K, Rows& rows)
{
    for (std::size_t i = 0; i < rows.size(); ++i) {
        CResultListInfo& r = rows[i];
        if (i == 0) {
            r.dF = K * r.dT - r.dR;
            r.T = r.dT;
            r.R = r.dR;
        } else {
            CResultListInfo& p = rows[i - 1];
            const double psi = Psi(rows, i, 0, false);
            p.psi = psi;
            r.T = psi * p.T + r.dT;
            r.R = psi * p.R + r.dR;
            // A slice that holds itself cannot pull on the next one. The zero is written into the
            // upper row, so only the last row can show a negative residual.
            if (p.dF < 0)
                p.dF = 0;
            // K raises forces that drive. A negative dT helps to hold the slice and is taken as it
            // is.
            r.dF = psi * p.dF + (r.dT > 0 ? K * r.dT : r.dT) - r.dR;
        }
        // The next row overwrites this through p.psi, so in the finished table only the last row,
        // which passes nothing on, has 0.
        r.psi = 0;
        r.dFs = r.R / r.T;
    }
}

// One pass of the implicit method at a given factor F, which divides each resistance. E returns
// the residual of the last row and dE the slope that Transfer2 uses to choose its next F. T, R,
// psi, dF and dFs are all overwritten, so the pass can be repeated on the same rows.
void Implicit(Rows& rows, double F, double& E, double& dE)
{
    for (std::size_t i = 0; i < rows.size(); ++i) {
        CResultListInfo& r = rows[i];
        if (i == 0) {
            r.T = r.dT;
            r.R = r.dR / F;
            r.dF = r.dT - r.dR / F;
            E = r.dF;
            dE = r.dR / (F * F);
        } else {
            CResultListInfo& p = rows[i - 1];
            const double psi = Psi(rows, i, F, true);
            p.psi = psi;
            r.T = psi * p.T + r.dT;
            // R sums resistances already divided by F. Where no residual was cut to zero, E equals
            // T - R, so dFs tends to 1 at the solution and the factor itself is F.
            r.R = psi * p.R + r.dR / F;
            if (p.dF < 0)
                p.dF = 0;
            r.dF = psi * p.dF + r.dT - r.dR / F;
            E = r.dF;
            if (dE < 0)
                dE = 0;
            const double d = (p.dAlf - r.dAlf) * kPi / 180;
            const double t = std::tan(r.fi * kPi / 180);
            dE = r.dR / (F * F) + dE * (t * std::sin(d) / (F * F) + std::cos(d));
        }
        r.psi = 0;
        r.dFs = r.R / r.T;
    }
}

// Merge, then force resolution. If the second step fails, the caller is left with the merged rows.
std::uint32_t Prepare(std::vector<CSliceInfo> slices, std::uint32_t Direction,
                      std::uint32_t AnalysisMethod, Rows& rows)
{
    const std::uint32_t rc = CalSliceData(slices, Direction, rows);
    return rc != kOk ? rc : CalResultList(AnalysisMethod, rows);
}

// Fs is written only on success, so a caller's earlier value survives a failure.
std::uint32_t Transfer1(double K, std::vector<CSliceInfo> slices, std::uint32_t Direction,
                        std::uint32_t AnalysisMethod, Rows& rows, double& Fs)
{
    const std::uint32_t rc = Prepare(slices, Direction, AnalysisMethod, rows);
    if (rc != kOk)
        return rc;
    Explicit(K, rows);
    Fs = rows.back().dFs;
    return kOk;
}

// How the implicit iteration went, for the coverage counts.
struct Damping {
    int most = 0;          // the most halvings one step took
    const char* end = "";  // why it failed
};

// Seeks the F that brings the residual E of the last slice to zero, by Newton steps that are
// shortened while they make |E| larger. It starts from the explicit factor, which K does not
// influence, so the 1.0 passed there has no effect on the start.
std::uint32_t Transfer2(std::vector<CSliceInfo> slices, std::uint32_t Direction,
                        std::uint32_t AnalysisMethod, Rows& rows, double& Fs, Damping* damping = nullptr)
{
    const std::uint32_t rc = Prepare(slices, Direction, AnalysisMethod, rows);
    if (rc != kOk)
        return rc;
    Explicit(1.0, rows);
    double F = rows.back().dFs;
    for (int step = 0;;) {
        double E, dE;
        Implicit(rows, F, E, dE);
        // The rows were just worked with this F, so the table returned belongs to the Fs returned.
        if (std::fabs(E) < 0.001) {
            Fs = F;
            return kOk;
        }
        // dE only steers the step; whether the search is finished is judged by E alone.
        double F1 = F - E / dE, E1, dE1;
        Implicit(rows, F1, E1, dE1);
        double g = 1;
        int halvings = 0;
        // Both g and F1 are carried over, so the step shrinks faster than by halves: its length
        // falls to 1/2, then 1/8, then 1/64 of the full one. An undefined E1 ends this loop, and
        // the outer loop then runs to its step limit.
        while (std::fabs(E1) > std::fabs(E)) {
            if (halvings == 50) {
                if (damping)
                    damping->end = " (50 halvings)";
                return kFail;
            }
            g = g / 2;
            F1 = (1 - g) * F + g * F1;
            Implicit(rows, F1, E1, dE1);
            ++halvings;
        }
        if (damping)
            damping->most = std::max(damping->most, halvings);
        F = F1;
        if (++step == 1000) {
            if (damping)
                damping->end = " (1000 steps)";
            return kFail;
        }
    }
}

// Here K is the given factor, so a single implicit pass is enough. The residuals in dF are the
// result, and E and dE are dropped.
std::uint32_t Force2(double K, std::vector<CSliceInfo> slices, std::uint32_t Direction,
                     std::uint32_t AnalysisMethod, Rows& rows)
{
    const std::uint32_t rc = Prepare(slices, Direction, AnalysisMethod, rows);
    if (rc != kOk)
        return rc;
    double E, dE;
    Implicit(rows, K, E, dE);
    return kOk;
}

}  // namespace ref

namespace {

// A section through a slope: ground line, layer boundaries (each layer below its line), a water line
// and one trial circle; the slices are cut as the engine cuts them, listed by increasing x.
struct Section {
    std::vector<std::pair<double, double>> ground, water;
    struct Layer {
        double y0, y1;  // boundary at the left and right end of the section
        double c, fi, gamma;
    };
    // A boundary may slope, so which layer a point lies in has to be decided at its own x.
    std::vector<Layer> layers;  // top down; the first holds everything above the second's line
    double xl = 0, xr = 0;
    double xc = 0, yc = 0, rad = 0;
};

// Height of a line at x, by linear interpolation; the line needs at least one point and rising x.
// Outside its ends it stays level at the end height. Between (10, 20) and (30, 0), x 15 gives 15.
double At(const std::vector<std::pair<double, double>>& line, double x)
{
    if (x <= line.front().first)
        return line.front().second;
    for (std::size_t i = 1; i < line.size(); ++i)
        if (x <= line[i].first) {
            const auto [x0, y0] = line[i - 1];
            const auto [x1, y1] = line[i];
            return y0 + (y1 - y0) * (x - x0) / (x1 - x0);
        }
    return line.back().second;
}

// Draws all its random values from one engine, so a seed fixes the whole sequence of lists.
// Adding, removing or reordering a draw changes every case after it.
class Generator
{
public:
    explicit Generator(std::uint64_t seed) : rng_(seed) {}

    double Uni(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng_); }
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    bool Chance(double p) { return Uni(0, 1) < p; }

    // Slices of a circle through a random slope; mirror lists the flipped section (sliding towards -x).
    std::vector<CSliceInfo> Circle(int n, bool mirror, bool hostile)
    {
        Section s;
        const double H = Uni(5, 40), run = H * Uni(0.6, 3.0), crest = Uni(10, 30);
        s.ground = {{0, H}, {crest, H}};
        if (Chance(0.5)) {  // a bench half way down
            // The bench lies between the two halves of the run, so the toe moves out by its width
            // wb.
            const double xb = crest + run * 0.5, wb = Uni(1, 5);
            s.ground.push_back({xb, H * 0.5});
            s.ground.push_back({xb + wb, H * 0.5});
            s.ground.push_back({xb + wb + run * 0.5, 0});
        } else {
            s.ground.push_back({crest + run, 0});
        }
        const double toe = s.ground.back().first;
        s.ground.push_back({toe + Uni(10, 30), 0});
        s.xl = 0;
        s.xr = s.ground.back().first;
        const int nl = Int(1, 4);
        double top = H;
        for (int k = 0; k < nl; ++k) {
            Section::Layer l;
            // The first layer has no upper boundary. Its line at 1e9 lies above everything, so
            // layerAt can start from layer 0.
            l.y0 = k == 0 ? 1e9 : top - Uni(1, H / 2);
            l.y1 = k == 0 ? 1e9 : l.y0 + Uni(-3, 3);
            // Now and then a layer has no cohesion or no friction, so that the terms with c or
            // tan(fi) drop out.
            l.c = Chance(0.15) ? 0.0 : Uni(2, 60);
            l.fi = Chance(0.1) ? 0.0 : Uni(8, 42);
            l.gamma = Uni(17, 22);
            // The lower end counts, so the next boundary starts on the left at least 1 m under
            // both ends of this one.
            if (k > 0)
                top = std::min(l.y0, l.y1);
            s.layers.push_back(l);
        }
        // From 0.3 H below the toe level to 0.9 H above it, so both dry and wet arcs occur.
        const double wl = Uni(-0.3, 0.9) * H;
        s.water = {{0, wl}, {crest, wl}, {toe, Uni(-2, 0.5)}, {s.xr, Uni(-2, 0.5)}};

        // Entry on the crest or the upper slope, exit on the lower slope or beyond the toe.
        const double xa = Uni(crest * 0.3, crest + run * 0.3);
        // Starts to the right of the farthest entry, crest + 0.3 run, so the chord always has a
        // positive length. A hostile exit may lie beyond the last ground point, where At holds the
        // final height.
        const double xb = Uni(crest + run * 0.6, toe + (hostile ? 20 : 8));
        const double ya = At(s.ground, xa), yb = At(s.ground, xb);
        const double mx = (xa + xb) / 2, my = (ya + yb) / 2, dx = xb - xa, dy = yb - ya,
                     len = std::hypot(dx, dy);
        // Centre on the perpendicular bisector, above the chord; hostile circles are deep.
        const double off = len * (hostile ? Uni(0.05, 0.3) : Uni(0.3, 1.5));
        // The offset runs along (-dy, dx) / len, which points upwards because dx is positive. For
        // a chord of 40 across and 30 down, with off 50, the centre lies 30 to the right of the
        // midpoint and 40 above it.
        s.xc = mx - dy / len * off;
        s.yc = my + dx / len * off;
        s.rad = std::hypot(xa - s.xc, ya - s.yc);
        return Slices(s, xa, xb, n, mirror, hostile);
    }

private:
    // Cuts the arc into n slices of equal width and splits each where the base changes layer,
    // meets the water line or passes under a ground corner. Each piece takes its values at its own
    // middle, and pieces of one slice share its number.
    std::vector<CSliceInfo> Slices(const Section& s, double xa, double xb, int n, bool mirror,
                                   bool hostile)
    {
        auto base = [&](double x) {
            return s.yc - std::sqrt(std::max(0.0, s.rad * s.rad - (x - s.xc) * (x - s.xc)));
        };
        auto layerLine = [&](std::size_t k, double x) {
            const Section::Layer& l = s.layers[k];
            return l.y0 + (l.y1 - l.y0) * (x - s.xl) / (s.xr - s.xl);
        };
        // The last match wins, so the deepest boundary that still lies above the point decides.
        auto layerAt = [&](double x, double y) {
            std::size_t k = 0;
            for (std::size_t j = 1; j < s.layers.size(); ++j)
                if (y < layerLine(j, x))
                    k = j;
            return k;
        };
        // Where a line crosses the arc within [a, b]: bisection on the sign change at a few sample points.
        auto crossings = [&](auto line, double a, double b, std::vector<double>& out) {
            // Two crossings inside one eighth of the slice cancel out in the sign test and leave
            // the piece uncut.
            const int m = 8;
            for (int j = 0; j < m; ++j) {
                double lo = a + (b - a) * j / m, hi = a + (b - a) * (j + 1) / m;
                const double flo = line(lo) - base(lo), fhi = line(hi) - base(hi);
                if ((flo > 0) == (fhi > 0))
                    continue;
                // The end at lo keeps the sign of flo throughout, so the crossing stays between lo
                // and hi while 60 halvings narrow the gap to rounding size.
                for (int it = 0; it < 60; ++it) {
                    const double mid = (lo + hi) / 2;
                    ((line(mid) - base(mid) > 0) == (flo > 0) ? lo : hi) = mid;
                }
                out.push_back((lo + hi) / 2);
            }
        };

        // Surcharge and seismic coefficients are drawn once and apply to the whole list.
        const double q = Chance(0.5) ? Uni(5, 30) : 0.0;  // surcharge on the crest
        const double qEnd = s.ground[1].first;
        const double kh = Chance(0.6) ? Uni(0.02, 0.2) : 0.0;  // seismic coefficients
        const double kv = Chance(0.5) ? Uni(-0.1, 0.1) : 0.0;
        std::vector<CSliceInfo> list;
        const double w = (xb - xa) / n;
        for (int i = 0; i < n; ++i) {
            // The last slice ends exactly at xb, so rounding in the widths cannot leave a gap or
            // run past the exit.
            const double a = xa + i * w, b = i + 1 == n ? xb : a + w;
            std::vector<double> edges{a, b};
            for (std::size_t k = 1; k < s.layers.size(); ++k)
                crossings([&](double x) { return layerLine(k, x); }, a, b, edges);
            crossings([&](double x) { return At(s.water, x); }, a, b, edges);
            for (const auto& [gx, gy] : s.ground)
                if (gx > a && gx < b)
                    edges.push_back(gx);
            std::sort(edges.begin(), edges.end());
            const bool anchored = Chance(0.08);
            const double Ft = Uni(0, 40), Fr = Uni(0, 120);
            bool first = true;
            // Slivers, which appear when a cut falls on an edge, are skipped. The anchor therefore
            // goes to the first piece that is kept, not to the first edge pair, and counts once
            // when the pieces are merged.
            for (std::size_t j = 0; j + 1 < edges.size(); ++j) {
                const double pa = edges[j], pb = edges[j + 1];
                if (pb - pa < 1e-9)
                    continue;
                const double xm = (pa + pb) / 2, yb = base(xm), yg = At(s.ground, xm);
                const double h = std::max(0.0, yg - yb);
                const std::size_t lb = layerAt(xm, yb);
                // Weight: the column above the base, layer by layer.
                double W = 0;
                // Each layer is clipped to the stretch between base and ground. With ground at 20,
                // base at 5 and a boundary at 12, the first layer weighs in with 8 m and the
                // second with 7 m.
                for (std::size_t k = 0; k < s.layers.size(); ++k) {
                    const double hiY = k == 0 ? yg : std::min(yg, layerLine(k, xm));
                    const double loY = k + 1 < s.layers.size() ? std::max(yb, layerLine(k + 1, xm)) : yb;
                    if (hiY > loY)
                        W += s.layers[k].gamma * (hiY - loY) * (pb - pa);
                }
                // The lower limit keeps the root at 1e-6 or more, so alf stays finite at the ends
                // of a half circle.
                const double rootTerm =
                    std::sqrt(std::max(1e-12, s.rad * s.rad - (xm - s.xc) * (xm - s.xc)));
                // alf is positive left of the centre, where the arc falls towards +x. Mirrored
                // leaves it alone, because it is measured in the sliding direction.
                CSliceInfo p =
                    Piece(i, W, pb - pa, (s.xc - xm) / rootTerm, s.layers[lb].c, s.layers[lb].fi);
                p.u = 9.81 * std::max(0.0, At(s.water, xm) - yb);
                p.Qh = kh * W;
                p.kQ = (s.yc - (yb + h / 2)) / s.rad;
                p.Qv = kv * W;
                if (xm < qEnd)
                    p.Pv = q * (pb - pa);
                if (Chance(0.05)) {  // a point load with a horizontal component
                    p.Pv += Uni(0, 50);
                    p.Ph = Uni(-30, 30);
                    p.kP = (s.yc - yg) / s.rad;
                }
                if (anchored && first) {
                    p.AnchorFt = Ft;
                    p.AnchorFr = Fr;
                }
                if (hostile && Chance(0.05))
                    p.c = -Uni(0, 20);  // odd stored data: negative cohesion
                first = false;
                list.push_back(p);
            }
        }
        return Numbered(mirror ? Mirrored(list) : list);
    }

    std::mt19937_64 rng_;
};

// Largest relative difference seen per method and field.
class Agreement
{
public:
    // Relative difference of two values; both undefined, or equal (infinite) values, agree exactly.
    static double Rel(double a, double b)
    {
        // Has to come first, since an undefined value is not equal even to itself. The equality
        // test that follows covers two zeros, which would otherwise divide by zero, and matching
        // infinities.
        if (std::isnan(a) && std::isnan(b))
            return 0;
        if (a == b)
            return 0;
        if (!std::isfinite(a) || !std::isfinite(b))
            return INFINITY;
        return std::fabs(a - b) / std::max(std::fabs(a), std::fabs(b));
    }

    // Fields whose value comes from a difference of larger terms are measured against the scale
    // of those terms (given per row), so that a near-zero result of cancellation is not a
    // relative error of order one.
    double Compare(const std::string& method, const ref::Rows& got, const ref::Rows& want)
    {
        double worst = 0;
        // Rows are compared by position, so a different count ends the comparison before anything
        // is indexed.
        if (got.size() != want.size()) {
            ADD_FAILURE() << method << ": " << got.size() << " rows, reference " << want.size();
            return INFINITY;
        }
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].SliceNum, want[i].SliceNum) << method << " row " << i;
            for (const auto& [name, field] : kFields) {
                const double a = got[i].*field, b = want[i].*field;
                double rel = Rel(a, b);
                if (rel > 0 && std::isfinite(rel)) {
                    if (std::strcmp(name, "dFs") == 0) {
                        // R / T: the error of a cancelled R or T, relative to its terms, grows by their ratio.
                        const double S = Scale(want, i, "T");
                        // With terms of size 100 and a T of 1, an error of 1e-13 in the terms is
                        // one of 1e-11 in R / T, so the difference is divided by 100. The lower
                        // limit of 1 keeps it from being enlarged.
                        rel /= std::max({1.0, S / std::fabs(want[i].T), S / std::fabs(want[i].R)});
                    } else {
                        const double scale = Scale(want, i, name);
                        // The scale can only loosen the measure; when the values themselves are
                        // larger, the plain relative difference stands.
                        if (scale > std::max(std::fabs(a), std::fabs(b)))
                            rel = std::fabs(a - b) / scale;
                    }
                }
                double& w = worst_[method + "." + name];
                w = std::max(w, rel);
                worst = std::max(worst, rel);
                // At most 20 messages are printed over the life of the object. Later differences
                // still enter the worst values, and the test has failed by then.
                if (rel > kTol && failures_++ < 20)
                    ADD_FAILURE() << method << " row " << i << " of " << got.size() << " " << name
                                  << ": " << a << " reference " << b << " (relative " << rel << ")";
            }
        }
        return worst;
    }

    void Report() const
    {
        double all = 0;
        for (const auto& [k, v] : worst_)
            all = std::max(all, v);
        std::cout << "largest relative difference from the reference: " << all << "\n";
        for (const auto& [k, v] : worst_)
            if (v > 0)
                std::cout << "  " << k << " " << v << "\n";
    }

    // About 4500 times the spacing of doubles at 1: room for a different order of arithmetic, but
    // not for a different formula or constant.
    static constexpr double kTol = 1e-12;

private:
    // The terms of which a row's value is the difference, in the reference's own columns.
    static double Scale(const ref::Rows& rows, std::size_t i, const std::string& name)
    {
        const CResultListInfo& r = rows[i];
        const double V = std::fabs(r.Qv) + std::fabs(r.W) + std::fabs(r.Pv);
        const double H = std::fabs(r.Ph) + std::fabs(r.Qh) + std::fabs(r.MPh) + std::fabs(r.MQh);
        const double own = V + H + std::fabs(r.AnchorFt) + std::fabs(r.AnchorFr) + std::fabs(r.U) +
                           std::fabs(r.c * r.dL);
        double s = own;
        // Running columns inherit rounding from the rows above, so their scale is the largest
        // found in rows 0 to i.
        if (name == "T" || name == "R" || name == "dF")
            for (std::size_t j = 0; j <= i; ++j)
                s = std::max(s, std::fabs(rows[j].T) + std::fabs(rows[j].R) + std::fabs(rows[j].dT) +
                                    std::fabs(rows[j].dR));
        if (name == "psi")
            return 1;
        return s;
    }

    // A new number in CResultListInfo is compared only once it is listed here. SliceNum is an
    // integer and is checked on its own.
    static inline const std::pair<const char*, double CResultListInfo::*> kFields[] = {
        {"W", &CResultListInfo::W},
        {"B", &CResultListInfo::B},
        {"U", &CResultListInfo::U},
        {"dL", &CResultListInfo::dL},
        {"Qv", &CResultListInfo::Qv},
        {"Qh", &CResultListInfo::Qh},
        {"kQ", &CResultListInfo::kQ},
        {"MQh", &CResultListInfo::MQh},
        {"Pv", &CResultListInfo::Pv},
        {"Ph", &CResultListInfo::Ph},
        {"kP", &CResultListInfo::kP},
        {"MPh", &CResultListInfo::MPh},
        {"AnchorFt", &CResultListInfo::AnchorFt},
        {"AnchorFr", &CResultListInfo::AnchorFr},
        {"c", &CResultListInfo::c},
        {"fi", &CResultListInfo::fi},
        {"dT", &CResultListInfo::dT},
        {"dR", &CResultListInfo::dR},
        {"psi", &CResultListInfo::psi},
        {"Msita", &CResultListInfo::Msita},
        {"alf", &CResultListInfo::alf},
        {"dAlf", &CResultListInfo::dAlf},
        {"T", &CResultListInfo::T},
        {"R", &CResultListInfo::R},
        {"dFs", &CResultListInfo::dFs},
        {"dF", &CResultListInfo::dF}};
    std::map<std::string, double> worst_;
    int failures_ = 0;
};

// Counts which outcomes the lists reached. They are printed, not checked, so a path that no list
// takes any more shows only in the output.
struct Coverage {
    std::map<std::string, int> counts;
    void Add(const std::string& what) { ++counts[what]; }
    void Report() const
    {
        for (const auto& [k, v] : counts)
            std::cout << "  " << k << ": " << v << "\n";
    }
};

// Every method on one list, library against reference: return codes exactly, Fs written or not,
// and every row field. The result list starts with rows of its own, which a method either replaces
// or, on the first check, leaves alone.
// With chaotic set, the rows of the two iterations are not compared.
void CompareAll(CSolution& sol, const std::vector<CSliceInfo>& list, std::uint32_t dir,
                std::uint32_t method, double K, Agreement& agree, Coverage& cover, bool chaotic = false)
{
    CResultListInfo stale;
    stale.SliceNum = 99;
    stale.dFs = 3.5;
    // Three rows with a number of their own: after a failed size test both sides must still hold
    // exactly these.
    const ref::Rows start(3, stale);
    ref::Rows want = start, got = start;
    std::uint32_t rcWant = ref::Fellenius(list, dir, method, want);
    EXPECT_EQ(sol.FelleniusCalculate(list, dir, method, got), rcWant) << "Fellenius";
    agree.Compare("Fellenius", got, want);

    want = got = start;
    // Stays 0 when the merge fails, and the report caps it at 10, so "10" there means ten or more.
    int iterations = 0;
    rcWant = ref::Bishop(list, dir, method, want, &iterations);
    EXPECT_EQ(sol.BishopCalculate(list, dir, method, got), rcWant) << "Bishop";
    if (!chaotic)
        agree.Compare("Bishop", got, want);
    cover.Add(rcWant == 101 ? "Bishop 101" : "Bishop 112");
    cover.Add("Bishop iterations " + std::to_string(std::min(iterations, 10)));

    want = got = start;
    // Both start at the same value, so a library that writes Fs where the reference does not shows
    // up as a difference.
    double FsWant = -7, FsGot = -7;
    rcWant = ref::Transfer1(K, list, dir, method, want, FsWant);
    EXPECT_EQ(sol.TransferCalculate1(K, list, dir, method, got, FsGot), rcWant) << "Transfer1";
    agree.Compare("Transfer1", got, want);
    EXPECT_LE(Agreement::Rel(FsGot, FsWant), Agreement::kTol) << "Transfer1 " << FsGot << " " << FsWant;

    want = got = start;
    FsWant = FsGot = -7;
    ref::Damping damping;
    rcWant = ref::Transfer2(list, dir, method, want, FsWant, &damping);
    EXPECT_EQ(sol.TransferCalculate2(list, dir, method, got, FsGot), rcWant) << "Transfer2";
    if (!chaotic)
        agree.Compare("Transfer2", got, want);
    EXPECT_LE(Agreement::Rel(FsGot, FsWant), Agreement::kTol) << "Transfer2 " << FsGot << " " << FsWant;
    cover.Add(rcWant == 101 ? "Transfer2 101" : std::string("Transfer2 112") + damping.end);
    // Here 3 stands for three or more halvings.
    cover.Add("Transfer2 most halvings in a step " + std::to_string(std::min(damping.most, 3)));

    want = got = start;
    rcWant = ref::Force2(K, list, dir, method, want);
    EXPECT_EQ(sol.TransferCalculateForce2(K, list, dir, method, got), rcWant) << "Force2";
    agree.Compare("Force2", got, want);
}

TEST(Reference, RandomCircles)
{
    Generator gen(20261218);
    Agreement agree;
    Coverage cover;
    CSolution sol;
    const double Ks[] = {1.0, 1.05, 1.15, 1.25, 1.35};
    // Of these, 50 lists are short, 80 hostile, and 17 ask for the unknown stress method 2.
    const int cases = 400;
    for (int c = 0; c < cases; ++c) {
        const int n = c % 8 == 0 ? gen.Int(5, 12) : gen.Int(5, 200);
        const bool mirror = gen.Chance(0.5), hostile = c % 5 == 4;
        const std::vector<CSliceInfo> list = gen.Circle(n, mirror, hostile);
        // Mirrored lists need direction 0 to be turned back. For the others 3 checks that any
        // nonzero value works like 1.
        const std::uint32_t dir = mirror ? 0 : (gen.Chance(0.5) ? 1 : 3);
        // Mostly the two stress methods; now and then an unknown one.
        const std::uint32_t method = c % 23 == 11 ? 2 : static_cast<std::uint32_t>(gen.Int(0, 1));
        // A third of the cases take K freely between 0.8 and 1.6, so factors below 1 occur as
        // well.
        const double K = c % 3 == 0 ? gen.Uni(0.8, 1.6) : Ks[gen.Int(0, 4)];
        SCOPED_TRACE("case " + std::to_string(c) + ", " + std::to_string(list.size()) +
                     " pieces, direction " + std::to_string(dir) + ", method " + std::to_string(method));
        CompareAll(sol, list, dir, method, K, agree, cover);
    }
    agree.Report();
    cover.Report();
}

// Lists that end in the failure paths and the guards.
TEST(Reference, FailingAndEdgeLists)
{
    // In direction 1 the two slices give Fs(F) = -1 + 2.5 F / (F + 1), which equals F for no real
    // F.
    CSliceInfo level = Piece(0, 0, 1, 0, -10, 0), steep = Piece(1, 0, 1, 1, 25 / std::sqrt(2.0), 45);
    level.Ph = 10;
    level.kP = 1;
    // In direction 1 the level bases keep psi at 1, and the toe's own part of the residual is 30 +
    // 20 / F. No positive F can bring that to zero.
    CSliceInfo top = Piece(0, 100, 1, 0, 10, 20), toe = Piece(1, 100, 1, 0, -20, 0);
    top.Ph = 10;
    toe.Ph = 30;
    CSliceInfo cycleA = Piece(0, 0, 1, -1, -20, 45), cycleB = Piece(1, 0, 1, -2, 5, 45);
    cycleA.Ph = 5;
    cycleA.kP = 1;
    cycleB.Ph = -10;
    cycleB.kP = 1;
    // Two zero widths merge to an undefined pore pressure. U is then undefined under both stress
    // methods, but only method 1 uses it, so with method 0 the factors stay finite.
    CSliceInfo z1 = Piece(1, 0, 0, 0.2), z2 = Piece(1, 0, 0, 0.2);
    z1.u = z2.u = 10;
    const struct {
        const char* what;
        std::vector<CSliceInfo> list;
        bool chaotic = false;  // Newton's method without a root: ulps grow without bound, codes only
    } cases[] = {
        {"empty", {}},
        {"one record", {Piece(0, 100, 1, 0.5)}},
        {"two pieces of one slice", {Piece(0, 100, 1, 0.5), Piece(0, 50, 2, 0.2)}},
        {"worked two slices", TwoSlices()},
        {"m-alpha vanishes", {Piece(0, 0, 1, -1000, 10, 45), Piece(1, 0, 1, 0)}},
        {"no fixed point", {level, steep}, true},
        {"Newton cycle", {cycleA, cycleB}},
        {"nothing slides or resists", {Piece(0, 0, 1, 0.3, 0, 0), Piece(1, 0, 1, 0.1, 0, 0)}},
        {"damping stalls", {top, toe}},
        {"damping twice", {Piece(0, 150, 1, 0.5, 20, 40), Piece(1, 50, 1, -0.2, 10, 40)}},
        {"creeping to the step limit", {Piece(0, 150, 1, 0.8, 1000, 40), Piece(1, 20, 1, 0.2, 0, 20)}},
        {"level bases", {Piece(0, 100, 1, 0), Piece(1, 50, 1, 0), Piece(2, 70, 2, 0)}},
        {"undefined pore pressure", {Piece(0, 100, 1, 0.5), z1, z2}},
        {"numbers skipped",
         {Piece(0, 1, 1, 0.1), Piece(0, 2, 1, 0.1), Piece(2, 4, 1, 0.1), Piece(2, 8, 1, 0.1)}},
        {"undefined weight", {Piece(0, NAN, 1, 0.5), Piece(1, 50, 1, 0.2)}},
        {"infinite inclination", {Piece(0, 100, 1, INFINITY), Piece(1, 50, 1, 0.2)}},
    };
    Agreement agree;
    Coverage cover;
    CSolution sol;
    // Sixteen lists, two directions and three stress methods make 96 runs. The lists are not
    // mirrored, so direction 0 poses a different problem rather than the same one flipped.
    for (const auto& k : cases)
        for (std::uint32_t dir : {1u, 0u})
            for (std::uint32_t method : {0u, 1u, 2u}) {
                SCOPED_TRACE(std::string(k.what) + ", direction " + std::to_string(dir) + ", method " +
                             std::to_string(method));
                CompareAll(sol, Numbered(k.list), dir, method, 1.2, agree, cover, k.chaotic);
            }
    agree.Report();
    cover.Report();
}

}  // namespace
