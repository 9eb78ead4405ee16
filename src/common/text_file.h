// Sequential text files of a run: the input deck and the time-series file
// read line by line (with going back to the beginning), the report and the
// written time series appended line by line. Every file stays open to the
// end of the run; closing flushes what was written.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace braxlin {

struct InputFile {
    std::FILE* fp = nullptr;
    std::string name;    // name as handed to the file system
    std::string line;    // the line read last, without its line end
    int32_t line_no = 0; // number of the line read last (1 for the first)
};

struct OutputFile {
    std::FILE* fp = nullptr;
    std::string name;
};

bool file_exists(const std::string& name);
// True when both names lead to the same existing file.
bool same_file(const std::string& a, const std::string& b);

// Opens a file for reading; false when it cannot be opened.
bool open_input(InputFile& f, const std::string& name);
// Reads the next line into f.line (a carriage return before the line end is
// dropped); false at the end of the file.
bool read_line(InputFile& f);
// Goes back to the beginning of the file.
void rewind_input(InputFile& f);
void close_input(InputFile& f);

// Creates or replaces a file for writing; false when it cannot be created.
bool open_output(OutputFile& f, const std::string& name);
// Appends one line (the text and a line end).
void write_line(OutputFile& f, std::string_view text);
void flush_output(OutputFile& f);
void close_output(OutputFile& f);

} // namespace braxlin
