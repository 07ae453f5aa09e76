// java.exe and javaw.exe of the JDK folder: the host's java behind the machine's face.
#include "tools/shared/javaface/JavaFace.h"

int main(int argc, char** argv) {
    return korva::runJavaFace(korva::JavaTool::Java, argc, argv);
}
