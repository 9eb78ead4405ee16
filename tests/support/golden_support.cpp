// Helpers of the end-to-end tests: golden files, the elapsed-time line and
// running the built program as a child process.
#include "support/golden_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

#include "run/time_loop.h"
#include "support/test_support.h"
#include "sweep/sweep_path.h"

// Supports end-to-end tests by comparing report text with stored files and by starting the built
// program as a child process. first_difference compares the lines cut by split_lines, and
// drop_elapsed_line uses is_elapsed_line to recognise the clock line, whose value changes from run
// to run. run_binary passes console input and collects output through temporary files, and hands
// environ on so that the child sees this process's environment. Failures to write a golden file,
// start the child or find a source file are thrown as runtime_error.
extern char** environ;

namespace braxlin::test {

void use_reference_sweep() {
    set_sweep_path(SweepPath::scalar);
}

void use_default_sweep() {
    set_sweep_path(SweepPath::automatic);
}

bool regenerating_golden() {
    const char* v = std::getenv("BRAXLIN_REGENERATE_GOLDEN");
    // Only the exact value 1 counts: an unset variable, an empty one or "true" gives false.
    return v != nullptr && std::string(v) == "1";
}

std::string golden_path(const std::string& example, const std::string& file) {
    return source_path("tests/golden/" + example + "/" + file);
}

void write_golden(const std::string& example, const std::string& file, const std::string& text) {
    const std::string path = golden_path(example, file);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream f(path, std::ios::binary);
    f << text;
    // A failed open ends here too, because the stream keeps its failed state through the
    // insertion.
    if (!f) throw std::runtime_error("cannot write " + path);
}

std::vector<std::string> split_lines(const std::string& text, bool* complete) {
    std::vector<std::string> lines;
    size_t begin = 0;
    while (begin < text.size()) {
        const size_t end = text.find('\n', begin);
        // "a\nb" gives the lines a and b with complete false, while "a\n" gives just a with
        // complete true. An empty text has no lines and counts as complete.
        if (end == std::string::npos) {
            lines.push_back(text.substr(begin));
            if (complete != nullptr) *complete = false;
            return lines;
        }
        lines.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
    if (complete != nullptr) *complete = true;
    return lines;
}

std::string first_difference(const std::string& expected, const std::string& actual) {
    if (expected == actual) return {};
    const std::vector<std::string> e = split_lines(expected);
    const std::vector<std::string> a = split_lines(actual);
    const size_t n = std::min(e.size(), a.size());
    for (size_t i = 0; i < n; ++i) {
        if (e[i] != a[i]) {
            return "first difference at line " + std::to_string(i + 1) + "\n  expected: [" + e[i] +
                   "]\n  actual:   [" + a[i] + "]";
        }
    }
    if (e.size() != a.size()) {
        return "expected " + std::to_string(e.size()) + " lines, got " + std::to_string(a.size());
    }
    // Reached when the bytes differ but the split lines agree, as for "a\n" against "a":
    // split_lines drops the line end, so only the final one can be the difference.
    return "the texts differ in their line ends";
}

bool is_elapsed_line(const std::string& line) {
    // elapsed time: ddd d  hh h  mm m  ss s   (40 characters)
    if (line.size() != 40 || line.compare(0, 14, "elapsed time: ") != 0) return false;
    // The numbers sit at columns 14-16, 21-22, 27-28 and 33-34 and are not checked; only the fixed
    // text between them is. The length test above keeps these positions inside the line.
    return line.compare(17, 4, " d  ") == 0 && line.compare(23, 4, " h  ") == 0 &&
           line.compare(29, 4, " m  ") == 0 && line.compare(35, 5, " s   ") == 0;
}

std::string drop_elapsed_line(const std::string& report, bool* had_elapsed) {
    *had_elapsed = false;
    if (report.empty() || report.back() != '\n') return report;
    // The search starts before the final line end, so it finds the one that closes the previous
    // line. For "a\nb\n" it starts at 2 and finds 1, so the last line begins at 2 and is "b".
    const size_t start = report.rfind('\n', report.size() - 2);
    const size_t begin = start == std::string::npos ? 0 : start + 1;
    const std::string last = report.substr(begin, report.size() - 1 - begin);
    if (!is_elapsed_line(last)) return report;
    *had_elapsed = true;
    return report.substr(0, begin);
}

ProcessResult run_binary(const std::string& console, const std::vector<int>& closed) {
    std::FILE* in = std::tmpfile();
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    if (in == nullptr || out == nullptr || err == nullptr) throw std::runtime_error("tmpfile");
    std::fwrite(console.data(), 1, console.size(), in);
    std::fflush(in);
    // The child shares this file offset through its duplicated descriptor, so it must be back at
    // the start or the child would read end of file at once. The flush puts the buffered text into
    // the file first.
    std::rewind(in);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const int streams[] = {fileno(in), fileno(out), fileno(err)};
    for (int fd = 0; fd <= 2; ++fd) {
        // A closed descriptor gets no temporary file, so its text in the result stays empty.
        if (std::find(closed.begin(), closed.end(), fd) != closed.end())
            posix_spawn_file_actions_addclose(&actions, fd);
        else
            posix_spawn_file_actions_adddup2(&actions, streams[fd], fd);
    }
    char program[] = BRAXLIN_BINARY;
    char* argv[] = {program, nullptr};
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start " + std::string(program));

    int wstatus = 0;
    // Output goes to files, not pipes, so a child that writes a lot cannot block on a full pipe
    // while this waits for it to end.
    if (waitpid(pid, &wstatus, 0) != pid) throw std::runtime_error("waitpid");
    ProcessResult r;
    if (WIFEXITED(wstatus)) {
        r.status = WEXITSTATUS(wstatus);
    } else if (WIFSIGNALED(wstatus)) {
        // Follows the shell's convention: a child ended by signal 6 gives 134.
        r.status = 128 + WTERMSIG(wstatus);
    }
    r.out = read_stream(out);
    r.err = read_stream(err);
    std::fclose(in);
    std::fclose(out);
    std::fclose(err);
    return r;
}

void copy_source_file(const std::string& relative, const std::string& name) {
    const std::string text = read_file(source_path(relative));
    // read_file returns an empty text for a file it cannot open, so this one test covers both
    // cases.
    if (text.empty()) throw std::runtime_error("missing or empty source file " + relative);
    write_file(name, text);
}

} // namespace braxlin::test
