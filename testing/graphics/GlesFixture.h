// The headless OpenGL ES 1.1 context of the drawing tests: EGL on Mesa's surfaceless platform
// (chosen in code, whatever EGL_PLATFORM says), the config with exactly 5-6-5 colour bits, a
// 320 × 480 pbuffer and a GLES 1 context, made once per test binary and kept current.
//
//   class MyTest : public testing_support::GlesTest { ... };   // fails when there is no context
//
// Also reads a texture back through a framebuffer object and writes pixels as PNG files for a
// person to look at.
#pragma once

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

class TDrawingPanelPort;

namespace testing_support {

class GlesContext {
public:
    // The process-wide context, made on first use; check ok().
    static GlesContext& shared();
    bool ok() const { return ok_; }
    const std::string& failure() const { return failure_; }
    // Colour bits of the chosen config.
    int redBits = 0, greenBits = 0, blueBits = 0;

private:
    GlesContext();
    bool ok_ = false;
    std::string failure_;
};

// RGBA bytes of a width × height texture (rows top to bottom as stored), read through a
// framebuffer object; empty when the texture cannot be attached.
std::vector<uint8_t> readTexturePixels(GLuint texture, int width, int height);

// The 320 x 480 framebuffer as 5-6-5 words, rows from the top of the device down: read as
// GL_RGB / GL_UNSIGNED_SHORT_5_6_5 when that is the implementation's read format (Mesa's is),
// else as RGBA bytes reduced to 5-6-5.
std::vector<uint16_t> readFramebuffer565();

// Writes RGBA (4 bytes) or grey (1 byte) pixels as a PNG under $KELNO_TEST_PNG_DIR (default
// /tmp/kelno-test-png/); returns the path, empty when nothing was written.
std::string writePng(const std::string& name, const uint8_t* pixels, int width, int height,
                     int bytesPerPixel);

// The pixel of a 32-bit software panel as 0xRRGGBB.
uint32_t panelRgbAt(TDrawingPanelPort& panel, int x, int y);
// The first width × height pixels of a 32-bit software panel as an opaque PNG (see writePng).
std::string writePanelPng(const std::string& name, TDrawingPanelPort& panel, int width, int height);

class GlesTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

}  // namespace testing_support
