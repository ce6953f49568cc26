/*
 * Saves bitmaps into a temporary data folder and checks what reaches the disk, the file index and
 * the log. The Saving fixture points the engine at its own folders and empties the index first, so
 * an entry found afterwards comes from the save under test. PNG output is cut into chunks and
 * decoded twice, by the engine and by libpng, so that a mistake shared by the engine's writer and
 * reader still shows. Refused and failed saves must leave no index entry behind.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>

#include "base/FileIndex.h"
#include "base/FileNameCache.h"
#include "base/FolderScan.h"
#include "base/hooks.h"
#include "graphics/images/tests/PngTestSupport.h"
#include "testing/LogCapture.h"
#include "testing/TempDir.h"

namespace {

using testing_support::LogCapture;
using testing_support::TempDir;

struct Chunk {
    std::string type, data;
};

// The chunks after the signature; empty when the signature is wrong.
std::vector<Chunk> chunksOf(const std::string& file) {
    std::vector<Chunk> chunks;
    if (file.compare(0, 8, image_test::pngSignatureBytes()) != 0) return chunks;
    size_t at = 8;
    // A chunk has 12 bytes besides its data: 4 of length, 4 of type and 4 of CRC. The walk ends
    // when fewer are left, and the CRC is stepped over without being compared.
    while (at + 12 <= file.size()) {
        const auto* p = reinterpret_cast<const uint8_t*>(file.data() + at);
        const uint32_t length = uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
        chunks.push_back({file.substr(at + 4, 4), file.substr(at + 8, length)});
        at += 12 + length;
    }
    return chunks;
}

std::vector<std::string> typesOf(const std::vector<Chunk>& chunks) {
    std::vector<std::string> types;
    for (const Chunk& c : chunks) types.push_back(c.type);
    return types;
}

std::unique_ptr<TBitmap> filledBitmap(int width, int height, int format) {
    auto bitmap = std::make_unique<TBitmap>(width, height, false, format);
    // 29 is odd, so the values 3, 32, 61 and so on pass through all 256 before repeating; swapped
    // channels or shifted rows then fail the comparison.
    for (uint32_t i = 0; i < bitmap->size; ++i) bitmap->data[i] = static_cast<uint8_t>(i * 29 + 3);
    return bitmap;
}

class Saving : public ::testing::Test {
protected:
    void SetUp() override {
        setDataFolders(TString(data.path().c_str()), TString(user.path().c_str()));
        cacheFileNames() = false;
        clearFileIndex();
    }
    // gtest destroys the fixture's members after this call, so the engine lets go of the folders
    // before the TempDir objects end.
    void TearDown() override {
        clearFileIndex();
        setDataFolders("", "");
    }
    TString pathOf(const std::string& name) const { return TString(data.file(name).c_str()); }
    bool indexed(const std::string& name) const { return findEntryByFullPath(pathOf(name)) != nullptr; }

    TempDir data;
    TempDir user;
};

TEST_F(Saving, PngChunksAndPixels) {
    // PNG colour type 2 is RGB and 6 is RGBA. A name without an extension, or with .gif or .tga,
    // still gets PNG bytes.
    struct Case {
        const char* name;
        int format;
        char colourType;
    } cases[] = {{"rgb.png", 2, 2}, {"rgba.PNG", 3, 6}, {"plain", 2, 2}, {"a.gif", 3, 6}, {"b.tga", 2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto bitmap = filledBitmap(5, 3, c.format);
        ASSERT_TRUE(bitmap->save(pathOf(c.name)));
        const std::string file = data.read(c.name);
        const auto chunks = chunksOf(file);
        ASSERT_EQ(typesOf(chunks), (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
        // IHDR data holds the width in bytes 0-3 and the height in 4-7, then the bit depth at 8
        // and the colour type at 9.
        EXPECT_EQ(chunks[0].data[9], c.colourType);
        EXPECT_EQ(chunks[0].data[8], 8);
        auto engine = image_test::decodePng(file);
        ASSERT_TRUE(engine);
        EXPECT_EQ(image_test::pixelsOf(*engine), image_test::pixelsOf(*bitmap));
        const auto reference = image_test::decodeWithLibpng(file);
        EXPECT_EQ(reference, image_test::pixelsOf(*bitmap));
        EXPECT_TRUE(indexed(c.name));  // announced with notifyFileUpdated(path, false)
    }
}

TEST_F(Saving, OnePixelIdatAndMissingFolders) {
    TBitmap bitmap(1, 1, false, 2);
    bitmap.data[0] = 10, bitmap.data[1] = 20, bitmap.data[2] = 30;
    ASSERT_TRUE(bitmap.save(pathOf("new/deeper/one.png")));
    const auto chunks = chunksOf(data.read("new/deeper/one.png"));
    ASSERT_EQ(chunks.size(), 3u);
    // The single row is filter byte 0 and the three colour bytes. Comparing the whole zlib stream
    // also pins the compression level, 9, which a decode could not reveal.
    const uint8_t raw[4] = {0, 10, 20, 30};
    uLongf size = compressBound(4);
    std::string expected(size, '\0');
    compress2(reinterpret_cast<Bytef*>(expected.data()), &size, raw, 4, 9);
    expected.resize(size);
    EXPECT_EQ(chunks[1].data, expected);
    EXPECT_TRUE(indexed("new/deeper/one.png"));
}

TEST_F(Saving, IncompressibleImageRoundTrips) {
    // Deflate makes random rows slightly larger: the buffer must hold compressBound bytes.
    TBitmap bitmap(2048, 2048, false, 2);
    std::mt19937 random(7);
    for (uint32_t i = 0; i < bitmap.size; i += 4) {
        const uint32_t value = random();
        std::memcpy(bitmap.data + i, &value, std::min<uint32_t>(4, bitmap.size - i));
    }
    ASSERT_TRUE(bitmap.save(pathOf("noise.png")));
    auto back = image_test::decodePng(data.read("noise.png"));
    ASSERT_TRUE(back);
    EXPECT_TRUE(std::equal(bitmap.data, bitmap.data + bitmap.size, back->data));
}

TEST_F(Saving, JpegAndBmpByExtension) {
    auto rgb = filledBitmap(8, 8, 2);
    ASSERT_TRUE(rgb->save(pathOf("photo.JPG")));
    EXPECT_EQ(data.read("photo.JPG").substr(0, 2), "\xFF\xD8");
    ASSERT_TRUE(rgb->save(pathOf("picture.bmp")));
    // 54 is the 14-byte file header plus the 40-byte info header. A row takes 8 * 3 = 24 bytes, a
    // multiple of 4, so it needs no padding.
    EXPECT_EQ(data.read("picture.bmp").size(), 54u + 8 * 24);
    EXPECT_TRUE(indexed("picture.bmp"));
}

// Format 0 is refused as PNG and format 3 as JPEG. The refusal must come before the file is opened
// for writing, which would truncate the old contents.
TEST_F(Saving, RefusedBitmapsLeaveTheDiskAsItWas) {
    TBitmap indexedBitmap(2, 2, false, 0);
    auto rgba = filledBitmap(2, 2, 3);
    data.write("kept.png", "old contents");
    data.write("kept.jpg", "old jpeg");
    LogCapture log;
    EXPECT_FALSE(indexedBitmap.save(pathOf("kept.png")));
    EXPECT_FALSE(rgba->save(pathOf("kept.jpg")));
    EXPECT_FALSE(indexedBitmap.save(pathOf("fresh.png")));
    EXPECT_FALSE(rgba->save(pathOf("fresh.jpeg")));
    EXPECT_EQ(data.read("kept.png"), "old contents");
    EXPECT_EQ(data.read("kept.jpg"), "old jpeg");
    EXPECT_FALSE(data.exists("fresh.png"));
    EXPECT_FALSE(data.exists("fresh.jpeg"));
    EXPECT_FALSE(indexed("kept.png"));
    EXPECT_FALSE(indexed("kept.jpg"));
    EXPECT_TRUE(log.texts().empty());
}

TEST_F(Saving, UnwritablePathLogsOneLine) {
    // A regular file stands where the path needs a folder, so the parent folders cannot be
    // created.
    data.write("afile", "x");
    auto rgb = filledBitmap(2, 2, 2);
    LogCapture log;
    const TString path = pathOf("afile/under/a/file.png");
    EXPECT_FALSE(rgb->save(path));
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].text, "Failed to open file '" + std::string(path.text()) + "' for writing.");
    EXPECT_EQ(log.lines()[0].category, "files");
    EXPECT_FALSE(indexed("afile/under/a/file.png"));
    // A path that is a folder.
    log.clear();
    EXPECT_FALSE(rgb->save(TString(data.path().c_str())));
    EXPECT_EQ(log.texts("files").size(), 1u);
}

}  // namespace
