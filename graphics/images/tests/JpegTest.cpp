/*
 * Checks the JPEG reader and writer against pictures made or encoded in memory. The reading tests
 * encode pixels with makeJpeg, pass the bytes to decodeAs and look at format, size and a few
 * samples, with tolerances because JPEG is lossy. The writing tests go through writeToBytes, which
 * runs writeJPEG into a memory block, and compare the result byte for byte with makeJpeg at the
 * same quality. Broken, cut and unsupported input has to end in a failed result, with a log
 * message where the reader is concerned.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "graphics/images/GraphicsGlobals.h"
#include "graphics/images/ImageReaders.h"
#include "graphics/images/ImageWriters.h"
#include "graphics/images/tests/CodecTestSupport.h"
#include "testing/LogCapture.h"

// Everything below is local to this file (the tests build in unity batches).
namespace jpeg_test {

namespace {

using namespace codec_test;

// One channel becomes format 4 with one byte per pixel, three channels format 2 with three bytes.
// Index 15 is the last pixel of the first 16-pixel row, so 15 * 3 is its red sample and 15 * 3 + 2
// its blue one.
TEST(Jpeg, GreyColourAndCmyk) {
    const auto grey = decodeAs("grey.jpg", makeJpeg(gradient(16, 8, 1), 16, 8, 1, JCS_GRAYSCALE, 90));
    ASSERT_TRUE(grey);
    EXPECT_EQ(grey->format, 4);
    EXPECT_EQ(grey->bytesPerPixel, 1);
    EXPECT_EQ(grey->width, 16);
    EXPECT_EQ(grey->height, 8);
    EXPECT_NEAR(grey->data[15], 255, 4);  // the right end of the ramp

    const auto colour = decodeAs("colour.jpg", makeJpeg(gradient(16, 8, 3), 16, 8, 3, JCS_RGB, 95));
    ASSERT_TRUE(colour);
    EXPECT_EQ(colour->format, 2);
    EXPECT_EQ(colour->bytesPerPixel, 3);
    EXPECT_NEAR(colour->data[15 * 3], 255, 24);  // chroma is subsampled
    EXPECT_NEAR(colour->data[15 * 3 + 2], 128, 24);

    // Created only now, so that the count of one covers the refused CMYK picture alone.
    testing_support::LogCapture log;
    EXPECT_FALSE(decodeAs("cmyk.jpg", makeJpeg(gradient(8, 8, 4), 8, 8, 4, JCS_CMYK, 90)));
    EXPECT_EQ(log.texts("files").size(), 1u);
}

TEST(Jpeg, CutFileLoadsWholeAndGarbageFailsQuietly) {
    // A busy picture, so that the scan data (not the tables) makes most of the file.
    std::vector<uint8_t> busy(64 * 64 * 3);
    // The multiplier makes neighbouring bytes differ strongly, which compresses badly and so gives
    // a long scan. Values run from 0 to 250.
    for (size_t i = 0; i < busy.size(); ++i) busy[i] = static_cast<uint8_t>((i * 7919) % 251);
    const std::string whole = makeJpeg(busy, 64, 64, 3, JCS_RGB, 90);
    // A file cut in the middle of its scan still gives a bitmap of full size. The scan runs from
    // top to bottom, so the first row lies before the cut and must equal that of the whole file;
    // 64 * 3 = 192 bytes are compared.
    const auto half = decodeAs("half.jpg", whole.substr(0, whole.size() / 2));
    ASSERT_TRUE(half);
    EXPECT_EQ(half->width, 64);
    EXPECT_EQ(half->height, 64);
    const auto full = decodeAs("whole.jpg", whole);
    ASSERT_TRUE(full);
    EXPECT_EQ(std::vector<uint8_t>(half->data, half->data + 64 * 3),
              std::vector<uint8_t>(full->data, full->data + 64 * 3));

    testing_support::LogCapture log;
    std::string garbage(300, '\0');
    // The first bytes are 11 and 48, so the data does not begin with the JPEG marker FF D8.
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>(i * 37 + 11);
    EXPECT_FALSE(decodeAs("garbage.jpg", garbage));
    // A JPEG start followed by nonsense, and one cut inside its header: the library's fatal
    // errors come back as a failed read.
    EXPECT_FALSE(decodeAs("broken.jpg", std::string("\xFF\xD8\xFF\xDB\x00\x02", 6) + garbage));
    EXPECT_FALSE(decodeAs("header.jpg", whole.substr(0, 40)));
    EXPECT_FALSE(decodeAs("empty.jpg", ""));
    // One message for each of the four failed reads: garbage, broken, header and empty.
    EXPECT_EQ(log.texts("files").size(), 4u);
}

// Writes into a block of 1 MiB and returns the bytes up to the stream's final position, so a write
// refused before any output gives an empty string. The result of writeJPEG is stored only when the
// caller passes ok.
std::string writeToBytes(TBitmap& bitmap, bool* ok = nullptr) {
    std::vector<char> block(1 << 20);
    MemStream stream(static_cast<uint32_t>(block.size()), block.data(), false, true, false);
    const bool written = writeJPEG(&bitmap, &stream);
    if (ok) *ok = written;
    return std::string(block.data(), stream.getPosition());
}

// The height limit applies to rows only: 10 x 5000 is refused while 5000 x 10 is written. Format
// 3, with four bytes per pixel, is refused too, and a refusal leaves nothing in the stream.
TEST(Jpeg, WriterLimitsAndQuality) {
    TBitmap tall(10, 5000, false, 2), wide(5000, 10, false, 2), rgba(4, 4, false, 3);
    bool ok = true;
    EXPECT_TRUE(writeToBytes(tall, &ok).empty());
    EXPECT_FALSE(ok);
    EXPECT_FALSE(writeToBytes(wide, &ok).empty());
    EXPECT_TRUE(ok);
    EXPECT_TRUE(writeToBytes(rgba, &ok).empty());
    EXPECT_FALSE(ok);

    const std::vector<uint8_t> pixels = gradient(32, 16, 3);
    TBitmap bitmap(32, 16, false, 2);
    std::copy(pixels.begin(), pixels.end(), bitmap.data);
    // jpegQuality is global, so the old value is kept here and put back after the loop.
    const uint32_t saved = jpegQuality;
    struct Case {
        uint32_t quality;
        // The quality the library is expected to get. Values above 100 are capped, so 250 must
        // give the same bytes as an encode at 100.
        int libraryQuality;
    } cases[] = {{50, 50}, {250, 100}, {90, 90}};
    for (const Case& c : cases) {
        jpegQuality = c.quality;
        EXPECT_EQ(writeToBytes(bitmap), makeJpeg(pixels, 32, 16, 3, JCS_RGB, c.libraryQuality)) << c.quality;
    }
    jpegQuality = saved;

    // Grey bitmaps are written as one channel; the file reads back as grey.
    TBitmap grey(8, 8, false, 4);
    std::fill(grey.data, grey.data + 64, 77);
    const auto back = decodeAs("back.jpg", writeToBytes(grey));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->format, 4);
    // Index 20 is row 2, column 4 of the 8 x 8 picture; a flat area survives the compression
    // almost unchanged.
    EXPECT_NEAR(back->data[20], 77, 2);
}

// The 100 bytes cannot hold even the tables in front of the picture data, so the stream fills up
// during the write. That has to come back as false and not as a short file reported as written.
TEST(Jpeg, FullStreamFailsTheWrite) {
    TBitmap bitmap(64, 64, false, 2);
    for (uint32_t i = 0; i < bitmap.size; ++i) bitmap.data[i] = static_cast<uint8_t>(i * 131);
    char small[100];
    MemStream stream(sizeof small, small, false, true, false);
    EXPECT_FALSE(writeJPEG(&bitmap, &stream));
}

}  // namespace

}  // namespace jpeg_test
