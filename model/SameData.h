#pragma once
// Whether two models hold the same data (raw and working), results aside: numbers equal
// within the last digits that the same operations in another order may move.

class CMySlide;

bool SameModelData(const CMySlide& a, const CMySlide& b);
