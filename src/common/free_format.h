// The free-format reader: values separated by blanks (or tabs) or a comma,
// read from a file line by line or from a text such as a keyword's value.
// A read starts on a new line and goes on to the following lines while
// values are missing; values beyond those needed are ignored.
//   integer: optional sign and digits only (a point or an exponent is an
//            error)
//   real:    optional sign, digits with or without a decimal point, an
//            optional exponent (E, e, D or d): 2.5E-4, 25e-5, .5, 5.
//   text:    between apostrophes or double quotes, or up to the first
//            blank, comma or slash
// Anything else where a number belongs, and the end of the input before all
// values have arrived, is a read error that stops the run with one console
// line naming the source and line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/text_file.h"

namespace braxlin {

// A position inside free-format input. It reads from `file` when one is
// given (further lines are read as values are needed), otherwise only from
// the text it was started on.
struct FreeFormatCursor {
    InputFile* file = nullptr;
    std::string_view source; // name for read errors when there is no file
    std::string text;        // the current line (or the whole text)
    size_t pos = 0;
    int32_t line_no = 0;
};

// Starts a read on the next line of the file (end of file: read error).
void begin_read(FreeFormatCursor& c, InputFile& file);
// Starts a read on a text; `source` names it in read errors (for example
// "dune1.inp, keyword d50") and `line_no` is its line (0 for none).
void begin_read_text(FreeFormatCursor& c, std::string_view text, std::string_view source,
                     int32_t line_no);

int32_t read_integer(FreeFormatCursor& c);
float read_real(FreeFormatCursor& c);
std::string read_text(FreeFormatCursor& c);

// Parses one complete token; false when it is not of the form.
bool parse_integer(std::string_view token, int32_t& value);
bool parse_real(std::string_view token, float& value);

// Writes a real in the free-format style of the program's own lines (the
// echo, defaults written into value texts): the shortest text that reads
// back as the identical single-precision value.
std::string free_format_real(float value);

} // namespace braxlin
