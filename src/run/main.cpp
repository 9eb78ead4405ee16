// The braxlin program: a bed profile simulation driven by a console dialogue.
#include <cstdio>

#include "run/run_driver.h"

int main() {
    return braxlin::run_program(stdin, stdout, stderr);
}
