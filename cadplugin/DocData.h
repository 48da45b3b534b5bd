#pragma once
// Per-drawing data of the plug-in: what was picked in one drawing, the item limits and the
// preview transform.

#include <string>
#include <string_view>

#include "cadplugin/Convert.h"
#include "cadplugin/DataClasses.h"

class CArchiveWriter;
class CClipboard;
class CDrawContext;
class CRegistry;

namespace quillet {

inline constexpr std::string_view kDataClipFormat = "MY_SLOPE_DATA_FORMAT23";
inline constexpr std::string_view kLimitsKey = "Software\\Veltrin\\Quillet";

class CDocData
{
public:
    CDocData() = default;
    CDocData(const CDocData&) = default;
    CDocData& operator=(const CDocData&) = default;
    virtual ~CDocData() = default;

    // The model-data payload, sections in the order the program reads them.
    void WritePayload(CArchiveWriter& ar) const;

    // Extents of the ticked items that hold data: the seed point.
    bool GetFirstPoint(CPntStr& pnt) const;
    static void AddPointToExtents(const CPntStr& p, CPntStr& lowerLeft, CPntStr& upperRight);
    static void AddListToExtents(const std::vector<CPntStr>& pts, CPntStr& lowerLeft,
                                 CPntStr& upperRight);
    // False (nothing changed) when no ticked item holds data; otherwise marks them valid.
    bool CalcExtents(CPntStr& lowerLeft, CPntStr& upperRight);
    // Refits the preview to the extents unless they are still valid.
    void FitPreview();
    // The preview of every class, in painting order.
    void DrawPreview(CDrawContext& dc) const;

    CConvert m_Convert;
    bool m_bExtentsValid = false;
    CGroundData m_GroundData;
    CWaterData m_WaterData;
    CSoilData m_SoilData;
    CSurfaceData m_SurfaceData;
    CPntLoadData m_PntLoadData;
    CDistLoadData m_DistLoadData;
    CAnchorData m_AnchorData;
    std::int32_t SoilNum = 5;       // soil-layer items shown
    std::int32_t PntLoadNum = 10;   // point-load items
    std::int32_t DistLoadNum = 10;  // line-load items
    std::int32_t AnthorNum = 10;    // anchor items
};

// Writes the payload of `data` to the clipboard under "MY_SLOPE_DATA_FORMAT23", replacing
// its contents. False when the clipboard refused it.
bool ExportData(CClipboard& clipboard, const CDocData& data);
// What the payload of `data` passes, item by item, as the export's line on the command line
// says it ("坡面线1条，…，锚杆(索)0根"), in the words of the program's import line.
std::string ExportSummary(const CDocData& data);

// The four limits under HKEY_CURRENT_USER\Software\Veltrin\Quillet. A value that cannot be
// read as four bytes is written back from the current limit; when the key cannot be opened
// or created the limits stay as they are.
void ReadLimitsFromRegistry(CDocData& data, CRegistry& store);
void ReadLimitsFromRegistry(CDocData& data);
void WriteLimitsToRegistry(const CDocData& data, CRegistry& store);
void WriteLimitsToRegistry(const CDocData& data);

}  // namespace quillet
