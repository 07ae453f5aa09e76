#include "korva/platform/Clock.h"
#include "korva/platform/Text.h"
#include "korva/platform/Variant.h"
#include "korva/platform/VbConvert.h"
#include "korva/platform/VbError.h"
#include "tests/platform/ErrorOf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <exception>
#include <new>
#include <optional>
#include <stdexcept>
#include <utility>

using namespace korva;

namespace {

TEST(VbParseNumber, AcceptsVbNumericTextAndRejectsWords) {
    struct Case {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {" 3.9 ", 3.9},
        {"11.5", 11.5},
        {"3,307", 3307},
        {"1,234,567.5", 1234567.5},
        {"&H10", 16},
        {"&h1F", 31},
        {"&O17", 15},
        {"&HFFFF", -1},
        {"&H10000", 65536},
        {"1E3", 1000},
        {"2.5e-1", 0.25},
        {"-42", -42},
        {"+7", 7},
        {".5", 0.5},
        {"5.", 5},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"12abc", std::nullopt},
        {",5", std::nullopt},
        {"1E", std::nullopt},
        {"&H", std::nullopt},
        {"&HG", std::nullopt},
        {"3 3", std::nullopt},
        {"\t8\t", 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto got = vbParseNumber(c.text);
        ASSERT_EQ(got.has_value(), c.value.has_value());
        if (c.value) {
            EXPECT_DOUBLE_EQ(*got, *c.value);
        }
    }
}

TEST(VbIntegerConversion, RoundsHalfToEvenAndReportsOverflowAndMismatch) {
    struct Case {
        const char* text;
        int cint;  // 0 with error set
        int error; // error of CInt
    } cases[] = {
        {"2.5", 2, 0},   {"3.5", 4, 0},       {"-2.5", -2, 0},       {"0.5", 0, 0},     {"1.5", 2, 0},
        {" 3.9 ", 4, 0}, {"32767", 32767, 0}, {"-32768", -32768, 0}, {"32767.5", 0, 6}, {"40000", 0, 6},
        {"abc", 0, 13},  {"", 0, 13},         {"3,307", 3307, 0},    {"&HFFFF", -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.error) {
            EXPECT_EQ(errorOf([&] { vbCInt(c.text); }), c.error);
        } else {
            EXPECT_EQ(vbCInt(c.text), c.cint);
        }
    }
    EXPECT_EQ(vbCLng("40000"), 40000);
    EXPECT_EQ(vbCLng("2147483647"), 2147483647);
    EXPECT_EQ(errorOf([] { vbCLng("2147483648"); }), vberr::Overflow);
    EXPECT_EQ(errorOf([] { vbCLng(std::nan("")); }), vberr::Overflow);
    EXPECT_EQ(vbRoundHalfEven(2.25, 1), 2.2);
    EXPECT_EQ(vbInt(-2.5), -3.0);
}

TEST(VbNumberText, WritesNumbersAsCStr) {
    struct Case {
        double v;
        const char* text;
    } cases[] = {{5, "5"},
                 {0.5, "0.5"},
                 {2048, "2048"},
                 {-0.0, "0"},
                 {1.0 / 3, "0.333333333333333"},
                 {1e15, "1E+15"},
                 {123456789012345, "123456789012345"},
                 {0.0001, "0.0001"},
                 {0.00001, "1E-05"},
                 {-12.25, "-12.25"}};
    for (const auto& c : cases)
        EXPECT_EQ(vbNumberText(c.v), c.text);
}

TEST(VariantTest, EmptyComparisonAndTextForms) {
    EXPECT_TRUE(Variant().equalsEmpty());
    EXPECT_TRUE(Variant("").equalsEmpty());
    EXPECT_TRUE(Variant(0).equalsEmpty());
    EXPECT_TRUE(Variant(0.0).equalsEmpty());
    EXPECT_FALSE(Variant(VbNull{}).equalsEmpty());
    EXPECT_FALSE(Variant("0").equalsEmpty());
    EXPECT_FALSE(Variant(" ").equalsEmpty());

    EXPECT_EQ(Variant(5).toText(), "5");
    EXPECT_EQ(Variant(2.5).toText(), "2.5");
    EXPECT_EQ(Variant(true).toText(), "True");
    EXPECT_EQ(Variant(false).toText(), "False");
    EXPECT_EQ(Variant(VbNull{}).toText(), "");
    EXPECT_EQ(Variant().toText(), "");

    EXPECT_EQ(Variant(" 3,307 ").toDouble(), 3307);
    EXPECT_EQ(Variant(true).toDouble(), -1);
    EXPECT_EQ(errorOf([] { Variant("x").toDouble(); }), vberr::TypeMismatch);
    EXPECT_EQ(errorOf([] { Variant(VbNull{}).toDouble(); }), vberr::InvalidUseOfNull);
}

TEST(TextCase, Cp1252CaseMappingAndComparisons) {
    // e acute, o diaeresis, s caron, oe, y diaeresis; sharp s and division sign have no pair
    EXPECT_EQ(vbUCase("caf\xE9 \xF6 \x9A \x9C \xFF \xDF \xF7"), "CAF\xC9 \xD6 \x8A \x8C \x9F \xDF \xF7");
    EXPECT_EQ(vbLCase("CAF\xC9 \xD6 \x8A \x8C \x9F \xD7"), "caf\xE9 \xF6 \x9A \x9C \xFF \xD7");
    EXPECT_TRUE(equalsIgnoreCase("Program Files", "PROGRAM files"));
    EXPECT_TRUE(equalsIgnoreCase("\xC9t\xE9", "\xE9T\xC9"));
    EXPECT_FALSE(equalsIgnoreCase("abc", "abcd"));
    EXPECT_TRUE(containsIgnoreCase("C:\\MySQL\\Bin", "mysql\\bin"));
    EXPECT_FALSE(containsIgnoreCase("C:\\MySQL", "mysql5"));
    EXPECT_TRUE(lessIgnoreCase("apple", "Banana"));
    EXPECT_FALSE(lessIgnoreCase("Banana", "apple"));
    EXPECT_TRUE(lessIgnoreCase("ab", "ABC"));
}

TEST(TextTrim, RemovesSpacesOnly) {
    EXPECT_EQ(vbTrim("  a b  "), "a b");
    EXPECT_EQ(vbTrim("\ta\r\n"), "\ta\r\n");
    EXPECT_EQ(vbLTrim("  a  "), "a  ");
    EXPECT_EQ(vbRTrim("  a  "), "  a");
    EXPECT_EQ(vbTrim("    "), "");
}

TEST(TextCodePage, ConvertsAtTheHostBoundary) {
    std::string cp = "\x80 caf\xE9 \x93q\x94 \x9F";
    std::string utf8 = utf8FromCp1252(cp);
    EXPECT_EQ(utf8, "\xE2\x82\xAC caf\xC3\xA9 \xE2\x80\x9Cq\xE2\x80\x9D \xC5\xB8");
    EXPECT_EQ(cp1252FromUtf8(utf8), cp);
    EXPECT_EQ(cp1252FromUtf8("\xE4\xB8\xAD x \xFF"), "? x ?"); // CJK and a stray byte
}

TEST(ClockTest, GeneralDateTimeAndManualClock) {
    EXPECT_EQ(generalDateTime({2026, 12, 30, 3, 27, 40}), "12/30/2026 3:27:40 AM");
    EXPECT_EQ(generalDateTime({2026, 1, 5, 12, 0, 9}), "1/5/2026 12:00:09 PM");
    EXPECT_EQ(generalDateTime({2026, 1, 5, 0, 5, 0}), "1/5/2026 12:05:00 AM");
    EXPECT_EQ(generalDateTime({2026, 1, 5, 23, 59, 59}), "1/5/2026 11:59:59 PM");
    EXPECT_EQ(generalDateTime({2026, 1, 5, 0, 0, 0}), "1/5/2026");

    ManualClock clock;
    EXPECT_EQ(generalDateTime(clock.now()), "12/30/2026 3:27:40 AM");
    clock.sleep(std::chrono::hours(48) + std::chrono::seconds(21));
    EXPECT_EQ(generalDateTime(clock.now()), "1/1/2027 3:28:01 AM");
    EXPECT_EQ(clock.elapsedMs(), (48 * 3600 + 21) * 1000);
}

} // namespace

// The suite, Setup and the library report a failure through the same two functions.
TEST(ErrorReportText, DescribesEveryKindOfFailureTheSameWay) {
    const std::pair<std::exception_ptr, const char*> cases[] = {
        {std::make_exception_ptr(VbError(vberr::FileNotFound)), "File not found"},
        {std::make_exception_ptr(VbError(vberr::CantCreateObject, "own text")), "own text"},
        {std::make_exception_ptr(std::bad_alloc()), "Out of memory"},
        {std::make_exception_ptr(std::runtime_error("disk on fire")), "disk on fire"},
    };
    for (const auto& [failure, description] : cases) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            EXPECT_EQ(errorDescription(e), description);
            EXPECT_EQ(errorReportText(errorDescription(e), "Form_Load", "AutoLoad.frm"),
                      std::string("Error: ") + description + " in Form_Load of module AutoLoad.frm");
        }
    }
}
