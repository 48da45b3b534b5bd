#pragma once

#include <string>

class CSqliteDb;


// Project settings; saved as the single row of the Setting table.
class CSetting
{
public:
    // CalPurpose
    enum { PURPOSE_FS = 0, PURPOSE_RESIDUAL_FORCE = 1 };
    // SurfaceType
    enum { SURFACE_CIRCLE = 0, SURFACE_POLYLINE = 1 };
    // AnalysisMethod
    enum { ANALYSIS_TOTAL_STRESS = 0, ANALYSIS_EFFECTIVE_STRESS = 1 };
    // GetSurface
    enum { GET_CENTRE_RADIUS = 0, GET_CENTRE_RANGE = 1, GET_ENTRY_EXIT = 2, GET_AUTO = 3 };
    // CCalMethod, CCalMethodCheck, NCalMethod, NCalMethodCheck
    enum { METHOD_FELLENIUS = 0, METHOD_BISHOP = 1, METHOD_KT = 2, METHOD_RK = 3 };
    // Direction
    enum { DIRECTION_LEFT = 0, DIRECTION_RIGHT = 1 };
    // Seismic codes (not indices)
    enum {
        SEISMIC_NONE = 0,
        SEISMIC_7_010 = 1,
        SEISMIC_7_015 = 15,
        SEISMIC_8_020 = 2,
        SEISMIC_8_030 = 25,
        SEISMIC_9_040 = 3
    };

    CSetting();
    virtual ~CSetting();

    // Horizontal coefficient preset of a seismic code; 0.0 for an unknown code.
    static double SeismicPreset(int seismic);

    // Writes the Setting table in one transaction; false (and rolled back) on any failure.
    bool SaveToDb(CSqliteDb& db) const;
    // Reads the first row; a missing table or an empty one keeps the current values.
    // False when the table exists but cannot be read; the values are then unchanged.
    bool LoadFromDb(CSqliteDb& db);

    std::string PrjName;
    int CalPurpose;
    int SurfaceType;
    int AnalysisMethod;
    int GetSurface;
    int CCalMethod;
    int CCalMethodCheck;
    int NCalMethod;
    int NCalMethodCheck;
    double ForceFs;
    int Direction;
    int SliceNum;
    int Seismic;
    double SeismicFh;
    double SeismicFv;
    double UnliftFactor;
};
