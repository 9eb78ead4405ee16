// The layout of src/ keeps to the rules the build cannot hold. Which folder
// may include which is the build's (one library per folder, each finding
// only the folders it links); an include therefore names its folder and
// file ("sweep/sweep.h"), never a path beside or above the including file,
// which the compiler would find without the libraries. And every header is
// named for its source: foo.h is declared by foo.cpp, which includes it
// first. The header-only files are listed below, each with why.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace braxlin {
namespace {

namespace fs = std::filesystem;

// Headers with no source of their own.
const std::set<std::string> HEADER_ONLY = {
    "bed/bed_faces.h",          // inline face rules, shared by the bed update's paths
    "bed/bed_view.h",           // a record of pointers: the bed a bed phase works on
    "common/finding.h",         // a record of a finding
    "common/fnv1a.h",           // one inline hash
    "common/zeroed_record.h",   // a template: the large records on zeroed memory
    "forcing/angle_factors.h",  // one inline rule, shared by both forcings
    "model/keyword_settings.h", // the record of the keyword values a run used
    "model/messages.h",         // the catalogue of console texts
    "model/model_clock.h",      // the model time of a step, one inline function
    "model/model_constants.h",  // the constants several stages share
    "model/model_parameters.h", // the record of the keyword settings
    "model/model_types.h",      // the profile state and the run's records
    "model/run_recorder.h",     // an interface, implemented by the outputs
    "run/run_options.h",        // the record of what a run is asked to do
    "sweep/carry_pass.h",       // templates over the lane type
    "sweep/lane_math.h",        // the float lane's helpers
    "sweep/lane_vec8.h",        // the vector lane's helpers
    "sweep/vector_math.h",      // the vector lane's inline exp, ln, log10 and asin
    "sweep/local_pass.h",       // templates over the lane type
    "sweep/mud_transport.h",    // templates over the lane type
    "sweep/sand_transport.h",   // templates over the lane type
    "sweep/sweep_state.h",      // records of the sweep
};

struct SourceFile {
    std::string name;                  // relative to src/, e.g. "sweep/sweep.cpp"
    std::vector<std::string> includes; // the quoted includes, in order
};

std::vector<SourceFile> source_files() {
    const fs::path src = test::source_path("src");
    std::vector<SourceFile> files;
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
        SourceFile f;
        f.name = fs::relative(entry.path(), src).generic_string();
        const std::string text = test::read_file(entry.path().string());
        size_t pos = 0;
        while ((pos = text.find("#include \"", pos)) != std::string::npos) {
            pos += 10;
            const size_t end = text.find('"', pos);
            if (end == std::string::npos) break;
            f.includes.push_back(text.substr(pos, end - pos));
        }
        files.push_back(f);
    }
    std::sort(files.begin(), files.end(),
              [](const SourceFile& a, const SourceFile& b) { return a.name < b.name; });
    return files;
}

std::string folder_of(const std::string& name) {
    return name.substr(0, name.find('/'));
}

bool is_program_main(const std::string& name) {
    const std::string base = name.substr(name.rfind('/') + 1);
    return base == "main.cpp" || (base.size() > 9 && base.ends_with("_main.cpp"));
}

TEST(SourceLayout, IncludesNameTheirFolder) {
    const std::vector<SourceFile> files = source_files();
    ASSERT_FALSE(files.empty());
    std::set<std::string> folders;
    for (const SourceFile& f : files)
        folders.insert(folder_of(f.name));
    for (const SourceFile& f : files) {
        for (const std::string& inc : f.includes) {
            const size_t slash = inc.find('/');
            const bool named = slash != std::string::npos &&
                               inc.find('/', slash + 1) == std::string::npos &&
                               folders.count(inc.substr(0, slash)) != 0;
            EXPECT_TRUE(named) << f.name << " includes \"" << inc
                               << "\": an include names a folder "
                               << "of src/ and a file in it, so that it goes through the layers";
        }
    }
}

// The grid's threads schedule the phases of a step (step/time_step.h) over
// segments: the physics of a phase stays in the step, the sweep and the bed.
TEST(SourceLayout, GridThreadsKnowOnlyTheStep) {
    int32_t seen = 0;
    for (const SourceFile& f : source_files()) {
        if (f.name != "run/grid_threads.h" && f.name != "run/grid_threads.cpp") continue;
        ++seen;
        for (const std::string& inc : f.includes) {
            const std::string to = folder_of(inc);
            EXPECT_TRUE(to == "step" || to == "model" || to == "common" || to == "run")
                << f.name << " includes " << inc << ": the scheduler runs the step's phases "
                << "and knows nothing of what they compute";
        }
    }
    EXPECT_EQ(seen, 2);
}

TEST(SourceLayout, EveryHeaderIsNamedForItsSource) {
    const std::vector<SourceFile> files = source_files();
    std::set<std::string> names;
    for (const SourceFile& f : files)
        names.insert(f.name);
    for (const SourceFile& f : files) {
        if (f.name.ends_with(".h")) {
            const std::string source = f.name.substr(0, f.name.size() - 2) + ".cpp";
            if (HEADER_ONLY.count(f.name) != 0) {
                EXPECT_EQ(names.count(source), 0u)
                    << f.name << " is listed as header-only but has " << source;
            } else {
                EXPECT_EQ(names.count(source), 1u)
                    << f.name << " has no " << source << "; rename it for the source that "
                    << "defines it, or list it in HEADER_ONLY (" << __FILE__ << ") with why";
            }
        } else if (!is_program_main(f.name)) {
            const std::string header = f.name.substr(0, f.name.size() - 4) + ".h";
            EXPECT_TRUE(!f.includes.empty() && f.includes.front() == header)
                << f.name << " does not include " << header << " first";
        }
    }
    for (const std::string& h : HEADER_ONLY)
        EXPECT_EQ(names.count(h), 1u) << h << " is listed as header-only but does not exist";
}

} // namespace
} // namespace braxlin
