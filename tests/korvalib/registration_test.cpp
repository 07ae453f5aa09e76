// COM-style registration: createObject follows the keys that regsvr32 has the library write.
#include "LibFixture.h"

#include "korva/platform/VbError.h"

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/wait.h>

using namespace korva;
using namespace korva::testing;

namespace {

constexpr const char* kLibraryPath = "C:\\Windows\\system32\\KORVALib.dll";
const std::string kServerKey =
    std::string("SOFTWARE\\Classes\\CLSID\\") + kKORVALibClsid + "\\InprocServer32";

struct ToolRun {
    int status = -1;
    std::string out, err;
};

std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string quoted(const std::string& s) {
    return "'" + s + "'";
}

// Runs the built regsvr32 on the machine in folder, as a separate process.
ToolRun regsvr32(const std::filesystem::path& folder, const std::vector<std::string>& arguments) {
    const auto out = folder / "regsvr32.out", err = folder / "regsvr32.err";
    std::string command = "KORVA_MACHINE=";
    command += quoted(folder.string()) + " " + quoted(KORVA_BIN_DIR "/regsvr32");
    for (const std::string& argument : arguments)
        command.append(" ").append(quoted(argument));
    command += " >" + quoted(out.string()) + " 2>" + quoted(err.string());
    const int raw = std::system(command.c_str());
    ToolRun run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = slurp(out);
    run.err = slurp(err);
    return run;
}

// An unregistered machine with the library file in the system folder, as Setup copies it.
std::unique_ptr<TestMachine> machineWithLibraryFile() {
    auto test = MachineBuilder().win7x64().build();
    std::filesystem::copy_file(KORVA_BIN_DIR "/KORVALib.so", test->machine().files().hostPath(kLibraryPath));
    return test;
}

bool creates(Machine& machine) {
    ScriptedUi ui;
    auto object = createObject<_clsKORVALib>(machine, ui, kKORVALibProgId);
    return object && object->GetWindowsVersion() && object->getWinVersion() == 6121;
}

int createError(Machine& machine) {
    ScriptedUi ui;
    try {
        createObject<_clsKORVALib>(machine, ui, kKORVALibProgId);
    } catch (const VbError& e) {
        return e.number();
    }
    return 0;
}

TEST(Registration, UnregisteredLibraryCannotBeCreated) {
    auto test = machineWithLibraryFile();
    EXPECT_EQ(createError(test->machine()), vberr::CantCreateObject);
}

TEST(Registration, LibraryMakesOnlyItsOwnClass) {
    // A ProgID pointing at this file under another class id gets no object.
    auto test = MachineBuilder().win7x64().registerKORVALib(kLibraryPath).build();
    Registry& registry = test->machine().registry();
    const std::string other = "{00000000-0000-0000-0000-000000000001}";
    registry.setValue("SOFTWARE\\Classes\\KORVALib.clsKORVALib\\CLSID", "", RegValue::text(other));
    registry.createKey("SOFTWARE\\Classes\\CLSID\\" + other + "\\InprocServer32");
    registry.setValue("SOFTWARE\\Classes\\CLSID\\" + other + "\\InprocServer32", "",
                      RegValue::text(kLibraryPath));
    EXPECT_EQ(createError(test->machine()), vberr::CantCreateObject);
}

TEST(Registration, Regsvr32SilentRoundTrip) {
    auto test = machineWithLibraryFile();
    const ToolRun reg = regsvr32(test->folder(), {"/s", kLibraryPath});
    EXPECT_EQ(reg.status, 0) << reg.err;
    EXPECT_EQ(reg.out + reg.err, "");

    Registry& registry = test->machine().registry();
    EXPECT_EQ(registry.queryValue("SOFTWARE\\Classes\\KORVALib.clsKORVALib\\CLSID", ""),
              RegValue::text(kKORVALibClsid));
    EXPECT_EQ(registry.queryValue(kServerKey, ""), RegValue::text(kLibraryPath));
    EXPECT_EQ(registry.queryValue(kServerKey, "ThreadingModel"), RegValue::text("Apartment"));
    EXPECT_TRUE(creates(test->machine()));

    const ToolRun unreg = regsvr32(test->folder(), {"/s", "/u", kLibraryPath});
    EXPECT_EQ(unreg.status, 0) << unreg.err;
    EXPECT_FALSE(registry.openKey("SOFTWARE\\Classes\\KORVALib.clsKORVALib", RegAccess::Read));
    EXPECT_FALSE(registry.openKey(kServerKey, RegAccess::Read));
    EXPECT_EQ(createError(test->machine()), vberr::CantCreateObject);
}

TEST(Registration, Regsvr32ReportsUnlessSilent) {
    auto test = machineWithLibraryFile();
    test->machine().files().writeFileAtomic("C:\\Windows\\system32\\notalib.dll", "MZ not a library");
    struct Case {
        std::vector<std::string> arguments;
        int status;
        bool saysSuccess;
    };
    const Case cases[] = {
        {{kLibraryPath}, 0, true},
        {{"/U", kLibraryPath}, 0, true},
        {{"C:\\Windows\\system32\\missing.dll"}, 3, false},
        {{"C:\\Windows\\system32\\notalib.dll"}, 3, false},
        {{"/x", kLibraryPath}, 1, false},
        {{}, 1, false},
    };
    for (const Case& c : cases) {
        const ToolRun run = regsvr32(test->folder(), c.arguments);
        EXPECT_EQ(run.status, c.status) << ::testing::PrintToString(c.arguments);
        if (c.saysSuccess) {
            EXPECT_NE(run.out.find("succeeded"), std::string::npos) << ::testing::PrintToString(c.arguments);
            EXPECT_EQ(run.err, "") << ::testing::PrintToString(c.arguments);
        } else {
            EXPECT_NE(run.err, "") << ::testing::PrintToString(c.arguments);
        }
    }
    // Silent failures still fail.
    EXPECT_EQ(regsvr32(test->folder(), {"/s", "C:\\Windows\\system32\\missing.dll"}).status, 3);
}

TEST(Registration, LibraryOutsideTheDrivesDoesNotRegister) {
    // The built file itself has no Windows path on the machine, so it has nothing to register.
    auto test = MachineBuilder().win7x64().build();
    std::unique_ptr<void, int (*)(void*)> library(dlopen(KORVA_BIN_DIR "/KORVALib.so", RTLD_NOW | RTLD_LOCAL),
                                                  dlclose);
    ASSERT_TRUE(library) << dlerror();
    const auto registerServer =
        reinterpret_cast<ComRegisterFunction>(dlsym(library.get(), "DllRegisterServer"));
    ASSERT_TRUE(registerServer);
    EXPECT_NE(registerServer(&test->machine()), 0);
    EXPECT_FALSE(test->machine().registry().openKey(kServerKey, RegAccess::Read));
}

} // namespace
