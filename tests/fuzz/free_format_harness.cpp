// Fuzz harness of the free-format reader: the bytes are read as a file in
// four passes (integers only, reals only, texts only, and a mix that starts
// a new record every few values), then as one text. Every token is also
// checked against the number syntax: a token read as an integer reads as
// the same real, and every real the program writes reads back identically.
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "common/free_format.h"
#include "common/run_stop.h"
#include "common/text_file.h"
#include "fuzz_harnesses.h"

namespace braxlin::fuzz {

namespace {

// More values than any input holds; bounds a pass over texts, which may
// stand still on a slash.
constexpr int32_t MAX_READS = 4096;

void read_pass(InputFile& file, int32_t pass) {
    rewind_input(file);
    FreeFormatCursor c;
    try {
        begin_read(c, file);
        for (int32_t i = 0; i < MAX_READS; ++i) {
            const int32_t kind = pass < 3 ? pass : i % 3;
            if (pass == 3 && i % 7 == 6) begin_read(c, file);
            if (kind == 0) {
                (void)read_integer(c);
            } else if (kind == 1) {
                const float v = read_real(c);
                require(!std::isnan(v), "a real read is a number");
            } else {
                (void)read_text(c);
            }
        }
    } catch (const RunStop& stop) {
        require(stop.kind == READ_ERROR_STOP, "a free-format stop is a read error");
    }
}

void check_token(std::string_view token) {
    int32_t i = 0;
    float r = 0.0f;
    const bool is_int = parse_integer(token, i);
    const bool is_real = parse_real(token, r);
    if (is_int) {
        require(is_real, "an integer token is also a real");
        require(r == static_cast<float>(i), "an integer token reads as the same real");
    }
    if (is_real) {
        float back = 0.0f;
        const std::string text = free_format_real(r);
        require(parse_real(text, back), "a written real reads back");
        require(std::memcmp(&back, &r, sizeof r) == 0, "a written real reads back identically");
    }
}

} // namespace

int free_format_input(const uint8_t* data, size_t size) {
    const std::string& path = write_scratch_file(data, size);
    InputFile file;
    require(open_input(file, path), "the scratch file opens");
    for (int32_t pass = 0; pass < 4; ++pass)
        read_pass(file, pass);
    close_input(file);

    const std::string_view text(reinterpret_cast<const char*>(data), size);
    FreeFormatCursor c;
    begin_read_text(c, text, "fuzz text", 1);
    try {
        for (int32_t i = 0; i < MAX_READS; ++i)
            (void)read_real(c);
    } catch (const RunStop&) {
    }

    size_t begin = 0;
    while (begin < text.size()) {
        size_t end = begin;
        while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != ',' &&
               text[end] != '\n' && text[end] != '\r')
            ++end;
        if (end > begin) check_token(text.substr(begin, end - begin));
        begin = end + 1;
    }
    return 0;
}

} // namespace braxlin::fuzz
