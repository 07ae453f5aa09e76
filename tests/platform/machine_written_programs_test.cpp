// Installers write programs through the machine's files: a new program must be able to run.
#include "platform/testing/MachineBuilder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

bool runnable(const std::filesystem::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && (st.st_mode & S_IXUSR) != 0;
}

TEST(MachineFiles, NewProgramGetsItsRunBitTextDoesNot) {
    auto m = korva::testing::MachineBuilder().dir("C:\\App").build();
    auto& files = m->machine().files();
    files.writeFileAtomic("C:\\App\\tool.exe", std::string("\x7F"
                                                           "ELF\x02\x01",
                                                           6));
    files.writeFileAtomic("C:\\App\\readme.txt", "ELF is not at the start");
    EXPECT_TRUE(runnable(files.hostPath("C:\\App\\tool.exe")));
    EXPECT_FALSE(runnable(files.hostPath("C:\\App\\readme.txt")));
}

} // namespace
