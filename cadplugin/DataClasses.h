#pragma once
// The plug-in's data classes: the geometry picked in one drawing for each item of the data
// tree, with a tick per item that says whether it is sent and drawn. Each class writes its
// section of the model-data payload and draws itself into the preview.

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "geometry/Records.h"

class CArchiveWriter;
class CDrawContext;

namespace quillet {

class CConvert;

// Caps of the payload.
inline constexpr int kMaxPoints = 5000;
inline constexpr int kMaxSoilItems = 100;
inline constexpr int kMaxListItems = 500;

// Item base codes of the data tree.
enum : int {
    ITEM_GROUND = 1000,
    ITEM_WATER = 2000,
    ITEM_CIRCLE = 3000,
    ITEM_BROKEN_LINE = 4000,
    ITEM_CENTRE_RANGE = 5000,
    ITEM_LEFT_SEGMENT = 6000,
    ITEM_RIGHT_SEGMENT = 7000,
    ITEM_SOIL = 8000,
    ITEM_POINT_LOAD = 9000,
    ITEM_LINE_LOAD = 10000,
    ITEM_ANCHOR = 11000,
};

// A picked line: ground line or water line.
class CLineData
{
public:
    CLineData() = default;
    CLineData(const CLineData&) = default;
    CLineData& operator=(const CLineData&) = default;
    virtual ~CLineData() = default;

    bool HasData() const { return !PntList.empty(); }
    void Serialize(CArchiveWriter& ar) const;

    bool IsChecked = false;
    std::vector<CPntStr> PntList;  // in picking order
};

class CGroundData : public CLineData
{
public:
    void Draw(CDrawContext& dc, const CConvert& cv) const;
};

class CWaterData : public CLineData
{
public:
    void Draw(CDrawContext& dc, const CConvert& cv) const;
};

class CSoilInfo
{
public:
    CSoilInfo() = default;
    CSoilInfo(const CSoilInfo&) = default;
    CSoilInfo& operator=(const CSoilInfo&) = default;
    virtual ~CSoilInfo() = default;

    bool HasData() const { return !PntList.empty(); }

    bool IsChecked = false;
    std::vector<CPntStr> PntList;
};

// Maps are keyed by the item number 1, 2, ...; an entry beyond `limit` is neither sent
// nor drawn.
class CSoilData
{
public:
    CSoilData() = default;
    CSoilData(const CSoilData&) = default;
    CSoilData& operator=(const CSoilData&) = default;
    virtual ~CSoilData() = default;

    void Serialize(CArchiveWriter& ar, int limit) const;
    void Draw(CDrawContext& dc, const CConvert& cv, int limit) const;

    std::map<int, CSoilInfo> SoilMap;
};

class CSurfaceData
{
public:
    CSurfaceData() = default;
    CSurfaceData(const CSurfaceData&) = default;
    CSurfaceData& operator=(const CSurfaceData&) = default;
    virtual ~CSurfaceData() = default;

    void Serialize(CArchiveWriter& ar) const;
    void Draw(CDrawContext& dc, const CConvert& cv) const;

    // Item 4000: given broken-line slip surface.
    bool IsCheckedLine = false;
    std::vector<CPntStr> PntList;
    // Item 3000: given circle (kind 1) or arc (kind 2); 0 none.
    bool IsCheckedCircle = false;
    std::int32_t Circledata = 0;
    CPntStr CircleCentre;
    double CircleRadius = 0.0;
    CPntStr ArcStart;  // set for arcs only
    CPntStr ArcEnd;
    // Item 5000: range of circle centres, (minimum x, minimum y) and (maximum x, maximum y).
    bool IsCheckedRange = false;
    std::int32_t ScanData = 0;
    std::array<CPntStr, 2> ScanCentreRange{};
    // Items 6000 and 7000: left and right entry/exit segments.
    bool IsCheckedLeft = false;
    bool IsCheckedRight = false;
    std::int32_t CircleOutLeft = 0;
    std::int32_t CircleOutRight = 0;
    std::array<CPntStr, 2> CircleOutLeftPnt{};
    std::array<CPntStr, 2> CircleOutRightPnt{};
};

class CPntLoadInfo
{
public:
    CPntLoadInfo() = default;
    CPntLoadInfo(const CPntLoadInfo&) = default;
    CPntLoadInfo& operator=(const CPntLoadInfo&) = default;
    virtual ~CPntLoadInfo() = default;

    bool IsChecked = false;
    std::int32_t HasData = 0;
    double x = 0.0;  // the picked point
    double y = 0.0;
};

class CPntLoadData
{
public:
    CPntLoadData() = default;
    CPntLoadData(const CPntLoadData&) = default;
    CPntLoadData& operator=(const CPntLoadData&) = default;
    virtual ~CPntLoadData() = default;

    void Serialize(CArchiveWriter& ar, int limit) const;
    void Draw(CDrawContext& dc, const CConvert& cv, int limit) const;

    std::map<int, CPntLoadInfo> LoadList;
};

class CDistLoadInfo
{
public:
    CDistLoadInfo() = default;
    CDistLoadInfo(const CDistLoadInfo&) = default;
    CDistLoadInfo& operator=(const CDistLoadInfo&) = default;
    virtual ~CDistLoadInfo() = default;

    bool IsChecked = false;
    std::int32_t HasData = 0;
    double x1 = 0.0;  // start point
    double y1 = 0.0;
    double x2 = 0.0;  // end point
    double y2 = 0.0;
};

class CDistLoadData
{
public:
    CDistLoadData() = default;
    CDistLoadData(const CDistLoadData&) = default;
    CDistLoadData& operator=(const CDistLoadData&) = default;
    virtual ~CDistLoadData() = default;

    void Serialize(CArchiveWriter& ar, int limit) const;
    void Draw(CDrawContext& dc, const CConvert& cv, int limit) const;

    std::map<int, CDistLoadInfo> LoadList;
};

class CAnchorInfo
{
public:
    CAnchorInfo() = default;
    CAnchorInfo(const CAnchorInfo&) = default;
    CAnchorInfo& operator=(const CAnchorInfo&) = default;
    virtual ~CAnchorInfo() = default;

    bool IsChecked = false;
    std::int32_t HasData = 0;
    double x1 = 0.0;  // head
    double y1 = 0.0;
    double x2 = 0.0;  // second picked point
    double y2 = 0.0;
    double Length = 0.0;  // m
    double Angle = 0.0;   // degrees counter-clockwise from the x axis
};

class CAnchorData
{
public:
    CAnchorData() = default;
    CAnchorData(const CAnchorData&) = default;
    CAnchorData& operator=(const CAnchorData&) = default;
    virtual ~CAnchorData() = default;

    void Serialize(CArchiveWriter& ar, int limit) const;
    void Draw(CDrawContext& dc, const CConvert& cv, int limit) const;

    std::map<int, CAnchorInfo> AnchorMap;
};

// Number of entries a list section sends: the item numbers 1 up to the highest one held,
// at most `limit` and `cap`.
int SentEntryCount(int highestItem, int limit, int cap);

}  // namespace quillet
