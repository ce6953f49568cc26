/*
 * Loads small image files through loadBitmapFile and checks what comes back, what is logged and
 * what is asked of the server. The ImageLoading fixture points the data folders at temporary
 * directories and puts a recording server in place of the real one, so each test writes a file,
 * registers it, loads it by name and then compares the bitmap, the log and the recorded names. The
 * recorded names sit in two globals that SetUp empties, because they outlive each fixture. The two
 * GraphicsGlobals tests need no fixture: they check the script variable for the JPEG quality and
 * the signature constants.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/FileIndex.h"
#include "base/FileNameCache.h"
#include "base/FileSystem.h"
#include "base/FolderScan.h"
#include "base/Profiler.h"
#include "base/TResourceObject.h"
#include "base/hooks.h"
#include "graphics/images/GraphicsGlobals.h"
#include "graphics/images/ImageLoading.h"
#include "graphics/images/Install.h"
#include "graphics/images/tests/PngTestSupport.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverseProperties.h"
#include "testing/LogCapture.h"
#include "testing/ScopedSeam.h"
#include "testing/ScopedValue.h"
#include "testing/TempDir.h"

// Everything below is local to this file (the tests build in unity batches).
namespace image_loading_test {

namespace {

using namespace image_test;
using testing_support::LogCapture;
using testing_support::TempDir;

// Filled by RecordingServer through the functions below. The text is copied into a std::string, so
// the entries stay valid after the TString passed in has gone.
std::vector<std::string> requested;
std::vector<std::string> updateChecks;
void recordRequest(const TString& name) {
    requested.emplace_back(name.text());
}
void recordUpdate(const TString& name) {
    updateChecks.emplace_back(name.text());
}

// Makes a 1 x 1 picture of 8-bit grey (colour type 0), so data[0] of the loaded bitmap is exactly
// the byte given here. Giving each file its own value shows which file was loaded.
std::string onePixelPng(char grey) {
    return simplePng(1, 1, 8, 0, std::string(1, grey));
}

class ImageLoading : public ::testing::Test {
protected:
    ScopedValue<TString> network_{currentServerName()};
    struct RecordingServer : GameServer {
        void requestFile(const TString& name) override { recordRequest(name); }
        void requestFileUpdate(const TString& name) override { recordUpdate(name); }
    } server_;
    // Declared after server_ because members are destroyed in reverse order: the seam goes first,
    // while the server it refers to still exists.
    ScopedSeam<GameServer> serverSeam_{server_};

    // The folders are set before the index is cleared, so a test begins with the temporary folders
    // in force and no entries from an earlier test.
    void SetUp() override {
        setDataFolders(TString(data.path().c_str()), TString(user.path().c_str()));
        cacheFileNames() = false;
        clearFileIndex();
        requested.clear();
        updateChecks.clear();
    }
    // Runs before the members are destroyed, so the index and the folder settings stop naming the
    // temporary directories while these still exist.
    void TearDown() override {
        clearFileIndex();
        setDataFolders("", "");
    }
    // Writes the bytes into the data folder and registers the full path that write returns. The
    // tests then load the file by its bare name.
    void addFile(const std::string& name, const std::string& bytes) {
        const std::string path = data.write(name, bytes);
        registerFileByPath(TString(path.c_str()));
    }

    TempDir data;
    TempDir user;
    LogCapture log;
};

// The choice is made by extension order alone: when door.gif turns out to be undecodable, the
// loader does not go on to door.png. Asking for door.png by its full name still works.
TEST_F(ImageLoading, NameWithoutExtensionTakesTheFirstImageExtension) {
    addFile("door.png", onePixelPng('\x50'));
    addFile("door.gif", "GIF89a not really");
    EXPECT_EQ(loadBitmapFile("door"), nullptr);  // door.gif leads the extension list
    EXPECT_EQ(log.texts("files"), (std::vector<std::string>{"Couldn't decode image door.gif"}));
    std::unique_ptr<TBitmap> png(loadBitmapFile("door.png"));
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(png->name, "door.png");
    EXPECT_EQ(png->data[0], 0x50);
}

// With no door.gif registered the search reaches door.png. Passing over the absent name must leave
// no message in any log category, hence texts() without an argument.
TEST_F(ImageLoading, OnlyThePngLeadsWhenItIsAlone) {
    addFile("door.png", onePixelPng('\x51'));
    std::unique_ptr<TBitmap> bitmap(loadBitmapFile("door"));
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->data[0], 0x51);
    EXPECT_TRUE(log.texts().empty());
}

// An extension that names an image type decides the decoder, even when the content disagrees: PNG
// bytes load as picture.dat but fail as picture.gif and photo.jp2. The content is consulted for
// names such as .dat and .bin, and photo.bin fails because its fourth byte is E1 where detection
// wants E0.
TEST_F(ImageLoading, TypeComesFromTheExtensionElseFromTheContent) {
    const std::string png = onePixelPng('\x20');
    std::string jpegExif = "\xFF\xD8\xFF\xE1..JFIF";
    // The zero is appended as a single char, since one inside the literal would end the string
    // when it is built from a C string.
    jpegExif += '\0';
    jpegExif += "more bytes";
    addFile("picture.dat", png);
    addFile("picture.gif", png);
    addFile("small.png", "\x89PNG");
    addFile("photo.bin", jpegExif);
    addFile("photo.jp2", png);
    std::unique_ptr<TBitmap> byContent(loadBitmapFile("picture.dat"));
    ASSERT_NE(byContent, nullptr);
    EXPECT_EQ(byContent->data[0], 0x20);
    for (const char* name : {"picture.gif", "small.png", "photo.bin", "photo.jp2"}) {
        // Emptied for each name, so the exact comparison below sees the message of this load and
        // no other.
        log.clear();
        EXPECT_EQ(loadBitmapFile(name), nullptr) << name;
        EXPECT_EQ(log.texts("files"),
                  (std::vector<std::string>{std::string("Couldn't decode image ") + name}));
    }
}

// Detection works on the leading bytes, and a stream shorter than thirteen is still allowed: the
// six bytes of GIF87a are enough. The strings with embedded zeros are given an explicit length,
// otherwise they would stop at the first zero.
TEST_F(ImageLoading, DetectionReadsThirteenBytesAndRewinds) {
    const struct {
        std::string bytes;
        const char* type;
    } cases[] = {
        {pngSignatureBytes(), ".png"},
        {mngSignatureBytes() + "xxxxx", ".mng"},
        {"GIF87a", ".gif"},
        {"GIF89axxxxxxx", ".gif"},
        {std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\0", 11) + "x", ".jpg"},
        {std::string("\xFF\xD8\xFF\xE1\x00\x10JFIF\0", 11) + "x", ""},
        {std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10), ".jpg"},  // the byte past the end reads as 0
        {std::string("\x89PNG", 4), ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        auto stream = streamOf(c.bytes);
        EXPECT_EQ(std::string(detectImageType(stream.get()).text()), c.type) << testing_support::hex(c.bytes);
        // The decoder that follows starts from the stream's current position, so detection has to
        // put it back to 0, also when no type was found.
        EXPECT_EQ(stream->getPosition(), 0u);
    }
    EXPECT_EQ(detectImageType(nullptr), "");
}

// Nothing remembers that a file was already asked for, so two failed loads give two requests. Once
// the file is there the request count stays at 2, and the load asks for an update check instead.
TEST_F(ImageLoading, MissingFileIsRequestedEveryTimeUntilItArrives) {
    EXPECT_EQ(loadBitmapFile("later.png"), nullptr);
    EXPECT_EQ(loadBitmapFile("later.png"), nullptr);
    EXPECT_EQ(requested, (std::vector<std::string>{"later.png", "later.png"}));
    EXPECT_TRUE(log.texts().empty());  // only requested, not logged
    addFile("later.png", onePixelPng('\x01'));
    std::unique_ptr<TBitmap> bitmap(loadBitmapFile("later.png"));
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(requested.size(), 2u);
    EXPECT_FALSE(updateChecks.empty());
    EXPECT_EQ(updateChecks.front(), "later.png");
}

// The entry exists, so this is not a missing file: the load gives null without asking the server
// again and without a decode message. The flag is set by hand on the index entry while the bytes
// on disk stay a valid PNG.
TEST_F(ImageLoading, EncodedFileWithoutItsKeyGivesNothing) {
    addFile("secret.png", onePixelPng('\x02'));
    TResourceObject* entry = findImageFileEntry("secret.png");
    ASSERT_NE(entry, nullptr);
    entry->encoded = true;  // as an encoded file whose key has not arrived
    EXPECT_EQ(loadBitmapFile("secret.png"), nullptr);
    EXPECT_TRUE(requested.empty());
    EXPECT_TRUE(log.texts("files").empty());
}

TEST_F(ImageLoading, EmptyNameAndNullEntryGiveNothing) {
    EXPECT_EQ(loadBitmapFile(""), nullptr);
    EXPECT_EQ(loadBitmap(nullptr), nullptr);
    EXPECT_TRUE(requested.empty());
}

// Compares the nesting depth before and after a load that succeeds and one that fails in the
// decoder. A return that skipped leaving the section would make depth grow with each such load.
TEST_F(ImageLoading, ProfilerSectionIsLeftOnEveryPath) {
    addFile("good.png", onePixelPng('\x03'));
    addFile("bad.png", "not an image at all");
    ASSERT_NE(globalProfiler, nullptr);
    const int depth = globalProfiler->depth;
    std::unique_ptr<TBitmap> good(loadBitmapFile("good.png"));
    EXPECT_NE(good, nullptr);
    EXPECT_EQ(globalProfiler->depth, depth);
    EXPECT_EQ(loadBitmapFile("bad.png"), nullptr);
    EXPECT_EQ(globalProfiler->depth, depth);
}

// The script property and the C++ variable jpegQuality are the same storage: writing 250 through
// the property shows up in the variable. The value is kept as written, with no limit applied here.
TEST(GraphicsGlobals, JpegQualityIsAScriptGlobal) {
    installGraphicsImages();
    installGraphicsImages();  // a second install adds nothing
    TScriptProperty* entry = TScriptUniverseProperties::get()->findProperty("jpegquality");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->readFloat(nullptr), 90);
    entry->writeFloat(nullptr, 250);
    EXPECT_EQ(entry->readFloat(nullptr), 250);
    EXPECT_EQ(jpegQuality, 250u);
    // The variable is global to the process, so the value is put back for later tests that expect
    // 90.
    jpegQuality = 90;
}

TEST(GraphicsGlobals, Signatures) {
    EXPECT_EQ(pngSignature().length(), 8);
    EXPECT_EQ(std::string(pngSignature().text(), 8), pngSignatureBytes());
    EXPECT_EQ(std::string(mngSignature().text(), 8), mngSignatureBytes());
}

}  // namespace

}  // namespace image_loading_test
