// Sequential text files: line reading with line numbers and a length
// bound, rewinding, locked and checked line writing.
#include "common/text_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/run_stop.h"

namespace braxlin {

namespace {

constexpr size_t OUTPUT_BUFFER = size_t{1} << 16;

bool same_inode(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

FileKind file_kind(const std::string& name) {
    struct stat st {};
    if (name.empty() || ::stat(name.c_str(), &st) != 0) return FileKind::missing;
    return S_ISREG(st.st_mode) ? FileKind::regular : FileKind::other;
}

bool file_exists(const std::string& name) {
    return file_kind(name) == FileKind::regular;
}

bool same_file(const std::string& a, const std::string& b) {
    struct stat sa {};
    struct stat sb {};
    if (a.empty() || b.empty() || ::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0)
        return false;
    return same_inode(sa, sb);
}

bool open_input(InputFile& f, const std::string& name) {
    close_input(f);
    f.name = name;
    f.line.clear();
    f.line_no = 0;
    // Opened without blocking, so that a FIFO without a writer does not
    // hold the run before it is found to be no regular file.
    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return false;
    }
    f.fp = ::fdopen(fd, "rb");
    if (f.fp == nullptr) ::close(fd);
    return f.fp != nullptr;
}

bool read_line(InputFile& f) {
    f.line.clear();
    if (f.fp == nullptr) return false;
    int c = std::getc(f.fp);
    if (c == EOF) return false;
    while (c != EOF && c != '\n') {
        if (f.line.size() >= LINE_LENGTH_LIMIT)
            stop_read_error(f.name, f.line_no + 1,
                            "line longer than " + std::to_string(LINE_LENGTH_LIMIT) +
                                " characters");
        f.line.push_back(static_cast<char>(c));
        c = std::getc(f.fp);
    }
    if (!f.line.empty() && f.line.back() == '\r') f.line.pop_back();
    ++f.line_no;
    return true;
}

void rewind_input(InputFile& f) {
    if (f.fp != nullptr) std::rewind(f.fp);
    f.line.clear();
    f.line_no = 0;
}

bool find_section(InputFile& f, std::string_view tag) {
    rewind_input(f);
    while (read_line(f)) {
        if (f.line.compare(0, tag.size(), tag) == 0) return true;
    }
    return false;
}

void close_input(InputFile& f) {
    if (f.fp != nullptr) std::fclose(f.fp);
    f.fp = nullptr;
}

LockResult lock_output(OutputFile& f, const std::string& name,
                       std::initializer_list<std::FILE*> keep, size_t* same_as) {
    close_output(f);
    f.name = name;
    // No truncation yet: the file is emptied only once it is known to be
    // this run's own.
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return LockResult::cannot_open;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return LockResult::cannot_open;
    }
    size_t index = 0;
    for (std::FILE* other : keep) {
        struct stat so {};
        if (other != nullptr && ::fstat(::fileno(other), &so) == 0 && same_inode(st, so)) {
            ::close(fd);
            if (same_as != nullptr) *same_as = index;
            return LockResult::same_file;
        }
        ++index;
    }
    // Only a regular file is locked: a device such as the null device is
    // shared by everyone and holds nothing to lose.
    if (S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        return error == EWOULDBLOCK ? LockResult::in_use : LockResult::cannot_open;
    }
    f.fd = fd;
    return LockResult::ok;
}

bool start_output(OutputFile& f) {
    if (f.fd < 0) return false;
    struct stat st {};
    if (::fstat(f.fd, &st) != 0) return false;
    if (S_ISREG(st.st_mode) && ::ftruncate(f.fd, 0) != 0) return false;
    f.fp = ::fdopen(f.fd, "wb");
    if (f.fp == nullptr) return false;
    f.fd = -1;
    if (!f.buffer) f.buffer = std::make_unique_for_overwrite<char[]>(OUTPUT_BUFFER);
    std::setvbuf(f.fp, f.buffer.get(), _IOFBF, OUTPUT_BUFFER);
    return true;
}

bool open_output(OutputFile& f, const std::string& name) {
    if (lock_output(f, name, {}) != LockResult::ok) return false;
    if (start_output(f)) return true;
    close_output(f);
    return false;
}

void write_line(OutputFile& f, std::string_view text) {
    if (f.fp == nullptr) return;
    // Files are written only by the thread that runs the program (the grid
    // threads compute and write nothing), so the stream needs no lock per
    // line.
    if (fwrite_unlocked(text.data(), 1, text.size(), f.fp) != text.size() ||
        putc_unlocked('\n', f.fp) == EOF)
        stop_write_error(f.name, errno);
}

void write_text(OutputFile& f, std::string_view text) {
    if (f.fp == nullptr) return;
    if (fwrite_unlocked(text.data(), 1, text.size(), f.fp) != text.size())
        stop_write_error(f.name, errno);
}

void write_block(OutputFile& f, std::string_view text) {
    if (f.fp == nullptr) return;
    // What the stream holds goes first; the block then goes to the file in
    // write calls of its own, without a copy into the stream's buffer.
    if (fflush_unlocked(f.fp) != 0) stop_write_error(f.name, errno);
    const int fd = fileno_unlocked(f.fp);
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) stop_write_error(f.name, n < 0 ? errno : EIO);
        text.remove_prefix(static_cast<size_t>(n));
    }
}

void flush_output(OutputFile& f) {
    if (f.fp == nullptr) return;
    if (std::fflush(f.fp) != 0 || std::ferror(f.fp) != 0) stop_write_error(f.name, errno);
}

void finish_output(OutputFile& f) {
    if (f.fp == nullptr) {
        close_output(f);
        return;
    }
    // A write that failed unseen (inside the stream's buffering) still
    // leaves the stream's error flag set.
    errno = 0;
    const bool written = std::fflush(f.fp) == 0 && std::ferror(f.fp) == 0;
    int error = errno;
    const bool closed = std::fclose(f.fp) == 0;
    if (error == 0) error = errno;
    f.fp = nullptr;
    if (!written || !closed) stop_write_error(f.name, error);
}

void close_output(OutputFile& f) {
    if (f.fp != nullptr) std::fclose(f.fp);
    f.fp = nullptr;
    if (f.fd >= 0) ::close(f.fd);
    f.fd = -1;
}

bool open_closed_standard_streams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free descriptor is the closed one.
        const int opened = ::open("/dev/null", O_RDWR);
        if (opened != fd) {
            if (opened >= 0) ::close(opened);
            return false;
        }
    }
    return true;
}

} // namespace braxlin
