// KORVALib.dll as Windows' regsvr32 registers it: the suite then creates clsKORVALib through
// COM from its ProgID; unregistered, creation is Visual Basic's failure 429.
#include "korva/platform/Com.h"
#include "korva/platform/HeadlessUi.h"
#include "korva/platform/Machine.h"
#include "korva/platform/Text.h"
#include "korvalib/clsKORVALib.h"
#include "tests/win32/Regsvr32.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace korva {
namespace {

using korva::testing::regsvr32;

std::string libraryPath() {
    return korva::testing::libraryBesideTest();
}

std::optional<std::string> classesText(const std::string& key, const char* name = nullptr) {
    // The calls Windows 2000 has, as the programs use.
    HKEY h = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, ("SOFTWARE\\Classes\\" + key).c_str(), 0, KEY_QUERY_VALUE, &h) !=
        ERROR_SUCCESS)
        return std::nullopt;
    char data[1024] = {};
    DWORD size = sizeof data - 1, type = 0;
    const LONG r = RegQueryValueExA(h, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(h);
    if (r != ERROR_SUCCESS || type != REG_SZ)
        return std::nullopt;
    return std::string(data);
}

TEST(KORVALibComServer, RegisteredByRegsvr32ItIsCreatedFromItsProgIdAndUnregisteredItIsError429) {
    auto machine = Machine::openCurrent();
    HeadlessUi ui;

    ASSERT_EQ(regsvr32("/s"), 0u);
    EXPECT_EQ(classesText(std::string(kKORVALibProgId) + "\\CLSID"), kKORVALibClsid);
    const std::string server = std::string("CLSID\\") + kKORVALibClsid + "\\InprocServer32";
    EXPECT_TRUE(equalsIgnoreCase(classesText(server).value_or(""), libraryPath()));
    EXPECT_EQ(classesText(server, "ThreadingModel"), "Apartment");

    {
        auto lib = createObject<_clsKORVALib>(*machine, ui, kKORVALibProgId);
        ASSERT_TRUE(lib);
        EXPECT_EQ(lib->NumberOfProcessors(), 0) << "a fresh object, as COM made it";
        EXPECT_TRUE(lib->GetWinSystem());
        EXPECT_GT(lib->NumberOfProcessors(), 0);
        lib->InitializeWinInfo();
        EXPECT_TRUE(lib->GetWindowsVersion());
        EXPECT_GE(lib->getWinVersion(), 5000);
        EXPECT_EQ(lib->WindowsDirectory(), machine->system().windowsDirectory());
        EXPECT_EQ(lib->GetRegValue("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", "NoSuchValue").toText(),
                  "Unknown");
        EXPECT_GT(lib->Get_TotalMemory(), 0);
        // Two objects at once are independent, as each procedure makes its own.
        auto second = createObject<_clsKORVALib>(*machine, ui, kKORVALibProgId);
        EXPECT_EQ(second->NumberOfProcessors(), 0);
    }

    ASSERT_EQ(regsvr32("/u /s"), 0u);
    EXPECT_FALSE(classesText(std::string(kKORVALibProgId) + "\\CLSID"));
    try {
        createObject<_clsKORVALib>(*machine, ui, kKORVALibProgId);
        FAIL() << "created without a registration";
    } catch (const VbError& e) {
        EXPECT_EQ(e.number(), vberr::CantCreateObject);
        EXPECT_EQ(e.description(), "ActiveX component can't create object");
    }
}

} // namespace
} // namespace korva
