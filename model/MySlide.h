#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "geometry/Records.h"
#include "methods/Solution.h"
#include "model/AnchorData.h"
#include "model/Convert.h"
#include "model/DistLoadData.h"
#include "model/GroundData.h"
#include "model/PntLoadData.h"
#include "model/PolygonData.h"
#include "model/ResultData.h"
#include "model/Setting.h"
#include "model/SoilData.h"
#include "model/SurfaceData.h"
#include "model/WaterData.h"

class CSqliteDb;
class CDrawContext;
class CArchiveReader;

// The stop of a search: asked before every trial circle; `stopped` tells the caller that
// the search ended early because it answered true.
struct CSearchStop {
    std::function<bool()> poll;
    bool stopped = false;
};

// The slope model of one project.
class CMySlide
{
public:
    CMySlide();
    virtual ~CMySlide();
    CMySlide(const CMySlide&) = delete;
    CMySlide& operator=(const CMySlide&) = delete;

    // Reads the model-data payload of the plug-in; false on a short or bad payload.
    bool ReadClipData(CArchiveReader& ar);

    // Model extents and working origin into m_Convert.
    void UpdateExtents();
    // Widens lb and rt (true coordinates) by what the current state draws besides the model:
    // the searched centres, the critical circle and the shown candidate arcs.
    void WidenByDrawnResults(CPntStr& lb, CPntStr& rt) const;
    // Widens lb and rt (true coordinates) by the load arrows the current state draws.
    void WidenByLoadArrows(CPntStr& lb, CPntStr& rt) const;
    // The mapping's scale and start fitted to everything drawn (the model extents are
    // updated first and stay the model's own).
    void FitDrawing();
    // The result map with its legend is what the state draws.
    bool DrawsLegend() const;
    // Fits lb to rt into the mapping's window, right of the legend when the state draws one.
    void FitBesideLegend(CConvert& c, const CPntStr& lb, const CPntStr& rt) const;
    // Draws the model for the current state.
    void Draw(CDrawContext& dc);

    // Message log, under m_ResultLock.
    void AppendMessage(const std::string& line);
    std::vector<std::string> CopyMessages() const;

    // Project file: every class in table order.
    bool SaveToDb(CSqliteDb& db);
    bool LoadFromDb(CSqliteDb& db);

    // Clipboard payloads.
    // True when the plug-in's payload was merged; false when it was missing or refused.
    bool PasteFromClipboard();
    // False when the clipboard refused the result drawing.
    bool CopyDrawToClipboard(bool slipLine, bool sliceStrips, bool sliceNumbers);

    // Model check and working geometry.
    unsigned int CheckData();
    // 121 after a log line naming the first raw value that is not finite or out of its range.
    unsigned int CheckInputValues();
    unsigned int GetCalRange(double& x1, double& x2, double& lowestY) const;
    unsigned int BuildPolygons(double x1, double x2, double lowestY);
    bool BuildPolygonCell(const std::vector<CPntStr>& lower, const std::vector<CPntStr>& upper, int key,
                          double xa, double xb, CPolygonInfo& cell) const;

    // Candidate slip surfaces and search. A search given a stop asks it before every trial
    // circle; told to stop, it ends at once with the best circle found so far.
    int BuildSearchList(std::vector<CScanResultInfo>& list) const;
    int SearchByCentre(CScanResultInfo& candidate, std::vector<CResultListInfo>& rows,
                       std::vector<CSurfPntInfo>& points, std::vector<CAnchorResultInfo>& anchors,
                       CSearchStop* stop = nullptr) const;
    int SearchByArcEnds(CScanResultInfo& candidate, std::vector<CResultListInfo>& rows,
                        std::vector<CSurfPntInfo>& points, std::vector<CAnchorResultInfo>& anchors,
                        CSearchStop* stop = nullptr) const;
    int GetArcPoints(std::vector<CSurfPntInfo>& points, bool span, CPntStr centre, double spanX,
                     double R) const;

    // Slicing.
    void MakeSlicePoints(std::vector<CSurfPntInfo>& points, bool circle) const;
    int MakeSliceInfo(const std::vector<CSurfPntInfo>& points, std::vector<CSliceInfo>& slices,
                      std::vector<CAnchorResultInfo>& anchors, const CPntStr& centre, double R) const;
    int CalSliceWeight(const std::vector<CSurfPntInfo>& points, std::vector<CSliceInfo>& slices,
                       const CPntStr& centre, double R) const;
    int CalThreePnt(std::vector<CThreePntInfo>& list) const;

    // Method calls and check calculation.
    int CalCircle(CScanResultInfo& candidate, std::vector<CResultListInfo>& rows,
                  std::vector<CSurfPntInfo>& points, std::vector<CAnchorResultInfo>& anchors,
                  bool span) const;
    int CheckCircle(std::vector<CSurfPntInfo> points, CScanResultInfo& candidate,
                    std::vector<CResultListInfo>& rows) const;
    int CalPolyline(std::vector<CResultListInfo>& rows, std::vector<CSurfPntInfo>& points,
                    std::vector<CAnchorResultInfo>& anchors, double& Fs) const;
    int CheckPolyline(std::vector<CSurfPntInfo> points, std::vector<CResultListInfo>& rows,
                      double& Fs) const;

    int m_nState = STATE_SKETCH;
    std::vector<std::string> m_vecMessage;
    CConvert m_Convert;
    CSetting m_Setting;
    CGroundData m_GroundData;
    CSoilData m_SoilData;
    CAnchorData m_AnchorData;
    CWaterData m_WaterData;
    CDistLoadData m_DistLoadData;
    CPntLoadData m_PntLoadData;
    CSurfaceData m_SurfaceData;
    CPolygonData m_PolygonData;
    CResultData m_ResultData;
    mutable CSolution m_Solution;  // holds no state; shared by every calculation
    mutable std::mutex m_ResultLock;
};
