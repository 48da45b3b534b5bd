// What the working anchors contribute to one trial slip surface.
#include "model/AnchorData.h"

#include <algorithm>
#include <cmath>

#include "engine/AnchorUsable.h"
#include "geometry/Circle.h"
#include "geometry/Polyline.h"

namespace {

// Adds the forces of the working anchors to the slices of one trial slip surface. For an anchor
// that crosses the surface, CalAnchorResult takes the bond length beyond the crossing, splits it
// at the layer lines and sums the bond strength of the pieces. The smaller of that sum and the
// tensile capacity is resolved along and across the slice base, then added to the slice and
// recorded. Anchors that miss the surface leave no result.
constexpr double kPi = 3.1415926535;

// One point of an anchor's effective bond segment.
class CAnchorBondInfo
{
public:
    virtual ~CAnchorBondInfo() = default;

    int32_t n = 0;
    CPntStr pnt;
    double frbk = 0.0;  // bond strength of the piece that begins here
    double dist = 0.0;  // distance from the anchor's end
};

// A vertical segment never crosses in the kernel; tilt it as the circle kernel does.
CPntStr TiltedEnd(const CPntStr& start, const CPntStr& end)
{
    CPntStr e = end;
    if (std::fabs(end.x - start.x) < 0.0001)
        e.x = start.x + 0.001;
    return e;
}

// Crossing of the anchor segment with P3P4, put back on a vertical anchor's own line.
bool AnchorCross(const CPntStr& start, const CPntStr& end, const CPntStr& p3, const CPntStr& p4,
                 CPntStr& cross)
{
    const CPntStr e = TiltedEnd(start, end);
    if (!CalSegmentCross(start, e, p3, p4, cross))
        return false;
    // The ends differ only when TiltedEnd moved one, so a sloping anchor keeps the crossing as the
    // kernel found it.
    if (!(e == end))
        cross.x = start.x;
    return true;
}

}  // namespace

// Expects slices[i] to belong to the segment from pnts[i] to pnts[i + 1]. Slice sums and results
// are added to and not cleared here, so a second call with the same containers counts the anchors
// twice.
void CAnchorData::CalAnchorResult(const std::vector<CSurfPntInfo>& pnts, int direction,
                                  std::vector<CSliceInfo>& slices,
                                  std::vector<CAnchorResultInfo>& results,
                                  const std::map<int, CSoilInfo>& layers, double unliftFactor) const
{
    // Buffers kept per thread to reuse their memory; bond must be cleared for each anchor and
    // levels for each piece.
    thread_local std::vector<CAnchorBondInfo> bond;
    thread_local std::vector<CSoilLevelInfo> levels;

    for (const auto& [key, anchor] : AnchorMap) {
        if (anchor.Data != 1)
            continue;
        if (!AnchorIsUsable(anchor, unliftFactor))
            continue;

        // First slip segment that the whole anchor crosses.
        size_t seg = 0;
        CPntStr C;
        bool found = false;
        for (size_t i = 0; i + 1 < pnts.size(); ++i) {
            if (AnchorCross(anchor.PntStart, anchor.PntEnd, pnts[i].Pnt, pnts[i + 1].Pnt, C)) {
                seg = i;
                found = true;
                break;
            }
        }
        if (!found || seg >= slices.size())
            continue;

        // Only bond beyond the slip surface holds. With a BondLength of 6, a crossing 9 from the
        // end starts the bond at PntMid, while one 4 from the end leaves just those 4.
        const CPntStr S = CalPntDist(C, anchor.PntEnd) > anchor.BondLength ? anchor.PntMid : C;

        bond.clear();
        auto addBond = [&end = anchor.PntEnd](const CPntStr& p) {
            CAnchorBondInfo b;
            b.pnt = p;
            b.dist = CalPntDist(p, end);
            bond.push_back(b);
        };
        addBond(S);
        addBond(anchor.PntEnd);
        for (const auto& [soilKey, soil] : layers) {
            const std::vector<CPntStr>& line = soil.PntList;
            for (size_t j = 0; j + 1 < line.size(); ++j) {
                CPntStr X;
                if (AnchorCross(S, anchor.PntEnd, line[j], line[j + 1], X))
                    addBond(X);
            }
        }
        std::stable_sort(
            bond.begin(), bond.end(),
            [](const CAnchorBondInfo& a, const CAnchorBondInfo& b) { return a.dist < b.dist; });
        // Packs the sorted points in place, comparing with the last one kept, so pieces shorter
        // than 0.0001 vanish. The first point stays, which makes kept at least 1.
        size_t kept = 1;
        for (size_t k = 1; k < bond.size(); ++k) {
            if (std::fabs(bond[k].dist - bond[kept - 1].dist) >= 0.0001)
                bond[kept++] = bond[k];
        }
        bond.resize(kept);

        double capacity = 0.0;
        for (size_t k = 0; k + 1 < bond.size(); ++k) {
            const double mx = (bond[k].pnt.x + bond[k + 1].pnt.x) / 2;
            const double my = (bond[k].pnt.y + bond[k + 1].pnt.y) / 2;
            levels.clear();
            for (const auto& [soilKey, soil] : layers) {
                double y = 0.0;
                if (GetPolylineY(soil.PntList, mx, y)) {
                    CSoilLevelInfo l;
                    l.y = y;
                    l.soil_id = soilKey;
                    levels.push_back(l);
                }
            }
            // A piece that no layer line covers gives no bond.
            if (levels.empty())
                continue;
            std::stable_sort(levels.begin(), levels.end(),
                             [](const CSoilLevelInfo& a, const CSoilLevelInfo& b) { return a.y < b.y; });
            // The piece takes the soil of the highest line at or below its midpoint, or of the
            // lowest line when all lie above. With lines at 2, 5 and 9, a midpoint at 6 takes the
            // line at 5 and one at 1 takes the line at 2.
            int soilKey = levels.front().soil_id;
            for (const CSoilLevelInfo& l : levels) {
                if (l.y <= my)
                    soilKey = l.soil_id;
            }
            bond[k].frbk = layers.at(soilKey).frbk;
            capacity += bond[k].frbk * CalPntDist(bond[k].pnt, bond[k + 1].pnt) * anchor.Diameter * kPi /
                        unliftFactor;
        }

        CAnchorResultInfo r;
        r.anchor_id = key;
        r.EffectiveBondLength = CalPntDist(S, anchor.PntEnd);
        r.BondCapacity = capacity;
        r.TensileCapacity = anchor.TensileCapacity;
        r.AnchorF = std::min(anchor.TensileCapacity, capacity);

        CSliceInfo& slice = slices[seg];
        const double alpha = std::atan(slice.alf) * 180 / kPi;
        // Angle in degrees between anchor and slice base, mirrored by direction. With alf 1, alpha
        // is 45: an Angle of 345 in direction 0, or 195 in the other, gives 60, so half of AnchorF
        // acts along the base.
        r.BetweenAngle = direction == 0 ? alpha + (360 - anchor.Angle) : alpha + (anchor.Angle - 180);
        const double beta = r.BetweenAngle * kPi / 180;
        r.TangentForce = r.AnchorF * std::cos(beta);
        r.NormalForce = r.AnchorF * std::sin(beta);
        r.PlaneSpace = anchor.PlaneSpace;
        r.AnchorFt = r.TangentForce / anchor.PlaneSpace;
        r.AnchorFr = std::tan(slice.fi * kPi / 180) * (anchor.Kn * r.NormalForce) / anchor.PlaneSpace;
        // With IsActive 0 the tangent part moves into AnchorFr, leaving the sum of both unchanged.
        if (anchor.IsActive == 0) {
            r.AnchorFr += r.AnchorFt;
            r.AnchorFt = 0;
        }
        r.PntStart = anchor.PntStart;
        r.PntMid = S;
        r.PntEnd = anchor.PntEnd;

        slice.AnchorFt += r.AnchorFt;
        slice.AnchorFr += r.AnchorFr;
        results.push_back(r);
    }
}
