// The scratch file of the fuzz harnesses: one per process, in a private
// temporary directory that is removed at exit.
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

#include "fuzz_harnesses.h"

namespace braxlin::fuzz {

namespace {

std::string g_dir;
std::string g_path;

void remove_scratch() {
    if (!g_path.empty()) ::unlink(g_path.c_str());
    if (!g_dir.empty()) ::rmdir(g_dir.c_str());
}

} // namespace

const std::string& write_scratch_file(const uint8_t* data, size_t size) {
    if (g_path.empty()) {
        char templ[] = "/tmp/braxlin-fuzz-XXXXXX";
        if (::mkdtemp(templ) == nullptr) throw std::runtime_error("mkdtemp");
        g_dir = templ;
        g_path = g_dir + "/input";
        std::atexit(remove_scratch);
    }
    std::FILE* f = std::fopen(g_path.c_str(), "wb");
    if (f == nullptr) throw std::runtime_error("cannot write the scratch file");
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
    return g_path;
}

void require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "fuzz harness: property broken: %s\n", what);
    std::abort();
}

} // namespace braxlin::fuzz
