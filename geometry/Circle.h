#pragma once

#include <vector>

#include "geometry/Records.h"

// Circle and arc operations. A circle is its centre (xc, yc) and radius R; only
// its lower half (y < yc) counts. An entry-and-exit pair is [0] entry (left),
// [1] exit (right).

double CalPntDist(const CPntStr& p1, const CPntStr& p2);

// Least distance from P to the segment AB.
double CalPntToSegmentDist(const CPntStr& p, const CPntStr& a, const CPntStr& b);

// Crossings of segment P1P2 with the lower half circle; returns 0 to 2, filling cross from [0].
int CalSegmentCircleCross(const CPntStr& p1, const CPntStr& p2, double xc, double yc, double R,
                          CPntStr (&cross)[2]);

// The radii at which a circle about (xc, yc) can meet the line in CalSegmentCircleCross's
// sense: every crossing it finds lies in [nearest, farthest], rounding included. With no
// part of the line below the centre the range is empty (farthest < 0). False, with nothing
// written, when a value is not finite.
bool CalCircleCrossReach(const std::vector<CPntStr>& line, double xc, double yc, double& nearest,
                         double& farthest);

// Appends the crossings of the line with the lower half circle, then removes duplicates
// from the whole list.
void CalPolylineCircleCross(const std::vector<CPntStr>& line, double xc, double yc, double R,
                            std::vector<CPntStr>& cross);

// Widest consecutive pair of crossings (wider than 0.1) whose arc runs below the line;
// with span only pairs around spanX. pair is written only when true.
bool SelectLongestChord(bool span, const std::vector<CPntStr>& cross, const std::vector<CPntStr>& line,
                        double xc, double yc, double R, double spanX, CPntStr (&pair)[2]);

// Entry and exit of the circle's arc below the line; pair is written only when true.
bool CalCircleEntryExit(bool span, const std::vector<CPntStr>& line, double xc, double yc, double R,
                        double spanX, CPntStr (&pair)[2]);

// Point at distance d below the midpoint of chord P1P2 on its perpendicular bisector.
CPntStr CalCircleCentreByChord(const CPntStr& p1, const CPntStr& p2, double d);

// Circle through three points; R and centre are written only when true.
bool CalCircleBy3Pnts(const CPntStr& p1, const CPntStr& p2, const CPntStr& p3, double& R,
                      CPntStr& centre);

CPntStr CalCircumcentre(const CPntStr& p1, const CPntStr& p2, const CPntStr& p3);
