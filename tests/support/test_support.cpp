// Helpers of the test suite.
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

#include "run/command_line.h"
#include "run/run_driver.h"

namespace braxlin::test {

// Gives tests a scratch working directory and runs the program inside the test process, with
// temporary files standing in for its console. TempDir changes the working directory of the whole
// process, so relative names given to write_file, read_file and the program resolve there while it
// lives. run_in_process and run_with_arguments share run_with_console, and run_decks builds on
// these to turn a list of decks into reports. Objects of TempDir that overlap must be destroyed in
// reverse order, as nested scopes do, for the old directory to come back.
TempDir::TempDir() {
    char buf[4096];
    if (getcwd(buf, sizeof buf) == nullptr) throw std::runtime_error("getcwd");
    old_cwd = buf;
    char templ[] = "/tmp/braxlin-test-XXXXXX";
    if (mkdtemp(templ) == nullptr) throw std::runtime_error("mkdtemp");
    path = templ;
    if (chdir(path.c_str()) != 0) throw std::runtime_error("chdir");
}

TempDir::~TempDir() {
    // The process must leave the directory before it is removed. If it cannot go back, the
    // directory is left in place.
    if (chdir(old_cwd.c_str()) != 0) return;
    std::string cmd = "rm -rf '" + path + "'";
    (void)std::system(cmd.c_str());
}

void write_file(const std::string& name, const std::string& text) {
    std::ofstream f(name, std::ios::binary);
    f << text;
}

std::string read_file(const std::string& name) {
    std::ifstream f(name, std::ios::binary);
    std::stringstream s;
    // A file that cannot be opened gives an empty text, not an error, so callers that care must
    // test for it.
    s << f.rdbuf();
    return s.str();
}

bool exists(const std::string& name) {
    return access(name.c_str(), F_OK) == 0;
}

std::string read_stream(std::FILE* f) {
    std::fflush(f);
    std::rewind(f);
    std::string s;
    char buf[4096];
    size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        s.append(buf, n);
    return s;
}

std::string keyword_line(std::string name, const std::string& value) {
    // Pads a short name with blanks and cuts a long one to six characters: "dt" becomes 'dt    '.
    name.resize(6, ' ');
    return "'" + name + "' " + value + "\n";
}

namespace {

template <class Run> ProgramResult run_with_console(const std::string& console, Run run) {
    std::FILE* in = std::tmpfile();
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    std::fwrite(console.data(), 1, console.size(), in);
    // Writes out the buffered text and switches the stream from writing to reading at its start,
    // where the program begins to read.
    std::rewind(in);
    ProgramResult r;
    r.status = run(in, out, err);
    std::fflush(out);
    std::fflush(err);
    r.out = read_stream(out);
    r.err = read_stream(err);
    std::fclose(in);
    std::fclose(out);
    std::fclose(err);
    return r;
}

} // namespace

ProgramResult run_in_process(const std::string& console) {
    return run_with_console(console, [](std::FILE* in, std::FILE* out, std::FILE* err) {
        return run_program(in, out, err);
    });
}

ProgramResult run_with_arguments(const std::vector<std::string>& args, const std::string& console) {
    std::vector<const char*> argv{"braxlin"};
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    // The closing null follows the C convention for argv and is left out of the count: two
    // arguments make four entries and a count of 3. The pointers borrow from args, which outlives
    // the call.
    argv.push_back(nullptr);
    return run_with_console(console, [&](std::FILE* in, std::FILE* out, std::FILE* err) {
        return run_command_line(static_cast<int>(argv.size() - 1), argv.data(), in, out, err);
    });
}

std::string source_path(const std::string& relative) {
    return std::string(BRAXLIN_SOURCE_DIR) + "/" + relative;
}

std::vector<std::string> run_decks(const std::vector<Deck>& decks,
                                   const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    // From here on a relative folder would be looked up in the temporary directory, so pass an
    // absolute path.
    TempDir dir;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().extension() != ".inp")
            fs::copy_file(entry.path(), fs::path(dir.path) / entry.path().filename());
    std::vector<std::string> reports;
    for (const Deck& deck : decks) {
        write_file(deck.id + ".inp", deck.text);
        // The console answers are the project id and the number of days.
        const ProgramResult r = run_in_process(deck.id + "\n1\n");
        // A failed run is recorded without stopping the loop, so the reports still match the decks
        // by position; a missing report becomes an empty text.
        EXPECT_EQ(r.status, 0) << deck.id << ": " << r.err;
        reports.push_back(read_file(deck.id + ".out"));
    }
    return reports;
}

std::vector<std::pair<std::filesystem::path, std::vector<Deck>>> example_decks() {
    namespace fs = std::filesystem;
    std::vector<std::pair<fs::path, std::vector<Deck>>> out;
    for (const auto& folder : fs::directory_iterator(source_path("examples"))) {
        if (!folder.is_directory()) continue;
        std::vector<Deck> decks;
        for (const auto& file : fs::directory_iterator(folder.path()))
            if (file.path().extension() == ".inp")
                decks.push_back({file.path().stem().string(), read_file(file.path())});
        // Writers of a series go first because run_decks keeps this order and a reader needs the
        // file already there. If b writes and a reads, the order is b, a. The folders themselves
        // come in directory order, which is unspecified.
        std::sort(decks.begin(), decks.end(), [](const Deck& a, const Deck& b) {
            const bool wa = a.text.find("'table ' -") != std::string::npos;
            const bool wb = b.text.find("'table ' -") != std::string::npos;
            return wa != wb ? wa : a.id < b.id;
        });
        out.emplace_back(folder.path(), decks);
    }
    return out;
}

void short_step_bench_deck(const std::string& id, std::string* text) {
    *text = read_file(source_path("bench/decks/" + id + ".inp"));
    const size_t dt = text->find("'deltat' 4.0");
    const size_t rf = text->find("'resfle' -4");
    // A fatal assertion returns from the function, which is possible only in one returning void;
    // hence the text comes back through a pointer.
    ASSERT_NE(dt, std::string::npos) << id;
    ASSERT_NE(rf, std::string::npos) << id;
    // The trailing blank keeps the replacement at 12 characters, so the position rf found earlier
    // still holds.
    text->replace(dt, 12, "'deltat' 60 ");
    text->replace(rf, 11, "'resfle' 1 0");
    // Searched for only now because the replacement above is one character longer than the text it
    // replaced and may have shifted this setting.
    const size_t v = text->find("'amp_v ' 0.8");
    ASSERT_NE(v, std::string::npos) << id;
    text->replace(v, 12, "'amp_v ' 0.3");
}

} // namespace braxlin::test
