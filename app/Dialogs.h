#pragma once
// The modal dialogs that the drawing view's data and result commands open. Each works on
// the values it is given and changes them only when it returns IDOK; IDCANCEL leaves them
// as they were. The view writes the values back into the model after IDOK.

#include <map>
#include <vector>

#include "geometry/Records.h"
#include "model/AnchorData.h"
#include "model/DistLoadData.h"
#include "model/PntLoadData.h"
#include "model/Setting.h"
#include "model/SoilData.h"
#include "model/SurfaceData.h"
#include "platform/Prompts.h"

class QWidget;

// Project settings: every field but UnliftFactor is shown and taken.
int DoSettingDialog(QWidget* parent, CSetting& setting);
// Soil-layer properties; the flags tell whether a water line and any anchor exist.
int DoSoilInfoDialog(QWidget* parent, std::map<int, CSoilInfo>& soils, bool hasWater, bool hasAnchors);
// Ground line.
int DoGroundDialog(QWidget* parent, std::vector<CPntStr>& points);
// Layer boundary lines.
int DoSoilDialog(QWidget* parent, std::map<int, CSoilInfo>& soils);
// Water line.
int DoWaterDialog(QWidget* parent, std::vector<CPntStr>& points);
// Point loads.
int DoPntLoadDialog(QWidget* parent, std::map<int, CPntLoadInfo>& loads);
// Distributed loads.
int DoDistLoadDialog(QWidget* parent, std::map<int, CDistLoadInfo>& loads);
// Anchors and the uplift factor.
int DoAnchorDialog(QWidget* parent, std::map<int, CAnchorInfo>& anchors, double& unliftFactor);
// Given broken-line slip surface.
int DoPolySurfaceDialog(QWidget* parent, std::vector<CPntStr>& points);
// Search parameters of the mode `getSurface` (0 to 3), read from and written to the
// fields of `surface` that belong to that mode.
int DoSearchDialog(QWidget* parent, int getSurface, CSurfaceData& surface);
// Display range of the searched surfaces.
int DoDispSurfDialog(QWidget* parent, int& dispRange, double& dispMinNum, double& dispMaxNum);
// Result-drawing export options, in the order slip line, slice strips, slice numbers.
int DoDrawOutDialog(QWidget* parent, bool& slipLine, bool& sliceStrips, bool& sliceNumbers);

// The dialogs as one replaceable set: the view opens them through this, so that a test can
// answer them without a modal window. The default set calls the functions above.
class CViewDialogs
{
public:
    virtual ~CViewDialogs() = default;
    virtual int Setting(QWidget* p, CSetting& s) { return DoSettingDialog(p, s); }
    virtual int SoilInfo(QWidget* p, std::map<int, CSoilInfo>& m, bool water, bool anchors)
    {
        return DoSoilInfoDialog(p, m, water, anchors);
    }
    virtual int Ground(QWidget* p, std::vector<CPntStr>& v) { return DoGroundDialog(p, v); }
    virtual int Soil(QWidget* p, std::map<int, CSoilInfo>& m) { return DoSoilDialog(p, m); }
    virtual int Water(QWidget* p, std::vector<CPntStr>& v) { return DoWaterDialog(p, v); }
    virtual int PntLoad(QWidget* p, std::map<int, CPntLoadInfo>& m) { return DoPntLoadDialog(p, m); }
    virtual int DistLoad(QWidget* p, std::map<int, CDistLoadInfo>& m) { return DoDistLoadDialog(p, m); }
    virtual int Anchor(QWidget* p, std::map<int, CAnchorInfo>& m, double& f)
    {
        return DoAnchorDialog(p, m, f);
    }
    virtual int PolySurface(QWidget* p, std::vector<CPntStr>& v) { return DoPolySurfaceDialog(p, v); }
    virtual int Search(QWidget* p, int mode, CSurfaceData& s) { return DoSearchDialog(p, mode, s); }
    virtual int DispSurf(QWidget* p, int& r, double& lo, double& hi)
    {
        return DoDispSurfDialog(p, r, lo, hi);
    }
    virtual int DrawOut(QWidget* p, bool& a, bool& b, bool& c) { return DoDrawOutDialog(p, a, b, c); }
};

// The set the views use; never null. Null restores the default set.
CViewDialogs& ViewDialogs();
void SetViewDialogs(CViewDialogs* dialogs);
