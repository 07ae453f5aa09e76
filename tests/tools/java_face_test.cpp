// java.exe, javac.exe and jar.exe: Windows arguments reach the host tools as host paths, and
// the tools run on the machine with their exit codes kept.
#include "platform/testing/MachineBuilder.h"
#include "tests/tools/ToolRun.h"
#include "tools/shared/javaface/JavaFace.h"
#include "tools/shared/service/HostProcess.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using korva::JavaTool;
using korva::testing::MachineBuilder;
using korva::testing::runTool;

namespace {

std::unique_ptr<korva::testing::TestMachine> javaMachine() {
    return MachineBuilder()
        .win7x64()
        .file("C:\\App\\Lib\\Base.jar", "x")
        .file("C:\\KORVA\\KORVAInstallationPackage.jar", "x")
        .file("C:\\Work\\Src\\Main.java", "x")
        .dir("C:\\Work\\Classes")
        .file("D:\\data\\korvadb.jar", "x")
        .build();
}

TEST(JavaFace, MapsPathArgumentsOfEachTool) {
    auto m = javaMachine();
    const std::string host = (m->folder() / "drives").string();
    struct Case {
        JavaTool tool;
        std::vector<std::string> args, expected;
    };
    const Case cases[] = {
        // Class path entries resolved ignoring case, relative ones kept relative; program arguments
        // untouched.
        {JavaTool::Java,
         {"-Xmx64m", "-cp", "c:\\app\\lib\\base.jar;Classes", "Main", "C:\\Work"},
         {"-Xmx64m", "-cp", host + "/C/App/Lib/Base.jar:Classes", "Main", "C:\\Work"}},
        {JavaTool::Java,
         {"-jar", "C:\\korva\\korvainstallationpackage.jar", "D:\\data"},
         {"-jar", host + "/C/KORVA/KORVAInstallationPackage.jar", "D:\\data"}},
        {JavaTool::Javac,
         {"-d", "classes", "-encoding", "Cp1252", "src\\main.java"},
         {"-d", "Classes", "-encoding", "Cp1252", "Src/Main.java"}},
        // Extracting: the archive is a file, the names after it are entries.
        {JavaTool::Jar,
         {"xf", "D:\\DATA\\KORVADB.JAR", "META-INF\\MANIFEST.MF"},
         {"xf", host + "/D/data/korvadb.jar", "META-INF/MANIFEST.MF"}},
        {JavaTool::Jar,
         {"cfe", "\\out.jar", "Main", "-C", "classes", "."},
         {"cfe", host + "/C/out.jar", "Main", "-C", "Classes", "."}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(korva::mapJavaArguments(c.tool, m->machine().files(), "C:\\Work", c.args), c.expected)
            << c.args[0] << " " << c.args[1];
    // Outside the machine a relative path only changes its separators.
    EXPECT_EQ(korva::mapJavaPath(m->machine().files(), "", "lib\\a.jar"), "lib/a.jar");
}

// The faces as the JDK installer places them, run from a folder of the machine.
TEST(JavaFace, CompilesRunsAndArchivesOnTheMachine) {
    auto m = MachineBuilder().win7x64().dir("C:\\Work\\classes").dir("C:\\Out").build();
    auto& files = m->machine().files();
    files.createDirectory("C:\\jdk\\bin");
    for (const char* tool : {"java", "javac", "jar"})
        fs::copy_file(fs::path(KORVA_BIN_DIR) / tool,
                      files.hostPath(std::string("C:\\jdk\\bin\\") + tool + ".exe"));
    files.writeFileAtomic("C:\\Work\\Exit.java", "public class Exit { public static void main(String[] a) {"
                                                 " System.out.print(System.getenv(\"KORVA_MACHINE\"));"
                                                 " System.exit(Integer.parseInt(a[0])); } }");
    const fs::path bin = files.hostPath("C:\\jdk\\bin");
    const fs::path work = files.hostPath("C:\\Work");
    // No KORVA_MACHINE: the faces find their machine above themselves and hand it on.
    const std::map<std::string, std::string> env{{"KORVA_MACHINE", ""}};

    auto javac = runTool(bin / "javac.exe", {"-d", "CLASSES", "exit.java"}, work, env);
    ASSERT_EQ(javac.status, 0) << javac.output;
    auto java =
        runTool(bin / "java.exe", {"-cp", "C:\\WORK\\Classes", "Exit", "3"}, files.hostPath("C:\\"), env);
    EXPECT_EQ(java.status, 3) << java.output;
    EXPECT_EQ(java.output, fs::absolute(m->folder()).string());

    auto pack = runTool(bin / "jar.exe", {"cf", "C:\\Work\\exit.jar", "-C", "classes", "."}, work, env);
    ASSERT_EQ(pack.status, 0) << pack.output;
    auto unpack = runTool(bin / "jar.exe", {"xf", "..\\work\\EXIT.JAR"}, files.hostPath("C:\\Out"), env);
    ASSERT_EQ(unpack.status, 0) << unpack.output;
    EXPECT_TRUE(files.fileExists("C:\\Out\\Exit.class"));

    auto missing = runTool(bin / "java.exe", {"-jar", "C:\\nothing.jar"}, work, env);
    EXPECT_EQ(missing.status, 1) << missing.output;
    EXPECT_NE(missing.output.find("C:\\nothing.jar"), std::string::npos) << missing.output;
    EXPECT_EQ(missing.output.find(m->folder().string()), std::string::npos) << missing.output;
}

// What the tools say names the machine's paths, and java -version the JDK of the machine.
TEST(JavaFace, SpeaksOfTheMachine) {
    auto m = MachineBuilder().win7x64().dir("C:\\x").build();
    auto& files = m->machine().files();
    const std::string jdk = "C:\\Program Files\\Java\\jdk1.6.0_12\\bin";
    files.createDirectory(jdk);
    for (const char* tool : {"java", "jar"})
        fs::copy_file(fs::path(KORVA_BIN_DIR) / tool, files.hostPath(jdk + "\\" + tool + ".exe"));
    const fs::path bin = files.hostPath(jdk);
    const std::map<std::string, std::string> env{{"KORVA_MACHINE", ""}};

    auto none = runTool(bin / "jar.exe", {"xf", "C:\\x\\none.jar"}, files.hostPath("C:\\x"), env);
    EXPECT_NE(none.status, 0);
    EXPECT_NE(none.output.find("C:\\x\\none.jar"), std::string::npos) << none.output;
    EXPECT_EQ(none.output.find(m->folder().string()), std::string::npos) << none.output;

    auto version = runTool(bin / "java.exe", {"-version"}, files.hostPath("C:\\x"), env);
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output.rfind("java version \"1.6.0_12\"\n", 0), 0u) << version.output;

    const std::string drives = (fs::absolute(m->folder()) / "drives").string();
    const std::pair<std::string, std::string> texts[] = {
        {"java.nio.file.NoSuchFileException: " + drives + "/C/x/none.jar\n",
         "java.nio.file.NoSuchFileException: C:\\x\\none.jar\n"},
        {drives + "/C/Program Files/a.jar (No such file or directory)",
         "C:\\Program Files\\a.jar (No such file or directory)"},
        {"'" + drives + "/D/data': gone; " + drives + "/c/y", "'D:\\data': gone; C:\\y"},
        {"/usr/lib/jvm/x " + drives + "x/C/a", "/usr/lib/jvm/x " + drives + "x/C/a"},
    };
    for (const auto& [host, shown] : texts)
        EXPECT_EQ(korva::services::windowsText(files, host), shown);
    EXPECT_EQ(korva::faceVersion("C:\\Java\\jre1.6.0_07\\bin\\java.exe"), "1.6.0_07");
    EXPECT_EQ(korva::faceVersion("C:\\jdk\\bin\\java.exe"), "");
}

} // namespace
