// SPDX-License-Identifier: MIT
// The point block of the model file, moved chunk by chunk through one
// fixed buffer: the file is never loaded whole and never changes length.
//
// A pass takes the point block in record order: each chunk is read into
// the buffer and handed to the pass's work as 32-bit words in host order,
// words_per_record to a record (x, y, z and the three words of the tail);
// a write-back pass then writes the chunk back where it was, before the
// next is read, with the coordinates as the work left them and the tails
// as they were read.
#pragma once

#include <cstdint>

#include "model_file/layout.h"

// The buffer: 64 KiB of whole point records, a dozen reads for the
// largest file instead of a seek and three reads per point. Where the
// chunks' edges fall follows from these two alone.
inline constexpr int chunk_bytes = 65536;
inline constexpr int chunk_records = chunk_bytes / point_record_size;

static_assert(chunk_records >= 2, "the scan takes records in pairs");

// What a pass does with each chunk: n records, 1 ≤ n ≤ chunk_records,
// handed to the take(words, n) of the object the work is made of. A
// function and the object, not a virtual call: the program links no C++
// run-time library (no type information), and starts the faster for it.
struct ChunkWork {
    void (*take)(void* object, std::uint32_t* words, int n);
    void* object;
};

template <typename T> ChunkWork work_of(T& object)
{
    return {[](void* o, std::uint32_t* words, int n) { static_cast<T*>(o)->take(words, n); }, &object};
}

enum class Pass { read_only, write_back };

// One pass over the RS.pointcount records of the point block, which
// read_header has found to lie within the file. The first chunk written
// back marks the start of writing (begin_writing). After each read and
// each write the run point seam is called (run_state.h).
void each_chunk(ChunkWork work, Pass pass);
