// The file commands on links: nothing outside the machine is read, written or deleted through
// one, and a link to a folder is removed without being entered, as Windows removes a junction.
#include "CmdRun.h"

#include "platform/testing/MachineBuilder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

using namespace korva::cmdtest;
using korva::testing::readHostFile;

namespace {

TEST(FileCommandLinks, NothingOutsideTheMachineIsReadWrittenOrDeleted) {
    auto m = caseMachine();
    const fs::path outside = fs::temp_directory_path() / ("korva-outside-" + std::to_string(::getpid()));
    fs::create_directories(outside / "deeper");
    for (const char* name : {"a.txt", "secret.txt", "deeper/b.txt"})
        std::ofstream(outside / name) << "keep";
    const fs::path drive = driveFolder(*m, 'M');
    fs::create_directories(drive / "t");
    std::ofstream(drive / "t/own.txt") << "mine";
    fs::create_directory_symlink(outside, drive / "t/out");
    fs::create_symlink(outside / "secret.txt", drive / "t/link");
    fs::create_symlink(outside / "made.txt", drive / "t/dangling");
    fs::create_symlink("/etc/passwd", drive / "t/passwd");
    // Inside the machine, as the profiles link All Users to ProgramData.
    fs::create_directories(drive / "ProgramData");
    std::ofstream(drive / "ProgramData/important.txt") << "keep";
    fs::create_directories(drive / "Users/Public");
    fs::create_directory_symlink("../ProgramData", drive / "Users/All Users");

    const char* const lines[] = {
        "echo x> M:\\t\\link",    "echo x>> M:\\t\\link",         "echo x> M:\\t\\dangling",
        "type M:\\t\\passwd",     "copy M:\\t\\passwd M:\\c.txt", "copy M:\\t\\link M:\\d.txt",
        "del /s /q M:\\t\\*.txt", "rd /s /q M:\\Users",           "rd /s /q M:\\t",
    };
    std::string said;
    for (const char* line : lines) {
        const Result r = runOurs(*m, {line});
        said += r.out + r.err;
    }
    EXPECT_EQ(said.find("root:"), std::string::npos) << said;
    for (const char* name : {"a.txt", "secret.txt", "deeper/b.txt"})
        EXPECT_EQ(readHostFile(outside / name), "keep") << name;
    EXPECT_FALSE(fs::exists(outside / "made.txt"));
    for (const char* copy : {"c.txt", "d.txt"})
        EXPECT_FALSE(fs::exists(drive / copy)) << copy;
    EXPECT_EQ(readHostFile(drive / "ProgramData/important.txt"), "keep");
    EXPECT_FALSE(fs::exists(fs::symlink_status(drive / "Users")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(drive / "t"))) << said;
    fs::remove_all(outside);
}

} // namespace
