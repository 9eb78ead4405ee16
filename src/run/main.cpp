// The braxlin program: a bed profile simulation, driven by a console
// dialogue or by its command line.
#include <cstdio>

#include "run/command_line.h"

int main(int argc, char** argv) {
    return braxlin::run_command_line(argc, argv, stdin, stdout, stderr);
}
