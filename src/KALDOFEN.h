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

// The run on its words, all that main does once the console handler is in
// place (take_console_interrupts, first thing) and the words are those the
// user typed (take_command_line): the floating-point policy, the standard
// streams, then init, remap, the close and end_output. Returns 0 when the
// run ends well; every other end is end_run's. The tests and the fuzzer
// make whole runs in-process through it, on words of their own, with this
// same compiled run control (the build renames its main out of their way,
// since they have a main of their own).
int kaldofen_run(int argc, char** argv);
