/*
 * Gives the circle geometry functions fixed results: distances and the crossing count are 0, the
 * bool searches report false, and centres come back default-constructed. The parameters are
 * unnamed and unread, so output arrays, vectors and the radius reference keep whatever the caller
 * had put in them.
 */
#include "engine/geometry/Circle.h"

double CalPntDist(const CPntStr&, const CPntStr&) { return 0.0; }
double CalPntToSegmentDist(const CPntStr&, const CPntStr&, const CPntStr&) { return 0.0; }
int CalSegmentCircleCross(const CPntStr&, const CPntStr&, double, double, double, CPntStr (&)[2]) { return 0; }
void CalPolylineCircleCross(const std::vector<CPntStr>&, double, double, double, std::vector<CPntStr>&) {}
bool SelectLongestChord(bool, const std::vector<CPntStr>&, const std::vector<CPntStr>&, double, double, double, double, CPntStr (&)[2]) { return false; }
bool CalCircleEntryExit(bool, const std::vector<CPntStr>&, double, double, double, double, CPntStr (&)[2]) { return false; }
CPntStr CalCircleCentreByChord(const CPntStr&, const CPntStr&, double) { return CPntStr(); }
bool CalCircleBy3Pnts(const CPntStr&, const CPntStr&, const CPntStr&, double&, CPntStr&) { return false; }
CPntStr CalCircumcentre(const CPntStr&, const CPntStr&, const CPntStr&) { return CPntStr(); }
