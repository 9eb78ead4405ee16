// The libFuzzer entry point of one harness, chosen at compile time by
// BRAXLIN_FUZZ_HARNESS (for example keyword_reader_input).
#include "fuzz_harnesses.h"

#ifndef BRAXLIN_FUZZ_HARNESS
#error "BRAXLIN_FUZZ_HARNESS names the harness function of this target"
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return braxlin::fuzz::BRAXLIN_FUZZ_HARNESS(data, size);
}
