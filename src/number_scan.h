// SPDX-License-Identifier: MIT
// The reader of argument words, the pattern "%c%c=%f" with kaldofen's own
// number rules. The C library's scanf and strtof are not used: they accept
// other forms (inf, nan, hexadecimal, a locale's decimal comma) and round
// once where kaldofen rounds twice.
#pragma once

// One argument word as the pattern reads it.
struct ArgWord {
    char operation;   // the first byte: S or s scales, B or b fits to a width
    char axis;        // the second byte: X, Y, Z or A, either case
    float value;
    int length;       // at three items: the bytes of the word the pattern
                      // read, up to the number's last byte; the rest of the
                      // word, from here on, is ignored
};

// Reads `word` by "%c%c=%f" and returns how many of the three items were
// converted (0 to 3); the word is well-formed only at 3. The first two
// items are any two bytes, then '=' must follow at once, then a number.
// Anything after the number is ignored; at 3, out->length says where the
// number ended (a word read whole has length strlen(word)). A number beyond the extended range
// is the floating-point fault "Overflow".
int scan_argument(const char* word, ArgWord* out);

// The number after '=': white space (the six bytes " \t\n\v\f\r") skipped;
// an optional sign; decimal digits with at most one full stop and at least
// one digit; an optional exponent, where an e or E (and a sign) that no
// digit follows is exponent 0. Right after an explicit sign, INF and NAN in
// capitals are an infinity and a quiet NaN of that sign.
//
// The value: the first 18 significant digits exactly, later ones dropped
// without rounding; a written exponent above 4932 in magnitude gives an
// infinity or a zero of the number's sign; otherwise the digits times the
// power of ten are rounded once to the 64-bit extended significand (beyond
// the extended range: "Overflow"), and that is taken to single precision:
// 2^128 or more becomes an infinity, [2^127, 2^128) is truncated toward
// zero, non-zero below 2^-149 becomes a zero of its sign, and the rest
// rounds to nearest, ties to even.

// The bytes of one number as the grammar above takes them apart, before
// any value is formed from them.
struct NumberText {
    bool negative;            // a minus sign was written
    char special;             // 'I' or 'N' for INF or NAN after a sign, else '\0'
    const char* digits;       // the digits and their full stop, if any: every
    const char* digits_end;   // byte from digits up to digits_end is one
    long exponent;            // the written exponent, 0 where there is none;
                              // once past 1000000 in magnitude it grows no more
    const char* end;          // the byte after the number
};

// Finds the number at the start of `text` (white space skipped) by the
// grammar above and returns true with its parts in *out, or false where
// there is none. It forms no value, so it raises no fault: the value is
// scan_argument's, or the caller's own from the parts.
bool read_number_text(const char* text, NumberText* out);
