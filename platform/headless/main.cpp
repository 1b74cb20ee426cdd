/* ranquil-scenario FILE: runs one scenario file against the program, headless. */

#include <iostream>

#include "headless.h"

int main(int argc, char **argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: ranquil-scenario FILE.scn\n";
        return 2;
    }
    return headless::RunScenario(argv[1], std::cout);
}
