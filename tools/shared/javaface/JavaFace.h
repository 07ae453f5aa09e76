#pragma once
// java.exe, javaw.exe, javac.exe and jar.exe of the machine: the host's Java tools behind a
// Windows face. The face maps what names a file from Windows to host form (the working
// folder is the host folder the program was started in; absolute Windows paths and relative
// paths with backslashes become host paths, class paths split on ';' are joined with ':') and
// then runs the host tool, whose exit code it returns. What the tool writes reaches the user
// with the machine's paths in place of host paths; "java -version" reports the JDK the face
// belongs to (its folder jdk1.6.0_12 or jre1.6.0_12), not the host's Java.
// The started Java program runs on host paths and must know its machine: the face sets
// KORVA_MACHINE to the machine's host folder (a Java program reads System.getenv). Arguments
// after the main class or after "-jar <file>" are the program's own and are passed unchanged.
#include <string>
#include <vector>

namespace korva {

class FileSystem;

enum class JavaTool { Java, Javac, Jar };

// Maps one Windows path argument. winCwd: the Windows path of the working folder, empty when
// it lies outside the machine. A relative path stays relative (jar records entries as given).
std::string mapJavaPath(const FileSystem& files, const std::string& winCwd, const std::string& arg);

// The host tool's arguments (without the program name) for the face's arguments.
std::vector<std::string> mapJavaArguments(JavaTool tool, const FileSystem& files, const std::string& winCwd,
                                          const std::vector<std::string>& args);

// The version a face placed in <folder>\bin reports: "1.6.0_12" for the folder jdk1.6.0_12
// or jre1.6.0_12; empty for any other folder.
std::string faceVersion(const std::string& winProgram);

// main() of a face: opens the machine, maps the arguments, runs the host tool and returns its
// exit status (1 when it cannot be run, 2 without a machine).
int runJavaFace(JavaTool tool, int argc, char** argv);

} // namespace korva
