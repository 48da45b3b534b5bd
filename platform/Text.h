#pragma once
// UTF-8 text inside the program; UTF-16 at the boundaries that need it.
// Number formatting and parsing here never depend on the C locale.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Strict conversions: false (and `out` cleared) on malformed input.
bool Utf8ToUtf16(std::string_view utf8, std::u16string& out);
bool Utf16ToUtf8(std::u16string_view utf16, std::string& out);

// Lenient conversions: malformed sequences become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

// True when `text` is well-formed UTF-8 (no surrogates, no overlong forms).
bool IsValidUtf8(std::string_view text);

// Text read from a project database: null or empty gives "", malformed bytes become U+FFFD.
std::string Utf8ToCString(const char* utf8);
std::string Utf8ToCString(const unsigned char* utf8);
// Text to bind into a project database: a UTF-8 copy, or nothing when the text is not valid UTF-8
// (the caller then binds an empty text).
std::optional<std::string> CStringToUtf8(std::string_view text);

// UTF-16LE bytes of `text`, with a terminating zero (two zero bytes) when `terminate` is set.
std::vector<std::uint8_t> Utf8ToUtf16LeBytes(std::string_view text, bool terminate = true);
// UTF-8 text of UTF-16LE bytes; stops at the first zero unit; an odd trailing byte is ignored.
std::string Utf16LeBytesToUtf8(const std::uint8_t* data, std::size_t size);

// printf-style formatting in the "C" locale ("%.3f" always prints a point).
std::string StrFormat(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// The same as StrFormat("%.*f", decimals, value).
std::string FormatFixed(double value, int decimals = 3);

// Whole-text parsing in the "C" locale: leading and trailing blanks are allowed,
// anything else that is not part of the number makes the parse fail, and so does a
// value that is out of range or not finite.
bool ParseDouble(std::string_view text, double& out);
bool ParseInt(std::string_view text, int& out);
bool ParseInt64(std::string_view text, std::int64_t& out);

// atof/atoi-style: the longest number at the start (after blanks), 0 when there is none.
// Integers saturate at the int range.
double TextToDouble(std::string_view text);
int TextToInt(std::string_view text);
