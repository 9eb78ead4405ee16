// The model's named settings: one field per keyword of the keyword section
// (named as the keyword), the wave climate and output schedule lists, and
// the forcing mode derived from `table`.
#pragma once

#include <cstdint>

namespace braxlin {

inline constexpr int32_t WAVE_CLASS_CAPACITY = 20;
inline constexpr int32_t RESFLE_CAPACITY = 5;

struct ModelParameters {
    float pmud = 0.0f;   // mud switch; -1 when the traject table gives mud fractions
    float ucmud = 0.0f;  // critical velocity for mud (m/s)
    float wsmud = 0.0f;  // fall velocity of mud (m/s)
    float gammud = 0.0f; // calibration factor of mud transport (-)
    float gamsl = 0.0f;  // bed-slope factor (-)
    float hstorm = 0.0f; // storm set-up (m)
    float amp_h = 0.0f;  // level amplitude of the main tide (m)
    float vcons = 0.0f;  // constant current (m/s)
    float amp_v = 0.0f;  // velocity amplitude of the main tide (m/s)
    float phase = 0.0f;  // lead of velocity over level (h)
    float t_per = 0.0f;  // period of the main tide (h)
    float te = 0.0f;     // water temperature (degree C)
    float rhow = 0.0f;   // density of water (kg/m3)
    float rhos = 0.0f;   // density of sediment (kg/m3)
    float por = 0.0f;    // porosity (-)
    float d50 = 0.0f;    // median grain diameter (m)
    float d90 = 0.0f;    // 90 % grain diameter (m)
    float wsand = 0.0f;  // fall velocity of sand (m/s)
    float rncr = 0.0f;   // exponent of the mud effect on the critical velocity (-)
    float rks = 0.0f;    // bed roughness height (m)
    float gamb = 0.0f;   // calibration factor of bed load (-)
    float gams = 0.0f;   // calibration factor of suspended load (-)
    float game = 0.0f;   // calibration factor of the wave part of UME (-)
    float alfad = 0.0f;  // adaptation factor (-)
    float ro = 0.0f;     // extra turbulence at its peak (-)
    float xrfld = 0.0f;  // start of the flood turbulence (m)
    float bh = 0.0f;     // height scaling the turbulence lengths (m)
    float deltat = 0.0f; // time step (s)
    float gamsb = 0.0f;  // smoothing of the printed new bed level (-)
    float gambh1 = 0.0f; // factor of the rise length (-)
    float gambh2 = 0.0f; // factor of the decay length (-)
    int32_t iswr = 0;    // inflow condition: 1 equilibrium enters, else none
    float ucsand = 0.0f; // critical velocity of sand given by the user (m/s)
    float t_per2 = 0.0f; // period of the second tide (h)
    float amp_h2 = 0.0f; // level amplitude of the second tide (m)
    float amp_v2 = 0.0f; // velocity amplitude of the second tide (m/s)
    float xrebb = 0.0f;  // start of the ebb turbulence (m)
    int32_t table = 0;   // forcing mode by its sign
    float alfa_f = 0.0f; // flood angle with the berm line, at least 5 (degree)
    float alfa_e = 0.0f; // ebb angle with the berm line, at least 5 (degree)
    float rnp = 0.0f;    // exponent of the depth scaling of the along-berm velocity (-)
    int32_t ibedtr = 0;  // bed-load formula: 2 the first, otherwise the second

    // Wave climate: class j has height hsa[j], period tsa[j] and lasts up to
    // and including day nwav[j]; places 1..WAVE_CLASS_CAPACITY.
    float hsa[WAVE_CLASS_CAPACITY + 1] = {};
    float tsa[WAVE_CLASS_CAPACITY + 1] = {};
    int32_t nwav[WAVE_CLASS_CAPACITY + 1] = {};
    int32_t wave_classes = 0; // number of values given for nwav
    int32_t hsa_count = 0;    // number of values given for hsa and tsa
    int32_t tsa_count = 0;

    // Output schedule: the listed tidal cycles (places 1..5) and the mode.
    int32_t resfle[RESFLE_CAPACITY + 1] = {};
    int32_t schedule_mode = 0;

    // +1 series, 0 analytic, -1 analytic and written (the sign of table).
    int32_t forcing_mode = 0;
};

} // namespace braxlin
