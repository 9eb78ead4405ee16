// Stops of the run: throwing a stop, and the console lines of the file
// layer's read and write errors.
#include "common/run_stop.h"

#include <cerrno>
#include <cstring>
#include <utility>

namespace braxlin {

void stop_run(RunStop stop) {
    throw std::move(stop);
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
    throw RunStop{READ_ERROR_STOP, std::move(text)};
}

void stop_write_error(std::string_view file, int error) {
    std::string text = "cannot write ";
    text += file;
    text += ": ";
    text += std::strerror(error != 0 ? error : EIO);
    throw RunStop{WRITE_ERROR_STOP, std::move(text)};
}

} // namespace braxlin
