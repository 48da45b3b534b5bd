#pragma once

#include <cstddef>
#include <vector>

#include "geometry/Records.h"

// Polyline operations. Polylines are ordered by increasing x unless an operation
// says otherwise; a line of fewer than two points has no segment. Inputs are never
// changed except where an operation changes a line in place, and an output may be
// the same object as an input.

// Same point: |dx| < 0.0001 and |dy| < 0.0001.
bool IsSamePnt(const CPntStr& a, const CPntStr& b);

// Removes every point that is the same point as the last point kept before it.
void UniquePnts(std::vector<CPntStr>& pnts);
void UniquePnts(std::vector<CSurfPntInfo>& pnts);

// Stable sort by ascending x (NaN last).
void SortPntsByX(std::vector<CPntStr>& pnts);
void SortPntsByX(std::vector<CSurfPntInfo>& pnts);

// Every x no greater than the next one (so no x is undefined).
bool IsSortedByX(const std::vector<CPntStr>& pnts);
bool IsSortedByX(const std::vector<CSurfPntInfo>& pnts);
// Sorted by x, and every coordinate finite.
bool IsFiniteSortedByX(const std::vector<CPntStr>& pnts);

// y of the line at x; y is written only when found.
bool GetPolylineY(const std::vector<CPntStr>& line, double x, double& y);

// GetPolylineY on one line for many x values, with the same result for any order of calls.
// On a line sorted by x a moving index skips the vertices left of x, so x values that grow
// cost the vertices passed over once; other lines are searched in full. The line must stay
// unchanged while the walker is used.
class CPolylineWalker
{
public:
    explicit CPolylineWalker(const std::vector<CPntStr>& line);
    bool YAt(double x, double& y);
    // Whether the line is sorted by x, so that the moving index is used.
    bool Sorted() const { return m_sorted; }
    // Vertices looked at on the sorted line's path so far.
    std::size_t Visits() const { return m_nVisits; }

private:
    const std::vector<CPntStr>* m_line;
    bool m_sorted;
    std::size_t m_k = 0;  // first vertex not far left of the last x
    double m_lastX;
    std::size_t m_nVisits = 0;
};

// Sets the y of every slip point that lies on the line's x-range.
void SetSurfPntsY(std::vector<CSurfPntInfo>& pnts, const std::vector<CPntStr>& line);

// Crossing of segments P1P2 and P3P4; cross is written only when found.
bool CalSegmentCross(const CPntStr& p1, const CPntStr& p2, const CPntStr& p3, const CPntStr& p4,
                     CPntStr& cross);

// Crossings of A with B in enumeration order (A's segments, then B's), duplicates removed.
void CalPolylineCross(const std::vector<CPntStr>& a, const std::vector<CPntStr>& b,
                      std::vector<CPntStr>& out);

// Adds the crossings with B to A, sorts A by x and removes duplicates.
void InsertPolylineCross(std::vector<CPntStr>& a, const std::vector<CPntStr>& b);

// For every ordered pair of lines (A, B), A ≠ B, A in order as the outer loop and B as the inner
// one: InsertPolylineCross(A, B), with B as it stands by then. The lines come out as from that
// double loop, but only the pairs that can cross are tried, found by a sweep over x: the work
// follows the points and the crossings, not the product of the lines. Lines that are not
// finite, sorted and without repeated points, or that have a vertical or near-vertical segment,
// are tried with every other line; so are all pairs when an eighth of them are near.
void InsertCrossesOfLines(const std::vector<std::vector<CPntStr>*>& lines);

// For every line B in order: InsertPolylineCross(A, B). The same A; a sorted A without repeated
// points is changed near each B's x-range only.
void InsertPolylineCrossAll(std::vector<CPntStr>& a,
                            const std::vector<const std::vector<CPntStr>*>& lines);

// For every line A in order: MergePntsAboveLine(A, B, B). The same B; a sorted B without
// repeated points is changed near each A's x-range only.
void MergePntsAboveAll(std::vector<CPntStr>& b, const std::vector<const std::vector<CPntStr>*>& lines);

// B with a vertex added under every point of A that lies on or above B.
void MergePntsAboveLine(const std::vector<CPntStr>& a, const std::vector<CPntStr>& b,
                        std::vector<CPntStr>& out);
void MergeSurfPntsAboveLine(const std::vector<CPntStr>& a, const std::vector<CSurfPntInfo>& b,
                            std::vector<CSurfPntInfo>& out);

// The line cut to [x1, x2] (x1 < x2); with extend continued horizontally to both ends.
// False, with out empty, when x1 or x2 is undefined.
bool ClipPolylineByXRange(const std::vector<CPntStr>& line, double x1, double x2, bool extend,
                          std::vector<CPntStr>& out);

// The piece of the line between xa and xb (either order, at least 0.001 wide).
// False, with out unchanged, when xa or xb is undefined.
bool GetPolylinePart(const std::vector<CPntStr>& line, double xa, double xb, std::vector<CPntStr>& out);

// Keeps of A only its longest stretch that lies below B.
void KeepLongestRunBelow(std::vector<CPntStr>& a, const std::vector<CPntStr>& b);
