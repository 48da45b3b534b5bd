/*
 * Converts text between UTF-8 and UTF-16, and formats and parses numbers without regard to the
 * process locale. Conversions go one code point at a time: a decoder moves the index and yields a
 * code point, an encoder appends it, and the strict and lenient variants differ in what they do
 * when the decoder returns false. Formatting and the prefix parsers share one "C" locale object
 * made on first use, while the whole-text parsers rely on std::from_chars, which ignores locales.
 */
#include "platform/Text.h"

#include <clocale>
#include <locale.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point at `i`; returns false on a malformed sequence (then `i` moves by one byte).
bool DecodeUtf8(std::string_view s, std::size_t& i, char32_t& cp)
{
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        cp = b0;
        ++i;
        return true;
    }
    int len;
    // Smallest code point that needs a sequence of this length. Anything below it was written with
    // too many bytes: C0 80 decodes to 0, under 0x80, and is refused.
    char32_t min;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        ++i;
        return false;
    }
    // The sequence would run past the end of the text, so this must be checked before the
    // continuation bytes are read.
    if (i + len > s.size()) {
        ++i;
        return false;
    }
    for (int k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return false;
        }
        // Each continuation byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82, then 0x20AC.
        cp = (cp << 6) | (b & 0x3F);
    }
    // The bit layout alone can still spell overlong forms, values above 0x10FFFF and UTF-16
    // surrogates; all three count as malformed.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return false;
    }
    i += len;
    return true;
}

// Makes no range check of its own: callers pass decoded code points or U+FFFD, so surrogates and
// values above 0x10FFFF do not get here.
void EncodeUtf8(char32_t cp, std::string& out)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

void EncodeUtf16(char32_t cp, std::u16string& out)
{
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        // The 20 bits left after the subtraction are split into two halves: 0x1F600 becomes
        // 0xF600, which gives the pair D83D DE00.
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 | (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 | (cp & 0x3FF)));
    }
}

// Decodes one code point from UTF-16; false on a lone surrogate.
bool DecodeUtf16(std::u16string_view s, std::size_t& i, char32_t& cp)
{
    // The index moves before the unit is examined, so a failure consumes exactly one unit and
    // whatever follows a lone high surrogate is decoded on its own.
    const char16_t u = s[i++];
    if (u < 0xD800 || u > 0xDFFF) {
        cp = u;
        return true;
    }
    if (u <= 0xDBFF && i < s.size() && s[i] >= 0xDC00 && s[i] <= 0xDFFF) {
        cp = 0x10000 + ((static_cast<char32_t>(u - 0xD800) << 10) | (s[i] - 0xDC00));
        ++i;
        return true;
    }
    return false;
}

// Created once, even with several threads calling, and kept until the program ends. The result is
// null if newlocale fails, so callers test it.
locale_t CLocale()
{
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

// Returns a view into the caller's buffer, not a copy. The blanks are a fixed list because isspace
// would follow the current locale.
std::string_view TrimBlanks(std::string_view s)
{
    auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

}  // namespace

bool Utf8ToUtf16(std::string_view utf8, std::u16string& out)
{
    out.clear();
    // UTF-16 never needs more units than UTF-8 has bytes (four bytes make two units), so the
    // string does not grow again in the loop.
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t cp;
        if (!DecodeUtf8(utf8, i, cp)) {
            out.clear();
            return false;
        }
        EncodeUtf16(cp, out);
    }
    return true;
}

bool Utf16ToUtf8(std::u16string_view utf16, std::string& out)
{
    out.clear();
    // One unit becomes at most three bytes, and a surrogate pair becomes four bytes for two units,
    // so three per unit is enough.
    out.reserve(utf16.size() * 3);
    for (std::size_t i = 0; i < utf16.size();) {
        char32_t cp;
        if (!DecodeUtf16(utf16, i, cp)) {
            out.clear();
            return false;
        }
        EncodeUtf8(cp, out);
    }
    return true;
}

// A failed decode still moves on by one byte, so the loop ends and each skipped byte yields its
// own U+FFFD: the cut-off sequence E2 82 gives two.
std::u16string Utf8ToUtf16(std::string_view utf8)
{
    std::u16string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t cp;
        EncodeUtf16(DecodeUtf8(utf8, i, cp) ? cp : kReplacement, out);
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16)
{
    std::string out;
    out.reserve(utf16.size() * 3);
    for (std::size_t i = 0; i < utf16.size();) {
        char32_t cp;
        EncodeUtf8(DecodeUtf16(utf16, i, cp) ? cp : kReplacement, out);
    }
    return out;
}

bool IsValidUtf8(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp;
        if (!DecodeUtf8(text, i, cp))
            return false;
    }
    return true;
}

std::string Utf8ToCString(const char* utf8)
{
    if (!utf8 || !*utf8)
        return {};
    std::string_view s(utf8);
    // Well-formed text is copied unchanged; the loop below runs only when something has to be
    // replaced.
    if (IsValidUtf8(s))
        return std::string(s);
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        char32_t cp;
        EncodeUtf8(DecodeUtf8(s, i, cp) ? cp : kReplacement, out);
    }
    return out;
}

std::string Utf8ToCString(const unsigned char* utf8)
{
    return Utf8ToCString(reinterpret_cast<const char*>(utf8));
}

std::optional<std::string> CStringToUtf8(std::string_view text)
{
    if (!IsValidUtf8(text))
        return std::nullopt;
    return std::string(text);
}

std::vector<std::uint8_t> Utf8ToUtf16LeBytes(std::string_view text, bool terminate)
{
    const std::u16string w = Utf8ToUtf16(text);
    std::vector<std::uint8_t> out;
    out.reserve((w.size() + 1) * 2);
    for (char16_t u : w) {
        // Low byte first, whatever the machine's own byte order: U+20AC is stored as AC 20.
        out.push_back(static_cast<std::uint8_t>(u & 0xFF));
        out.push_back(static_cast<std::uint8_t>(u >> 8));
    }
    if (terminate) {
        out.push_back(0);
        out.push_back(0);
    }
    return out;
}

std::string Utf16LeBytesToUtf8(const std::uint8_t* data, std::size_t size)
{
    std::u16string w;
    if (data) {
        for (std::size_t i = 0; i + 1 < size; i += 2) {
            const auto u = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
            if (u == 0)
                break;
            w.push_back(u);
        }
    }
    // The lenient overload is used, so a lone surrogate in the data becomes U+FFFD. Null data
    // leaves `w` empty and gives "".
    return Utf16ToUtf8(w);
}

std::string StrFormat(const char* fmt, ...)
{
    if (!fmt)
        return {};
    const locale_t c = CLocale();
    // uselocale switches the calling thread only, so other threads keep their locale while this
    // one formats.
    const locale_t old = c ? uselocale(c) : static_cast<locale_t>(nullptr);
    char small[256];
    va_list ap;
    va_start(ap, fmt);
    // The first vsnprintf uses up `ap`; a second pass needs its own copy.
    va_list ap2;
    va_copy(ap2, ap);
    const int n = std::vsnprintf(small, sizeof small, fmt, ap);
    va_end(ap);
    std::string out;
    // `n` leaves out the terminator, so 255 characters still fit the buffer and 256 take the
    // second pass. A negative `n` is a formatting error and gives "".
    if (n >= 0 && static_cast<std::size_t>(n) < sizeof small) {
        out.assign(small, static_cast<std::size_t>(n));
    } else if (n >= 0) {
        // The extra byte is room for the terminator that vsnprintf writes; the last resize drops
        // it again.
        out.resize(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(out.data(), out.size(), fmt, ap2);
        out.resize(static_cast<std::size_t>(n));
    }
    va_end(ap2);
    if (old)
        uselocale(old);
    return out;
}

std::string FormatFixed(double value, int decimals)
{
    // printf takes a negative precision as absent and would print six decimals, hence the clamp to
    // 0.
    if (decimals < 0)
        decimals = 0;
    if (decimals > 20)
        decimals = 20;
    return StrFormat("%.*f", decimals, value);
}

bool ParseDouble(std::string_view text, double& out)
{
    std::string_view s = TrimBlanks(text);
    // from_chars does not accept a leading plus sign, so one is removed here.
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    if (s.empty() || s.front() == '+')
        return false;
    double v = 0.0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // The pointer test refuses leftovers such as the "mm" in "12mm", and isfinite refuses "inf"
    // and "nan", which from_chars accepts. `out` is written only on success.
    if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

bool ParseInt64(std::string_view text, std::int64_t& out)
{
    std::string_view s = TrimBlanks(text);
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    if (s.empty() || s.front() == '+')
        return false;
    std::int64_t v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size())
        return false;
    out = v;
    return true;
}

bool ParseInt(std::string_view text, int& out)
{
    std::int64_t v;
    // Parsing in 64 bits first lets 3000000000 be read properly and then refused by the range
    // test, leaving `out` unchanged.
    if (!ParseInt64(text, v) || v < INT_MIN || v > INT_MAX)
        return false;
    out = static_cast<int>(v);
    return true;
}

double TextToDouble(std::string_view text)
{
    // strtod_l needs a terminated copy; it stops at the first character that is not part of a number.
    const std::string s(text);
    const locale_t c = CLocale();
    if (!c)
        return 0.0;
    char* end = nullptr;
    const double v = strtod_l(s.c_str(), &end, c);
    // `end` still at the start means no number was found. "12.5mm" gives 12.5; unlike in
    // ParseDouble, an overflowing "1e999" comes back as infinity.
    return end == s.c_str() ? 0.0 : v;
}

int TextToInt(std::string_view text)
{
    const std::string s(text);
    const locale_t c = CLocale();
    if (!c)
        return 0;
    char* end = nullptr;
    errno = 0;
    const long long v = strtoll_l(s.c_str(), &end, 10, c);
    if (end == s.c_str())
        return 0;
    // strtoll_l itself stops at the long long limits, so even longer digit strings end up at the
    // matching int limit here.
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}
