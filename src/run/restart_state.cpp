// The state file: a fixed little-endian layout, written whole under a
// temporary name and renamed, closed by a checksum of everything before it.
#include "run/restart_state.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/fnv1a.h"
#include "common/run_stop.h"
#include "model/messages.h"
#include "model/model_clock.h"

namespace braxlin {

namespace {

// Saving runs take_profile, which lines up points 1..nx of the profile arrays in one vector, then
// write_saved_state, which encodes header, loop state and arrays through Writer. Continuing goes
// the other way: read_saved_state verifies and decodes through Reader, check_state_fits compares
// the result with the deck's grid and time step, and give_profile copies the arrays back.
// PROFILE_ARRAYS fixes the array order for all of them, and the field order in writer and reader
// must match call for call.
constexpr char MAGIC[8] = {'B', 'R', 'X', 'S', 'T', 'A', 'T', 'E'};
constexpr size_t NAME_BYTES = 8;

using Array = float (ProfileState::*)[NPROFILE];

// The profile arrays by their names in the file: the arrays the next step
// reads (NEWZB, DSAND, DMUD, PMUD, FSAND, SLOPE and the grid) and the rest
// of the profile with them, so that the state is the whole profile.
struct ProfileArray {
    const char* name;
    // Pointer to member, so that one table serves whichever ProfileState it is applied to.
    Array array;
};
const ProfileArray PROFILE_ARRAYS[] = {
    {"X", &ProfileState::X},         {"ZB0", &ProfileState::ZB0},
    {"HARD", &ProfileState::HARD},   {"BS", &ProfileState::BS},
    {"PMUD", &ProfileState::PMUD},   {"ZB", &ProfileState::ZB},
    {"NEWZB", &ProfileState::NEWZB}, {"DSAND", &ProfileState::DSAND},
    {"DMUD", &ProfileState::DMUD},   {"DEPTH", &ProfileState::DEPTH},
    {"UM", &ProfileState::UM},       {"FI", &ProfileState::FI},
    {"UME", &ProfileState::UME},     {"R", &ProfileState::R},
    {"UMAX", &ProfileState::UMAX},   {"USTAR", &ProfileState::USTAR},
    {"BSEFF", &ProfileState::BSEFF}, {"BLTEQ", &ProfileState::BLTEQ},
    {"SLTEQ", &ProfileState::SLTEQ}, {"SLT", &ProfileState::SLT},
    {"QSAND", &ProfileState::QSAND}, {"MLTEQ", &ProfileState::MLTEQ},
    {"MLT", &ProfileState::MLT},     {"CMUDE", &ProfileState::CMUDE},
    {"FSAND", &ProfileState::FSAND}, {"SLOPE", &ProfileState::SLOPE},
};
// Written to the file and compared on reading. Adding or removing a row makes existing states
// unreadable by the count, and reordering rows does so by the names, even with force.
constexpr int32_t ARRAY_COUNT =
    static_cast<int32_t>(sizeof PROFILE_ARRAYS / sizeof PROFILE_ARRAYS[0]);

// Little-endian encoding, whatever the machine's byte order.
struct Writer {
    std::vector<unsigned char> bytes;
    // Shifts the lowest byte out first: the float 1.0, bits 0x3F800000, becomes 00 00 80 3F. U
    // must be unsigned, which is why i32 and the floats convert to unsigned before they get here.
    template <class U> void little_endian(U v) {
        for (size_t b = 0; b < sizeof(U); ++b)
            bytes.push_back(static_cast<unsigned char>(v >> (8 * b)));
    }
    void u32(uint32_t v) { little_endian(v); }
    void u64(uint64_t v) { little_endian(v); }
    void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
    void f32(float v) {
        uint32_t u = 0;
        std::memcpy(&u, &v, 4);
        u32(u);
    }
    void f64(double v) {
        uint64_t u = 0;
        std::memcpy(&u, &v, 8);
        u64(u);
    }
    void raw(const void* p, size_t n) {
        const auto* c = static_cast<const unsigned char*>(p);
        bytes.insert(bytes.end(), c, c + n);
    }
};

// Bounds-checked counterpart of Writer. The first read past the end clears `ok`; from then on
// every read returns zero or an empty string and `at` stays put, so a caller may decode a whole
// group of fields and test `ok` once. It holds a reference, so the byte vector must outlive it.
struct Reader {
    const std::vector<unsigned char>& bytes;
    size_t at = 0;
    bool ok = true;
    bool take(size_t n) {
        // Subtracting on this side keeps a huge n, such as a bad text length, from overflowing;
        // `at` never exceeds the size, so the difference cannot wrap.
        if (!ok || bytes.size() - at < n) return ok = false;
        return true;
    }
    template <class U> U little_endian() {
        if (!take(sizeof(U))) return 0;
        U v = 0;
        for (size_t b = 0; b < sizeof(U); ++b)
            v |= static_cast<U>(bytes[at++]) << (8 * b);
        return v;
    }
    uint32_t u32() { return little_endian<uint32_t>(); }
    uint64_t u64() { return little_endian<uint64_t>(); }
    int32_t i32() { return static_cast<int32_t>(u32()); }
    float f32() {
        const uint32_t u = u32();
        float v = 0.0f;
        std::memcpy(&v, &u, 4);
        return v;
    }
    double f64() {
        const uint64_t u = u64();
        double v = 0.0;
        std::memcpy(&v, &u, 8);
        return v;
    }
    std::string text(size_t n) {
        if (!take(n)) return {};
        std::string s(reinterpret_cast<const char*>(&bytes[at]), n);
        at += n;
        return s;
    }
};

bool read_whole_file(const std::string& path, std::vector<unsigned char>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    unsigned char buf[65536];
    size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        bytes.insert(bytes.end(), buf, buf + n);
    // fread returns 0 both at the end of the file and on an error; only ferror tells them apart.
    const bool ok = std::ferror(f) == 0;
    std::fclose(f);
    return ok;
}

} // namespace

// Hashes the raw bytes, so even a changed comment or line ending in the deck counts as another
// deck.
uint64_t deck_hash(const std::string& deck_name) {
    std::vector<unsigned char> bytes;
    if (!read_whole_file(deck_name, bytes)) return 0;
    return fnv1a(bytes.data(), bytes.size());
}

// Array k of the table starts at k * nx, and point i lies at k * nx + i - 1, since the profile
// counts from 1. With nx = 100, ZB (k = 5) fills 500 to 599.
void take_profile(const ProfileState& ps, int32_t nx, SavedState& saved) {
    saved.nx = nx;
    saved.arrays.clear();
    for (const ProfileArray& a : PROFILE_ARRAYS)
        saved.arrays.insert(saved.arrays.end(), &(ps.*a.array)[1], &(ps.*a.array)[1] + nx);
}

// Needs `saved.arrays` to hold ARRAY_COUNT * nx values. Elements of `ps` outside points 1..nx keep
// what they had.
void give_profile(const SavedState& saved, ProfileState& ps) {
    const size_t n = static_cast<size_t>(saved.nx);
    for (int32_t k = 0; k < ARRAY_COUNT; ++k)
        std::memcpy(&(ps.*PROFILE_ARRAYS[k].array)[1], &saved.arrays[static_cast<size_t>(k) * n],
                    n * sizeof(float));
}

void write_saved_state(const std::string& path, const SavedState& s) {
    Writer w;
    w.raw(MAGIC, sizeof MAGIC);
    // The version stands right after the magic bytes because the reader needs it to know which
    // fields follow.
    w.u32(s.format);
    w.u64(s.deck_hash);
    w.u32(static_cast<uint32_t>(s.version.size()));
    w.raw(s.version.data(), s.version.size());
    w.i32(s.nx);
    w.i32(s.loop.step);
    w.f32(s.loop.deltat);
    w.f64(s.loop.time);
    w.f64(s.loop.morph_time);
    w.f32(s.loop.morfac);
    w.i32(s.loop.forcing.wave_class);
    w.f32(s.loop.flux_sum);
    w.i32(s.loop.forcing.lookup.k);
    w.f32(s.loop.forcing.lookup.cycle_start);
    w.i32(s.loop.forcing.series_lines);
    w.i32(ARRAY_COUNT);
    const size_t n = static_cast<size_t>(s.nx);
    for (int32_t k = 0; k < ARRAY_COUNT; ++k) {
        // Names are padded with zero bytes to a fixed width. A table name may have at most
        // NAME_BYTES characters, or this copy would run over the buffer.
        char name[NAME_BYTES] = {};
        std::memcpy(name, PROFILE_ARRAYS[k].name, std::strlen(PROFILE_ARRAYS[k].name));
        w.raw(name, NAME_BYTES);
        for (size_t i = 0; i < n; ++i)
            w.f32(s.arrays[static_cast<size_t>(k) * n + i]);
    }
    // The checksum covers everything encoded so far, so it has to be the last thing appended.
    w.u64(fnv1a(w.bytes.data(), w.bytes.size()));

    const std::string part = path + ".part";
    std::FILE* f = std::fopen(part.c_str(), "wb");
    if (f == nullptr) stop_run(msg::restart_not_written(path));
    const bool written = std::fwrite(w.bytes.data(), 1, w.bytes.size(), f) == w.bytes.size();
    // Buffered data may reach the disk only at fclose, so a full disk can show up here after
    // fwrite has succeeded. `path` is replaced only once both have succeeded; until then an
    // earlier state there stays intact.
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed || std::rename(part.c_str(), path.c_str()) != 0) {
        std::remove(part.c_str());
        stop_run(msg::restart_not_written(path));
    }
}

SavedState read_saved_state(const std::string& path, uint64_t hash, bool force) {
    std::vector<unsigned char> bytes;
    if (!read_whole_file(path, bytes)) stop_run(msg::restart_unreadable(path));
    // The shortest length accepted is 16 bytes, magic plus checksum; this also keeps the
    // subtraction for `body` from wrapping.
    if (bytes.size() < sizeof MAGIC + 8 || std::memcmp(bytes.data(), MAGIC, sizeof MAGIC) != 0)
        stop_run(msg::restart_not_a_state(path));
    const size_t body = bytes.size() - 8;
    Reader tail{bytes, body};
    // Checked before any field is decoded, and not subject to `force`: a damaged file is refused
    // in every case.
    if (tail.u64() != fnv1a(bytes.data(), body)) stop_run(msg::restart_damaged(path));

    Reader r{bytes, sizeof MAGIC};
    SavedState s;
    s.format = r.u32();
    if (s.format != STATE_FORMAT_VERSION && !force)
        stop_run(msg::restart_format_differs(path, s.format, STATE_FORMAT_VERSION));
    s.deck_hash = r.u64();
    if (s.deck_hash != hash && !force) stop_run(msg::restart_deck_differs(path));
    s.version = r.text(r.u32());
    s.nx = r.i32();
    s.loop.step = r.i32();
    s.loop.deltat = r.f32();
    s.loop.time = r.f64();
    // The two fields exist only from version 2 on. Reading them from an older state, which `force`
    // lets through, would shift every later field.
    if (s.format >= 2) {
        s.loop.morph_time = r.f64();
        s.loop.morfac = r.f32();
    } else {
        // Before the morphological factor the bed's time was the model time.
        s.loop.morph_time = s.loop.time;
        s.loop.morfac = 1.0f;
    }
    s.loop.forcing.wave_class = r.i32();
    s.loop.flux_sum = r.f32();
    s.loop.forcing.lookup.k = r.i32();
    s.loop.forcing.lookup.cycle_start = r.f32();
    s.loop.forcing.series_lines = r.i32();
    const int32_t count = r.i32();
    // nx is bounded before it sizes the arrays below. The morfac test is written as a negation so
    // that NaN fails it too.
    if (!r.ok || s.nx < 0 || s.nx > NMAX || s.loop.step < 0 || count != ARRAY_COUNT ||
        !std::isfinite(s.loop.time) || !std::isfinite(s.loop.morph_time) ||
        !(s.loop.morfac >= 1.0f))
        stop_run(msg::restart_profile_unreadable(path));
    const size_t n = static_cast<size_t>(s.nx);
    s.arrays.resize(n * static_cast<size_t>(ARRAY_COUNT));
    for (int32_t k = 0; k < ARRAY_COUNT; ++k) {
        const std::string name = r.text(NAME_BYTES);
        // The name ties each block to its row of the table. After a mismatch the loop runs on
        // harmlessly, as the reads then give zeros, and the check after it stops the run.
        if (std::strncmp(name.c_str(), PROFILE_ARRAYS[k].name, NAME_BYTES) != 0) r.ok = false;
        for (size_t i = 0; i < n; ++i)
            s.arrays[static_cast<size_t>(k) * n + i] = r.f32();
    }
    // Decoding must end exactly where the checksum starts: stopping short means leftover bytes,
    // going past means checksum bytes were taken as data.
    if (!r.ok || r.at != body) stop_run(msg::restart_profile_unreadable(path));
    return s;
}

// Expects `deck` to have the same nx as the state, which check_state_fits enforces, and to be
// still unchanged by give_profile; otherwise no difference would be found.
std::vector<std::string> state_overrides(const SavedState& saved, const ProfileState& deck) {
    // The deck's traject columns as the grid holds them.
    const std::pair<const char*, const char*> columns[] = {
        {"X", "x"}, {"ZB0", "zb"}, {"HARD", "hard"}, {"BS", "bs"}};
    std::vector<std::string> lines;
    const size_t n = static_cast<size_t>(saved.nx);
    for (const auto& [array_name, column] : columns) {
        int32_t k = 0;
        // The search has no end test, so every name in `columns` must be in PROFILE_ARRAYS.
        while (std::strcmp(PROFILE_ARRAYS[k].name, array_name) != 0)
            ++k;
        const float* const state = &saved.arrays[static_cast<size_t>(k) * n];
        const float* const mine = deck.*PROFILE_ARRAYS[k].array;
        int32_t points = 0;
        int32_t first = 0;
        for (int32_t i = 1; i <= saved.nx; ++i) {
            // Compared exactly, with no tolerance. If only points 3 and 7 differ, `points` ends as
            // 2 and `first` as 3; 0 can mean "none yet" because points count from 1.
            if (state[i - 1] == mine[i]) continue;
            if (first == 0) first = i;
            ++points;
        }
        // X is the first row of the table, so saved.arrays[first - 1] is the state's own x of that
        // point; moving X would break this.
        if (points > 0)
            lines.push_back(msg::restart_overrides(column, points, first, saved.arrays[first - 1],
                                                   mine[first], state[first - 1]));
    }
    return lines;
}

void check_state_fits(const SavedState& s, const std::string& path, int32_t nx, float deltat,
                      bool force) {
    // Tested without regard to `force`, because the arrays are laid out by nx.
    if (s.nx != nx) stop_run(msg::restart_grid_differs(path, s.nx, nx));
    if (s.loop.deltat != deltat && !force)
        stop_run(msg::restart_step_differs(path, s.loop.deltat, deltat));
}

} // namespace braxlin
