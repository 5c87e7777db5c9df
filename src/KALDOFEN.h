// SPDX-License-Identifier: MIT
// Run control: the phases of a run, in the order main calls them.
#pragma once

// The start-up phase: factors to 1, the usage text when no file name was
// given (status -1), the model file opened for update, the bounding-box
// scan, then the arguments. Returns only when the run may go on.
void init();

// Prints the usage text; the caller ends the run with status -1.
void usage();

// The argument phase: reads argv[2] on into the three factors. Every
// rejected word gets its own message line, in order; if any was rejected
// the usage text follows and the run ends with status -1, before anything
// is written to the file.
void read_arguments();

// Prints the banner and the point count, then the bounds report (a file
// name alone) or the rescale (any argument after it).
void remap();

// Prints the closing line feed; a report whose output was lost ends with
// status 1.
void end_output();

// The whole run, main itself, as the harnesses see it: the tests and the
// fuzzer link this same compiled run control with its entry renamed
// kaldofen_main (the build does that), since they have a main of their own.
extern "C" int kaldofen_main(int argc, char** argv);   // main is never mangled
