// mendrel: the account-set manager.
#include "program.h"

int main(int argc, char **argv)
{
    return kv::acctmgr::runMendrel(argc, argv);
}
