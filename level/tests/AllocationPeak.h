// The peak of the bytes held through operator new since the last reset, for tests that show a
// reader keeps its memory to what a file's used part needs. The level tests replace the global
// operator new and delete with counting ones (AllocationPeak.cpp); malloc'd texts are not seen.
#pragma once

#include <cstddef>

namespace allocation_peak {

// Starts a new peak from the bytes held now.
void reset();
// The most bytes held beyond those at the last reset.
size_t peakSinceReset();

}  // namespace allocation_peak
