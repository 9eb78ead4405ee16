// The vector lane of the per-point formulas: eight points in one AVX2
// register, with the same helper names as the float lane of lane_math.h.
// The transcendental functions are the inline ones of vector_math.h; a
// power is exp(a ln x), and the named powers take cheaper routes (roots,
// and the logarithms the formulas already have).
//
// Include this header only in the translation unit that is compiled for
// AVX2. Everything here has internal linkage, so that no function compiled
// for AVX2 can stand in for a function of the scalar path at link time.
#pragma once

#include <immintrin.h>

#include <cstdint>
#include <utility>

#include "sweep/vector_math.h"

namespace braxlin {
namespace {

struct Mask8 {
    __m256 m;
};

struct Vec8 {
    __m256 v;
    Vec8() = default;
    Vec8(float x) : v(_mm256_set1_ps(x)) {}
    explicit Vec8(__m256 x) : v(x) {}
};

inline Vec8 load8(const float* p) {
    return Vec8(_mm256_loadu_ps(p));
}
inline void store8(float* p, Vec8 x) {
    _mm256_storeu_ps(p, x.v);
}

inline Vec8 operator+(Vec8 a, Vec8 b) {
    return Vec8(_mm256_add_ps(a.v, b.v));
}
inline Vec8 operator-(Vec8 a, Vec8 b) {
    return Vec8(_mm256_sub_ps(a.v, b.v));
}
inline Vec8 operator*(Vec8 a, Vec8 b) {
    return Vec8(_mm256_mul_ps(a.v, b.v));
}
inline Vec8 operator/(Vec8 a, Vec8 b) {
    return Vec8(_mm256_div_ps(a.v, b.v));
}
inline Vec8 operator-(Vec8 a) {
    return Vec8(_mm256_xor_ps(a.v, _mm256_set1_ps(-0.0f)));
}

// Ordered comparisons: false where either side is NaN, as for floats.
inline Mask8 operator<(Vec8 a, Vec8 b) {
    return Mask8{_mm256_cmp_ps(a.v, b.v, _CMP_LT_OQ)};
}
inline Mask8 operator<=(Vec8 a, Vec8 b) {
    return Mask8{_mm256_cmp_ps(a.v, b.v, _CMP_LE_OQ)};
}
inline Mask8 operator>(Vec8 a, Vec8 b) {
    return Mask8{_mm256_cmp_ps(a.v, b.v, _CMP_GT_OQ)};
}
inline Mask8 operator==(Vec8 a, Vec8 b) {
    return Mask8{_mm256_cmp_ps(a.v, b.v, _CMP_EQ_OQ)};
}
inline Mask8 operator|(Mask8 a, Mask8 b) {
    return Mask8{_mm256_or_ps(a.m, b.m)};
}
inline Mask8 operator!(Mask8 a) {
    return Mask8{_mm256_xor_ps(a.m, _mm256_castsi256_ps(_mm256_set1_epi32(-1)))};
}
inline int bits(Mask8 a) {
    return _mm256_movemask_ps(a.m);
}

inline Vec8 select(Mask8 take_a, Vec8 a, Vec8 b) {
    return Vec8(_mm256_blendv_ps(b.v, a.v, take_a.m));
}
// a where it is the larger (the smaller), else b: the order of the
// operands of vmaxps and vminps, as the float lane's max_ and min_.
inline Vec8 max_(Vec8 a, Vec8 b) {
    return Vec8(_mm256_max_ps(a.v, b.v));
}
inline Vec8 min_(Vec8 a, Vec8 b) {
    return Vec8(_mm256_min_ps(a.v, b.v));
}
inline Vec8 abs_(Vec8 x) {
    return Vec8(_mm256_andnot_ps(_mm256_set1_ps(-0.0f), x.v));
}
inline Vec8 sqrt_(Vec8 x) {
    return Vec8(_mm256_sqrt_ps(x.v));
}
inline Vec8 log10_(Vec8 x) {
    return Vec8(vmath::log10_8(x.v));
}
inline Vec8 exp_(Vec8 x) {
    return Vec8(vmath::exp8(x.v));
}
// x^a = exp(a ln x). The error of ln x grows the error of the power by the
// factor |a ln x|, so a power above 1 takes its whole part by products:
// x^2.4 = x^2 x^0.4.
inline Vec8 exp_of_product(float a, Vec8 ln_x) {
    return exp_(Vec8(_mm256_mul_ps(_mm256_set1_ps(a), ln_x.v)));
}
inline Vec8 pow_(Vec8 x, float a) {
    const Vec8 ln_x(vmath::log8(x.v));
    if (a == 2.4f) return (x * x) * exp_of_product(0.4f, ln_x);
    if (a > 1.0f && a < 2.0f) return x * exp_of_product(a - 1.0f, ln_x);
    return exp_of_product(a, ln_x);
}
inline Vec8 pow_1_25_(Vec8 x) {
    return x * sqrt_(sqrt_(x));
}
inline Vec8 pow_1_5_(Vec8 x) {
    return x * sqrt_(x);
}
// (x / y)^a = exp(a ln 10 (log10 x - log10 y)); a power above 1 takes its
// whole part as the quotient itself.
inline Vec8 pow_ratio_(Vec8 x, Vec8 log10_x, Vec8 y, Vec8 log10_y, float a) {
    constexpr float LN10 = 2.3025851f;
    if (a > 1.0f && a < 2.0f) return (x / y) * exp_(((a - 1.0f) * LN10) * (log10_x - log10_y));
    return exp_((a * LN10) * (log10_x - log10_y));
}

// sinh x from one exponential, (e - 1/e) / 2; below 0.3, where the
// difference would lose digits, from its series x + x^3/6 + x^5/120
// + x^7/5040, whose next term is below a float's resolution there.
inline Vec8 sinh_(Vec8 x) {
    const Vec8 e = exp_(x);
    const Vec8 x2 = x * x;
    const Vec8 series = x + x * x2 * (1.0f / 6.0f + x2 * (1.0f / 120.0f + x2 * (1.0f / 5040.0f)));
    return select(abs_(x) < 0.3f, series, 0.5f * (e - 1.0f / e));
}
inline Vec8 asin_(Vec8 x) {
    return Vec8(vmath::asin8(x.v));
}

// K eight-point lanes as one lane of 8 K points (16 or 24). Each operation
// is done on every part in turn, so that a formula computed on this lane
// keeps K independent chains of the same operations in flight, which the
// core overlaps; every point's value is the one the eight-point lane gives
// it. The parts are expanded from an index sequence rather than looped
// over: the loops measured a few instructions more a point.
template <int K> struct MaskLanes;
template <int K> struct Lanes;

// r.part[k] = f(a.part[k]...) for k = 0, 1, ..., K - 1.
template <int P, class F, class... A> auto at_part(F f, const A&... a) {
    return f(a.part[P]...);
}
template <class R, class F, int... P, class... A>
R each_part(F f, std::integer_sequence<int, P...>, const A&... a) {
    R r;
    ((r.part[P] = at_part<P>(f, a...)), ...);
    return r;
}
template <int K, class F, class... A> Lanes<K> each(F f, const A&... a) {
    return each_part<Lanes<K>>(f, std::make_integer_sequence<int, K>{}, a...);
}
template <int K, class F, class... A> MaskLanes<K> each_mask(F f, const A&... a) {
    return each_part<MaskLanes<K>>(f, std::make_integer_sequence<int, K>{}, a...);
}

template <int K> struct MaskLanes {
    Mask8 part[K];
    friend MaskLanes operator|(MaskLanes x, MaskLanes y) {
        return each_mask<K>([](Mask8 a, Mask8 b) { return a | b; }, x, y);
    }
    friend MaskLanes operator!(MaskLanes x) {
        return each_mask<K>([](Mask8 a) { return !a; }, x);
    }
    // One bit per point, the first point in the lowest bit.
    friend uint64_t bits(MaskLanes x) {
        uint64_t r = 0;
        for (int k = 0; k < K; ++k)
            r |= static_cast<uint64_t>(bits(x.part[k])) << (8 * k);
        return r;
    }
};

template <int K> struct Lanes {
    using Mask = MaskLanes<K>;
    Vec8 part[K];
    Lanes() = default;
    Lanes(float x) {
        for (Vec8& p : part)
            p = Vec8(x);
    }

    friend Lanes operator+(Lanes x, Lanes y) {
        return each<K>([](Vec8 a, Vec8 b) { return a + b; }, x, y);
    }
    friend Lanes operator-(Lanes x, Lanes y) {
        return each<K>([](Vec8 a, Vec8 b) { return a - b; }, x, y);
    }
    friend Lanes operator*(Lanes x, Lanes y) {
        return each<K>([](Vec8 a, Vec8 b) { return a * b; }, x, y);
    }
    friend Lanes operator/(Lanes x, Lanes y) {
        return each<K>([](Vec8 a, Vec8 b) { return a / b; }, x, y);
    }
    friend Lanes operator-(Lanes x) {
        return each<K>([](Vec8 a) { return -a; }, x);
    }
    friend Mask operator<(Lanes x, Lanes y) {
        return each_mask<K>([](Vec8 a, Vec8 b) { return a < b; }, x, y);
    }
    friend Mask operator<=(Lanes x, Lanes y) {
        return each_mask<K>([](Vec8 a, Vec8 b) { return a <= b; }, x, y);
    }
    friend Mask operator>(Lanes x, Lanes y) {
        return each_mask<K>([](Vec8 a, Vec8 b) { return a > b; }, x, y);
    }
    friend Mask operator==(Lanes x, Lanes y) {
        return each_mask<K>([](Vec8 a, Vec8 b) { return a == b; }, x, y);
    }
    friend Lanes select(Mask m, Lanes x, Lanes y) {
        return each<K>([](Mask8 c, Vec8 a, Vec8 b) { return select(c, a, b); }, m, x, y);
    }
    friend Lanes max_(Lanes x, Lanes y) {
        return each<K>([](Vec8 a, Vec8 b) { return max_(a, b); }, x, y);
    }
    friend Lanes min_(Lanes x, Lanes y) {
        return each<K>([](Vec8 a, Vec8 b) { return min_(a, b); }, x, y);
    }
    friend Lanes abs_(Lanes x) {
        return each<K>([](Vec8 a) { return abs_(a); }, x);
    }
    friend Lanes sqrt_(Lanes x) {
        return each<K>([](Vec8 a) { return sqrt_(a); }, x);
    }
    friend Lanes log10_(Lanes x) {
        return each<K>([](Vec8 a) { return log10_(a); }, x);
    }
    friend Lanes exp_(Lanes x) {
        return each<K>([](Vec8 a) { return exp_(a); }, x);
    }
    friend Lanes pow_(Lanes x, float e) {
        return each<K>([e](Vec8 a) { return pow_(a, e); }, x);
    }
    friend Lanes pow_1_25_(Lanes x) {
        return each<K>([](Vec8 a) { return pow_1_25_(a); }, x);
    }
    friend Lanes pow_1_5_(Lanes x) {
        return each<K>([](Vec8 a) { return pow_1_5_(a); }, x);
    }
    friend Lanes pow_ratio_(Lanes x, Lanes lx, Lanes y, Lanes ly, float e) {
        return each<K>(
            [e](Vec8 a, Vec8 la, Vec8 b, Vec8 lb) { return pow_ratio_(a, la, b, lb, e); }, x, lx, y,
            ly);
    }
    friend Lanes sinh_(Lanes x) {
        return each<K>([](Vec8 a) { return sinh_(a); }, x);
    }
    friend Lanes asin_(Lanes x) {
        return each<K>([](Vec8 a) { return asin_(a); }, x);
    }
};

using Vec16 = Lanes<2>;
using Vec24 = Lanes<3>;

} // namespace
} // namespace braxlin
