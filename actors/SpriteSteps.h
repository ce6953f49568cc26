// The classic sprite each step of the "def" animation shows, by step: the local player writes its
// sprite code (attribute 17) from it and the other players' records are read back through it.
#pragma once

#include <cstdint>
#include <iterator>

inline constexpr int32_t kSpriteSteps[] = {0,  4,  5,  4,  3,  2,  1,  2,  3,  6,  7,  8,  9,  10,
                                           11, 12, 13, 11, 12, 14, 15, 16, 17, 23, 18, 19, 20, 19,
                                           18, 21, 22, 21, 18, 24, 25, 26, 27, 28, 29, 43};
inline constexpr int kSpriteStepCount = static_cast<int>(std::size(kSpriteSteps));
