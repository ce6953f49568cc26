// The fuzz targets compiled into the replay program: each target's entry (libFuzzer's
// LLVMFuzzerTestOneInput, renamed per target) and its set-up (LLVMFuzzerInitialize, or null when
// the target has none). The table is generated from the list of targets.
#pragma once

#include <cstddef>
#include <cstdint>

struct FuzzTarget {
    const char* name;
    int (*entry)(const uint8_t* data, size_t size);
    int (*initialize)(int* argc, char*** argv);
};

extern const FuzzTarget kFuzzTargets[];
extern const size_t kFuzzTargetCount;
