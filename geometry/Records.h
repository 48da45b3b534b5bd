#pragma once

#include <cstdint>

// Model states (CMySlide::m_nState, CConvert::status).
constexpr int STATE_SKETCH = 1001;   // data being entered; raw data drawn
constexpr int STATE_CHECKED = 1002;  // working geometry built; ready to calculate
constexpr int STATE_QUERY = 1003;    // results of a finished calculation shown

// Data kinds of geometry (the data_type column of the project tables).
constexpr int DATA_KIND_RAW = 1001;   // as entered or pasted, world coordinates
constexpr int DATA_KIND_WORK = 1002;  // clipped and shifted by the working origin

// One point of the plane, in metres.
class CPntStr
{
public:
    CPntStr() = default;
    CPntStr(double x_, double y_) : x(x_), y(y_) {}
    CPntStr(const CPntStr&) = default;
    CPntStr& operator=(const CPntStr&) = default;
    virtual ~CPntStr() = default;

    // Exact field-by-field comparison; the comparison with tolerance is IsSamePnt.
    bool operator==(const CPntStr& o) const { return x == o.x && y == o.y; }

    double x = 0.0;
    double y = 0.0;
};

// One point of a slip surface with its running number (-1: not numbered).
class CSurfPntInfo
{
public:
    CSurfPntInfo() = default;
    CSurfPntInfo(int index_, const CPntStr& pnt) : index(index_), Pnt(pnt) {}
    CSurfPntInfo(const CSurfPntInfo&) = default;
    CSurfPntInfo& operator=(const CSurfPntInfo&) = default;
    virtual ~CSurfPntInfo() = default;

    bool operator==(const CSurfPntInfo& o) const { return index == o.index && Pnt == o.Pnt; }

    int32_t index = -1;
    CPntStr Pnt;
};

// One drawn load arrow, or one segment of a distributed load's outline.
class CLoadArrow
{
public:
    CLoadArrow() = default;
    CLoadArrow(const CPntStr& from, const CPntStr& to, int32_t color_)
        : FormPnt(from), ToPnt(to), color(color_)
    {
    }
    CLoadArrow(const CLoadArrow&) = default;
    CLoadArrow& operator=(const CLoadArrow&) = default;
    virtual ~CLoadArrow() = default;

    bool operator==(const CLoadArrow& o) const
    {
        return FormPnt == o.FormPnt && ToPnt == o.ToPnt && color == o.color;
    }

    CPntStr FormPnt;    // first end
    CPntStr ToPnt;      // second end
    int32_t color = 0;  // RGB, red in the lowest byte
};
