// jar.exe of the JDK folder: the host's jar behind the machine's face.
#include "tools/shared/javaface/JavaFace.h"

int main(int argc, char** argv) {
    return korva::runJavaFace(korva::JavaTool::Jar, argc, argv);
}
