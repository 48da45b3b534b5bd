#pragma once
// What a model-data payload carries, counted item by item, and its line for the user: the
// plug-in prints it after an export, the program logs it after an import.

#include <cstdint>
#include <string>
#include <vector>

struct CClipSummary {
    int GroundLines = 0;   // 0 or 1
    int WaterLines = 0;    // 0 or 1
    int SurfaceItems = 0;  // broken line, circle, centre range, left and right entry/exit
    int SoilLayers = 0;
    int PointLoads = 0;
    int LineLoads = 0;
    int Anchors = 0;
};

// Counts the items sent (a line with points, a flag of 1); false when the payload cannot be
// read whole, by the rules of the program's reader.
bool SummariseClipData(const std::vector<std::uint8_t>& payload, CClipSummary& out);
// "坡面线1条，地下水位线0条，滑面数据1项，岩土层3层，点荷载1个，线荷载0个，锚杆(索)0根"
std::string DescribeClipData(const CClipSummary& s);
