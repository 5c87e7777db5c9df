// SPDX-License-Identifier: MIT
// An input is used twice. As a word, it must satisfy the relations that
// hold for any word: white space before the number changes nothing, and
// before a number that starts with a digit a plus or a zero changes
// nothing and a minus flips the sign bit alone. As a recipe, its bytes
// choose the parts of a number (sign, white space, leading zeros, digits,
// full stop, exponent, digits past the eighteenth, a byte after it), so
// that the digits and the power of ten are known without reading the word
// back: the word must give the bits of the verified exact steps, and each
// part the rules ignore must change nothing when it is dropped or moved.

#include "number_checks.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "exact_verifier.h"
#include "extended.h"
#include "harness.h"
#include "number_scan.h"
#include "run_state.h"

namespace {

constexpr std::uint32_t sign_bit = 0x80000000u;

// The word with bytes outside printable ASCII as \xNN.
std::string shown(const std::string& word)
{
    std::string s;
    for (unsigned char c : word) {
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            s += static_cast<char>(c);
        } else {
            char b[8];
            std::snprintf(b, sizeof b, "\\x%02x", c);
            s += b;
        }
    }
    return "'" + s + "'";
}

std::string reading_text(const Reading& r)
{
    if (r.fault)
        return "a fault, status " + std::to_string(r.status);
    if (r.items < 3)
        return std::to_string(r.items) + " items";
    char b[16];
    std::snprintf(b, sizeof b, "%08x", static_cast<unsigned>(r.bits));
    return b;
}

// ---- the bytes as a word --------------------------------------------------

bool starts_with_digit(const std::string& s)
{
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    return (!s.empty() && digit(s[0])) || (s.size() >= 2 && s[0] == '.' && digit(s[1]));
}

std::string check_word(const std::string& word)
{
    Reading r = read_word(word);
    if (word.size() < 3 || word[2] != '=')
        return "";
    std::string head = word.substr(0, 3), rest = word.substr(3);
    std::string wrong = compare_readings(word, r, head + " " + rest, read_word(head + " " + rest), false);
    if (!wrong.empty() || !starts_with_digit(rest))
        return wrong;
    for (const char* prefix : {"+", "0"}) {
        wrong = compare_readings(word, r, head + prefix + rest, read_word(head + prefix + rest), false);
        if (!wrong.empty())
            return wrong;
    }
    return compare_readings(word, r, head + "-" + rest, read_word(head + "-" + rest), true);
}

// ---- the bytes as a recipe -----------------------------------------------

// The input's bytes one at a time, and zeros once they run out.
struct Bytes {
    const std::uint8_t* p;
    std::size_t n;
    unsigned next()
    {
        if (n == 0)
            return 0;
        --n;
        return *p++;
    }
};

struct Recipe {
    char sign = 0;          // 0, '+' or '-'
    std::string space;      // white space before the number
    int zeros = 0;          // leading zeros
    std::string digits;     // 1 to 18 digits
    int stop = -1;          // the full stop's place among the digits, -1 for none
    bool exponent = false;  // an exponent is written
    char e = 'e';
    bool exponent_plus = false;   // a non-negative exponent is written with '+'
    long written = 0;       // the written exponent, 0 when none
    std::string extra;      // digits past the eighteenth significant digit
    char stray = 0;         // a byte after the number that no number continues with, or 0
};

Recipe decode(Bytes& in)
{
    Recipe r;
    unsigned flags = in.next();
    const char signs[] = {0, '+', '-', '-'};
    r.sign = signs[flags & 3];
    r.zeros = static_cast<int>(flags >> 2 & 3);
    for (unsigned n = flags >> 4 & 3; n > 0; --n)
        r.space += " \t\n\v\f\r"[in.next() % 6];
    bool extra = (flags & 0x80) != 0;
    std::size_t count = extra ? 18 : 1 + in.next() % 18;
    for (std::size_t i = 0; i < count; ++i)
        r.digits += static_cast<char>('0' + in.next() % 10);
    if (extra) {
        if (r.digits[0] == '0')
            r.digits[0] = '1';   // 18 significant digits, so that the extra ones are dropped
        for (unsigned n = 1 + in.next() % 4; n > 0; --n)
            r.extra += static_cast<char>('0' + in.next() % 10);
    }
    r.stop = static_cast<int>(in.next() % (count + 2)) - 1;
    unsigned form = in.next();
    switch (form >> 3 & 3) {
    case 0:   // where single precision begins and ends
        r.written = static_cast<long>(in.next()) - 128;
        break;
    case 1:   // the end of the extended range and the written limit
        r.written = 4880 + static_cast<long>(in.next() % 64);
        break;
    case 2:
        r.written = -4880 - static_cast<long>(in.next() % 64);
        break;
    default: {
        unsigned low = in.next();   // two statements: the bytes' order is fixed
        r.written = static_cast<std::int16_t>(low | in.next() << 8);
        break;
    }
    }
    r.exponent = (form & 1) != 0 || r.written != 0;
    r.e = (form & 2) != 0 ? 'E' : 'e';
    r.exponent_plus = (form & 4) != 0;
    if ((flags & 0x40) != 0) {
        unsigned c = in.next();
        r.stray = c == 0 || (c >= '0' && c <= '9') ? 'x' : static_cast<char>(c);
    }
    return r;
}

std::string word_of(const Recipe& r)
{
    std::string s = "SX=" + r.space;
    if (r.sign != 0)
        s += r.sign;
    s.append(static_cast<std::size_t>(r.zeros), '0');
    for (std::size_t i = 0; i <= r.digits.size(); ++i) {
        if (static_cast<int>(i) == r.stop)
            s += '.';
        if (i < r.digits.size())
            s += r.digits[i];
    }
    s += r.extra;
    if (r.exponent) {
        s += r.e;
        if (r.written < 0)
            s += '-';
        else if (r.exponent_plus)
            s += '+';
        s += std::to_string(r.written < 0 ? -r.written : r.written);
    }
    if (r.stray != 0)
        s += r.stray;
    return s;
}

// The digits as an integer and the power of ten the recipe gives them.
std::uint64_t digits_of(const Recipe& r)
{
    std::uint64_t d = 0;
    for (char c : r.digits)
        d = d * 10 + static_cast<std::uint64_t>(c - '0');
    return d;
}

long e10_of(const Recipe& r)
{
    long n = static_cast<long>(r.digits.size());
    if (r.stop >= 0)
        return r.written - (n - r.stop);
    return r.written + static_cast<long>(r.extra.size());   // dropped, but still tens
}

std::string check_recipe(const std::uint8_t* data, std::size_t size)
{
    Bytes in{data, size};
    Recipe r = decode(in);
    std::string word = word_of(r);
    Reading got = read_word(word), expected;
    std::string wrong = expected_reading(digits_of(r), e10_of(r), r.written, r.sign == '-', &expected);
    if (!wrong.empty())
        return shown(word) + ": " + wrong;
    wrong = compare_readings(word, got, "the verified steps", expected, false);
    if (!wrong.empty())
        return wrong;

    // Each part that the rules ignore, dropped.
    Recipe v = r;
    v.space.clear();
    wrong = compare_readings(word, got, word_of(v), read_word(word_of(v)), false);
    v = r;
    v.zeros = 0;
    if (wrong.empty())
        wrong = compare_readings(word, got, word_of(v), read_word(word_of(v)), false);
    v = r;
    v.stray = 0;
    if (wrong.empty())
        wrong = compare_readings(word, got, word_of(v), read_word(word_of(v)), false);
    v = r;
    v.extra.assign(r.extra.size(), '0');
    if (wrong.empty())
        wrong = compare_readings(word, got, word_of(v), read_word(word_of(v)), false);
    if (!wrong.empty())
        return wrong;

    // No sign and a plus read alike; a minus flips the sign bit alone.
    Recipe plus = r, minus = r, none = r;
    plus.sign = '+';
    minus.sign = '-';
    none.sign = 0;
    Reading p = read_word(word_of(plus));
    wrong = compare_readings(word_of(plus), p, word_of(none), read_word(word_of(none)), false);
    if (wrong.empty())
        wrong = compare_readings(word_of(plus), p, word_of(minus), read_word(word_of(minus)), true);
    if (!wrong.empty())
        return wrong;

    // The full stop moved among the digits, and the written exponent moved
    // against it, as long as both stay inside the written limit.
    long n = static_cast<long>(r.digits.size());
    long to = static_cast<long>(in.next() % static_cast<unsigned>(n + 1));
    long at = r.stop < 0 ? n : r.stop;
    v = r;
    v.stop = static_cast<int>(to);
    v.written = r.written + at - to;
    v.exponent = r.exponent || v.written != 0;
    if (!r.extra.empty() || r.written > 4932 || r.written < -4932 || v.written > 4932 || v.written < -4932)
        return "";
    return compare_readings(word, got, word_of(v), read_word(word_of(v)), false);
}

} // namespace

Reading read_word(const std::string& word)
{
    Reading r{0, false, 0, 0};
    ArgWord w{};
    set_run_end_hook(throw_run_ended);
    try {
        r.items = scan_argument(word.c_str(), &w);
    } catch (const RunEnded& e) {
        r.fault = true;
        r.status = e.status;
    }
    set_run_end_hook(nullptr);
    if (r.items == 3 && !r.fault)
        std::memcpy(&r.bits, &w.value, sizeof r.bits);
    return r;
}

std::string expected_reading(std::uint64_t digits, long e10, long written, bool negative, Reading* out)
{
    std::uint32_t sign = negative ? sign_bit : 0u;
    *out = Reading{3, false, 0, 0};
    if (written > 4932) {
        out->bits = sign | 0x7f800000u;
        return "";
    }
    if (written < -4932) {
        out->bits = sign;
        return "";
    }
    std::string what = "extended_from_decimal(" + std::to_string(digits) + ", " + std::to_string(e10) + ")";
    Extended v;
    bool in_range = extended_from_decimal(digits, e10, &v);
    std::string wrong = verify_decimal(digits, e10, in_range, v);
    if (!wrong.empty())
        return what + " gave " + (in_range ? describe(v) : "out of range") + ": " + wrong;
    if (!in_range) {
        out->fault = true;
        out->status = 1;
        return "";
    }
    std::uint32_t bits = extended_to_single_truncating(v);
    wrong = verify_single_truncating(v, bits);
    if (!wrong.empty()) {
        char b[16];
        std::snprintf(b, sizeof b, "%08x", static_cast<unsigned>(bits));
        return "extended_to_single_truncating(" + describe(v) + ") of " + what + " gave " + b + ": " + wrong;
    }
    out->bits = sign | bits;
    return "";
}

std::string compare_readings(const std::string& a, const Reading& ra, const std::string& b, const Reading& rb,
                             bool negated)
{
    bool same = ra.fault == rb.fault &&
                (ra.fault ? ra.status == rb.status
                          : ra.items == rb.items && (ra.items < 3 || rb.bits == (ra.bits ^ (negated ? sign_bit : 0u))));
    if (same)
        return "";
    return shown(a) + " gave " + reading_text(ra) + " but " + shown(b) + " gave " + reading_text(rb) +
           (negated ? " (the negation expected)" : " (the same expected)");
}

std::string check_number_input(const std::uint8_t* data, std::size_t size)
{
    std::string word(reinterpret_cast<const char*>(data), size);
    std::string wrong = check_word(word.c_str());   // an argument word ends at its first NUL
    return wrong.empty() ? check_recipe(data, size) : wrong;
}
