// The numeric test and the registry wrappers over the library.
#include "tests/RegistryKeys.h"
#include "tests/suite/SuiteFixture.h"

#include "korva/platform/Registry.h"
#include "suite/scripts/Utility.h"

using namespace korva;
using namespace korva::testing;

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
                     .regString(kMySQL51On64, "Location", "C:\\MySQL\\")
                     .regDword(kMySQL51On64, "Port", 3306)
                     .regDword(kMySQL51On64, "Zero", 0)
                     .regString(kMySQL51On64, "Blank", ""));
    Suite& s = bed.suite;
    EXPECT_EQ(GetRegValue(s, std::string(" ") + kMySQL51Key + " ", " Location "), Variant("C:\\MySQL\\"));
    EXPECT_EQ(GetRegValue(s, kMySQL51Key, "Port"), Variant(std::int32_t{3306}));
    for (const char* name : {"Zero", "Blank", "Missing"})
        EXPECT_EQ(GetRegValue(s, kMySQL51Key, name), Variant("Unknown")) << name;
    EXPECT_TRUE(bed.ui.boxes().empty());
}

TEST(GetRegValue, EmptyNamesNeedNoLibraryAndAFailedCreationIsReported) {
    SuiteBed bed(MachineBuilder().win7x64(), /*registerLib=*/false);
    EXPECT_EQ(GetRegValue(bed.suite, kMySQL51Key, ""), Variant("Unknown"));
    EXPECT_EQ(GetRegValue(bed.suite, "", "Version"), Variant("Unknown"));
    EXPECT_TRUE(bed.ui.boxes().empty());

    EXPECT_EQ(GetRegValue(bed.suite, kMySQL51Key, "Version"), Variant());
    ASSERT_EQ(bed.ui.boxes().size(), 1u);
    EXPECT_EQ(bed.ui.boxes()[0].text,
              "Error: ActiveX component can't create object in GetRegValue of module Utility");
    EXPECT_EQ(bed.ui.boxes()[0].icon, MsgWarning);
}

// True means written: the wrapper no longer reports success when nothing was written.
TEST(SetRegValue, TrueOnlyWhenTheValueWasWritten) {
    SuiteBed bed(MachineBuilder().win7x64().regString(kMySQL51On64, "DataLocation", "C:\\Old"));
    Suite& s = bed.suite;
    EXPECT_TRUE(SetRegValue(s, kMySQL51Key, "DataLocation", Variant("C:\\MySQLData")));
    EXPECT_EQ(GetRegValue(s, kMySQL51Key, "DataLocation"), Variant("C:\\MySQLData"));

    EXPECT_FALSE(SetRegValue(s, kMySQL51Key, "", Variant("x")));
    EXPECT_FALSE(SetRegValue(s, "", "DataLocation", Variant("x")));
    EXPECT_EQ(GetRegValue(s, kMySQL51Key, "DataLocation"), Variant("C:\\MySQLData"));
    EXPECT_TRUE(bed.ui.boxes().empty());

    bed.ui.clearBoxes();
    EXPECT_FALSE(SetRegValue(s, "SOFTWARE\\No Such Key", "DataLocation", Variant("x")));
    EXPECT_FALSE(bed.machine().registry().openKey("SOFTWARE\\No Such Key", RegAccess::Read));
}

TEST(SetRegValue, FailedCreationIsReportedAndFalse) {
    SuiteBed bed(MachineBuilder().win7x64().regString(kMySQL51On64, "DataLocation", "C:\\Old"),
                 /*registerLib=*/false);
    EXPECT_FALSE(SetRegValue(bed.suite, kMySQL51Key, "DataLocation", Variant("C:\\New")));
    ASSERT_EQ(bed.ui.boxes().size(), 1u);
    EXPECT_EQ(bed.ui.boxes()[0].text,
              "Error: ActiveX component can't create object in SetRegValue of module - Utility.");
    EXPECT_EQ(bed.ui.boxes()[0].icon, MsgWarning);
    EXPECT_EQ(bed.machine().registry().queryValue(kMySQL51Key, "DataLocation"), RegValue::text("C:\\Old"));
}
