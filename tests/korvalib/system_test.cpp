// Memory figures in megabytes and the system-information properties.
#include "LibFixture.h"

using namespace korva;
using namespace korva::testing;

namespace {

TEST(Memory, WholeMegabytesRoundedHalfToEven) {
    struct Case {
        std::uint64_t bytes;
        std::int32_t mb;
    };
    const Case cases[] = {
        {2147483648ull, 2048}, {1572864, 2}, {2621440, 2}, {3670016, 4}, {1048575, 1}, {524288, 0}, {0, 0},
    };
    for (const Case& c : cases) {
        // Each figure once as total and once as available memory.
        Lib lib(MachineBuilder().win7x64().memory(c.bytes, c.bytes));
        EXPECT_EQ(lib->Get_TotalMemory(), c.mb) << c.bytes;
        EXPECT_EQ(lib->Get_AvailMemory(), c.mb) << c.bytes;
        EXPECT_TRUE(lib.ui().boxes().empty());
    }
    Lib lib(MachineBuilder().win7x64().memory(4294967296ull, 1610612736ull));
    EXPECT_EQ(lib->Get_TotalMemory(), 4096);
    EXPECT_EQ(lib->Get_AvailMemory(), 1536);
}

TEST(Memory, NoFigureGivesFailureValuesSilently) {
    Lib lib(MachineBuilder().win7x64().noMemory());
    EXPECT_EQ(lib->Get_TotalMemory(), -1);
    EXPECT_EQ(lib->Get_AvailMemory(), 0);
    EXPECT_TRUE(lib.ui().boxes().empty());
}

TEST(Memory, FigureBeyondALongIsReported) {
    const std::uint64_t tooMany = std::uint64_t{1} << 51; // 2^31 MB
    Lib lib(MachineBuilder().win7x64().memory(tooMany, tooMany));
    EXPECT_EQ(lib->Get_TotalMemory(), -1);
    EXPECT_EQ(lib->Get_AvailMemory(), 0);
    EXPECT_EQ(lib.boxTexts(),
              (std::vector<std::string>{"Error: Overflow in Get_TotalMemory of module clsKORVALib",
                                        "Error: Overflow in Get_AvailMemory of module clsKORVALib"}));
    EXPECT_EQ(lib.ui().boxes()[0].icon, MsgWarning);
}

TEST(SystemInfo, GetWinSystemCopiesTheNineFieldsInOrder) {
    SystemInfoRecord record;
    record.OemId = 9;
    record.PageSize = 8192;
    record.MinimumApplicationAddress = 65536;
    record.MaximumApplicationAddress = 0xFFFEFFFFu; // reads as a negative Long
    record.ActiveProcessorMask = 15;
    record.NumberOfProcessors = 4;
    record.ProcessorType = 8664;
    record.AllocationGranularity = 131072;
    record.Reserved = 0x00060F0Bu;
    Lib lib(MachineBuilder().win7x64().system(record));

    EXPECT_EQ(lib->NumberOfProcessors(), 0); // until GetWinSystem
    EXPECT_EQ(lib->ProcessorType(), 0);
    ASSERT_TRUE(lib->GetWinSystem());
    const std::vector<std::int32_t> got = {lib->OemId(),
                                           lib->PageSize(),
                                           lib->MinimumApplicationAddress(),
                                           lib->MaximumApplicationAddress(),
                                           lib->ActiveProcessorMask(),
                                           lib->NumberOfProcessors(),
                                           lib->ProcessorType(),
                                           lib->AllocationGranularity(),
                                           lib->Reserved()};
    EXPECT_EQ(got, (std::vector<std::int32_t>{9, 8192, 65536, -65537, 15, 4, 8664, 131072, 0x00060F0B}));

    lib->NumberOfProcessors(1); // the properties are writable, and GetWinSystem refills them
    EXPECT_EQ(lib->NumberOfProcessors(), 1);
    ASSERT_TRUE(lib->GetWinSystem());
    EXPECT_EQ(lib->NumberOfProcessors(), 4);
    EXPECT_TRUE(lib.ui().boxes().empty());
}

} // namespace
