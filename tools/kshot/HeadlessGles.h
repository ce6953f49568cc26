// The headless OpenGL ES 1.1 context kshot draws into: EGL on Mesa's surfaceless platform, a
// 5-6-5 config and a 320 x 480 pbuffer (the device surface), made current on this thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kshot {

// True when the context is current; otherwise false with the reason in failure.
bool makeHeadlessContext(std::string& failure);

// The 320 x 480 pbuffer turned into the 480 x 320 game picture as RGBA bytes, rows from the
// top: game pixel (gx, gy) is device pixel (319 - gy, gx).
std::vector<uint8_t> readGamePicture();

}  // namespace kshot
