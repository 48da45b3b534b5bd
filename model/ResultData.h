#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "geometry/Records.h"
#include "methods/Solution.h"
#include "model/Convert.h"

class CSqliteDb;
class CDrawContext;

// Calculation status.
constexpr int CALC_NOT_RUN = 1011;
constexpr int CALC_RUNNING = 1012;
constexpr int CALC_FINISHED = 1013;

// One search candidate.
struct CScanResultInfo {
    int index = 0;
    CPntStr CircleCentre;
    double Radius = 0.0;
    double Fs = -1.0;  // -1 while none has been found
    CPntStr ArcStartPnt;
    CPntStr ArcEndPnt;
};

// One slice boundary point of the critical surface.
struct CThreePntInfo {
    virtual ~CThreePntInfo() = default;
    int SliceNum = -1;
    CPntStr GroundPnt;
    CPntStr WaterPnt;
    CPntStr SurfacePnt;
};

// One anchor's result on the critical surface.
struct CAnchorResultInfo {
    virtual ~CAnchorResultInfo() = default;
    int anchor_id = 0;
    double EffectiveBondLength = 0.0;
    double BondCapacity = 0.0;
    double TensileCapacity = 100.0;
    double AnchorF = 0.0;
    double BetweenAngle = 0.0;
    double TangentForce = 0.0;
    double NormalForce = 0.0;
    double PlaneSpace = 1.0;
    double AnchorFr = 0.0;
    double AnchorFt = 0.0;
    CPntStr PntStart;
    CPntStr PntMid;
    CPntStr PntEnd;
};

// A centre pinned by the user in the query state; never saved.
struct COnePointResulte {
    virtual ~COnePointResulte() = default;
    int index = -1;
    CPntStr CircleCentre;
    double CircleBox[4] = {0.0, 0.0, 0.0, 0.0};  // left x, top y, right x, bottom y
    CPntStr ArcStartPnt;
    CPntStr ArcEndPnt;
    std::string FsText;
};

// Screen position of a drawn candidate centre (pixel column and row).
struct CHitPntInfo {
    int index = -1;
    CPntStr Pnt;
};

// Colour legend of the factor of safety.
class CLegend
{
public:
    static constexpr int kClasses = 12;
    // What a fit keeps free for it at the window's left, besides the usual margin.
    static constexpr int kRoom = 80;

    CLegend();
    virtual ~CLegend();

    // Recomputes the ends and the class bounds from the candidates' range.
    void Update(double FsMin, double FsMax);
    // Highest class whose bound lies strictly below Fs; 0 when none.
    int GetClass(double Fs) const;
    std::uint32_t GetColor(double Fs) const { return Colors[GetClass(Fs)]; }
    void Draw(CDrawContext& dc) const;

    double LegendMin = 0.0;
    double LegendMax = 6.0;
    std::array<std::uint32_t, kClasses> Colors;
    std::array<double, kClasses> Bounds;
};

// Everything a calculation produces and the query display shows of it.
class CResultData
{
public:
    CResultData();
    virtual ~CResultData();

    virtual void Draw(CDrawContext& dc, CConvert convert);
    void DrawRunning(CDrawContext& dc, CConvert convert) const;
    void DrawResult(CDrawContext& dc, CConvert convert);
    void DrawSliceHighlight(CDrawContext& dc, CConvert convert, int slice) const;
    void DrawAnchorHighlight(CDrawContext& dc, CConvert convert, int anchor) const;

    void UpdateFsRange();
    // Whether a run with this nMinFs left a result to show; -2 (a failed run, or none) has none.
    static bool HasResult(int nMinFs) { return nMinFs >= -1; }
    void WriteDrawData(class CArchiveWriter& ar, CPntStr origin, int direction, bool slipLine,
                       bool sliceStrips, bool sliceNumbers) const;

    // Writes the five tables in one transaction; false (rolled back) on any failure.
    bool SaveToDb(CSqliteDb& db) const;
    // Reads the five tables; a missing table leaves its members as they were.
    bool LoadFromDb(CSqliteDb& db);

    std::string Result;
    int nMinFs = -2;  // -2 none, -1 broken line, >= 0 candidate index
    bool QueryPoint = false;
    bool QuerySurface = false;
    int DispRange = 0;
    double DispMaxNum = 1.3;
    double DispMinNum = 1.0;
    double FsMin = 0.0;
    double FsMax = 6.0;
    std::string CheckResult;
    std::vector<CScanResultInfo> ScanResultList;
    std::vector<CResultListInfo> ResultList;
    std::vector<CThreePntInfo> ThreePntList;
    std::vector<CAnchorResultInfo> AnchorResultList;
    std::vector<COnePointResulte> PointResultList;
    CLegend Legend;
    int HiSlice = -1;
    int HiAnchor = -1;
    std::vector<CHitPntInfo> HitPntList;
    bool ShowTable = false;
    int CalculateStatus = CALC_NOT_RUN;
    std::int64_t CalculateTime = 0;  // seconds since 1970-01-01 UTC
};
