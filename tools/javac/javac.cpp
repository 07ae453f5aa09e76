// javac.exe of the JDK folder: the host's javac behind the machine's face.
#include "korva/platform/ChildProcess.h"
#include "tools/shared/javaface/JavaFace.h"

static int programMain(int argc, char** argv) {
    return korva::runJavaFace(korva::JavaTool::Javac, argc, argv);
}

// The whole exit code goes to the program of the machine that waits for this one.
int main(int argc, char** argv) {
    return korva::reportExitCode(programMain(argc, argv));
}
