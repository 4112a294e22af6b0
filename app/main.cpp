// korvane: the main program.
#include "app/program.h"

int main(int argc, char **argv)
{
    return kv::runKorvane(argc, argv);
}
