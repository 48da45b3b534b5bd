#pragma once

#include "geometry/Records.h"

class CSqliteDb;

// World-to-screen mapping of the drawing, with the model extents and the working origin.
class CConvert
{
public:
    CConvert();
    virtual ~CConvert();

    // Pixel column and row of a world point. In states 1002 and 1003 the working
    // origin is added back first.
    void WorldToScreen(double x, double y, int& col, int& row) const;
    void WorldToScreen(const CPntStr& p, int& col, int& row) const { WorldToScreen(p.x, p.y, col, row); }

    // Writes the Convert table in one transaction; false (and rolled back) on any failure.
    bool SaveToDb(CSqliteDb& db) const;
    // Reads every field but status; a missing or empty table keeps the mapping.
    // False when the table exists but cannot be read; the mapping is then unchanged.
    bool LoadFromDb(CSqliteDb& db);

    double blc;
    double StartX;
    double StartY;
    int status;
    CPntStr LBData;
    CPntStr RTData;
    int ScreenW;
    int ScreenH;
    CPntStr Origin;
};

// Fits the extents into ScreenW x ScreenH with a 20-pixel margin on every side.
void FitExtents(CConvert& c);
