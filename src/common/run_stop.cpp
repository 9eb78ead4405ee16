// Stops of the run: building the console line of a stop or a read error.
#include "common/run_stop.h"

namespace braxlin {

void stop_run(std::string_view message) {
    throw RunStop{std::string(message)};
}

void stop_read_error(std::string_view source, int32_t line, std::string_view what) {
    std::string text = "read error in ";
    text += source;
    if (line > 0) {
        text += ", line ";
        text += std::to_string(line);
    }
    text += ": ";
    text += what;
    throw RunStop{std::move(text)};
}

} // namespace braxlin
