// mysqladmin.exe of the machine's MySQL folder: the host's administration client on the
// machine's server.
#include "tools/shared/service/MySQLHost.h"

int main(int argc, char** argv) {
    return korva::mysqlhost::clientMain(korva::mysqlhost::kAdmin, "mysqladmin", argc, argv);
}
