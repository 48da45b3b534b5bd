#pragma once
// The two clipboard payloads exchanged with the plug-in.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "geometry/Records.h"

class CArchiveReader;
class CClipboard;

inline constexpr std::string_view kDataClipFormat = "MY_SLOPE_DATA_FORMAT23";
inline constexpr std::string_view kDrawClipFormat = "MY_SLOPE_DRAW_FORMAT23";

// Caps of the model-data payload.
inline constexpr int kClipMaxPoints = 5000;
inline constexpr int kClipMaxLayers = 100;
inline constexpr int kClipMaxItems = 500;

// The clipboard the model talks to; an in-memory one unless the program sets its own.
CClipboard& AppClipboard();
void SetAppClipboard(CClipboard* clipboard);  // null restores the in-memory one

// Reads the model-data payload: counts are checked against their cap and the bytes left,
// numbers must be finite. After the first bad or missing value every read fails.
class CClipReader
{
public:
    explicit CClipReader(CArchiveReader& ar) : m_Ar(ar) {}

    bool ReadInt(std::int32_t& v);
    bool ReadDouble(double& v);
    bool ReadPoint(CPntStr& p);
    // A count of 0..cap items of at least `bytesEach` bytes each that fit in what is left.
    bool ReadCount(std::int32_t& n, std::int32_t cap, std::size_t bytesEach);
    // True when n items of `bytesEach` bytes are left.
    bool Need(std::int32_t n, std::size_t bytesEach);

    bool Bad() const { return m_Bad; }
    // True when every byte was read and nothing went wrong.
    bool Complete() const;

private:
    CArchiveReader& m_Ar;
    bool m_Bad = false;
};
