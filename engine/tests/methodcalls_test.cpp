/*
 * Calls the slope model's circle and broken-line calculations directly, without a run controller,
 * and checks their return codes, factors and slice points. Each fixture builds an example model
 * and passes it through CheckModel first; a test then changes the settings, which pick the method
 * and purpose, and starts the calculation. The slice points that come back are handed to
 * CheckCircle or CheckPolyline, which compute a second factor on them. Code 101 means success
 * throughout, and 112 is what an unsuitable method yields.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/ErrorText.h"
#include "geometry/Polyline.h"
#include "examples/ExampleModels.h"
#include "model/MySlide.h"

namespace {

// Holds the outputs of one CalCircle call together, so that a test can compare several runs
// without one overwriting another.
struct CircleRun {
    int code = 0;
    CScanResultInfo cand;
    std::vector<CResultListInfo> rows;
    std::vector<CSurfPntInfo> points;
    std::vector<CAnchorResultInfo> anchors;
};

// Reads method and purpose from the model's settings, so a caller must set those before the call.
// The candidate's Fs is not filled in here: after a failed run it still holds its initial value,
// which the tests expect to be -1.0.
CircleRun RunGivenCircle(const CMySlide& s)
{
    CircleRun r;
    r.cand.CircleCentre = s.m_SurfaceData.CircleCentre;
    r.cand.Radius = s.m_SurfaceData.CircleRadius;
    r.cand.ArcStartPnt = s.m_SurfaceData.ArcStart;
    r.cand.ArcEndPnt = s.m_SurfaceData.ArcEnd;
    r.code = s.CalCircle(r.cand, r.rows, r.points, r.anchors, true);
    return r;
}

class GivenCircle : public ::testing::Test
{
protected:
    // The circle has to be set before the check, so that the checked model is the one calculated.
    // A failed ASSERT here keeps the test body from running on an unusable model.
    void SetUp() override
    {
        examples::BuildHomogeneousSlope(s);
        examples::SetGivenCircle(s);
        ASSERT_EQ(examples::CheckModel(s), 101u);
    }
    CMySlide s;
};

class BrokenLine : public ::testing::Test
{
protected:
    void SetUp() override
    {
        examples::BuildBrokenLineSlope(s);
        ASSERT_EQ(examples::CheckModel(s), 101u);
    }
    // Empties the shared vectors first because one test calls this several times, and rows left
    // from an earlier run would hide a call that writes none. The factor is passed by reference
    // and keeps the caller's value when the calculation writes nothing, so tests preload it with a
    // recognisable number.
    int Run(double& fs)
    {
        rows.clear();
        points.clear();
        anchors.clear();
        return s.CalPolyline(rows, points, anchors, fs);
    }
    CMySlide s;
    std::vector<CResultListInfo> rows;
    std::vector<CSurfPntInfo> points;
    std::vector<CAnchorResultInfo> anchors;
};

}  // namespace

TEST(GetErrorText, EveryCode)
{
    // The last five entries have no text of their own: the success code 101, the gaps 109 and 120,
    // and values outside the range all fall back to the unknown-error text.
    const struct {
        int code;
        const char* text;
    } cases[] = {
        {102, ">>错误：版本错误"},
        {103, ">>错误：读文件错误"},
        {104, ">>错误：数据点数超数组"},
        {105, ">>错误：岩土层界线相交叉"},
        {106, ">>错误：没有坡面线数据"},
        {107, ">>错误：滑面数据不完整"},
        {108, ">>错误：没有岩土层线数据"},
        {110, ">>错误：滑面超出岩土层范围"},
        {111, ">>错误：滑面高于坡面"},
        {112, ">>错误：计算失败"},
        {113, ">>错误：坡面与圆弧没有交点"},
        {114, ">>错误：找不到dll文件"},
        {115, ">>错误：岩土层数据不连续"},
        {116, ">>错误：边坡数据不完整"},
        {117, ">>错误：岩土层数据超坡面的界线"},
        {118, ">>错误：缺少圆弧剪出口或剪出口数据"},
        {119, ">>错误：圆弧剪出口或剪出口数据超界"},
        {121, ">>错误：模型数据无效，请修改后重新检查"},
        {101, ">>错误：未知错误"},
        {109, ">>错误：未知错误"},
        {120, ">>错误：未知错误"},
        {-1, ">>错误：未知错误"},
        {0, ">>错误：未知错误"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetErrorText(c.code), c.text) << c.code;
}

TEST_F(GivenCircle, EveryMethodGivesAFactorOnTheSameArc)
{
    // Indexed by method number, so that the factors of different methods can be compared after the
    // loop.
    double fs[4] = {};
    for (int m = 0; m < 4; ++m) {
        s.m_Setting.CCalMethod = m;
        const CircleRun r = RunGivenCircle(s);
        ASSERT_EQ(r.code, 101) << m;
        ASSERT_FALSE(r.rows.empty());
        // Eleven points bound at least ten slices.
        ASSERT_GE(r.points.size(), 11u);
        EXPECT_EQ(r.cand.ArcStartPnt, r.points.front().Pnt);
        EXPECT_EQ(r.cand.ArcEndPnt, r.points.back().Pnt);
        double yg = 0;
        // The arc must start on the ground line, so the ground height is interpolated at the
        // start's x and compared with its y.
        ASSERT_TRUE(GetPolylineY(s.m_GroundData.PntList, r.cand.ArcStartPnt.x, yg));
        EXPECT_NEAR(r.cand.ArcStartPnt.y, yg, 1e-4);
        fs[m] = r.cand.Fs;
        EXPECT_GT(fs[m], 0.3) << m;
        EXPECT_LT(fs[m], 5.0) << m;
    }
    s.m_Setting.CCalMethod = CSetting::METHOD_BISHOP;
    // Repeats the Bishop run and reads the factor from the last row, which shows both that runs
    // are repeatable and that the row agrees with the candidate.
    EXPECT_DOUBLE_EQ(fs[1], RunGivenCircle(s).rows.back().dFs);
    // Fellenius ignores the side forces and stays below Bishop on a c-phi slope.
    EXPECT_LT(fs[0], fs[1]);
}

TEST_F(GivenCircle, UnknownMethodLeavesTheCandidate)
{
    // Methods 0 to 3 exist, so 5, -1 and 4 are all refused; the last pair shows that an unknown
    // purpose does not change that.
    for (auto [method, purpose] : {std::pair{5, 0}, {-1, 0}, {4, 7}}) {
        s.m_Setting.CCalMethod = method;
        s.m_Setting.CalPurpose = purpose;
        const CircleRun r = RunGivenCircle(s);
        EXPECT_EQ(r.code, 112) << method << "/" << purpose;
        EXPECT_EQ(r.cand.Fs, -1.0);
        EXPECT_EQ(r.cand.ArcStartPnt, s.m_SurfaceData.ArcStart);
        EXPECT_TRUE(r.rows.empty());
    }
}

TEST_F(GivenCircle, CheckReusesTheSlicePoints)
{
    s.m_Setting.CCalMethod = CSetting::METHOD_BISHOP;
    const CircleRun r = RunGivenCircle(s);
    ASSERT_EQ(r.code, 101);

    CScanResultInfo check;
    // Only centre and radius are copied: the arc itself is given by the slice points.
    check.CircleCentre = r.cand.CircleCentre;
    check.Radius = r.cand.Radius;
    std::vector<CResultListInfo> rows;
    for (int m = 0; m < 4; ++m) {
        s.m_Setting.CCalMethodCheck = m;
        // Reset on each pass, otherwise the factor of the previous method could pass for this
        // one's.
        check.Fs = -1.0;
        ASSERT_EQ(s.CheckCircle(r.points, check, rows), 101) << m;
        EXPECT_GT(check.Fs, 0.3);
        EXPECT_LT(check.Fs, 5.0);
        if (m == CSetting::METHOD_BISHOP) {
            EXPECT_NEAR(check.Fs, r.cand.Fs, 1e-9);  // same slices, same method
        }
    }
    s.m_Setting.CCalMethodCheck = 4;
    check.Fs = -1.0;
    EXPECT_EQ(s.CheckCircle(r.points, check, rows), 112);
    EXPECT_EQ(check.Fs, -1.0);
}

// Strengths changed after the run (no check lets them through): a check factor that is not
// positive is a failed check, not a result.
TEST_F(GivenCircle, CheckWithoutAPositiveFactorIsNoResult)
{
    s.m_Setting.CCalMethod = CSetting::METHOD_BISHOP;
    const CircleRun r = RunGivenCircle(s);
    ASSERT_EQ(r.code, 101);
    // The tangent of 95 degrees is about -11.4, so friction counts against stability and the
    // factor cannot come out positive. This comes after the run because the run itself has to
    // succeed to supply the points.
    for (auto& [key, soil] : s.m_SoilData.SoilMap)
        soil.fi = soil.fisat = 95.0;
    std::vector<CResultListInfo> rows;
    for (int m = 0; m < 4; ++m) {
        CScanResultInfo check;
        check.CircleCentre = r.cand.CircleCentre;
        check.Radius = r.cand.Radius;
        s.m_Setting.CCalMethodCheck = m;
        EXPECT_EQ(s.CheckCircle(r.points, check, rows), 112) << m << ": Fs " << check.Fs;
    }
}

TEST_F(GivenCircle, ArcOutsideTheLayersIsNoResult)
{
    CScanResultInfo cand;
    // With the centre at y 45, radius 60 reaches down to y -15, while radius 3 gets no lower than
    // y 42.
    cand.CircleCentre = CPntStr(25, 45);
    cand.Radius = 60.0;  // dips below the lowest layer line
    std::vector<CResultListInfo> rows;
    std::vector<CSurfPntInfo> points;
    std::vector<CAnchorResultInfo> anchors;
    EXPECT_NE(s.CalCircle(cand, rows, points, anchors, false), 101);
    cand.Radius = 3.0;  // above the ground
    EXPECT_EQ(s.CalCircle(cand, rows, points, anchors, false), 113);
}

TEST_F(BrokenLine, FactorByEitherTransferForm)
{
    // 1000 lies outside the accepted range of 0.3 to 5, so a factor that was never written fails
    // the bounds below.
    double fs2 = 1000.0, fs3 = 1000.0;
    s.m_Setting.NCalMethod = CSetting::METHOD_KT;
    ASSERT_EQ(Run(fs2), 101);
    s.m_Setting.NCalMethod = CSetting::METHOD_RK;
    ASSERT_EQ(Run(fs3), 101);
    EXPECT_GT(fs2, 0.3);
    EXPECT_LT(fs2, 5.0);
    EXPECT_GT(fs3, 0.3);
    EXPECT_LT(fs3, 5.0);
    // Every vertex of the surface is a slice boundary.
    for (const CPntStr& v : s.m_SurfaceData.PntList) {
        // The surface's vertices must be among the slice points, but further points between them
        // are allowed, hence a search and not a comparison by index.
        bool found = false;
        for (const CSurfPntInfo& p : points)
            found = found || (std::fabs(p.Pnt.x - v.x) < 1e-9 && std::fabs(p.Pnt.y - v.y) < 1e-4);
        EXPECT_TRUE(found) << v.x;
    }
    ASSERT_GE(points.size(), 5u);
    EXPECT_NEAR(points.front().Pnt.x, 12.0, 1e-9);
    EXPECT_NEAR(points.back().Pnt.x, 50.0, 1e-9);

    s.m_Setting.NCalMethod = CSetting::METHOD_BISHOP;  // no circle methods on a broken line
    double f = 1000.0;
    EXPECT_EQ(Run(f), 112);
}

TEST_F(BrokenLine, ResidualForce)
{
    s.m_Setting.CalPurpose = CSetting::PURPOSE_RESIDUAL_FORCE;

    // Explicit form: the force depends on K = ForceFs, the factor does not.
    s.m_Setting.NCalMethod = CSetting::METHOD_KT;
    double fa = 1000.0, fb = 1000.0;
    s.m_Setting.ForceFs = 1.0;
    ASSERT_EQ(Run(fa), 101);
    // Saved at once, since the next Run clears the rows. The last row carries the force left over
    // at the end of the surface.
    const double dFa = rows.back().dF;
    s.m_Setting.ForceFs = 1.5;
    ASSERT_EQ(Run(fb), 101);
    const double dFb = rows.back().dF;
    EXPECT_NEAR(fa, fb, 1e-12);
    // Shows that the explicit form did write a factor; two untouched 1000s would also be equal.
    EXPECT_LT(fa, 1000.0);
    EXPECT_GT(dFb, dFa);  // more force is missing for a higher required factor

    // Implicit form: the force only, the factor is not written.
    s.m_Setting.NCalMethod = CSetting::METHOD_RK;
    double f = 1000.0;
    ASSERT_EQ(Run(f), 101);
    EXPECT_EQ(f, 1000.0);
    EXPECT_TRUE(std::isfinite(rows.back().dF));
}

// A purpose other than the factor or the force: the implicit form is not called and the call
// succeeds with nothing written; the explicit form and the circles compute as for the factor.
TEST_F(BrokenLine, UnknownPurpose)
{
    s.m_Setting.NCalMethod = CSetting::METHOD_KT;
    double kt0 = 1000.0;
    ASSERT_EQ(Run(kt0), 101);
    // Confirms that the reference factor was computed for the plain factor purpose, which the
    // unknown purposes are compared with below.
    ASSERT_EQ(s.m_Setting.CalPurpose, CSetting::PURPOSE_FS);
    s.m_Setting.NCalMethod = CSetting::METHOD_RK;
    double rk0 = 1000.0;
    ASSERT_EQ(Run(rk0), 101);
    // A copy is needed because the Run calls in the loop clear and refill the fixture's points.
    const std::vector<CSurfPntInfo> pts = points;

    for (int purpose : {2, 4, -1}) {
        s.m_Setting.CalPurpose = purpose;
        s.m_Setting.NCalMethod = CSetting::METHOD_RK;
        double f = 0.25;
        // Code 101 alone does not prove that there is a result: here the factor stays at 0.25 and
        // the rows stay empty, so a caller must look at those too.
        EXPECT_EQ(Run(f), 101) << purpose;
        EXPECT_EQ(f, 0.25) << purpose;
        EXPECT_TRUE(rows.empty()) << purpose;

        std::vector<CResultListInfo> checkRows;
        double f2 = 0.5;
        s.m_Setting.NCalMethodCheck = CSetting::METHOD_RK;
        EXPECT_EQ(s.CheckPolyline(pts, checkRows, f2), 101) << purpose;
        EXPECT_EQ(f2, 0.5) << purpose;
        EXPECT_TRUE(checkRows.empty()) << purpose;

        s.m_Setting.NCalMethod = CSetting::METHOD_KT;
        f = 1000.0;
        EXPECT_EQ(Run(f), 101) << purpose;
        // Exact equality is intended: an unknown purpose has to take the same computation as the
        // factor, not a similar one.
        EXPECT_EQ(f, kt0) << purpose;
        EXPECT_FALSE(rows.empty()) << purpose;
    }
}

TEST_F(GivenCircle, UnknownPurposeComputesAsForTheFactor)
{
    // The implicit method is chosen on purpose, as it is the one that skips the calculation on a
    // broken line; on a circle it still computes.
    s.m_Setting.CCalMethod = CSetting::METHOD_RK;
    const CircleRun plain = RunGivenCircle(s);
    ASSERT_EQ(plain.code, 101);
    s.m_Setting.CalPurpose = 7;
    const CircleRun r = RunGivenCircle(s);
    EXPECT_EQ(r.code, 101);
    EXPECT_EQ(r.cand.Fs, plain.cand.Fs);
    EXPECT_EQ(r.rows.size(), plain.rows.size());
    std::vector<CResultListInfo> rows;
    CScanResultInfo check = r.cand;
    s.m_Setting.CCalMethodCheck = CSetting::METHOD_RK;
    EXPECT_EQ(s.CheckCircle(r.points, check, rows), 101);
    EXPECT_EQ(check.Fs, plain.cand.Fs);
}

TEST_F(BrokenLine, CheckOnTheCalculatedPoints)
{
    double f = 1000.0;
    s.m_Setting.NCalMethod = CSetting::METHOD_RK;
    ASSERT_EQ(Run(f), 101);
    std::vector<CSurfPntInfo> pts;
    // Rebuilds the points from index and position only, so the check has to reach the same factor
    // without anything else the calculation may have stored in them.
    for (size_t k = 0; k < points.size(); ++k)
        pts.emplace_back(static_cast<int>(k), points[k].Pnt);
    std::vector<CResultListInfo> checkRows;
    double f2 = 1000.0;
    s.m_Setting.NCalMethodCheck = CSetting::METHOD_RK;
    ASSERT_EQ(s.CheckPolyline(pts, checkRows, f2), 101);
    EXPECT_NEAR(f2, f, 1e-9);
    // Fellenius is a circle method, so the check refuses it on a broken line just as the
    // calculation refuses Bishop.
    s.m_Setting.NCalMethodCheck = CSetting::METHOD_FELLENIUS;
    EXPECT_EQ(s.CheckPolyline(pts, checkRows, f2), 112);
}
