// The arrays of one bed update, as the bed tests set them up and read them.
#pragma once

#include <cstdint>
#include <vector>

#include "bed/bed_update.h"
#include "bed/bed_view.h"

namespace braxlin::test {

inline constexpr float UNTOUCHED = -777.0f;

// The arrays of one bed_update call, 1-based with a guard entry on each
// side. Outputs start at UNTOUCHED where a test wants to see what is left.
struct Bed {
    int32_t nx;
    float rhod = 1590.0f;
    float deltat = 4.0f;
    std::vector<float> X, BSEFF, NEWZB, HARD, FSAND, QSAND, MLT, DSAND, DMUD, PMUD;
    std::vector<uint8_t> DRY; // the regime of each point
    std::vector<float> DEPTH;
    std::vector<float> scratch; // of the bed update, four arrays
    float outflow = 0.0f;       // what the last run returned
    explicit Bed(int32_t n)
        : nx(n), X(n + 2, 0.0f), BSEFF(n + 2, 1.0f), NEWZB(n + 2, UNTOUCHED), HARD(n + 2, 10.0f),
          FSAND(n + 2, UNTOUCHED), QSAND(n + 2, 0.0f), MLT(n + 2, 0.0f), DSAND(n + 2, 1.0f),
          DMUD(n + 2, 0.5f), PMUD(n + 2, UNTOUCHED), DRY(n + 2, POINT_DEEP), DEPTH(n + 2, 5.0f),
          scratch(4 * (n + 2), 0.0f) {
        for (int32_t k = 1; k <= n; ++k)
            X[k] = 10.0f * static_cast<float>(k - 1);
    }
    BedView view(float velocity) {
        return BedView{nx,           rhod,         deltat,      velocity,
                       X.data(),     BSEFF.data(), HARD.data(), QSAND.data(),
                       MLT.data(),   DEPTH.data(), DRY.data(),  NEWZB.data(),
                       FSAND.data(), DSAND.data(), DMUD.data(), PMUD.data()};
    }
    void run(float velocity) { outflow = bed_update(view(velocity), faces()); }
    BedScratch faces() {
        float* s = scratch.data();
        return BedScratch{s, s + nx + 2, s + 2 * (nx + 2), s + 3 * (nx + 2)};
    }
};

} // namespace braxlin::test
