// Sequential text files: line reading with line numbers, rewinding, and
// buffered line writing.
#include "common/text_file.h"

#include <sys/stat.h>

namespace braxlin {

bool file_exists(const std::string& name) {
    struct stat st {};
    return ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool same_file(const std::string& a, const std::string& b) {
    struct stat sa {};
    struct stat sb {};
    if (a.empty() || b.empty() || ::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool open_input(InputFile& f, const std::string& name) {
    close_input(f);
    f.name = name;
    f.line.clear();
    f.line_no = 0;
    f.fp = std::fopen(name.c_str(), "rb");
    return f.fp != nullptr;
}

bool read_line(InputFile& f) {
    f.line.clear();
    if (f.fp == nullptr) return false;
    int c = std::getc(f.fp);
    if (c == EOF) return false;
    while (c != EOF && c != '\n') {
        f.line.push_back(static_cast<char>(c));
        c = std::getc(f.fp);
    }
    if (!f.line.empty() && f.line.back() == '\r') f.line.pop_back();
    ++f.line_no;
    return true;
}

void rewind_input(InputFile& f) {
    if (f.fp != nullptr) std::rewind(f.fp);
    f.line.clear();
    f.line_no = 0;
}

void close_input(InputFile& f) {
    if (f.fp != nullptr) std::fclose(f.fp);
    f.fp = nullptr;
}

bool open_output(OutputFile& f, const std::string& name) {
    close_output(f);
    f.name = name;
    f.fp = std::fopen(name.c_str(), "wb");
    if (f.fp != nullptr) std::setvbuf(f.fp, nullptr, _IOFBF, 1 << 16);
    return f.fp != nullptr;
}

void write_line(OutputFile& f, std::string_view text) {
    if (f.fp == nullptr) return;
    // The program has one thread: the stream needs no lock per line.
    fwrite_unlocked(text.data(), 1, text.size(), f.fp);
    putc_unlocked('\n', f.fp);
}

void flush_output(OutputFile& f) {
    if (f.fp != nullptr) std::fflush(f.fp);
}

void close_output(OutputFile& f) {
    if (f.fp != nullptr) std::fclose(f.fp);
    f.fp = nullptr;
}

} // namespace braxlin
