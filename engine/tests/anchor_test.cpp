/*
 * Exercises CalAnchorResult, which turns anchors crossing a slip surface into pull-out results and
 * adds their forces to the slices. Small builders fill anchors and layers, and a Fixture holds the
 * surface, slices and layers that its Run passes on. Slice i belongs to the base between surface
 * points i and i + 1, so the tests look at both the result list and the slice the crossing falls
 * on. Run writes into the Fixture's own results and slices, so each run takes a fresh Fixture.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "model/AnchorData.h"
#include "model/SoilData.h"

namespace {

// The cut after ten decimals matters: full pi is about 9e-11 larger, which moves a capacity of
// 47.12 by about 1.3e-9, more than the 1e-9 tolerance used below.
constexpr double kPi = 3.1415926535;

// The angle is in degrees, and the bond zone is the far end of the anchor: length 10 with bond 6
// from (0, 0) at angle 0 bonds over x 4..10. Spacing 1 leaves the forces undivided, so the test of
// that division sets its own.
CAnchorInfo Anchor(CPntStr head, double length, double angle, double bond)
{
    CAnchorInfo a;
    a.X = head.x;
    a.Y = head.y;
    a.Length = length;
    a.Angle = angle;
    a.BondLength = bond;
    a.TensileCapacity = 100;
    a.Diameter = 0.13;
    a.PlaneSpace = 1.0;
    a.Kn = 0.5;
    return a;
}

// Computes the anchor's points the way the model does.
CAnchorData Anchors(std::vector<CAnchorInfo> list)
{
    CAnchorData data;
    for (size_t i = 0; i < list.size(); ++i)
        data.AnchorMap1[static_cast<int>(i)] = list[i];
    data.CalAnchorPoints();
    // The copy must follow CalAnchorPoints so that AnchorMap carries what that call wrote into
    // AnchorMap1.
    data.AnchorMap = data.AnchorMap1;
    return data;
}

CSoilInfo Layer(std::vector<CPntStr> line, double frbk)
{
    CSoilInfo s;
    s.PntList = std::move(line);
    s.frbk = frbk;
    return s;
}

// Slip surface whose segment 1 falls from (6, 4) to (10, -4), crossing y 0 at x 8.
struct Fixture {
    std::vector<CSurfPntInfo> pnts{{0, {2, 4}}, {1, {6, 4}}, {2, {10, -4}}, {3, {14, -4}}};
    // Four surface points make three bases, so there is one slice fewer than there are points.
    std::vector<CSliceInfo> slices = std::vector<CSliceInfo>(3);
    // This line lies below the whole surface, so frbk 50 applies along the bond zone unless a test
    // adds a layer above it.
    std::map<int, CSoilInfo> layers{{0, Layer({{-20, -10}, {40, -10}}, 50)}};
    std::vector<CAnchorResultInfo> results;

    Fixture()
    {
        for (CSliceInfo& s : slices)
            s.fi = 30;
        // Segment 1 drops 8 over a run of 4, hence 2; the two level segments keep the default.
        slices[1].alf = 2;
    }
    void Run(const CAnchorData& data, int direction = 1, double unlift = 2.6)
    {
        data.CalAnchorResult(pnts, direction, slices, results, layers, unlift);
    }
};

}  // namespace

TEST(AnchorResult, EffectiveBondZoneBeyondTheSurface)
{
    {
        // Crossing 2 m before the end: only that part bonds.
        Fixture f;
        f.Run(Anchors({Anchor({0, 0}, 10, 0, 6)}));
        ASSERT_EQ(f.results.size(), 1u);
        const CAnchorResultInfo& r = f.results[0];
        EXPECT_EQ(r.anchor_id, 0);
        EXPECT_NEAR(r.EffectiveBondLength, 2, 1e-9);
        EXPECT_NEAR(r.PntMid.x, 8, 1e-9);
        EXPECT_NEAR(r.PntMid.y, 0, 1e-9);
        // Layer frbk times the bonded cylinder's surface, divided by the pull-out factor: about
        // 15.71 here.
        EXPECT_NEAR(r.BondCapacity, 50 * 2 * 0.13 * kPi / 2.6, 1e-9);
        // The crossing at x 8 lies on segment 1, so slice 0 must receive nothing.
        EXPECT_EQ(f.slices[0].AnchorFt + f.slices[0].AnchorFr, 0.0);
        EXPECT_NE(f.slices[1].AnchorFr, 0.0);
    }
    {
        // Crossing 7 m before the end of a 6 m bond zone: the whole zone bonds.
        Fixture f;
        f.Run(Anchors({Anchor({0, 0}, 15, 0, 6)}));
        ASSERT_EQ(f.results.size(), 1u);
        const CAnchorResultInfo& r = f.results[0];
        EXPECT_NEAR(r.EffectiveBondLength, 6, 1e-9);
        // PntMid is where the effective part begins: the zone's own start at 15 - 6 = 9 here, but
        // the crossing itself when that falls inside the zone, as above.
        EXPECT_NEAR(r.PntMid.x, 9, 1e-9);
        EXPECT_NEAR(r.BondCapacity, 50 * 6 * 0.13 * kPi / 2.6, 1e-9);  // about 47.12
        // The smaller capacity governs: 47.12 from bond against 100 tensile.
        EXPECT_NEAR(r.AnchorF, r.BondCapacity, 1e-12);
        EXPECT_NEAR(r.BondCapacity, 47.12, 0.01);
        EXPECT_EQ(r.TensileCapacity, 100);
    }
    {
        // An anchor ending before the surface gives nothing.
        Fixture f;
        f.Run(Anchors({Anchor({0, 0}, 7, 0, 6)}));
        EXPECT_TRUE(f.results.empty());
        for (const CSliceInfo& s : f.slices)
            EXPECT_EQ(s.AnchorFt + s.AnchorFr, 0.0);
    }
}

TEST(AnchorResult, BondPiecesTakeTheirOwnLayer)
{
    Fixture f;
    // Layer 1's line crosses the bond zone (9..15 on y 0) at x 12.
    f.layers[1] = Layer({{10, 2}, {14, -2}}, 100);
    f.Run(Anchors({Anchor({0, 0}, 15, 0, 6)}));
    ASSERT_EQ(f.results.size(), 1u);
    // Piece 9..12 lies between the lines (layer 0), piece 12..15 above layer 1's line.
    EXPECT_NEAR(f.results[0].BondCapacity, (50 * 3 + 100 * 3) * 0.13 * kPi / 2.6, 1e-9);
}

TEST(AnchorResult, ForcesAlongAndNormalToTheBase)
{
    // Direction 0, anchor at 340 degrees, horizontal base.
    Fixture f;
    f.pnts = {{0, {0, -2}}, {1, {12, -2}}};
    f.slices.assign(1, CSliceInfo());
    f.slices[0].fi = 30;
    // The anchor meets y -2 after 2 / sin 20, about 5.85, which leaves 4.15 bonded and a bond
    // capacity near 32.6. The tensile capacity of 20 set below therefore governs.
    CAnchorInfo a = Anchor({0, 0}, 10, 340, 6);
    a.TensileCapacity = 20;
    a.PlaneSpace = 2;
    a.IsActive = 1;
    f.Run(Anchors({a}), 0);
    ASSERT_EQ(f.results.size(), 1u);
    const CAnchorResultInfo& r = f.results[0];
    EXPECT_NEAR(r.BetweenAngle, 20, 1e-9);
    EXPECT_EQ(r.AnchorF, 20);
    EXPECT_NEAR(r.TangentForce, 20 * std::cos(20 * kPi / 180), 1e-9);
    EXPECT_NEAR(r.NormalForce, 20 * std::sin(20 * kPi / 180), 1e-9);
    // Forces are divided by the spacing of 2: the tangent part 18.79 gives about 9.40. The normal
    // part 6.84 also passes through tan 30 and the Kn of 0.5, giving about 0.99.
    EXPECT_NEAR(r.AnchorFt, r.TangentForce / 2, 1e-9);
    EXPECT_NEAR(r.AnchorFr, std::tan(30 * kPi / 180) * 0.5 * r.NormalForce / 2, 1e-9);
    EXPECT_EQ(r.PlaneSpace, 2);
    EXPECT_NEAR(f.slices[0].AnchorFt, r.AnchorFt, 1e-12);
    EXPECT_NEAR(f.slices[0].AnchorFr, r.AnchorFr, 1e-12);

    // Not prestressed: the along-base part becomes resistance, the sum stays.
    Fixture g;
    g.pnts = f.pnts;
    g.slices = std::vector<CSliceInfo>(1);
    g.slices[0].fi = 30;
    a.IsActive = 0;
    g.Run(Anchors({a}), 0);
    ASSERT_EQ(g.results.size(), 1u);
    EXPECT_EQ(g.results[0].AnchorFt, 0.0);
    EXPECT_EQ(g.slices[0].AnchorFt, 0.0);
    EXPECT_NEAR(g.results[0].AnchorFr, r.AnchorFr + r.AnchorFt, 1e-9);
}

TEST(AnchorResult, AnchorsOnOneBaseAddUp)
{
    Fixture one, two;
    one.Run(Anchors({Anchor({0, 0}, 10, 0, 6)}));
    // The second head is 1 higher and meets segment 1 at x 7.5, so both anchors load slice 1 with
    // different forces.
    two.Run(Anchors({Anchor({0, 0}, 10, 0, 6), Anchor({0, 1}, 10, 0, 6)}));
    ASSERT_EQ(two.results.size(), 2u);
    EXPECT_EQ(two.results[1].anchor_id, 1);
    EXPECT_NEAR(two.slices[1].AnchorFr, two.results[0].AnchorFr + two.results[1].AnchorFr, 1e-12);
    EXPECT_NEAR(two.slices[1].AnchorFr, one.slices[1].AnchorFr + two.results[1].AnchorFr, 1e-12);
    EXPECT_NE(two.results[1].AnchorFr, 0.0);
}

TEST(AnchorResult, VerticalAnchorCrossesTheSurface)
{
    for (double angle : {270.0, 90.0}) {
        Fixture f;
        // Straight down from (8, 10), or straight up from (8, -2): the bond zone is at y -2..4 or 4..10.
        const CPntStr head = angle == 270 ? CPntStr(8, 10) : CPntStr(8, -2);
        f.Run(Anchors({Anchor(head, 12, angle, 6)}));
        ASSERT_EQ(f.results.size(), 1u) << angle;
        const CAnchorResultInfo& r = f.results[0];
        EXPECT_EQ(r.PntMid.x, 8) << angle;
        // Downwards the anchor ends at y -2, so 2 m lie past the crossing at y 0. Upwards the zone
        // starts at y 4, already past it, so all 6 m count.
        EXPECT_NEAR(r.EffectiveBondLength, angle == 270 ? 2 : 6, 0.01) << angle;
        EXPECT_NE(f.slices[1].AnchorFr, 0) << angle;
    }
}

TEST(AnchorResult, UnusableSpacingOrFactorContributesNothing)
{
    struct Case {
        double space, unlift;
    };
    const Case cases[] = {{0, 2.6}, {-1, 2.6}, {NAN, 2.6}, {INFINITY, 2.6},
                          {1, 0},   {1, -2},   {1, NAN},   {1, INFINITY}};
    for (const Case& c : cases) {
        Fixture f;
        // This anchor bonds over 2 m when spacing and factor are usable, so an empty result can
        // only come from the value under test.
        CAnchorInfo a = Anchor({0, 0}, 10, 0, 6);
        a.PlaneSpace = c.space;
        f.Run(Anchors({a}), 1, c.unlift);
        EXPECT_TRUE(f.results.empty()) << c.space << " " << c.unlift;
        for (const CSliceInfo& s : f.slices) {
            EXPECT_EQ(s.AnchorFt, 0.0);
            EXPECT_EQ(s.AnchorFr, 0.0);
        }
    }
}
