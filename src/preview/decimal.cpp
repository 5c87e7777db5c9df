// SPDX-License-Identifier: MIT
#include "decimal.h"

#include "float_bits.h"

namespace {

// n × 2^e2 × 10^e10 as a quotient num / den of integers.
void scaled(const Dyadic& v, int e10, Natural* num, Natural* den)
{
    *num = v.magnitude;
    *den = Natural(1);
    if (v.exponent >= 0)
        *num <<= v.exponent;
    else
        *den <<= -v.exponent;
    if (e10 >= 0)
        *num = *num * Natural::power_of_ten(e10);
    else
        *den = *den * Natural::power_of_ten(-e10);
}

// A guess of floor(log10 |v|) for a v that is not zero, from the place of
// its leading bit; the caller corrects it either way.
int decimal_exponent_guess(const Dyadic& v)
{
    // log10(2) is 0.30102999...; 78913 / 2^18 is 0.30102920....
    long log2 = static_cast<long>(v.magnitude.bit_length()) - 1 + v.exponent;
    long p = log2 * 78913;
    return static_cast<int>(p >= 0 ? p / 262144 : -((-p + 262143) / 262144));
}

} // namespace

Dyadic dyadic_of_single(std::uint32_t bits)
{
    std::uint32_t biased = (bits & fp_exponent_mask) >> fp_fraction_bits;
    std::uint32_t fraction = bits & fp_fraction_mask;
    Dyadic v{(bits & fp_sign_bit) != 0, Natural(biased == 0 ? fraction : fraction | fp_hidden_bit), 0};
    v.exponent = (biased == 0 ? 1 : static_cast<int>(biased)) - fp_exponent_bias - fp_fraction_bits;
    return v;
}

std::string fixed_text(const Dyadic& v, int decimals)
{
    Natural num, den;
    scaled(v, decimals, &num, &den);
    std::string digits = rounded_quotient(num, den).decimal();
    if (digits.size() <= static_cast<std::size_t>(decimals))
        digits.insert(0, static_cast<std::size_t>(decimals) + 1 - digits.size(), '0');
    if (decimals > 0)
        digits.insert(digits.size() - static_cast<std::size_t>(decimals), 1, '.');
    return v.negative ? "-" + digits : digits;
}

std::string general_text(const Dyadic& v, int precision)
{
    const char* sign = v.negative ? "-" : "";
    if (v.magnitude.is_zero())
        return std::string(sign) + "0";
    const Natural lowest = Natural::power_of_ten(precision - 1), beyond = Natural::power_of_ten(precision);
    // x: the exponent of the first significant digit, so that
    // 10^(precision-1) <= |v| × 10^(precision-1-x) < 10^precision.
    int x = decimal_exponent_guess(v);
    Natural num, den, whole, rest;
    for (;;) {
        scaled(v, precision - 1 - x, &num, &den);
        Natural::divide(num, den, &whole, &rest);
        if (whole >= beyond)
            ++x;
        else if (whole < lowest)
            --x;
        else
            break;
    }
    Natural digits_value = rounded_quotient(num, den);
    if (digits_value == beyond) {   // rounded up to the next power of ten
        digits_value = lowest;
        ++x;
    }
    std::string digits = digits_value.decimal();
    std::string text;
    if (x < -4 || x >= precision) {
        text = digits.substr(0, 1) + "." + digits.substr(1);
        while (text.back() == '0')
            text.pop_back();
        if (text.back() == '.')
            text.pop_back();
        int magnitude = x < 0 ? -x : x;
        text += x < 0 ? "e-" : "e+";
        if (magnitude < 10)
            text += '0';
        text += std::to_string(magnitude);
    } else {
        int decimals = precision - 1 - x;
        if (x < 0)
            digits.insert(0, static_cast<std::size_t>(-x), '0');
        text = digits.substr(0, digits.size() - static_cast<std::size_t>(decimals));
        std::string fraction = digits.substr(digits.size() - static_cast<std::size_t>(decimals));
        while (!fraction.empty() && fraction.back() == '0')
            fraction.pop_back();
        if (!fraction.empty())
            text += "." + fraction;
    }
    return sign + text;
}

std::string single_text(std::uint32_t bits)
{
    std::uint32_t magnitude = bits & fp_magnitude_mask;
    if (magnitude > fp_infinity_bits)
        return "nan";
    if (magnitude == fp_infinity_bits)
        return (bits & fp_sign_bit) != 0 ? "-inf" : "inf";
    return general_text(dyadic_of_single(bits), 9);
}

std::uint32_t nearest_single(const Natural& n, const Natural& d, bool sticky, bool* overflow)
{
    *overflow = false;
    // k = floor(log2(n / d)).
    int k = n.bit_length() - d.bit_length();
    bool below = k >= 0 ? n < (d << k) : (n << -k) < d;
    if (below)
        --k;
    if (k >= 128) {
        *overflow = true;
        return fp_infinity_bits;
    }
    // The last bit kept: 2^(k-23) for a normal result, 2^-149 below.
    int last = k - fp_fraction_bits;
    if (last < -149)
        last = -149;
    Natural num = n, den = d;
    if (last >= 0)
        den <<= last;
    else
        num <<= -last;
    Natural q, r;
    Natural::divide(num, den, &q, &r);
    int c = Natural::compare(r << 1, den);
    if (c > 0 || (c == 0 && (sticky || q.bit(0))))
        q.add_small(1);
    // q includes the leading bit, which carries into the exponent field
    // when the rounding reaches the next power of two.
    std::uint64_t bits = (static_cast<std::uint64_t>(last + 149) << fp_fraction_bits) + q.to_u64();
    if (bits >= fp_infinity_bits) {
        *overflow = true;
        return fp_infinity_bits;
    }
    return static_cast<std::uint32_t>(bits);
}
