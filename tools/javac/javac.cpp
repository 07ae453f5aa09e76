// javac.exe of the JDK folder: the host's javac behind the machine's face.
#include "tools/shared/javaface/JavaFace.h"

int main(int argc, char** argv) {
    return korva::runJavaFace(korva::JavaTool::Javac, argc, argv);
}
