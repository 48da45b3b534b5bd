/*
 * Gives the polyline helpers fixed outcomes that do not depend on the points passed in:
 * comparisons, lookups, crossings and clips that return a bool report false. Two functions empty
 * their output vector; the others leave vectors and references exactly as the caller had them.
 */
#include "engine/geometry/Polyline.h"

bool IsSamePnt(const CPntStr& a, const CPntStr& b) { return false; }
void UniquePnts(std::vector<CPntStr>&) {}
void UniquePnts(std::vector<CSurfPntInfo>&) {}
void SortPntsByX(std::vector<CPntStr>&) {}
void SortPntsByX(std::vector<CSurfPntInfo>&) {}
bool GetPolylineY(const std::vector<CPntStr>&, double, double&) { return false; }
void SetSurfPntsY(std::vector<CSurfPntInfo>&, const std::vector<CPntStr>&) {}
bool CalSegmentCross(const CPntStr&, const CPntStr&, const CPntStr&, const CPntStr&, CPntStr&) { return false; }
void CalPolylineCross(const std::vector<CPntStr>&, const std::vector<CPntStr>&, std::vector<CPntStr>& out) { out.clear(); }
void InsertPolylineCross(std::vector<CPntStr>&, const std::vector<CPntStr>&) {}
void MergePntsAboveLine(const std::vector<CPntStr>&, const std::vector<CPntStr>&, std::vector<CPntStr>&) {}
void MergeSurfPntsAboveLine(const std::vector<CPntStr>&, const std::vector<CSurfPntInfo>&, std::vector<CSurfPntInfo>&) {}
// The output is emptied before false is returned, so a caller that reuses a vector finds no points
// from an earlier clip.
bool ClipPolylineByXRange(const std::vector<CPntStr>&, double, double, bool, std::vector<CPntStr>& out) { out.clear(); return false; }
bool GetPolylinePart(const std::vector<CPntStr>&, double, double, std::vector<CPntStr>&) { return false; }
void KeepLongestRunBelow(std::vector<CPntStr>&, const std::vector<CPntStr>&) {}
