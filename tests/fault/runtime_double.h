// A double of the library's runtime seam (stream/runtime.h), linked in place of
// stream/runtime.cpp: it passes every call on to the real runtime and fails the ones a test
// asks for, with the errno a real device would leave.
#ifndef KAVO_TESTS_RUNTIME_DOUBLE_H
#define KAVO_TESTS_RUNTIME_DOUBLE_H

#include <cstddef>
#include <cstdint>

namespace runtimedouble {

struct Plan {
    int readError = 0;               // every read gives 0 items with this errno (EIO)
    size_t shortWriteItems = SIZE_MAX;  // a write of more items writes this many, with ENOSPC
    int failingWrite = 0;            // the n-th write from now (1 = the next) and every later one
                                     // fails with ENOSPC; formatted output counts as a write
    int closeError = 0;              // a close closes the stream, then fails with this errno
};

// The faults in force; reset() puts back a plan without any and zeroes the counts.
Plan& plan();
void reset();

// How many times each call reached the runtime since the last reset().
struct Counts {
    int opens = 0;
    int reads = 0;
    int writes = 0;
    int closes = 0;
};
const Counts& counts();

}  // namespace runtimedouble

#endif
