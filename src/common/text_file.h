// Sequential text files of a run: the input deck and the time-series file
// read line by line (with going back to the beginning), the report and the
// written time series appended line by line. Every file stays open to the
// end of the run.
//
// Nothing written is lost without a word: every write is checked, and a
// failed write, flush or close stops the run with "cannot write FILE:
// <reason>". A regular file the run writes is held under an exclusive
// advisory lock from the moment it is opened until the program ends, so
// that two runs never write the same file at once; it is emptied only after
// the lock is held and it has been found to be none of the run's other files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

namespace braxlin {

// Longest line a reader takes; a longer one is a read error rather than a
// reason to fill the memory with one line.
inline constexpr size_t LINE_LENGTH_LIMIT = 65536;

struct InputFile {
    std::FILE* fp = nullptr;
    std::string name;    // name as handed to the file system
    std::string line;    // the line read last, without its line end
    int32_t line_no = 0; // number of the line read last (1 for the first)
};

struct OutputFile {
    std::FILE* fp = nullptr;
    std::string name;
    int fd = -1; // the locked descriptor, before the stream is started on it
    // The stream's buffer: the C library sizes a buffer it allocates itself
    // by the file system's block (4 KiB), whatever size is asked for.
    std::unique_ptr<char[]> buffer;
};

// What a name leads to: nothing, a regular file, or something else (a
// folder, a FIFO, a device).
enum class FileKind { missing, regular, other };
FileKind file_kind(const std::string& name);

// True when the name leads to an existing regular file.
bool file_exists(const std::string& name);
// True when both names lead to the same existing file.
bool same_file(const std::string& a, const std::string& b);

// Opens a regular file for reading; false when it cannot be opened or is
// not a regular file (reading a FIFO or a device could block or never end).
bool open_input(InputFile& f, const std::string& name);
// Reads the next line into f.line (a carriage return before the line end is
// dropped); false at the end of the file. A line longer than
// LINE_LENGTH_LIMIT stops the run with a read error.
bool read_line(InputFile& f);
// Goes back to the beginning of the file.
void rewind_input(InputFile& f);
// Goes back to the beginning of the file and reads up to the first line that
// begins with `tag` (a section marker such as "<tab_1"); false when no line
// does. The next read starts on the line after the marker.
bool find_section(InputFile& f, std::string_view tag);
void close_input(InputFile& f);

// Result of taking a file for writing.
enum class LockResult {
    ok,          // open and locked; nothing changed yet
    cannot_open, // the file cannot be opened for writing
    in_use,      // another process holds the lock
    same_file,   // the file is one of the files to keep
};
// Opens (or creates) `name` for writing and takes its exclusive lock,
// without changing its contents. When it turns out to be the same file as
// one of the open streams in `keep` (through a link or a hard link), it is
// closed again untouched and `same_as` tells which of them (0-based).
LockResult lock_output(OutputFile& f, const std::string& name,
                       std::initializer_list<std::FILE*> keep, size_t* same_as = nullptr);
// Empties a file taken by lock_output (unless it is no regular file, such
// as a device) and starts writing it; false when that fails.
bool start_output(OutputFile& f);

// Creates or replaces a file for writing, under its lock; false when it
// cannot be created or another process holds its lock.
bool open_output(OutputFile& f, const std::string& name);
// Appends one line (the text and a line end); stops the run when the write
// fails.
void write_line(OutputFile& f, std::string_view text);
// Appends text as it stands; stops the run when the write fails.
void write_text(OutputFile& f, std::string_view text);
// Writes a large block of text (many lines) past the stream's buffer: the
// stream is flushed, then the block goes to the file directly.
void write_block(OutputFile& f, std::string_view text);
// Flushes the buffered lines; stops the run when that fails.
void flush_output(OutputFile& f);
// Flushes and closes the file; stops the run when any write to it, the
// flush or the close failed.
void finish_output(OutputFile& f);
// Closes without a check: for a run that is stopping anyway.
void close_output(OutputFile& f);

// Opens the null device on each of the descriptors 0, 1 and 2 that is
// closed, so that no file the program opens lands on a standard stream.
// False when that is not possible.
bool open_closed_standard_streams();

} // namespace braxlin
