// The headless OpenGL ES 1.1 context that the drawing tests, tools/kshot and the world-frame
// benchmark draw into: EGL on Mesa's surfaceless platform (chosen in code, whatever EGL_PLATFORM
// says), the config with exactly 5-6-5 colour bits (the device's) and a 16-bit depth buffer, a
// 320 x 480 pbuffer (the device surface) and a GLES 1 context, made once per process and kept current on the
// thread that made it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace headless_gles {

struct Context {
    bool ok = false;
    // Why there is no context, when ok is false.
    std::string failure;
    // Colour bits of the chosen config.
    int redBits = 0, greenBits = 0, blueBits = 0;
    // Depth bits of the chosen config (16 where Mesa offers them).
    int depthBits = 0;
};

// Makes the context on first use; later calls give the same answer.
const Context& makeCurrent();

// The 320 x 480 pbuffer turned into the 480 x 320 game picture as RGBA bytes, rows from the
// top: game pixel (gx, gy) is device pixel (319 - gy, gx).
std::vector<uint8_t> readGamePicture();

}  // namespace headless_gles
