// The example projects give exactly the values recorded here: every bit of every
// candidate, critical row, anchor result and slice. Any change of the slicing code that
// moves a single bit shows as a different fingerprint.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/RunController.h"
#include "geometry/Circle.h"
#include "examples/ExampleModels.h"
#include "model/MySlide.h"
#include "platform/Notifier.h"

namespace {

// FNV-1a over the bit patterns of the values fed in.
class Fingerprint
{
public:
    // Feeds in the bit pattern and not the value, so 0.0 and -0.0 differ and a change in the last
    // bit shows. memcpy reads the bits without breaking the aliasing rules.
    void Add(double v)
    {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        Add(bits);
    }
    void Add(std::int64_t v) { Add(static_cast<std::uint64_t>(v)); }
    // Sign extension turns -1 into 64 one bits, as the int64_t overload would. Without this
    // overload a plain int would be ambiguous between the double and the 64-bit versions.
    void Add(int v) { Add(static_cast<std::uint64_t>(static_cast<std::int64_t>(v))); }
    void Add(const CPntStr& p)
    {
        Add(p.x);
        Add(p.y);
    }
    void Add(std::uint64_t v)
    {
        // Shifting takes the lowest byte first whatever the byte order in memory. FNV-1a needs the
        // xor before the multiplication, and the product wraps modulo 2^64.
        for (int k = 0; k < 8; ++k) {
            m_h ^= (v >> (8 * k)) & 0xFF;
            m_h *= 0x100000001B3ull;
        }
    }
    std::string Hex() const
    {
        // Room for 16 digits and the terminating zero; padding keeps leading zeros, so the text
        // has a fixed length.
        char buf[17];
        std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(m_h));
        return buf;
    }

private:
    std::uint64_t m_h = 0xCBF29CE484222325ull;
};

// %a writes a finite double without rounding, so equal text means equal bits. The first recorded
// factor, 0x1.8bb6378fcbe6bp-1, is about 0.773.
std::string Bits(double v)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%a", v);
    return buf;
}

// The count goes in first, so values cannot move between neighbouring lists unnoticed. The order
// of the fields is part of the fingerprint: adding or moving one here calls for new recorded
// values.
void AddRows(Fingerprint& f, const std::vector<CResultListInfo>& rows)
{
    f.Add(static_cast<int>(rows.size()));
    for (const CResultListInfo& r : rows) {
        f.Add(r.SliceNum);
        for (double v : {r.W,   r.B,     r.U,   r.dL,       r.Qv,       r.Qh, r.kQ,  r.MQh, r.Pv,
                         r.Ph,  r.kP,    r.MPh, r.AnchorFt, r.AnchorFr, r.c,  r.fi,  r.dT,  r.dR,
                         r.psi, r.Msita, r.alf, r.dAlf,     r.T,        r.R,  r.dFs, r.dF})
            f.Add(v);
    }
}

void AddSlices(Fingerprint& f, const std::vector<CSliceInfo>& slices)
{
    f.Add(static_cast<int>(slices.size()));
    for (const CSliceInfo& s : slices) {
        f.Add(s.index);
        f.Add(s.SliceNum);
        for (double v : {s.W, s.B, s.u, s.Qv, s.Qh, s.MQh, s.kQ, s.Pv, s.Ph, s.MPh, s.kP, s.AnchorFt,
                         s.AnchorFr, s.c, s.fi, s.alf})
            f.Add(v);
    }
}

void AddPoints(Fingerprint& f, const std::vector<CSurfPntInfo>& pnts)
{
    f.Add(static_cast<int>(pnts.size()));
    for (const CSurfPntInfo& p : pnts) {
        f.Add(p.index);
        f.Add(p.Pnt);
    }
}

void AddAnchors(Fingerprint& f, const std::vector<CAnchorResultInfo>& anchors)
{
    f.Add(static_cast<int>(anchors.size()));
    for (const CAnchorResultInfo& a : anchors) {
        f.Add(a.anchor_id);
        for (double v :
             {a.EffectiveBondLength, a.BondCapacity, a.TensileCapacity, a.AnchorF, a.BetweenAngle,
              a.TangentForce, a.NormalForce, a.PlaneSpace, a.AnchorFr, a.AnchorFt})
            f.Add(v);
        f.Add(a.PntStart);
        f.Add(a.PntMid);
        f.Add(a.PntEnd);
    }
}

struct Golden {
    const char* name;
    void (*build)(CMySlide&);
    // Index of the critical candidate in ScanResultList; -1 for the broken line, whose factor
    // comes from the last result row.
    int nMinFs;
    const char* criticalFs;  // hexadecimal floating point, exact
    const char* result;      // candidates, critical rows, anchors and boundary points
    const char* slices;      // every trial surface of the search, sliced
};

void Homogeneous(CMySlide& s) { examples::BuildHomogeneousSlope(s); }
void LayeredWet(CMySlide& s) { examples::BuildLayeredWetSlope(s); }
void EntryExit(CMySlide& s)
{
    examples::BuildHomogeneousSlope(s);
    examples::SetEntryExit(s, 0.5, 0.5);
}
void BrokenLine(CMySlide& s) { examples::BuildBrokenLineSlope(s); }

// Values computed by the slicing code as first written, before any speed work; renewed when the
// examples' searches moved around their critical circles and again when they became finer (same
// code, new searches).
const Golden kGolden[] = {
    {"homogeneous", Homogeneous, 313, "0x1.8bb6378fcbe6bp-1", "2c2cfc38ee3f2afa", "6b06aa4cff8551a1"},
    {"layered_wet", LayeredWet, 337, "0x1.877637e1f9ffap-1", "9319b0e649c30ca8", "70f71dc4c5727add"},
    {"entry_exit", EntryExit, 210, "0x1.8b49bcfbdef1ap-1", "7a984a06b2586ac3", "bf97ed7e2ffd6492"},
    {"broken_line", BrokenLine, -1, "0x1.ffffe950020eep-1", "d5d1570017b15d88", "f6bd65f59ffc50d3"},
};

// Slices every trial surface the search of the model tries, as the search itself does,
// and fingerprints the points, slices, anchors and codes.
std::string SliceFingerprint(const CMySlide& s)
{
    Fingerprint f;
    std::vector<CSurfPntInfo> points;
    std::vector<CSliceInfo> slices;
    std::vector<CAnchorResultInfo> anchors;
    // Slices one circle into the shared buffers, which must be emptied first or the previous
    // surface would leak into this one. A circle that gives no arc adds only its code; otherwise
    // the points are completed before the slices are made from them, and the second code goes in
    // even when it is not 101.
    auto slice = [&](bool span, const CPntStr& centre, double spanX, double R) {
        points.clear();
        slices.clear();
        anchors.clear();
        int code = s.GetArcPoints(points, span, centre, spanX, R);
        f.Add(code);
        if (code != 101)
            return;
        s.MakeSlicePoints(points, true);
        code = s.MakeSliceInfo(points, slices, anchors, centre, R);
        f.Add(code);
        AddPoints(f, points);
        AddSlices(f, slices);
        AddAnchors(f, anchors);
    };

    // A broken line is a single trial surface, so its points go straight to slicing, without arcs
    // or a candidate list.
    if (s.m_Setting.SurfaceType == CSetting::SURFACE_POLYLINE) {
        const std::vector<CPntStr>& line = s.m_SurfaceData.PntList;
        for (size_t k = 0; k < line.size(); ++k)
            points.emplace_back(static_cast<int>(k), line[k]);
        s.MakeSlicePoints(points, false);
        f.Add(s.MakeSliceInfo(points, slices, anchors, CPntStr(0.0, 0.0), -1.0));
        AddPoints(f, points);
        AddSlices(f, slices);
        AddAnchors(f, anchors);
        return f.Hex();
    }

    std::vector<CScanResultInfo> list;
    s.BuildSearchList(list);
    const std::vector<CPntStr>& ground = s.m_GroundData.PntList;
    for (const CScanResultInfo& c : list) {
        if (s.m_Setting.GetSurface == CSetting::GET_CENTRE_RANGE) {
            // dmin is the distance to the nearest part of the ground, dmax to its farthest vertex.
            // Radii up to dmin do not cut into the ground and those beyond dmax enclose it, so
            // with dmin 5, dmax 8 and step 1 the loop tries 6 and 7.
            double dmin = 10000.0, dmax = -1.0;
            for (size_t k = 0; k + 1 < ground.size(); ++k) {
                const double d = CalPntToSegmentDist(c.CircleCentre, ground[k], ground[k + 1]);
                dmin = std::min(dmin, d);
                dmax = std::max(dmax, d);
            }
            for (const CPntStr& p : ground)
                dmax = std::max(dmax, CalPntDist(c.CircleCentre, p));
            const double step = s.m_SurfaceData.RadiusStep;
            // The radius grows by repeated addition, and its rounding is part of the recorded
            // bits; computing dmin + k * step could give other bits.
            for (double r = dmin + step; r < dmax; r += step)
                slice(false, c.CircleCentre, 0.0, r);
        } else {
            const double step = s.m_SurfaceData.CircleOutRadiusStep;
            const double len = CalPntDist(c.ArcStartPnt, c.ArcEndPnt);
            // Rises stay below half the chord, so a chord of 20 with step 3 gives 3, 6 and 9. The
            // point p serves as the third point of the circle through both ends, and a rise that
            // gives no circle is skipped.
            for (double h = step; h < len / 2.0; h += step) {
                const CPntStr p = CalCircleCentreByChord(c.ArcStartPnt, c.ArcEndPnt, h);
                double R = 0.0;
                CPntStr centre;
                if (CalCircleBy3Pnts(c.ArcStartPnt, c.ArcEndPnt, p, R, centre))
                    slice(true, centre, (c.ArcStartPnt.x + c.ArcEndPnt.x) / 2.0, R);
            }
        }
    }
    return f.Hex();
}

std::string ResultFingerprint(const CResultData& r)
{
    Fingerprint f;
    f.Add(r.nMinFs);
    f.Add(static_cast<int>(r.ScanResultList.size()));
    for (const CScanResultInfo& c : r.ScanResultList) {
        f.Add(c.index);
        f.Add(c.CircleCentre);
        f.Add(c.Radius);
        f.Add(c.Fs);
        f.Add(c.ArcStartPnt);
        f.Add(c.ArcEndPnt);
    }
    AddRows(f, r.ResultList);
    AddAnchors(f, r.AnchorResultList);
    f.Add(static_cast<int>(r.ThreePntList.size()));
    for (const CThreePntInfo& t : r.ThreePntList) {
        f.Add(t.SliceNum);
        f.Add(t.GroundPnt);
        f.Add(t.WaterPnt);
        f.Add(t.SurfacePnt);
    }
    return f.Hex();
}

}  // namespace

// For each example, fingerprints the trial surfaces first, then runs the real analysis and
// compares its results. A failed ASSERT ends the whole test, so later examples are not tried.
TEST(Golden, ExampleSearchesGiveTheRecordedBits)
{
    for (const Golden& g : kGolden) {
        SCOPED_TRACE(g.name);
        CMySlide s;
        g.build(s);
        ASSERT_EQ(examples::CheckModel(s), 101u);
        EXPECT_EQ(SliceFingerprint(s), g.slices);

        CRecordingNotifier notifier;
        CRunController view(&s, notifier);
        ASSERT_TRUE(view.OnAnalyseCalc());
        // The analysis runs on a worker, so the results may be read only after this wait.
        view.WaitForWorker();
        const CResultData& r = s.m_ResultData;
        EXPECT_EQ(r.nMinFs, g.nMinFs);
        // If there is neither a critical candidate nor a result row, fs stays NaN, whose text
        // matches no recorded factor, and the comparison fails.
        double fs = r.nMinFs >= 0 ? r.ScanResultList.at(static_cast<size_t>(r.nMinFs)).Fs : NAN;
        if (r.nMinFs == -1 && !r.ResultList.empty())
            fs = r.ResultList.back().dFs;
        EXPECT_EQ(Bits(fs), g.criticalFs);
        EXPECT_EQ(ResultFingerprint(r), g.result);
    }
}
