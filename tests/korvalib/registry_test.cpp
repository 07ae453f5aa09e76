// Reading and overwriting registry values through the library.
#include "LibFixture.h"
#include "tests/RegistryKeys.h"

#include "korva/platform/Registry.h"

#include <fstream>

using namespace korva;
using namespace korva::testing;

namespace {

// The suite reads "SOFTWARE\X" as a 32-bit program: on the 64-bit machine it lives here.
constexpr const char* kStored = "SOFTWARE\\Wow6432Node\\KORVA Test";
constexpr const char* kKey = "SOFTWARE\\KORVA Test";

struct ReadCase {
    const char* label;
    RegValue stored;
    Variant expected;
};

// Names the case in failure messages instead of a byte dump.
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.label;
}

class RegistryRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(RegistryRead, ConvertsByTypeSilently) {
    const ReadCase& c = GetParam();
    Lib lib(MachineBuilder().win7x64().regValue(kStored, "Value", c.stored));
    EXPECT_EQ(lib->GetRegValue(kKey, "Value"), c.expected);
    EXPECT_TRUE(lib.ui().boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Types, RegistryRead,
    ::testing::Values(
        ReadCase{"TextWithTrailingBackslash", RegValue::text("C:\\MySQL\\"), Variant("C:\\MySQL\\")},
        ReadCase{"EmptyText", RegValue::text(""), Variant("Unknown")},
        ReadCase{"ExpandTextNotExpanded", RegValue::text("%SystemRoot%\\x", regtype::REG_EXPAND_SZ),
                 Variant("%SystemRoot%\\x")},
        ReadCase{"MultiTextKeepsZeros", RegValue{regtype::REG_MULTI_SZ, std::string("a\0b\0\0", 5)},
                 Variant(std::string("a\0b\0", 4))},
        ReadCase{"BinaryLosesLastByte", RegValue{regtype::REG_BINARY, std::string("\x01\x02\x03", 3)},
                 Variant(std::string("\x01\x02", 2))},
        ReadCase{"TextWithoutTerminator", RegValue{regtype::REG_SZ, "abc"}, Variant("ab")},
        ReadCase{"DwordZeroIsUnknown", RegValue::dword(0), Variant("Unknown")},
        ReadCase{"DwordFive", RegValue::dword(5), Variant(std::int32_t{5})},
        ReadCase{"DwordHighBitIsNegativeLong", RegValue::dword(0xFFFFFFFFu), Variant(std::int32_t{-1})}),
    [](const auto& p) { return std::string(p.param.label); });

TEST(RegistryReadMissing, MissingOrEmptyNamesGiveUnknownSilently) {
    Lib lib(MachineBuilder().win7x64().regString(kStored, "Version", "5.1.32"));
    for (const auto& [key, name] : std::vector<std::pair<std::string, std::string>>{
             {kKey, "NoSuchValue"}, {"SOFTWARE\\No Such Key", "Version"}, {"", "Version"}, {kKey, ""}})
        EXPECT_EQ(lib->GetRegValue(key, name), Variant("Unknown")) << key << " / " << name;
    EXPECT_TRUE(lib.ui().boxes().empty());
    // Blanks around the key and the name are trimmed; the stored Wow6432Node path is itself.
    EXPECT_EQ(lib->GetRegValue("  " + std::string(kKey) + " ", " Version "), Variant("5.1.32"));
    EXPECT_EQ(lib->GetRegValue(kStored, "version"), Variant("5.1.32"));
}

TEST(RegistryReadMissing, QwordShowsNotSupportedBox) {
    Lib lib(MachineBuilder().win7x64().regValue(kStored, "Big", RegValue::qword(7)));
    EXPECT_EQ(lib->GetRegValue(kKey, "Big"), Variant("Unknown"));
    ASSERT_EQ(lib.ui().boxes().size(), 1u);
    EXPECT_EQ(lib.ui().boxes()[0].text, "Warning: The registry data type is not supported: 11.");
    EXPECT_EQ(lib.ui().boxes()[0].icon, MsgIcon::None);
    EXPECT_EQ(lib.ui().boxes()[0].buttons, MsgButtons::OK);
}

TEST(RegistryReadOnly, ReadsUnknownAndRefusesWrites) {
    Lib lib(MachineBuilder().win7x64().regString(kStored, "Location", "C:\\MySQL").readOnlyKey(kStored));
    EXPECT_EQ(lib->GetRegValue(kKey, "Location"), Variant("Unknown"));
    EXPECT_FALSE(lib->SetRegValue(0, kKey, "Location", Variant("C:\\Other")));
    EXPECT_EQ(lib.registry().queryValue(kKey, "Location"), RegValue::text("C:\\MySQL"));
    EXPECT_TRUE(lib.ui().boxes().empty());
}

TEST(RegistryBroken, MalformedFileIsReportedNotThrown) {
    Lib lib(MachineBuilder().win7x64().regString(kStored, "Location", "C:\\MySQL"));
    std::ofstream(lib.registry().file(), std::ios::binary | std::ios::trunc) << "REGEDIT4\r\n\r\n[broken\r\n";
    EXPECT_EQ(lib->GetRegValue(kKey, "Location"), Variant("Unknown"));
    EXPECT_FALSE(lib->SetRegValue(0, kKey, "Location", Variant("C:\\Other")));
    const auto texts = lib.boxTexts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_TRUE(texts[0].starts_with("Error: ")) << texts[0];
    EXPECT_TRUE(texts[0].ends_with(" in RegGetKeyValue of module Utility")) << texts[0];
    EXPECT_TRUE(texts[1].ends_with(" in RegSetKeyValue of module - clsKORVALib.")) << texts[1];
}

TEST(RegistryWrite, WrittenTextReadsBackIntactKeepingItsType) {
    Lib lib(MachineBuilder()
                .win7x64()
                .regString(kEnvironmentKey, "Path", "C:\\Windows", regtype::REG_EXPAND_SZ)
                .regString(kStored, "Location", "C:\\Old"));
    const std::string path = "C:\\Windows;C:\\Program Files (x86)\\MySQL\\bin";
    ASSERT_TRUE(lib->SetRegValue(0, kEnvironmentKey, "Path", Variant(path)));
    EXPECT_EQ(lib.registry().queryValue(kEnvironmentKey, "Path"),
              RegValue::text(path, regtype::REG_EXPAND_SZ));
    EXPECT_EQ(lib->GetRegValue(kEnvironmentKey, "Path"), Variant(path));

    // MyRegkey is not used: a write "under HKEY_CURRENT_USER" lands in HKEY_LOCAL_MACHINE.
    ASSERT_TRUE(lib->SetRegValue(HKEY_CURRENT_USER, kKey, "Location", Variant("C:\\New")));
    EXPECT_EQ(lib->GetRegValue(kKey, "Location"), Variant("C:\\New"));
    EXPECT_TRUE(lib.ui().boxes().empty());
}

TEST(RegistryWrite, NeverCreatesKeysOrValues) {
    Lib lib(MachineBuilder().win7x64().regString(kStored, "Location", "C:\\MySQL"));
    EXPECT_FALSE(lib->SetRegValue(0, kKey, "DataLocation", Variant("C:\\Data")));
    EXPECT_FALSE(lib->SetRegValue(0, "SOFTWARE\\No Such Key", "Location", Variant("C:\\Data")));
    EXPECT_FALSE(lib->SetRegValue(0, kKey, "", Variant("C:\\Data")));
    EXPECT_FALSE(lib.registry().queryValue(kKey, "DataLocation"));
    EXPECT_FALSE(lib.registry().openKey("SOFTWARE\\No Such Key", RegAccess::Read));
    EXPECT_TRUE(lib.ui().boxes().empty());
}

struct DwordCase {
    const char* data;
    bool written;
    std::uint32_t stored; // the value after the call
    const char* box;      // "" for none
};

TEST(RegistryWrite, DwordTakesTheTextAsALong) {
    const DwordCase cases[] = {
        {"3307", true, 3307, ""},
        {" 2.5 ", true, 2, ""}, // half to even
        {"&HFFFFFFFF", true, 0xFFFFFFFFu, ""},
        {"abc", false, 1, "Error: Type mismatch in RegSetKeyValue of module - clsKORVALib."},
        {"3000000000", false, 1, "Error: Overflow in RegSetKeyValue of module - clsKORVALib."},
    };
    for (const DwordCase& c : cases) {
        Lib lib(MachineBuilder().win7x64().regDword(kStored, "Port", 1));
        EXPECT_EQ(lib->SetRegValue(0, kKey, "Port", Variant(c.data)), c.written) << c.data;
        EXPECT_EQ(lib.registry().queryValue(kKey, "Port"), RegValue::dword(c.stored)) << c.data;
        EXPECT_EQ(lib.boxTexts(),
                  std::string(c.box).empty() ? std::vector<std::string>{} : std::vector<std::string>{c.box})
            << c.data;
    }
}

TEST(RegistryWrite, OtherTypesAreNotSupported) {
    const std::pair<std::uint32_t, RegValue> cases[] = {
        {regtype::REG_BINARY, RegValue{regtype::REG_BINARY, std::string("\x01\x02", 2)}},
        {regtype::REG_LINK, RegValue{regtype::REG_LINK, std::string("x\0", 2)}},
        {regtype::REG_QWORD, RegValue::qword(9)},
    };
    for (const auto& [type, value] : cases) {
        Lib lib(MachineBuilder().win7x64().regValue(kStored, "Data", value));
        EXPECT_FALSE(lib->SetRegValue(0, kKey, "Data", Variant(std::int32_t{5})));
        EXPECT_EQ(lib.registry().queryValue(kKey, "Data"), value);
        EXPECT_EQ(lib.boxTexts(),
                  std::vector<std::string>{"Warning: Registry type of " + std::to_string(type) +
                                           " is not supported. Setting value failed in "
                                           "RegSetKeyValue of module - clsKORVALib."});
        ASSERT_FALSE(lib.ui().boxes().empty());
        EXPECT_EQ(lib.ui().boxes()[0].icon, MsgWarning);
    }
}

} // namespace
