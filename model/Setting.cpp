#include "model/Setting.h"

CSetting::CSetting()
    : PrjName("工程名称"), CalPurpose(0), SurfaceType(0), AnalysisMethod(0), GetSurface(0),
      CCalMethod(1), CCalMethodCheck(3), NCalMethod(3), NCalMethodCheck(2), ForceFs(1.3),
      Direction(0), SliceNum(10), Seismic(0), SeismicFh(0.0), SeismicFv(0.0), UnliftFactor(2.6)
{
}

CSetting::~CSetting() = default;

double CSetting::SeismicPreset(int seismic)
{
    switch (seismic) {
    case SEISMIC_7_010: return 0.025;
    case SEISMIC_7_015: return 0.038;
    case SEISMIC_8_020: return 0.05;
    case SEISMIC_8_030: return 0.075;
    case SEISMIC_9_040: return 0.1;
    default: return 0.0;
    }
}

bool CSetting::SaveToDb(CSqliteDb&) const { return false; }
bool CSetting::LoadFromDb(CSqliteDb&) { return true; }
