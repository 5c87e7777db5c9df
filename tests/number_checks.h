// SPDX-License-Identifier: MIT
// The checks of the argument reader that the number fuzz target runs on
// every input and the corpus test runs on every seed: relations between
// words that the number rules say must read alike, and the bits of built
// words against the exact steps, each step confirmed by the verifier.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// What scan_argument made of a word: the items converted, whether the run
// ended in a fault instead (its status in `status`), and the value's bits
// when all three items were converted.
struct Reading {
    int items;
    bool fault;
    int status;
    std::uint32_t bits;
};

// Reads the word with scan_argument; the end of the run is caught. A fault
// still prints its message on the standard error.
Reading read_word(const std::string& word);

// What the reader must make of a number with the digits (below 10^18)
// and the power of ten e10 that they need, written with the exponent
// `written` and a minus sign when `negative`: the rule for a written
// exponent beyond ±4932, otherwise extended_from_decimal and
// extended_to_single_truncating, each result confirmed by the verifier.
// Returns "" and sets *out, or says which step is wrong.
std::string expected_reading(std::uint64_t digits, long e10, long written, bool negative, Reading* out);

// "" when a and b agree (with b the negation of a when `negated`), else
// both readings and the two words.
std::string compare_readings(const std::string& a, const Reading& ra, const std::string& b, const Reading& rb,
                             bool negated);

// All checks on one input: the bytes as a word (up to the first NUL), and
// the bytes as the recipe of a built word. Returns "" or the first fault.
std::string check_number_input(const std::uint8_t* data, std::size_t size);
