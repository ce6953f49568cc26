#include "testing/graphics/GlesFixture.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES/glext.h>

#include <algorithm>
#include <cstdlib>
#include <sys/stat.h>

#include "base/TString.h"
#include "graphics/GLCalls.h"
#include "graphics/images/TBitmap.h"

namespace testing_support {

GlesContext& GlesContext::shared() {
    static GlesContext* context = new GlesContext;
    return *context;
}

GlesContext::GlesContext() {
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
        failure_ = "eglGetPlatformDisplayEXT is missing";
        return;
    }
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
        failure_ = "no surfaceless EGL display";
        return;
    }
    eglBindAPI(EGL_OPENGL_ES_API);
    const EGLint wanted[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES_BIT,
                             EGL_RED_SIZE,     5,               EGL_GREEN_SIZE,      6,
                             EGL_BLUE_SIZE,    5,               EGL_NONE};
    EGLConfig configs[128];
    EGLint count = 0;
    eglChooseConfig(display, wanted, configs, 128, &count);
    // eglChooseConfig lists deeper configs first: the 5-6-5 one is picked by its bits.
    EGLConfig chosen = nullptr;
    for (EGLint i = 0; i < count && !chosen; ++i) {
        EGLint r = 0, g = 0, b = 0;
        eglGetConfigAttrib(display, configs[i], EGL_RED_SIZE, &r);
        eglGetConfigAttrib(display, configs[i], EGL_GREEN_SIZE, &g);
        eglGetConfigAttrib(display, configs[i], EGL_BLUE_SIZE, &b);
        if (r == 5 && g == 6 && b == 5) chosen = configs[i];
    }
    if (!chosen) {
        failure_ = "no 5-6-5 pbuffer config";
        return;
    }
    eglGetConfigAttrib(display, chosen, EGL_RED_SIZE, &redBits);
    eglGetConfigAttrib(display, chosen, EGL_GREEN_SIZE, &greenBits);
    eglGetConfigAttrib(display, chosen, EGL_BLUE_SIZE, &blueBits);
    const EGLint surfaceAttributes[] = {EGL_WIDTH, 320, EGL_HEIGHT, 480, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(display, chosen, surfaceAttributes);
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE};
    EGLContext context = eglCreateContext(display, chosen, EGL_NO_CONTEXT, contextAttributes);
    if (surface == EGL_NO_SURFACE || context == EGL_NO_CONTEXT || !eglMakeCurrent(display, surface, surface, context)) {
        failure_ = "no GLES 1 context on a 320x480 pbuffer";
        return;
    }
    ok_ = true;
}

std::vector<uint8_t> readTexturePixels(GLuint texture, int width, int height) {
    std::vector<uint8_t> pixels;
    // The framebuffer object is an extension of GLES 1.1: its entry points come from EGL.
    static const auto gen = reinterpret_cast<PFNGLGENFRAMEBUFFERSOESPROC>(eglGetProcAddress("glGenFramebuffersOES"));
    static const auto bind = reinterpret_cast<PFNGLBINDFRAMEBUFFEROESPROC>(eglGetProcAddress("glBindFramebufferOES"));
    static const auto attach =
        reinterpret_cast<PFNGLFRAMEBUFFERTEXTURE2DOESPROC>(eglGetProcAddress("glFramebufferTexture2DOES"));
    static const auto status =
        reinterpret_cast<PFNGLCHECKFRAMEBUFFERSTATUSOESPROC>(eglGetProcAddress("glCheckFramebufferStatusOES"));
    static const auto drop =
        reinterpret_cast<PFNGLDELETEFRAMEBUFFERSOESPROC>(eglGetProcAddress("glDeleteFramebuffersOES"));
    if (!gen || !bind || !attach || !status || !drop) return pixels;
    GLuint framebuffer = 0;
    gen(1, &framebuffer);
    bind(GL_FRAMEBUFFER_OES, framebuffer);
    attach(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, texture, 0);
    if (status(GL_FRAMEBUFFER_OES) == GL_FRAMEBUFFER_COMPLETE_OES) {
        pixels.resize(size_t(width) * height * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    }
    bind(GL_FRAMEBUFFER_OES, 0);
    drop(1, &framebuffer);
    return pixels;
}

std::vector<uint16_t> readFramebuffer565() {
    constexpr int kWidth = 320, kHeight = 480;
    std::vector<uint16_t> bottomUp(size_t(kWidth) * kHeight);
    GLint format = 0, type = 0;
    glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_FORMAT_OES, &format);
    glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_TYPE_OES, &type);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (format == GL_RGB && type == GL_UNSIGNED_SHORT_5_6_5) {
        glReadPixels(0, 0, kWidth, kHeight, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, bottomUp.data());
    } else {
        std::vector<uint8_t> rgba(size_t(kWidth) * kHeight * 4);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        for (size_t i = 0; i < bottomUp.size(); ++i) {
            const uint8_t* p = &rgba[i * 4];
            bottomUp[i] = uint16_t((p[0] >> 3) << 11 | (p[1] >> 2) << 5 | (p[2] >> 3));
        }
    }
    std::vector<uint16_t> pixels(bottomUp.size());
    for (int y = 0; y < kHeight; ++y) {
        std::copy_n(&bottomUp[size_t(kHeight - 1 - y) * kWidth], kWidth, &pixels[size_t(y) * kWidth]);
    }
    return pixels;
}

std::string writePng(const std::string& name, const uint8_t* pixels, int width, int height, int bytesPerPixel) {
    const char* folder = std::getenv("KELNO_TEST_PNG_DIR");
    std::string path = folder && *folder ? folder : "/tmp/kelno-test-png";
    mkdir(path.c_str(), 0755);
    path += "/" + name + ".png";
    // Grey becomes RGBA, so the writer needs no palette.
    TBitmap bitmap(width, height, false, 3);
    if (!bitmap.data) return std::string();
    uint8_t* out = bitmap.data + bitmap.levelOffsets[0];
    for (int i = 0; i < width * height; ++i) {
        for (int c = 0; c < 4; ++c) {
            out[i * 4 + c] = bytesPerPixel == 1 ? (c == 3 ? 255 : pixels[i]) : pixels[i * 4 + c];
        }
    }
    return bitmap.save(TString(path.c_str())) ? path : std::string();
}

void GlesTest::SetUp() {
    GlesContext& context = GlesContext::shared();
    ASSERT_TRUE(context.ok()) << context.failure();
    glCalls() = GLCallCounters();
    maxTextureSizeSetting = 1024;
}

void GlesTest::TearDown() {
    glCalls() = GLCallCounters();
    maxTextureSizeSetting = 2048;
}

}  // namespace testing_support
