/*
 * Pins the text conversions, the number formatting and parsing, the pixel truncation and the
 * 15-bit random generator, mostly through tables of input and expected result. Strict conversions
 * and parsers report failure, while their lenient counterparts give a replacement character, a
 * numeric prefix or a limit; the tests keep the two apart. The locale test changes LC_NUMERIC for
 * the whole process, so it sets "C" again after its checks.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>

#include <unistd.h>

#include "platform/Pixel.h"
#include "platform/Rand15.h"
#include "platform/Text.h"

namespace {

TEST(Text, Utf8Utf16RoundTrip)
{
    // The explicit length 3 keeps the zero inside "a\0b"; without it the string would end after
    // "a".
    const std::string samples[] = {
        "", "abc", "工程名称", "错误！较高版本文件", "x\xF0\x9F\x98\x80y", std::string("a\0b", 3)};
    for (const std::string& s : samples) {
        std::u16string w;
        ASSERT_TRUE(Utf8ToUtf16(s, w)) << s;
        std::string back;
        ASSERT_TRUE(Utf16ToUtf8(w, back));
        EXPECT_EQ(back, s);
    }
    EXPECT_EQ(Utf8ToUtf16("工"), u"工");
    EXPECT_EQ(Utf8ToUtf16("\xF0\x9F\x98\x80").size(), 2u);  // surrogate pair
}

TEST(Text, MalformedInputIsRefusedOrReplaced)
{
    // The lenient form puts one U+FFFD (EF BF BD) for each rejected byte, not one per sequence:
    // the two bytes C0 AF give two, the four bytes F4 90 80 80 give four.
    struct Case {
        const char* bytes;
        const char* lenient;
    } cases[] = {
        {"\xC3", "\xEF\xBF\xBD"},                                                  // truncated
        {"a\x80z", "a\xEF\xBF\xBDz"},                                              // stray continuation
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                                  // overlong
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},                  // surrogate
        {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // above U+10FFFF
    };
    for (const Case& c : cases) {
        // The old content shows that a failed conversion clears its output; ParseDouble, by
        // contrast, leaves its output alone.
        std::u16string w = u"keep";
        EXPECT_FALSE(Utf8ToUtf16(c.bytes, w)) << c.bytes;
        EXPECT_TRUE(w.empty());
        EXPECT_FALSE(IsValidUtf8(c.bytes));
        EXPECT_FALSE(CStringToUtf8(c.bytes).has_value());
        EXPECT_EQ(Utf8ToCString(c.bytes), c.lenient);
        // Whatever goes in, the lenient way through UTF-16 ends in valid UTF-8.
        EXPECT_TRUE(IsValidUtf8(Utf16ToUtf8(Utf8ToUtf16(c.bytes))));
    }
    std::string out = "keep";
    // Half a surrogate pair has no UTF-8 form: the strict call refuses it, the lenient one writes
    // U+FFFD.
    EXPECT_FALSE(Utf16ToUtf8(std::u16string(1, char16_t(0xD800)), out));
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xDC00))), "\xEF\xBF\xBD");
}

TEST(Text, DatabaseBoundaryHelpers)
{
    EXPECT_EQ(Utf8ToCString(static_cast<const char*>(nullptr)), "");
    EXPECT_EQ(Utf8ToCString(""), "");
    EXPECT_EQ(Utf8ToCString("工程名称"), "工程名称");
    ASSERT_TRUE(CStringToUtf8("工程").has_value());
    EXPECT_EQ(*CStringToUtf8("工程"), "工程");
}

TEST(Text, Utf16LeBytes)
{
    const std::vector<std::uint8_t> b = Utf8ToUtf16LeBytes("A工");
    // 工 is U+5DE5, stored low byte first as E5 5D. The last two zeros are the terminator, which
    // the false argument below leaves out.
    EXPECT_EQ(b, (std::vector<std::uint8_t>{0x41, 0x00, 0xE5, 0x5D, 0x00, 0x00}));
    EXPECT_EQ(Utf8ToUtf16LeBytes("A", false), (std::vector<std::uint8_t>{0x41, 0x00}));
    EXPECT_EQ(Utf16LeBytesToUtf8(b.data(), b.size()), "A工");
    // No terminator, an odd trailing byte, text after the first zero.
    const std::uint8_t raw[] = {0x31, 0x00, 0x2E, 0x00, 0x35, 0x00, 0x00, 0x00, 0x39, 0x00};
    // The size counts bytes: 6 bytes are three units, "1.5", and 5 bytes are two units with the
    // odd one dropped, "1.". Over the whole array, reading stops at the zero unit, before the 9.
    EXPECT_EQ(Utf16LeBytesToUtf8(raw, 6), "1.5");
    EXPECT_EQ(Utf16LeBytesToUtf8(raw, 5), "1.");
    EXPECT_EQ(Utf16LeBytesToUtf8(raw, sizeof raw), "1.5");
    EXPECT_EQ(Utf16LeBytesToUtf8(nullptr, 4), "");
}

TEST(Text, FormatIsLocaleFree)
{
    EXPECT_EQ(FormatFixed(1.3), "1.300");
    // Three decimals are the default. The double nearest to 0.0005 is slightly larger than it, so
    // this rounds to -0.001 and not to zero.
    EXPECT_EQ(FormatFixed(-0.0005), "-0.001");
    EXPECT_EQ(FormatFixed(2.5, 1), "2.5");
    EXPECT_EQ(StrFormat("%d/%d %.3f %s", 3, 4, 0.5, "工"), "3/4 0.500 工");
    const std::string longText(1000, 'x');
    EXPECT_EQ(StrFormat("%s!", longText.c_str()).size(), 1001u);

    // Under a locale with a decimal comma, formatting and parsing still use the point.
    const auto dir =
        std::filesystem::temp_directory_path() / ("veltrin_locale_test_" + std::to_string(::getpid()));
    // The process ID in the name keeps test runs going on at the same time out of each other's
    // directory.
    std::filesystem::create_directories(dir);
    const std::string cmd =
        "localedef -i de_DE -f UTF-8 " + (dir / "de_DE.UTF-8").string() + " >/dev/null 2>&1";
    if (!std::filesystem::exists(dir / "de_DE.UTF-8") && std::system(cmd.c_str()) != 0)
        GTEST_SKIP() << "no locale tools";
    // Must come before setlocale, which looks for the compiled locale under this path.
    setenv("LOCPATH", dir.c_str(), 1);
    const char* set = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    if (!set)
        GTEST_SKIP() << "no decimal-comma locale";
    char native[32];
    // Plain snprintf has to print the comma here; otherwise the checks below would pass without
    // proving anything.
    std::snprintf(native, sizeof native, "%.1f", 1.5);
    EXPECT_STREQ(native, "1,5");  // the locale is in force
    EXPECT_EQ(FormatFixed(1.3), "1.300");
    EXPECT_EQ(StrFormat("%.3f", 0.25), "0.250");
    double v = 0;
    EXPECT_TRUE(ParseDouble("2.5", v));
    EXPECT_EQ(v, 2.5);
    EXPECT_FALSE(ParseDouble("2,5", v));
    EXPECT_EQ(TextToDouble("2.5"), 2.5);
    std::setlocale(LC_NUMERIC, "C");
    std::filesystem::remove_all(dir);
}

TEST(Text, ParseWholeText)
{
    struct Case {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"1.5", true, 1.5},    {"  -2.25 ", true, -2.25}, {"+3", true, 3.0},
        {"1e3", true, 1000.0}, {".5", true, 0.5},         {"", false, 0},
        {"  ", false, 0},      {"1.5x", false, 0},        {"1,5", false, 0},
        {"abc", false, 0},     {"++1", false, 0},         {"1e999", false, 0},
        {"nan", false, 0},     {"inf", false, 0},         {"0x10", false, 0},
        {"- 1", false, 0},
    };
    for (const Case& c : cases) {
        // No row has the value -7, so finding it afterwards proves that a refused text leaves the
        // output unchanged.
        double v = -7;
        EXPECT_EQ(ParseDouble(c.text, v), c.ok) << c.text;
        EXPECT_EQ(v, c.ok ? c.value : -7) << c.text;
    }
    int i = 0;
    EXPECT_TRUE(ParseInt(" 42 ", i));
    EXPECT_EQ(i, 42);
    // The smallest int is still accepted, while one above the largest is refused rather than
    // clamped.
    EXPECT_TRUE(ParseInt("-2147483648", i));
    EXPECT_EQ(i, INT_MIN);
    EXPECT_FALSE(ParseInt("2147483648", i));
    EXPECT_FALSE(ParseInt("4.0", i));
    std::int64_t l = 0;
    EXPECT_TRUE(ParseInt64("9000000000", l));
    EXPECT_EQ(l, 9000000000LL);
}

TEST(Text, LenientPrefixParse)
{
    // The longest numeric start counts and the rest is ignored: "-0.5e1x" reads as -0.5 times 10,
    // so -5. Without such a start the result is 0.
    struct Case {
        const char* text;
        double value;
    } cases[] = {{"2.5", 2.5}, {"  1.300", 1.3},  {"1.5abc", 1.5}, {"abc", 0.0},
                 {"", 0.0},    {"-0.5e1x", -5.0}, {",5", 0.0}};
    for (const Case& c : cases)
        EXPECT_EQ(TextToDouble(c.text), c.value) << c.text;
    EXPECT_EQ(TextToInt("12ab"), 12);
    EXPECT_EQ(TextToInt("x"), 0);
    // Out of range clamps to the nearest limit here, where ParseInt would fail.
    EXPECT_EQ(TextToInt("99999999999"), INT_MAX);
    EXPECT_EQ(TextToInt("-99999999999"), INT_MIN);
}

TEST(Pixel, TruncatesAndSaturates)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Truncation goes toward zero, so -1.7 gives -1, not -2. Values such as 3e9 do not fit an int,
    // and converting them directly would be undefined; they stop at kPixelLimit instead, and NaN
    // gives 0.
    struct Case {
        double v;
        int px;
    } cases[] = {
        {0.0, 0},
        {-0.7, 0},
        {-1.7, -1},
        {1.9, 1},
        {1e300, kPixelLimit},
        {-1e300, -kPixelLimit},
        {inf, kPixelLimit},
        {-inf, -kPixelLimit},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {3e9, kPixelLimit},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PixelTrunc(c.v), c.px) << c.v;
    // Room left for the row formula (height minus the truncated value).
    EXPECT_GT(INT_MAX - kPixelLimit, 1 << 20);
}

TEST(Rand15, RangeAndReproducibleSequence)
{
    CRand15 a(1);
    // The sequence is part of the stored layer colours: pin its start.
    EXPECT_EQ(a.Next(), 16838);
    EXPECT_EQ(a.Next(), 5758);
    EXPECT_EQ(a.Next(), 10113);
    CRand15 b(12345), c(12345);
    // Both start at the opposite end of the range, so the draws themselves must move them to 0 and
    // 32767.
    int lo = CRand15::kMax, hi = 0;
    // That is about three draws for each of the 32768 values. The seed is fixed, so whether both
    // ends turn up does not vary between runs.
    for (int k = 0; k < 100000; ++k) {
        const int x = b.Next();
        ASSERT_EQ(x, c.Next());
        lo = std::min(lo, x);
        hi = std::max(hi, x);
    }
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 32767);
    SRand15(7);
    const int first = Rand15();
    // Seeding again with 7 restarts the sequence behind the free functions, so its first value
    // must repeat.
    SRand15(7);
    EXPECT_EQ(Rand15(), first);
}

}  // namespace
