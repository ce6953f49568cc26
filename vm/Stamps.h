// One process-wide sequence of stamps that only grows. Code loads, relinks and suspensions each
// take a stamp, and which of them came first is decided by their stamps, never by the wall clock:
// two events within one clock reading, or on both sides of a clock that stepped back, still keep
// their order.
//
// Game thread only.
#pragma once

#include <cstdint>

namespace vm {

// The next stamp of the sequence (1, 2, ...).
uint64_t nextStamp();
// The last stamp given; 0 before the first.
uint64_t lastStamp();

}  // namespace vm
