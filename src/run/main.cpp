// The braxlin program: a bed profile simulation, driven by a console
// dialogue or by its command line.
#include <cstdio>

#include "common/text_file.h"
#include "run/command_line.h"

int main(int argc, char** argv) {
    // With a standard stream closed, the deck or the report would be
    // opened on its descriptor and receive the console's lines.
    if (!braxlin::open_closed_standard_streams()) return 1;
    return braxlin::run_command_line(argc, argv, stdin, stdout, stderr);
}
