// The faces between neighbouring grid points, and the transport each face
// carries in the bed update of a step. A point's bed changes by what enters
// through one of its faces less what leaves through the other, so sediment
// is conserved whatever transport a face is given.
//
// - A face next to a dry point carries nothing: no sediment enters or leaves
//   a dry point.
// - Between two points in deep water a face carries the transport of its
//   upstream point (flood: the left point; ebb and slack: the right one):
//   the bed's disturbances travel with the current there.
// - Next to a shallow point (transport tapered by the depth, or a current
//   held at the critical velocity) the transport grows with the depth
//   instead of shrinking, and the bed's disturbances travel against the
//   current. The face then carries the transport of the point upstream in
//   the sense of the bed's own celerity, c = -dq/dz: the left point where
//   the transport and the bed depth change in opposite senses across the
//   face, the right point where they change in the same sense, the flow's
//   upstream point where either is level. Taking the current's upstream
//   point there would let a sawtooth grow in the bed.
#pragma once

#include <bit>
#include <cstdint>

#include "sweep/sweep_state.h"

namespace braxlin {

// `value` where `keep` holds, +0 otherwise. The selection is done on the
// bits, so the value is computed on every point and a loop over the points
// stays free of branches.
[[gnu::always_inline]] inline float keep_if(bool keep, float value) {
    const uint32_t mask = keep ? 0xFFFFFFFFu : 0u;
    return std::bit_cast<float>(std::bit_cast<uint32_t>(value) & mask);
}

// `a` where `take_a` holds, else `b`, selected on the bits like keep_if.
[[gnu::always_inline]] inline float pick(bool take_a, float a, float b) {
    const uint32_t mask = take_a ? 0xFFFFFFFFu : 0u;
    return std::bit_cast<float>((std::bit_cast<uint32_t>(a) & mask) |
                                (std::bit_cast<uint32_t>(b) & ~mask));
}

struct FaceTransport {
    float sand = 0.0f; // kg/s, signed along X
    float mud = 0.0f;
};

// What the bed update of a run of points from..to computes once per step,
// in its check, and reads again in the update: fixed scratch of
// to - from + 2 entries in each array.
struct BedScratch {
    float* sand; // the transports through the faces: entry i is the face (from - 1 + i, from + i)
    float* mud;
    float* sand_after; // entry i: the layers of point from + i after the step, before they are
    float* mud_after;  // limited at zero thickness
};

// What the faces of a step read (1-based arrays 1..nx).
struct FaceInputs {
    const float* QSAND;
    const float* MLT;
    const float* DEPTH;    // water depth of the step (its differences are those of the bed)
    const uint8_t* REGIME; // POINT_DEEP, POINT_DRY or POINT_SHALLOW per point
    bool flood;            // velocity > 0
};

// The transport through the face between points k and k+1.
[[gnu::always_inline]] inline FaceTransport face_transport(const FaceInputs& in, int32_t k) {
    const uint8_t both = static_cast<uint8_t>(in.REGIME[k] | in.REGIME[k + 1]);
    const bool open = (both & POINT_DRY) == 0;
    const bool shallow = (both & POINT_SHALLOW) != 0;
    const float dq = (in.QSAND[k + 1] + in.MLT[k + 1]) - (in.QSAND[k] + in.MLT[k]);
    const float sense = dq * (in.DEPTH[k + 1] - in.DEPTH[k]);
    // Bitwise, not short-circuit: no branch, so loops over the faces run on
    // vector lanes.
    const bool bed_left = (sense < 0.0f) | (!(sense > 0.0f) & in.flood);
    const bool left = (shallow & bed_left) | (!shallow & in.flood);
    FaceTransport f;
    f.sand = keep_if(open, pick(left, in.QSAND[k], in.QSAND[k + 1]));
    f.mud = keep_if(open, pick(left, in.MLT[k], in.MLT[k + 1]));
    return f;
}

} // namespace braxlin
