// mysql.exe of the machine's MySQL folder: the host's client on the machine's server.
#include "korva/platform/ChildProcess.h"
#include "tools/shared/service/MySQLHost.h"

static int programMain(int argc, char** argv) {
    return korva::mysqlhost::clientMain(korva::mysqlhost::kClient, "mysql", argc, argv);
}

// The whole exit code goes to the program of the machine that waits for this one.
int main(int argc, char** argv) {
    return korva::reportExitCode(programMain(argc, argv));
}
