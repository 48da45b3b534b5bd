#pragma once
// Drawing the program's result drawing, read from the clipboard, into the model space of the
// active drawing: the slip line as one polyline, the slice strips as lines and the slice
// numbers as texts, on the plug-in's layer and with its text style.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cadhost/Database.h"
#include "geometry/Records.h"

namespace cadhost {
class Host;
}
class CArchiveReader;
class CClipboard;
class CPrompts;

namespace quillet {

inline constexpr std::string_view kDrawClipFormat = "MY_SLOPE_DRAW_FORMAT23";
inline constexpr std::string_view kResultLayer = "Veltrin";
inline constexpr std::string_view kResultTextStyle = "VeltrinHZ";

// Counts of the three sections as read.
struct CDrawCounts {
    std::int32_t SlipPoints = 0;
    std::int32_t Strips = 0;
    std::int32_t NumberPoints = 0;
};

// The payload, read whole before anything is drawn.
struct CDrawPayload {
    std::vector<CPntStr> SlipLine;
    std::vector<std::pair<CPntStr, CPntStr>> Strips;  // ground point, slip point
    std::vector<CPntStr> NumberPoints;
};

// Reads the three sections; false with `error` (a text for the user) set when the payload
// ends early, holds a negative or oversized count or a coordinate that is not finite.
bool ParseDrawPayload(CArchiveReader& ar, CDrawPayload& out, CDrawCounts& counts, std::string& error);

// Reads the payload and draws it into the active drawing, under a write lock. A malformed
// payload draws nothing (false, `error` set).
bool ReadDrawData(CDrawCounts& counts, CArchiveReader& ar, cadhost::Host& host, std::string& error);

// "导入图形": the clipboard's result drawing into the active drawing; the clipboard is
// emptied after a successful read.
void ImportDrawing(cadhost::Host& host, CClipboard& clipboard, CPrompts& prompts);

// Entities of the result, in model space, on `layer`, colour by layer.
cadhost::ObjectId AddResultPolyline(cadhost::Database& db, int n, std::vector<CPntStr> points,
                                    double width, std::string_view layer);
cadhost::ObjectId AddResultLine(cadhost::Database& db, CPntStr from, CPntStr to, std::string_view layer);
cadhost::ObjectId AddResultText(cadhost::Database& db, const CPntStr& at, std::string_view text,
                                double height, std::string_view layer);
// The layer is created when missing (colour 1, thawed, on, unlocked); an existing one is kept.
void EnsureResultLayer(cadhost::Database& db, std::string_view name);
// The style is created when missing ("SIMFANG.TTF", width factor 0.8); its id.
cadhost::ObjectId EnsureResultTextStyle(cadhost::Database& db, std::string_view name);

}  // namespace quillet
