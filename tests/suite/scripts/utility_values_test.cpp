// The numeric test and the registry wrappers over the library.
#include "tests/suite/SuiteFixture.h"

#include "korva/platform/Registry.h"
#include "suite/scripts/Utility.h"

using namespace korva;
using namespace korva::testing;

namespace {

constexpr const char* kStored = "SOFTWARE\\Wow6432Node\\MySQL AB\\MySQL Server 5.1";
constexpr const char* kKey = "SOFTWARE\\MySQL AB\\MySQL Server 5.1";

} // namespace

TEST(IsAnInteger, AcceptsWhatConvertsToANumber) {
    const std::pair<Variant, bool> cases[] = {
        {Variant("3"), true},     {Variant("2.5"), true},     {Variant(" 3.9 "), true},
        {Variant("3,307"), true}, {Variant("&H1F"), true},    {Variant("1E3"), true},
        {Variant("-3"), true},    {Variant(), true},          {Variant(std::int32_t{0}), true},
        {Variant(2.5), true},     {Variant("abc"), false},    {Variant(""), false},
        {Variant("   "), false},  {Variant(VbNull{}), false}, {Variant("3 apples"), false},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(IsAnInteger(value), expected) << '"' << value.toText() << '"';
}

TEST(GetRegValue, ReadsThroughTheLibrary) {
    SuiteBed bed(MachineBuilder()
                     .win7x64()
                     .regString(kStored, "Location", "C:\\MySQL\\")
                     .regDword(kStored, "Port", 3306)
                     .regDword(kStored, "Zero", 0)
                     .regString(kStored, "Blank", ""));
    Suite& s = bed.suite;
    EXPECT_EQ(GetRegValue(s, std::string(" ") + kKey + " ", " Location "), Variant("C:\\MySQL\\"));
    EXPECT_EQ(GetRegValue(s, kKey, "Port"), Variant(std::int32_t{3306}));
    for (const char* name : {"Zero", "Blank", "Missing"})
        EXPECT_EQ(GetRegValue(s, kKey, name), Variant("Unknown")) << name;
    EXPECT_TRUE(bed.ui.boxes().empty());
}

TEST(GetRegValue, EmptyNamesNeedNoLibraryAndAFailedCreationIsReported) {
    SuiteBed bed(MachineBuilder().win7x64(), /*registerLib=*/false);
    EXPECT_EQ(GetRegValue(bed.suite, kKey, ""), Variant("Unknown"));
    EXPECT_EQ(GetRegValue(bed.suite, "", "Version"), Variant("Unknown"));
    EXPECT_TRUE(bed.ui.boxes().empty());

    EXPECT_EQ(GetRegValue(bed.suite, kKey, "Version"), Variant());
    ASSERT_EQ(bed.ui.boxes().size(), 1u);
    EXPECT_EQ(bed.ui.boxes()[0].text,
              "Error: ActiveX component can't create object in GetRegValue of module Utility");
    EXPECT_EQ(bed.ui.boxes()[0].icon, MsgWarning);
}

// True means written: the wrapper no longer reports success when nothing was written.
TEST(SetRegValue, TrueOnlyWhenTheValueWasWritten) {
    SuiteBed bed(MachineBuilder().win7x64().regString(kStored, "DataLocation", "C:\\Old"));
    Suite& s = bed.suite;
    EXPECT_TRUE(SetRegValue(s, kKey, "DataLocation", Variant("C:\\MySQLData")));
    EXPECT_EQ(GetRegValue(s, kKey, "DataLocation"), Variant("C:\\MySQLData"));

    EXPECT_FALSE(SetRegValue(s, kKey, "", Variant("x")));
    EXPECT_FALSE(SetRegValue(s, "", "DataLocation", Variant("x")));
    EXPECT_EQ(GetRegValue(s, kKey, "DataLocation"), Variant("C:\\MySQLData"));
    EXPECT_TRUE(bed.ui.boxes().empty());

    bed.ui.clearBoxes();
    EXPECT_FALSE(SetRegValue(s, "SOFTWARE\\No Such Key", "DataLocation", Variant("x")));
    EXPECT_FALSE(bed.machine().registry().openKey("SOFTWARE\\No Such Key", RegAccess::Read));
}

TEST(SetRegValue, FailedCreationIsReportedAndFalse) {
    SuiteBed bed(MachineBuilder().win7x64().regString(kStored, "DataLocation", "C:\\Old"),
                 /*registerLib=*/false);
    EXPECT_FALSE(SetRegValue(bed.suite, kKey, "DataLocation", Variant("C:\\New")));
    ASSERT_EQ(bed.ui.boxes().size(), 1u);
    EXPECT_EQ(bed.ui.boxes()[0].text,
              "Error: ActiveX component can't create object in SetRegValue of module - Utility.");
    EXPECT_EQ(bed.ui.boxes()[0].icon, MsgWarning);
    EXPECT_EQ(bed.machine().registry().queryValue(kKey, "DataLocation"), RegValue::text("C:\\Old"));
}
