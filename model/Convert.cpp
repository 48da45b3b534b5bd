#include "model/Convert.h"

CConvert::CConvert()
    : blc(1.0), StartX(0.0), StartY(0.0), status(1001), LBData(), RTData(), ScreenW(300),
      ScreenH(500), Origin()
{
    RTData.x = 5.0;
    RTData.y = 5.0;
}

CConvert::~CConvert() = default;

void CConvert::WorldToScreen(double x, double y, int& col, int& row) const
{
    col = 0;
    row = ScreenH;
}

bool CConvert::SaveToDb(CSqliteDb&) const { return false; }
bool CConvert::LoadFromDb(CSqliteDb&) { return true; }
