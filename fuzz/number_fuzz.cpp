// libFuzzer target for the argument reader: any bytes as a word. No crash
// and no sanitizer report; the same word read twice gives the same result;
// and where the number is a plain decimal, the bits agree with a slow
// reference written here with exact integer arithmetic and no floating
// point at all.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "number_scan.h"
#include "run_state.h"

namespace {

struct RunEnded {
    int status;
};

void throwing_hook(int status) { throw RunEnded{status}; }

// A non-negative integer as 32-bit limbs, least significant first.
struct Big {
    std::vector<std::uint32_t> limb;
};

void trim(Big& a)
{
    while (!a.limb.empty() && a.limb.back() == 0)
        a.limb.pop_back();
}

void mul_small(Big& a, std::uint32_t m)
{
    std::uint64_t carry = 0;
    for (auto& l : a.limb) {
        std::uint64_t t = static_cast<std::uint64_t>(l) * m + carry;
        l = static_cast<std::uint32_t>(t);
        carry = t >> 32;
    }
    if (carry)
        a.limb.push_back(static_cast<std::uint32_t>(carry));
}

void mul_pow10(Big& a, long n)
{
    for (; n >= 9; n -= 9)
        mul_small(a, 1000000000u);
    for (; n > 0; --n)
        mul_small(a, 10);
}

long bit_length(const Big& a)
{
    if (a.limb.empty())
        return 0;
    long n = static_cast<long>(a.limb.size() - 1) * 32;
    for (std::uint32_t top = a.limb.back(); top; top >>= 1)
        ++n;
    return n;
}

Big shifted(const Big& a, long n)
{
    Big r;
    r.limb.assign(static_cast<std::size_t>(n / 32), 0);
    int bits = static_cast<int>(n % 32);
    std::uint32_t carry = 0;
    for (std::uint32_t l : a.limb) {
        r.limb.push_back(bits ? (l << bits) | carry : l);
        carry = bits ? l >> (32 - bits) : 0;
    }
    if (carry)
        r.limb.push_back(carry);
    trim(r);
    return r;
}

int compare(const Big& a, const Big& b)
{
    if (a.limb.size() != b.limb.size())
        return a.limb.size() < b.limb.size() ? -1 : 1;
    for (std::size_t i = a.limb.size(); i-- > 0;)
        if (a.limb[i] != b.limb[i])
            return a.limb[i] < b.limb[i] ? -1 : 1;
    return 0;
}

void subtract(Big& a, const Big& b)
{
    std::int64_t borrow = 0;
    for (std::size_t i = 0; i < a.limb.size(); ++i) {
        std::int64_t t = static_cast<std::int64_t>(a.limb[i]) - borrow -
                         (i < b.limb.size() ? static_cast<std::int64_t>(b.limb[i]) : 0);
        borrow = t < 0;
        a.limb[i] = static_cast<std::uint32_t>(t + (borrow << 32));
    }
    trim(a);
}

// floor(n / m) for a quotient known to be below 2^66, and whether a
// remainder is left.
unsigned __int128 divide(Big n, const Big& m, bool* inexact)
{
    unsigned __int128 q = 0;
    for (int i = 65; i >= 0; --i) {
        Big mi = shifted(m, i);
        if (compare(n, mi) >= 0) {
            subtract(n, mi);
            q |= static_cast<unsigned __int128>(1) << i;
        }
    }
    *inexact = !n.limb.empty();
    return q;
}

enum class Ref { bits, overflow };

// The single-precision bits of digits × 10^e10 by kaldofen's rules: to the
// 64-bit significand (nearest, ties to even), then 2^128 or more infinite,
// [2^127, 2^128) truncated, below 2^-149 zero, else nearest even.
Ref reference(std::uint64_t digits, long e10, std::uint32_t* out)
{
    if (digits == 0) {
        *out = 0;
        return Ref::bits;
    }
    Big n, m;
    n.limb = {static_cast<std::uint32_t>(digits), static_cast<std::uint32_t>(digits >> 32)};
    trim(n);
    m.limb = {1};
    if (e10 >= 0)
        mul_pow10(n, e10);
    else
        mul_pow10(m, -e10);
    long s = 65 - (bit_length(n) - bit_length(m));
    bool inexact;
    unsigned __int128 q;
    for (;;) {
        Big ns = s >= 0 ? shifted(n, s) : n;
        Big ms = s >= 0 ? m : shifted(m, -s);
        q = divide(ns, ms, &inexact);
        if (q >> 65)
            --s;
        else if (!(q >> 64))
            ++s;
        else
            break;
    }
    // q has 65 bits: the 64 of the significand and a rounding bit.
    std::uint64_t sig = static_cast<std::uint64_t>(q >> 1);
    long e = 1 - s;   // value = sig × 2^e
    if ((q & 1) && (inexact || (sig & 1))) {
        if (++sig == 0) {
            sig = 1ull << 63;
            ++e;
        }
    }
    long top = e + 63;   // 2^top <= value < 2^(top+1)
    if (top >= 16384)
        return Ref::overflow;
    if (top >= 128) {
        *out = 0x7f800000u;
    } else if (top == 127) {
        *out = (254u << 23) | static_cast<std::uint32_t>((sig >> 40) & 0x7fffff);
    } else if (top < -149) {
        *out = 0;
    } else {
        int drop = top >= -126 ? 40 : static_cast<int>(-149 - e);
        std::uint64_t kept = sig >> drop;
        std::uint64_t rest = sig & ((1ull << drop) - 1);
        std::uint64_t half = 1ull << (drop - 1);
        if (rest > half || (rest == half && (kept & 1)))
            ++kept;
        if (top >= -126) {
            if (kept == (1ull << 24)) {
                kept >>= 1;
                ++top;
            }
            *out = static_cast<std::uint32_t>(top + 127) << 23 | static_cast<std::uint32_t>(kept & 0x7fffff);
        } else {
            *out = static_cast<std::uint32_t>(kept);   // 2^23 is the smallest normal
        }
    }
    return Ref::bits;
}

// A plain decimal after "%c%c=": [+-]digits[.digits][e[+-]digits], at
// least one digit, nothing after it. Returns false for anything else.
bool plain_decimal(const char* p, bool* negative, std::uint64_t* digits, long* e10, long* written)
{
    *negative = *p == '-';
    if (*p == '+' || *p == '-')
        ++p;
    int kept = 0, seen = 0;
    long shift = 0;
    bool stop = false;
    *digits = 0;
    for (;; ++p) {
        if (*p == '.' && !stop) {
            stop = true;
        } else if (*p >= '0' && *p <= '9') {
            ++seen;
            if (kept == 0 && *p == '0') {
                shift -= stop;
            } else if (kept < 18) {
                *digits = *digits * 10 + static_cast<std::uint64_t>(*p - '0');
                ++kept;
                shift -= stop;
            } else {
                shift += !stop;
            }
        } else {
            break;
        }
    }
    if (seen == 0)
        return false;
    *written = 0;
    if (*p == 'e' || *p == 'E') {
        ++p;
        bool neg = *p == '-';
        if (*p == '+' || *p == '-')
            ++p;
        int n = 0;
        for (; *p >= '0' && *p <= '9'; ++p, ++n)
            if (n < 7)
                *written = *written * 10 + (*p - '0');
        if (n == 0 || n >= 7)
            return false;   // keep the reference to exponents it can afford
        if (neg)
            *written = -*written;
    }
    *e10 = *written + shift;
    return *p == '\0';
}

struct Result {
    int items;
    bool fault;
    std::uint32_t bits;
};

Result read_word(const std::string& word)
{
    Result r{0, false, 0};
    ArgWord w{};
    try {
        r.items = scan_argument(word.c_str(), &w);
    } catch (const RunEnded&) {
        r.fault = true;
    }
    if (r.items == 3)
        std::memcpy(&r.bits, &w.f, sizeof r.bits);
    return r;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The fault message goes to stderr through the stream variable: point
    // it at /dev/null so the log holds libFuzzer's own lines. Sanitizer
    // reports write to file descriptor 2 and still show.
    stderr = std::fopen("/dev/null", "w");
    set_run_end_hook(throwing_hook);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string word(reinterpret_cast<const char*>(data), size);
    word = word.c_str();   // an argument word ends at its first NUL
    Result a = read_word(word), b = read_word(word);
    if (a.items != b.items || a.fault != b.fault || a.bits != b.bits)
        std::abort();
    if (word.size() < 4 || word[2] != '=')
        return 0;
    bool negative;
    std::uint64_t digits;
    long e10, written;
    if (!plain_decimal(word.c_str() + 3, &negative, &digits, &e10, &written))
        return 0;
    std::uint32_t expected = 0;
    bool overflow = false;
    if (written > 4932)
        expected = 0x7f800000u;
    else if (written < -4932)
        expected = 0;
    else
        overflow = reference(digits, e10, &expected) == Ref::overflow;
    if (negative)
        expected |= 0x80000000u;
    if (overflow ? !a.fault : (a.fault || a.items != 3 || a.bits != expected)) {
        std::fprintf(stdout, "word '%s': reader %s %08x, reference %s %08x\n", word.c_str(),
                     a.fault ? "fault" : "bits", a.bits, overflow ? "fault" : "bits", expected);
        std::abort();
    }
    return 0;
}
