// A finding about an input file: where it is (file and line) and what is
// wrong, with its level: a refusal stops a run before its time loop, a
// warning lets it go on.
#pragma once

#include <cstdint>
#include <string>

namespace braxlin {

enum class FindingLevel { refuse, warn };

struct Finding {
    std::string file;
    int32_t line = 0; // 0 when the finding has no line of its own
    std::string message;
    FindingLevel level = FindingLevel::warn;
};

// "FILE:LINE: message" ("FILE: message" without a line), with "warning: "
// in front of a warning.
inline std::string finding_text(const Finding& f) {
    std::string text = f.level == FindingLevel::warn ? "warning: " : "";
    text += f.file;
    if (f.line > 0) {
        text += ':';
        text += std::to_string(f.line);
    }
    text += ": ";
    text += f.message;
    return text;
}

} // namespace braxlin
