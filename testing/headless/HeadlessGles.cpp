/*
 * Sets up an off-screen GLES 1 context and turns its portrait pixels into the landscape game
 * picture. Setup runs from display to config to surface and context, and stops at the first step
 * that fails with a reason in the result. That result is made once and shared by later callers.
 * Reading the picture needs the context current on the calling thread.
 */
#include "testing/headless/HeadlessGles.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES/gl.h>

namespace headless_gles {

namespace {

constexpr int kDeviceWidth = 320;
constexpr int kDeviceHeight = 480;
// The device's depth buffer, which the lit pool balls test against.
constexpr int kDepthBits = 16;

Context makeContext() {
    Context made;
    std::string& failure = made.failure;
    // The platform display function is an EGL extension, so it is looked up at run time and may be
    // absent.
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
        failure = "eglGetPlatformDisplayEXT is missing";
        return made;
    }
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
        failure = "no surfaceless EGL display";
        return made;
    }
    eglBindAPI(EGL_OPENGL_ES_API);
    // EGL treats the colour and depth sizes as minimums, so the list may also hold 8-8-8 configs
    // or deeper depth buffers; the loop below does the exact matching.
    const EGLint wanted[] = {EGL_SURFACE_TYPE,
                             EGL_PBUFFER_BIT,
                             EGL_RENDERABLE_TYPE,
                             EGL_OPENGL_ES_BIT,
                             EGL_RED_SIZE,
                             5,
                             EGL_GREEN_SIZE,
                             6,
                             EGL_BLUE_SIZE,
                             5,
                             EGL_DEPTH_SIZE,
                             kDepthBits,
                             EGL_NONE};
    EGLConfig configs[128];
    // Stays 0 when no config is returned, which skips the loop and ends in the failure for a null
    // choice.
    EGLint count = 0;
    eglChooseConfig(display, wanted, configs, 128, &count);
    // Deeper configs come first in the list: the device's 5-6-5 one is picked by its bits, with
    // exactly 16 depth bits where there is such a config.
    EGLConfig chosen = nullptr;
    for (EGLint i = 0; i < count; ++i) {
        EGLint r = 0, g = 0, b = 0, depth = 0;
        eglGetConfigAttrib(display, configs[i], EGL_RED_SIZE, &r);
        eglGetConfigAttrib(display, configs[i], EGL_GREEN_SIZE, &g);
        eglGetConfigAttrib(display, configs[i], EGL_BLUE_SIZE, &b);
        eglGetConfigAttrib(display, configs[i], EGL_DEPTH_SIZE, &depth);
        if (r != 5 || g != 6 || b != 5) continue;
        // The first 5-6-5 config is kept as a fallback and an exact depth match replaces it: with
        // depths 24 then 16, the 24-bit one is held for one round and the 16-bit one wins.
        if (!chosen || depth == kDepthBits) chosen = configs[i];
        if (depth == kDepthBits) break;
    }
    if (!chosen) {
        failure = "no 5-6-5 pbuffer config with a depth buffer";
        return made;
    }
    // Reads the chosen config's real values, since the depth may exceed the 16 bits asked for.
    eglGetConfigAttrib(display, chosen, EGL_DEPTH_SIZE, &made.depthBits);
    eglGetConfigAttrib(display, chosen, EGL_RED_SIZE, &made.redBits);
    eglGetConfigAttrib(display, chosen, EGL_GREEN_SIZE, &made.greenBits);
    eglGetConfigAttrib(display, chosen, EGL_BLUE_SIZE, &made.blueBits);
    const EGLint surfaceAttributes[] = {EGL_WIDTH, kDeviceWidth, EGL_HEIGHT, kDeviceHeight, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(display, chosen, surfaceAttributes);
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE};
    EGLContext context = eglCreateContext(display, chosen, EGL_NO_CONTEXT, contextAttributes);
    if (surface == EGL_NO_SURFACE || context == EGL_NO_CONTEXT ||
        !eglMakeCurrent(display, surface, surface, context)) {
        failure = "no GLES 1 context on a 320x480 pbuffer";
        return made;
    }
    made.ok = true;
    return made;
}

}  // namespace

const Context& makeCurrent() {
    // A failure is remembered as well, so later calls do not try again. EGL binds a context per
    // thread, so a call from another thread returns this result without making the context current
    // there.
    static const Context* context = new Context(makeContext());
    return *context;
}

std::vector<uint8_t> readGamePicture() {
    std::vector<uint8_t> device(size_t(kDeviceWidth) * kDeviceHeight * 4);
    // Waits until all drawing issued so far is complete before the pixels are read.
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kDeviceWidth, kDeviceHeight, GL_RGBA, GL_UNSIGNED_BYTE, device.data());
    // GL rows run from the bottom: device row y is GL row 479 - y.
    std::vector<uint8_t> game(device.size());
    // The picture is turned by a quarter, so its 320 rows run over the device width and its 480
    // columns over the device height.
    for (int gy = 0; gy < kDeviceWidth; ++gy) {
        for (int gx = 0; gx < kDeviceHeight; ++gx) {
            const int dx = kDeviceWidth - 1 - gy, dy = gx;
            // Game pixel (0, 0) is device pixel (319, 0), which lies in GL row 479 and so is the
            // last pixel of the buffer; game pixel (479, 319) is its first.
            const uint8_t* from = &device[(size_t(kDeviceHeight - 1 - dy) * kDeviceWidth + size_t(dx)) * 4];
            uint8_t* to = &game[(size_t(gy) * kDeviceHeight + size_t(gx)) * 4];
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
            // Alpha is forced to opaque because the config was chosen without regard to alpha
            // bits.
            to[3] = 255;
        }
    }
    return game;
}

}  // namespace headless_gles
