// Grid generation: the mud-fraction rule and genblk, which turns the
// traject table into the initial per-point arrays of the profile.
#include "setup/grid_generation.h"

#include <algorithm>

#include "common/run_stop.h"
#include "model/messages.h"

namespace braxlin {

namespace {

// Mud fractions at or below this count as none.
constexpr float MUD_FRACTION_THRESHOLD = 0.000001f;
// Keeps the cell count of a degenerate segment finite.
constexpr float CELL_COUNT_CAP = 1073741824.0f;

// Cells of a segment: the quotient plus 0.0001, so that a quotient falling
// just short of a whole number through rounding keeps its last cell.
int32_t segment_cells(float length, float spacing) {
    const float cells = length / spacing + 0.0001f;
    if (cells != cells) return 0;
    if (cells >= CELL_COUNT_CAP) return static_cast<int32_t>(CELL_COUNT_CAP);
    if (cells <= -CELL_COUNT_CAP) return -static_cast<int32_t>(CELL_COUNT_CAP);
    return static_cast<int32_t>(cells);
}

} // namespace

bool apply_mud_fraction_rule(TrajectTable& t, ModelParameters& params) {
    const float m1 = t.mud_fraction[1];
    if (m1 < -1.0f) return false;
    if (m1 < 0.0f) {
        for (int32_t i = 1; i <= t.n; ++i)
            t.mud_fraction[i] = -m1;
        params.pmud = -1.0f;
        return true;
    }
    for (int32_t i = 1; i <= t.n; ++i) {
        if (t.mud_fraction[i] > MUD_FRACTION_THRESHOLD) {
            params.pmud = -1.0f;
            return true;
        }
    }
    return false;
}

void genblk(const TrajectTable& t, bool mud_flag, int32_t nmax, int32_t& nx, ProfileState& s) {
    int32_t cells[NTRAJECT + 1] = {};
    int64_t points = 1;
    for (int32_t k = 1; k <= t.n - 1; ++k) {
        const float start = k == 1 ? 0.0f : t.x_end[k - 1];
        cells[k] = segment_cells(t.x_end[k] - start, t.spacing[k]);
        // A segment without a cell adds no point.
        if (cells[k] > 0) points += cells[k];
    }
    nx = static_cast<int32_t>(std::min<int64_t>(points, INT32_MAX));
    if (points > nmax || points > NMAX) stop_run(msg::grid_too_large());

    std::fill(s.PMUD + 1, s.PMUD + nx + 1, 0.0f);
    s.X[1] = 0.0f;
    s.ZB0[1] = t.bed_depth[1];
    s.HARD[1] = t.hard_depth[1];
    s.BS[1] = t.width[1];
    if (mud_flag) s.PMUD[1] = t.mud_fraction[1];

    int32_t last = 1; // the last point of the segments so far
    for (int32_t k = 1; k <= t.n - 1; ++k) {
        const int32_t n = cells[k];
        if (n <= 0) continue;
        const float fn = static_cast<float>(n);
        const float dx = t.spacing[k];
        const float dz = (t.bed_depth[k + 1] - t.bed_depth[k]) / fn;
        const float dh = (t.hard_depth[k + 1] - t.hard_depth[k]) / fn;
        const float db = (t.width[k + 1] - t.width[k]) / fn;
        const float dm = mud_flag ? (t.mud_fraction[k + 1] - t.mud_fraction[k]) / fn : 0.0f;
        // Each point continues from the values actually reached at the point
        // before, so the table's values at a segment end hold only up to the
        // rounding of these additions.
        for (int32_t i = last + 1; i <= last + n; ++i) {
            s.X[i] = s.X[i - 1] + dx;
            s.ZB0[i] = s.ZB0[i - 1] + dz;
            s.HARD[i] = s.HARD[i - 1] + dh;
            s.BS[i] = s.BS[i - 1] + db;
            if (mud_flag) s.PMUD[i] = s.PMUD[i - 1] + dm;
        }
        last += n;
    }
}

} // namespace braxlin
