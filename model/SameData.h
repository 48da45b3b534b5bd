#pragma once
// Whether two models hold the same data (raw and working), results aside: numbers equal
// within the last digits that the same operations in another order may move.

class CMySlide;

bool SameModelData(const CMySlide& a, const CMySlide& b);
// The same for what a calculation reads: the extents, the load arrows and the soil-block
// cells, which only the drawing uses, are left out.
bool SameCalculationData(const CMySlide& a, const CMySlide& b);
// Copies what SameCalculationData leaves out.
void TakeDrawingData(const CMySlide& from, CMySlide& to);
