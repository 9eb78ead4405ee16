// Inline vector math of the vector lane: exp, ln, log10 and asin of eight
// floats in one AVX2 register, inlined into the per-point formulas so that
// no call spills the live vector registers.
//
// Which function comes from where, and why (each choice is the one with
// which the vector path's reports agree with the scalar path's within one
// unit of the last printed digit):
// - ln, log10 and asin: Google Highway's (hwy/contrib/math), within 1, 2
//   and 2 units in the last place of the float functions of the C library
//   over the arguments the model uses (the vector math test measures it).
//   Its ln reduces by one division to a short polynomial whose terms are
//   evaluated side by side, which keeps the dependency chain short; log10
//   is that ln times log10 e.
// - exp: own. Highway's Exp (the same method and polynomial, but the
//   reduction n = trunc(x / ln 2 +- 1/2) computed in one fused step, and the
//   polynomial by Estrin's scheme) moved one printed field of a report by
//   two units of its last digit; it also gives 0 for a NaN and is undefined
//   above 104. The own one splits x = n ln 2 + r with n rounded to nearest
//   and ln 2 in two parts, e^r = 1 + r + r^2 Q(r) with Q by Horner's rule,
//   and gives 0, infinity and NaN where the float function does.
//
// Highway is used with static dispatch: this header fixes its target to
// AVX2, which Highway compiles with BMI1 and BMI2 besides AVX2 and FMA (the
// translation unit must be compiled for all four, and run only where the
// processor has them); its F16C and AES operations are not used.
//
// Include this header only in a translation unit compiled for AVX2. Every
// function here has internal linkage, so that no function compiled for
// AVX2 can stand in for a function of the scalar path at link time.
#pragma once

#include <immintrin.h>

#define HWY_DISABLE_F16C
#define HWY_DISABLE_PCLMUL_AES
#include <hwy/contrib/math/math-inl.h>
#include <hwy/highway.h>

namespace braxlin {
namespace {

namespace vmath {

namespace hn = hwy::HWY_NAMESPACE;
static_assert(HWY_TARGET == HWY_AVX2, "the vector math is compiled for Highway's AVX2 target");

inline __m256 splat(float x) {
    return _mm256_set1_ps(x);
}
inline __m256 fma(__m256 a, __m256 b, __m256 c) {
    return _mm256_fmadd_ps(a, b, c);
}

// e^x (own). The argument is split as x = n ln 2 + r, |r| <= ln 2 / 2, with
// ln 2 in two parts so that r is exact; e^r = 1 + r + r^2 Q(r). Where every
// |x| is at most 86, 2^n e^r is a normal float (|n| <= 124) and the power
// 2^n is applied by adding n to the exponent field of e^r, which is exact.
// Elsewhere 2^n is applied in two halves, so that results down to the
// smallest subnormal and up to infinity come out right; clamping x to
// [-110, 89] there keeps n small and changes no result (e^x is 0 below -104
// and infinite above 88.8 in floats); the clamps take x as their second
// operand, which they return when it is NaN, so that a NaN stays NaN.
inline __m256 exp_reduced(__m256 xc, __m256& n) {
    n = _mm256_round_ps(_mm256_mul_ps(xc, splat(1.44269504f)),
                        _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    __m256 r = fma(n, splat(-0.693145751953125f), xc);
    r = fma(n, splat(-1.428606765330187045e-6f), r);
    __m256 q = splat(1.98527617612853646278381e-4f);
    q = fma(q, r, splat(1.39304355252534151077271e-3f));
    q = fma(q, r, splat(8.33336077630519866943359e-3f));
    q = fma(q, r, splat(4.16664853692054748535156e-2f));
    q = fma(q, r, splat(1.66666671633720397949219e-1f));
    q = fma(q, r, splat(0.5f));
    return _mm256_add_ps(fma(q, _mm256_mul_ps(r, r), r), splat(1.0f));
}

inline __m256 exp8_wide(__m256 x) {
    __m256 xc = _mm256_min_ps(splat(89.0f), x);
    xc = _mm256_max_ps(splat(-110.0f), xc);
    __m256 n;
    const __m256 er = exp_reduced(xc, n);
    const __m256i ni = _mm256_cvtps_epi32(n);
    const __m256i half = _mm256_srai_epi32(ni, 1);
    const __m256i bias = _mm256_set1_epi32(127);
    const __m256 p1 = _mm256_castsi256_ps(_mm256_slli_epi32(_mm256_add_epi32(half, bias), 23));
    const __m256 p2 = _mm256_castsi256_ps(
        _mm256_slli_epi32(_mm256_add_epi32(_mm256_sub_epi32(ni, half), bias), 23));
    return _mm256_mul_ps(_mm256_mul_ps(er, p1), p2);
}

inline __m256 exp8(__m256 x) {
    const __m256 outside =
        _mm256_cmp_ps(_mm256_andnot_ps(splat(-0.0f), x), splat(86.0f), _CMP_NLE_UQ);
    if (__builtin_expect(!_mm256_testz_ps(outside, outside), 0)) return exp8_wide(x);
    __m256 n;
    const __m256 er = exp_reduced(x, n);
    return _mm256_castsi256_ps(
        _mm256_add_epi32(_mm256_castps_si256(er), _mm256_slli_epi32(_mm256_cvtps_epi32(n), 23)));
}

// Highway's logarithms hold for positive finite x. Elsewhere they take the
// float functions' values: -inf at 0, NaN below 0 and for NaN, +inf at
// +inf (a bed above the water gives a negative depth, a calm sea an orbital
// velocity of 0 and so a power of 0).
inline __m256 log_ends(__m256 x, __m256 y) {
    const __m256 zero = _mm256_setzero_ps();
    const __m256 inf = splat(__builtin_inff());
    const __m256 inside =
        _mm256_and_ps(_mm256_cmp_ps(x, zero, _CMP_GT_OQ), _mm256_cmp_ps(x, inf, _CMP_LT_OQ));
    if (_mm256_movemask_ps(inside) == 0xff) return y;
    y = _mm256_blendv_ps(y, splat(-__builtin_inff()), _mm256_cmp_ps(x, zero, _CMP_EQ_OQ));
    y = _mm256_blendv_ps(y, splat(__builtin_nanf("")), _mm256_cmp_ps(x, zero, _CMP_NGE_UQ));
    return _mm256_blendv_ps(y, x, _mm256_cmp_ps(x, inf, _CMP_EQ_OQ));
}

// ln, log10 and asin: Highway's.
inline __m256 log8(__m256 x) {
    const hn::Full256<float> d;
    return log_ends(x, hn::Log(d, hn::Vec256<float>{x}).raw);
}
inline __m256 log10_8(__m256 x) {
    const hn::Full256<float> d;
    return log_ends(x, hn::Log10(d, hn::Vec256<float>{x}).raw);
}
// NaN for |x| > 1 and for NaN.
inline __m256 asin8(__m256 x) {
    const hn::Full256<float> d;
    return hn::Asin(d, hn::Vec256<float>{x}).raw;
}

} // namespace vmath

} // namespace
} // namespace braxlin
