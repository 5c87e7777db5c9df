// SPDX-License-Identifier: MIT
// The three standard streams of a run: kept on real descriptors so that the
// model file can never land on one, and the standard output checked.
#pragma once

#include <cstdio>

#include "platform.h"

// Opens the null device on any of descriptors 0, 1 and 2 that is closed.
// A model file opened afterwards cannot take one of their numbers, so the
// program's texts never go into it. Called first thing in a run, before
// anything is opened or printed. If the null device can't be opened the
// run ends with status 1: going on could write into the user's file.
void keep_standard_descriptors();

// Makes the standard output unbuffered, so that each text goes out the
// moment it is printed and everything printed before a run ends early is
// out. A stream that refuses is a standard output that can't be written.
void unbuffer_standard_output();

// The standard stream a refusal may be said on: the standard output when
// it is known to be another file than the model, else the standard error
// when that is, else none (null).
std::FILE* stream_apart_from_model(StreamIs out, StreamIs err);

// Ends the run with status 1 when the standard output or the standard
// error may be the model file itself (a redirection such as 1<>model.bin,
// or a stream whose identity could not be read): any text could be
// written into the file. A standard output that may be the model is
// "can't write standard output" on the standard error, a standard error
// that may be "can't write standard error" on the standard output, each
// only where that stream is known to be another file; else nothing is
// said.
void refuse_standard_streams_on_model(StreamIs out, StreamIs err);

// Ends the run with "can't write standard output" on the standard error
// and status 1 unless everything printed on the standard output so far
// went out. A standard output that was closed at start counts as one
// whose writes fail: its texts went to the null device.
void require_standard_output();
