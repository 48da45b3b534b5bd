#pragma once
// Small, realistic slope models built through the model classes. Used by the
// example-project generator, the engine tests and the benchmarks.

#include <vector>

#include "geometry/Records.h"
#include "model/MySlide.h"

namespace examples {

inline CSoilInfo MakeSoil(int id, const char* name, double r, double c, double fi, double rsat,
                          double csat, double fisat, unsigned int color, std::vector<CPntStr> line)
{
    CSoilInfo soil;
    soil.soil_id = id;
    soil.name = name;
    soil.r = r;
    soil.c = c;
    soil.fi = fi;
    soil.rsat = rsat;
    soil.csat = csat;
    soil.fisat = fisat;
    soil.frbk = 60.0;
    soil.color = color;
    soil.PntList1 = std::move(line);
    return soil;
}

// A slope 20 m high at 1:1, falling to the left; one clay layer.
inline std::vector<CPntStr> SlopeGround() { return {{0, 10}, {20, 10}, {40, 30}, {60, 30}}; }

// Circle search: a grid of centres above the slope face; by default a wide area above the
// homogeneous slope's face.
inline void SetCentreGrid(CMySlide& s, int xNum, int yNum, double radiusStep,
                          CPntStr lo = CPntStr(6, 32), CPntStr hi = CPntStr(26, 52))
{
    s.m_Setting.SurfaceType = CSetting::SURFACE_CIRCLE;
    s.m_Setting.GetSurface = CSetting::GET_CENTRE_RANGE;
    s.m_SurfaceData.ScanData = true;
    s.m_SurfaceData.ScanCentreRange1 = {lo, hi};
    s.m_SurfaceData.XNum = xNum;
    s.m_SurfaceData.YNum = yNum;
    s.m_SurfaceData.RadiusStep = radiusStep;
}

// Given circle through the toe region.
inline void SetGivenCircle(CMySlide& s)
{
    s.m_Setting.SurfaceType = CSetting::SURFACE_CIRCLE;
    s.m_Setting.GetSurface = CSetting::GET_CENTRE_RADIUS;
    s.m_SurfaceData.Circledata = 1;
    s.m_SurfaceData.CircleCentre1 = CPntStr(25, 45);
    s.m_SurfaceData.CircleRadius = 36.0;
}

// Entry and exit ranges: left across the toe, right across the crest edge.
inline void SetEntryExit(CMySlide& s, double pointStep, double riseStep)
{
    s.m_Setting.SurfaceType = CSetting::SURFACE_CIRCLE;
    s.m_Setting.GetSurface = CSetting::GET_ENTRY_EXIT;
    CSurfaceData& sd = s.m_SurfaceData;
    sd.CircleOutLeft = 1001;
    sd.CircleOutLeftPnt = {CPntStr(15, 10), CPntStr(25, 15)};
    sd.CircleOutLeftStep = pointStep;
    sd.CircleOutRight = 1001;
    sd.CircleOutRightPnt = {CPntStr(40, 30), CPntStr(50, 30)};
    sd.CircleOutRightStep = pointStep;
    sd.CircleOutRadiusStep = riseStep;
}

inline void SetCommon(CMySlide& s, const char* name)
{
    s.m_Setting.PrjName = name;
    s.m_Setting.CalPurpose = CSetting::PURPOSE_FS;
    s.m_Setting.AnalysisMethod = CSetting::ANALYSIS_TOTAL_STRESS;
    s.m_Setting.CCalMethod = CSetting::METHOD_BISHOP;
    s.m_Setting.CCalMethodCheck = CSetting::METHOD_RK;
    s.m_Setting.NCalMethod = CSetting::METHOD_RK;
    s.m_Setting.NCalMethodCheck = CSetting::METHOD_KT;
    s.m_Setting.ForceFs = 1.3;
    s.m_Setting.Direction = CSetting::DIRECTION_LEFT;
    s.m_Setting.SliceNum = 20;
    s.m_Setting.Seismic = CSetting::SEISMIC_NONE;
    s.m_Setting.SeismicFh = 0.0;
    s.m_Setting.SeismicFv = 0.0;
}

// Homogeneous clay slope, grid search of centres.
inline void BuildHomogeneousSlope(CMySlide& s)
{
    SetCommon(s, "均质土坡");
    s.m_GroundData.PntList1 = SlopeGround();
    s.m_SoilData.SoilMap[0] =
        MakeSoil(0, "粉质黏土", 19.0, 15.0, 18.0, 20.0, 12.0, 16.0, 0x0080C0FF, {{0, 0}, {60, 0}});
    // Centres 0.5 m and radii 0.25 m apart around the critical circle: a search twice as fine
    // finds no factor 0.2 % lower.
    SetCentreGrid(s, 24, 24, 0.25, CPntStr(9, 36), CPntStr(21, 48));
}

// Two layers under a water line, a point load and a strip load on the crest, one anchor in the face.
inline void BuildLayeredWetSlope(CMySlide& s)
{
    SetCommon(s, "分层含水边坡");
    s.m_Setting.AnalysisMethod = CSetting::ANALYSIS_EFFECTIVE_STRESS;
    s.m_GroundData.PntList1 = {{0, 10}, {12, 10}, {22, 18}, {32, 26}, {40, 30}, {60, 30}};
    s.m_SoilData.SoilMap[0] =
        MakeSoil(0, "强风化泥岩", 22.0, 30.0, 25.0, 23.0, 25.0, 23.0, 0x00A0A0A0, {{0, 0}, {60, 0}});
    s.m_SoilData.SoilMap[1] = MakeSoil(1, "粉质黏土", 19.0, 15.0, 18.0, 20.0, 12.0, 16.0, 0x0080C0FF,
                                       {{0, 6}, {20, 8}, {40, 16}, {60, 18}});
    s.m_WaterData.PntList1 = {{0, 8}, {20, 11}, {40, 20}, {60, 22}};

    CPntLoadInfo p;
    p.id = 0;
    p.PosX = 48.0;
    p.Load = 50.0;
    p.Angle = 270.0;
    s.m_PntLoadData.LoadList1[0] = p;

    CDistLoadInfo d;
    d.id = 0;
    d.X1 = 42.0;
    d.Load1 = 20.0;
    d.X2 = 56.0;
    d.Load2 = 20.0;
    d.Angle = 270.0;
    s.m_DistLoadData.LoadList1[0] = d;

    CAnchorInfo a;
    a.anchor_id = 0;
    a.X = 27.0;
    a.Y = 22.0;
    a.Length = 18.0;
    a.BondLength = 8.0;
    a.Angle = 345.0;
    a.TensileCapacity = 200.0;
    a.PlaneSpace = 2.0;
    s.m_AnchorData.AnchorMap1[0] = a;

    SetCentreGrid(s, 24, 24, 0.25, CPntStr(11, 37), CPntStr(23, 49));  // as the homogeneous slope's
}

// The homogeneous slope with a given broken-line slip surface through the toe.
inline void BuildBrokenLineSlope(CMySlide& s)
{
    BuildHomogeneousSlope(s);
    SetCommon(s, "折线滑面");
    s.m_Setting.SurfaceType = CSetting::SURFACE_POLYLINE;
    s.m_SurfaceData.PntList1 = {{12, 10}, {20, 6}, {32, 8}, {44, 16}, {50, 30}};
}

// The homogeneous slope under a pseudo-static earthquake load (intensity 8, 0.20 g), searched
// automatically along the whole ground line.
inline void BuildSeismicSlope(CMySlide& s)
{
    BuildHomogeneousSlope(s);
    s.m_Setting.PrjName = "地震工况边坡";
    s.m_Setting.Seismic = CSetting::SEISMIC_8_020;
    s.m_Setting.SeismicFh = CSetting::SeismicPreset(CSetting::SEISMIC_8_020);
    s.m_Setting.GetSurface = CSetting::GET_AUTO;
    s.m_SurfaceData.ScanData = false;
    s.m_SurfaceData.AutoCircleStep = 1.0;
    s.m_SurfaceData.AutoCircleRadiusStep = 0.5;
}

// The broken-line slope for the residual sliding force at a required factor of 1.25 (explicit method).
inline void BuildBrokenLineForceSlope(CMySlide& s)
{
    BuildBrokenLineSlope(s);
    s.m_Setting.PrjName = "折线滑面剩余下滑力";
    s.m_Setting.CalPurpose = CSetting::PURPOSE_RESIDUAL_FORCE;
    s.m_Setting.NCalMethod = CSetting::METHOD_KT;
    s.m_Setting.ForceFs = 1.25;
}

// What the program derives from the raw data after each edit: load arrows, slip-surface ranges
// and anchor points on the raw ground line, so that the sketch shows all of it.
inline void BuildRawData(CMySlide& s)
{
    const std::vector<CPntStr>& ground = s.m_GroundData.PntList1;
    s.m_PntLoadData.Rebuild(ground, DATA_KIND_RAW);
    s.m_DistLoadData.Rebuild(ground, DATA_KIND_RAW);
    s.m_SurfaceData.Rebuild(ground, DATA_KIND_RAW);
    s.m_AnchorData.CalAnchorPoints();
}

// Runs the model check and, when it passes, moves the model to the checked state.
inline unsigned int CheckModel(CMySlide& s)
{
    const unsigned int code = s.CheckData();
    if (code == 101) {
        s.m_nState = STATE_CHECKED;
        s.m_Convert.status = STATE_CHECKED;
    }
    s.m_ResultData.CalculateStatus = CALC_NOT_RUN;
    return code;
}

}  // namespace examples
