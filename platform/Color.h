/*
 * Packs three channel values into one integer and takes them apart again; each channel keeps its
 * low 8 bits, so RGB(256, 0, 1) equals RGB(0, 0, 1).
 */
#pragma once
// 32-bit colour: red in the lowest byte, then green, then blue.

#include <cstdint>

using COLORREF = std::uint32_t;

constexpr COLORREF RGB(int r, int g, int b)
{
    return static_cast<COLORREF>(static_cast<std::uint8_t>(r)) |
           (static_cast<COLORREF>(static_cast<std::uint8_t>(g)) << 8) |
           (static_cast<COLORREF>(static_cast<std::uint8_t>(b)) << 16);
}
constexpr int GetRValue(COLORREF c) { return static_cast<int>(c & 0xff); }
constexpr int GetGValue(COLORREF c) { return static_cast<int>((c >> 8) & 0xff); }
constexpr int GetBValue(COLORREF c) { return static_cast<int>((c >> 16) & 0xff); }
