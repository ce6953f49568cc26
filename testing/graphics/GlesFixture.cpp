/*
 * Gives drawing tests a current GLES context and reads results back from textures, the framebuffer
 * and software panels. GlesContext copies the outcome of the headless setup once, and GlesTest
 * checks it before each test and resets the drawing globals around it. The readback functions work
 * on whatever context is current, so that setup has to come first. Panel pictures are converted to
 * RGBA and then take the same PNG path as other pixels.
 */
#include "testing/graphics/GlesFixture.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES/glext.h>

#include <sys/stat.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/TString.h"
#include "graphics/GLCalls.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/images/TBitmap.h"
#include "testing/headless/HeadlessGles.h"

namespace testing_support {

GlesContext& GlesContext::shared() {
    // Allocated once and never deleted, so the reference stays valid even while other statics are
    // being destroyed at exit.
    static GlesContext* context = new GlesContext;
    return *context;
}

GlesContext::GlesContext() {
    const headless_gles::Context& context = headless_gles::makeCurrent();
    ok_ = context.ok;
    failure_ = context.failure;
    redBits = context.redBits;
    greenBits = context.greenBits;
    blueBits = context.blueBits;
}

std::vector<uint8_t> readTexturePixels(GLuint texture, int width, int height) {
    std::vector<uint8_t> pixels;
    // The framebuffer object is an extension of GLES 1.1: its entry points come from EGL.
    static const auto gen =
        reinterpret_cast<PFNGLGENFRAMEBUFFERSOESPROC>(eglGetProcAddress("glGenFramebuffersOES"));
    static const auto bind =
        reinterpret_cast<PFNGLBINDFRAMEBUFFEROESPROC>(eglGetProcAddress("glBindFramebufferOES"));
    static const auto attach =
        reinterpret_cast<PFNGLFRAMEBUFFERTEXTURE2DOESPROC>(eglGetProcAddress("glFramebufferTexture2DOES"));
    static const auto status = reinterpret_cast<PFNGLCHECKFRAMEBUFFERSTATUSOESPROC>(
        eglGetProcAddress("glCheckFramebufferStatusOES"));
    static const auto drop =
        reinterpret_cast<PFNGLDELETEFRAMEBUFFERSOESPROC>(eglGetProcAddress("glDeleteFramebuffersOES"));
    // With an entry point absent the result is the empty vector, the same answer as for an
    // incomplete framebuffer.
    if (!gen || !bind || !attach || !status || !drop) return pixels;
    GLuint framebuffer = 0;
    gen(1, &framebuffer);
    bind(GL_FRAMEBUFFER_OES, framebuffer);
    attach(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, texture, 0);
    // Completeness has to be checked before reading: the vector is sized only here, so a texture
    // that cannot be attached gives an empty result instead of zeroed pixels.
    if (status(GL_FRAMEBUFFER_OES) == GL_FRAMEBUFFER_COMPLETE_OES) {
        pixels.resize(size_t(width) * height * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    }
    // Binds the default framebuffer again, so later drawing and readFramebuffer565 use the pbuffer
    // and not the texture.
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
    // Rows are packed without padding, which is the layout the buffer sizes and index arithmetic
    // below assume.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (format == GL_RGB && type == GL_UNSIGNED_SHORT_5_6_5) {
        glReadPixels(0, 0, kWidth, kHeight, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, bottomUp.data());
    } else {
        std::vector<uint8_t> rgba(size_t(kWidth) * kHeight * 4);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        for (size_t i = 0; i < bottomUp.size(); ++i) {
            const uint8_t* p = &rgba[i * 4];
            // Keeps the top 5, 6 and 5 bits of the channels: (255, 128, 0) gives 31 << 11 | 32 <<
            // 5 | 0, which is 0xFC00.
            bottomUp[i] = uint16_t((p[0] >> 3) << 11 | (p[1] >> 2) << 5 | (p[2] >> 3));
        }
    }
    std::vector<uint16_t> pixels(bottomUp.size());
    for (int y = 0; y < kHeight; ++y) {
        // GL returns the bottom row first, so output row 0 is copied from source row 479 and
        // output row 479 from source row 0.
        std::copy_n(&bottomUp[size_t(kHeight - 1 - y) * kWidth], kWidth, &pixels[size_t(y) * kWidth]);
    }
    return pixels;
}

std::string writePng(const std::string& name, const uint8_t* pixels, int width, int height,
                     int bytesPerPixel) {
    const char* folder = std::getenv("KELNO_TEST_PNG_DIR");
    // An unset and an empty variable both select the default folder.
    std::string path = folder && *folder ? folder : "/tmp/kelno-test-png";
    // The result is not checked because the folder usually exists already. Only the last path
    // component is created, so its parent must be there.
    mkdir(path.c_str(), 0755);
    path += "/" + name + ".png";
    // Grey becomes RGBA, so the writer needs no palette.
    TBitmap bitmap(width, height, false, 3);
    if (!bitmap.data) return std::string();
    uint8_t* out = bitmap.data + bitmap.levelOffsets[0];
    for (int i = 0; i < width * height; ++i) {
        for (int c = 0; c < 4; ++c) {
            // A grey value v becomes (v, v, v, 255). A bytesPerPixel other than 1 is read as four
            // bytes per pixel, alpha included.
            out[i * 4 + c] = bytesPerPixel == 1 ? (c == 3 ? 255 : pixels[i]) : pixels[i * 4 + c];
        }
    }
    return bitmap.save(TString(path.c_str())) ? path : std::string();
}

uint32_t panelRgbAt(TDrawingPanelPort& panel, int x, int y) {
    // The pitch is the distance between rows in bytes, not pixels: with a pitch of 1280, pixel (2,
    // 1) starts at byte 1288.
    const uint8_t* p = panel.getPixels() + size_t(y) * panel.getPitch() + size_t(x) * 4;
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

std::string writePanelPng(const std::string& name, TDrawingPanelPort& panel, int width, int height) {
    std::vector<uint8_t> rgba(size_t(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = panel.getPixels() + size_t(y) * panel.getPitch();
        for (int x = 0; x < width; ++x) {
            // Only the three colour bytes are taken from the panel; its fourth byte is replaced by
            // full alpha so the picture is opaque.
            std::memcpy(&rgba[(size_t(y) * width + x) * 4], row + x * 4, 3);
            rgba[(size_t(y) * width + x) * 4 + 3] = 255;
        }
    }
    return writePng(name, rgba.data(), width, height, 4);
}

void GlesTest::SetUp() {
    GlesContext& context = GlesContext::shared();
    // A failed assertion leaves SetUp here and GoogleTest skips the test body, but TearDown still
    // runs. A subclass with its own SetUp has to call this one first.
    ASSERT_TRUE(context.ok()) << context.failure();
    glCalls() = GLCallCounters();
    maxTextureSizeSetting = 1024;
}

void GlesTest::TearDown() {
    glCalls() = GLCallCounters();
    // Writes the fixed value 2048, not the one found in SetUp, so a different limit set before the
    // test is not kept.
    maxTextureSizeSetting = 2048;
}

}  // namespace testing_support
