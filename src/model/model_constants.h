// Constants of the model that several stages use: pi, the acceleration of
// gravity, the degree-to-radian factor, the angle that counts as along the
// profile, and the water depths at which a point is dry and at which its
// transports reach their full value.
#pragma once

namespace braxlin {

inline constexpr float PI = 3.1415927f;
inline constexpr float TWO_PI = 6.2831855f;
inline constexpr float GRAVITY = 9.81f; // acceleration of gravity (m/s2)

// Degree-to-radian factor, pi/180 in single precision.
inline constexpr float DEGRAD = 0.017453292f;
// Angles of the current above this many degrees count as exactly along X.
inline constexpr float ANGLE_ALONG_X = 89.5f;

// Below this water depth (m) a point is dry; a point is also dry where its
// roughness value C' would not be positive (very shallow water on a rough
// bed). A dry point carries no current, waves or transport and its bed does
// not change.
inline constexpr float DRY_DEPTH = 0.05f;

// Between the dry depth and this water depth (m) the sediment transports
// taper linearly from 0 to their full value: the transport formulas hold
// for water that is deep compared with the grains and ripples they move,
// and a load that reaches the edge of a dry area settles before it instead
// of piling up at the last wet point. From this depth on nothing changes.
inline constexpr float SEDIMENT_DEPTH = 0.25f;

} // namespace braxlin
