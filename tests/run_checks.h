// SPDX-License-Identifier: MIT
// What the run fuzz target and the replay of its corpus hold every whole
// run to, in one place.
#pragma once

#include <string>
#include <vector>

// A run input: a word count (the first byte modulo 5), that many words
// each ended by a NUL, then the model file's bytes.
struct RunSeed {
    std::vector<std::string> words;
    std::string model;
};

// The words and the model of a non-empty input.
RunSeed parse_run_seed(const std::string& bytes);

// What is wrong with a run of `words` on `before` that ended with `status`
// and left `after`, or "" when nothing is: the status is 0, 1 or 255; the
// file kept its length; a run that did not end with 0 left it
// byte-identical; a run that did changed no byte outside the first 12 of
// each point record, and a report none at all.
std::string check_run(const std::vector<std::string>& words, const std::string& before, int status,
                      const std::string& after);
